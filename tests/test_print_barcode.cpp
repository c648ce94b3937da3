// TPrintBarcode: defaults, setters and their redraws, the magnification rule, inch measures.
#include <gtest/gtest.h>

#include <string>

#include "Barcd4/PrintBarcode.h"
#include "platform/controls/Screen.h"
#include "tests/support/TestSupport.h"

using namespace barcd;
using namespace barcd::test;

namespace {

TEST(PrintBarcodeTest, NewControlHasItsDefaults) {
    TPrintBarcode bc(nullptr);
    EXPECT_EQ(bc.GetText(), "1234");
    EXPECT_EQ(bc.GetBarCodeType(), TBarCodeType::Interleaved2Of5);
    EXPECT_TRUE(bc.GetClearZone());
    EXPECT_FALSE(bc.GetAutoPosition());
    EXPECT_TRUE(bc.GetAutoSizing());
    EXPECT_EQ(bc.GetMagnification(), 1.0);
    EXPECT_EQ(bc.GetBarColor(), clBlack);
    EXPECT_EQ(bc.GetColor(), clWhite);
    // Just a lower bound: the exact starting width is not fixed by this test.
    EXPECT_GE(bc.GetWidth(), 100);
    EXPECT_TRUE(bc.GetPlacementEnabled());
    // The entries looked at are 1 to 9; index 0 is not part of the check.
    for (int i = 1; i <= 9; ++i) EXPECT_FALSE(bc.GetWorkspace().BlankPattern[i]);
    ASSERT_NE(bc.GetWorkspace().SavedFont, nullptr);
}

TEST(PrintBarcodeTest, MagnificationFollowsTheTypeAtTheTimeItIsSet) {
    struct Case {
        TBarCodeType type;
        double value;
        double result;
    };
    // Three rules show in the table: the EAN types are held to 0.8 to 2.0, Code 128 and EAN 128 to
    // 0.2 to 1.25, and the other types listed end at 1.0 whatever is asked, so Code 39 turns 1.5
    // into 1.0.
    const Case cases[] = {
        {TBarCodeType::EAN13, 3.0, 2.0},  {TBarCodeType::EAN13, 0.5, 0.8},
        {TBarCodeType::EAN13, 0.8, 0.8},  {TBarCodeType::EAN8, 2.0, 2.0},
        {TBarCodeType::EAN, 1.5, 1.5},    {TBarCodeType::Code128, 3.0, 1.25},
        {TBarCodeType::Code128, 0.1, 0.2}, {TBarCodeType::EAN128, 0.2, 0.2},
        {TBarCodeType::EAN128, 1.0, 1.0}, {TBarCodeType::Code39, 1.5, 1.0},
        {TBarCodeType::PostNet, 0.5, 1.0}, {TBarCodeType::FIMA, 2.0, 1.0},
        {TBarCodeType::ITF14, 1.1, 1.0},
    };
    for (const auto& c : cases) {
        // A new control per case, so no result depends on a magnification left by the case before.
        TPrintBarcode bc(nullptr);
        bc.SetBarCodeType(c.type);
        bc.SetMagnification(c.value);
        EXPECT_EQ(bc.GetMagnification(), c.result) << BarCodeTypeName(c.type) << " " << c.value;
    }
    // No second clamp when the type changes afterwards.
    TPrintBarcode bc(nullptr);
    bc.SetBarCodeType(TBarCodeType::EAN13);
    bc.SetMagnification(2.0);
    // 2.0 is above the 1.25 allowed for Code 128 but stays, because the limit is applied in
    // SetMagnification and not when the type changes. Code that wants the limit of a type has to
    // set the type first.
    bc.SetBarCodeType(TBarCodeType::Code128);
    EXPECT_EQ(bc.GetMagnification(), 2.0);
}

TEST(PrintBarcodeTest, PostNetTypesSwitchAutoSizingOnForGood) {
    TPrintBarcode bc(nullptr);
    bc.SetAutoSizing(false);
    bc.SetBarCodeType(TBarCodeType::PostNet);
    EXPECT_TRUE(bc.GetAutoSizing());
    // Leaving the POSTNET type does not bring back the false that was set before it.
    bc.SetBarCodeType(TBarCodeType::Code39);
    EXPECT_TRUE(bc.GetAutoSizing());
    // The switch happens when a POSTNET type is set and is no lock: under another type it can be
    // turned off again, and going to EAN13 leaves it off.
    bc.SetAutoSizing(false);
    bc.SetBarCodeType(TBarCodeType::EAN13);
    EXPECT_FALSE(bc.GetAutoSizing());
}

TEST(PrintBarcodeTest, TextIsCutAtNulAndAt280Characters) {
    TPrintBarcode bc(nullptr);
    std::string long_(300, 'A');
    // Index 279 is the 280th character, the last one that survives the cut. Finding Z at the end
    // shows that the text is cut neither one early nor one late.
    long_[279] = 'Z';
    bc.SetText(long_);
    EXPECT_EQ(bc.GetText().size(), 280u);
    EXPECT_EQ(bc.GetText().back(), 'Z');
    // The length is given because a string built from the literal alone would already end at the
    // NUL, and SetText would have nothing to cut.
    bc.SetText(std::string("AB\0CD", 5));
    EXPECT_EQ(bc.GetText(), "AB");
    // Exactly at the limit nothing is lost.
    bc.SetText(std::string(280, '7'));
    EXPECT_EQ(bc.GetText(), std::string(280, '7'));
}

TEST(PrintBarcodeTest, SetTextRedrawsOnlyWithAParentAndVisible) {
    // Code 128 sizes the control to its symbol whenever it draws on its own canvas, so the
    // width tells whether SetText drew, with or without a surface to draw on: "1234" at
    // 96 ppi is 4 x (4 x 11 + 13 + 20) = 308 pixels wide.
    struct Case {
        bool parent;
        bool visible;
        bool draws;
    };
    // A draw needs both conditions, so three of the four combinations leave the width at 50.
    const Case cases[] = {
        {false, true, false},
        {false, false, false},
        {true, false, false},
        {true, true, true},
    };
    // The expected 308 pixels hold for this resolution: 44 + 13 + 20 = 77 units of 4 pixels.
    Screen.SetPixelsPerInch(96);
    for (const auto& c : cases) {
        TRecordingForm form;
        TPrintBarcode bc(nullptr);
        bc.SetVisible(c.visible);
        bc.SetBarCodeType(TBarCodeType::Code128);
        if (c.parent) bc.SetParent(&form.Form);
        // Comes after the type and the parent, which may already have caused a draw and a resize;
        // from here on just SetText can change the 50.
        bc.SetBounds(0, 0, 50, 50);
        form.Device.Clear();
        bc.SetText("1234");
        EXPECT_EQ(bc.GetWidth(), c.draws ? 308 : 50) << "parent " << c.parent << ", visible " << c.visible;
        // The recorded operations confirm what the width says, seen from the form's side.
        EXPECT_EQ(form.Ops().empty(), !c.draws) << "parent " << c.parent << ", visible " << c.visible;
        bc.SetParent(nullptr);
    }
}

TEST(PrintBarcodeTest, SettersRedrawOnlyWhenTheyShould) {
    TRecordingForm form;
    TPrintBarcode bc(nullptr);
    bc.SetBarCodeType(TBarCodeType::Code39);
    bc.SetBounds(0, 0, 400, 40);

    // Without a parent, SetText does not draw.
    bc.SetText("AB");
    EXPECT_TRUE(form.Ops().empty());

    bc.SetParent(&form.Form);
    // Discards whatever attaching the control drew, so the operations checked next come from
    // SetText.
    form.Device.Clear();
    bc.SetText("ABC");
    EXPECT_FALSE(form.Ops().empty()) << "a visible control with a parent draws at once";

    bc.Hide();
    form.Device.Clear();
    bc.SetText("ABCD");
    // The setters still store their values while the control is hidden; just the drawing is left
    // out.
    bc.SetBarColor(0x0000FF);
    bc.SetBarCodeType(TBarCodeType::Code39);
    EXPECT_TRUE(form.Ops().empty()) << "an invisible control does not draw";

    bc.Show();
    // Show may draw the control by itself, so the record is emptied before the colour changes.
    form.Device.Clear();
    bc.SetBarColor(0x00FF00);
    ASSERT_FALSE(form.Ops().empty());
    bool green = false;
    // One operation with the new brush is enough, since the spaces are drawn in another colour.
    for (const auto& op : form.Ops()) green |= op.Brush.Color == 0x00FF00;
    EXPECT_TRUE(green) << "the redraw uses the new bar colour";

    form.Device.Clear();
    bc.SetAutoPosition(true);
    // Their effect shows at the next draw, so a caller that wants to see it at once has to cause a
    // redraw.
    bc.SetAutoSizing(false);
    bc.SetClearZone(false);
    bc.SetMagnification(1.0);
    EXPECT_TRUE(form.Ops().empty()) << "these setters only store";
}

TEST(PrintBarcodeTest, InchMeasuresRoundHalvesToEven) {
    Screen.SetPixelsPerInch(96);
    TPrintBarcode bc(nullptr);
    // The setters go from inches to whole pixels, the getters from pixels to thousandths of an
    // inch, and both round. A value set and read back can therefore differ from the one given.
    bc.SetHeightInInches(1.0);
    EXPECT_EQ(bc.GetHeight(), 96);
    bc.SetHeight(100);
    // 100 / 96 = 1.04167, an ordinary rounding to the nearest thousandth.
    EXPECT_EQ(bc.GetHeightInInches(), 1.042);
    bc.SetHeight(6);
    EXPECT_EQ(bc.GetHeightInInches(), 0.062);  // 62.5 thousandths go to 62
    // 0.109375 is 7/64 and so exact in binary. Times 96 it is a true 10.5, and the result shows
    // the rule for halves, not a rounding error. The same holds for 0.078125, which is 5/64.
    bc.SetWidthInInches(0.109375);
    EXPECT_EQ(bc.GetWidth(), 10);  // 10.5 goes to 10
    bc.SetWidthInInches(0.078125);
    EXPECT_EQ(bc.GetWidth(), 8);  // 7.5 goes to 8
    bc.SetTopInInches(0.5);
    bc.SetLeftInInches(2.0);
    EXPECT_EQ(bc.GetTop(), 48);
    EXPECT_EQ(bc.GetLeft(), 192);
    EXPECT_EQ(bc.GetTopInInches(), 0.5);
    EXPECT_EQ(bc.GetLeftInInches(), 2.0);
    bc.SetLeft(30);  // 0.3125 inch: 312.5 thousandths go to 312
    EXPECT_EQ(bc.GetLeftInInches(), 0.312);
    bc.SetTop(18);  // 0.1875: 187.5 goes to 188
    EXPECT_EQ(bc.GetTopInInches(), 0.188);
}

TEST(PrintBarcodeTest, InchGettersRoundTheirQuotientsAsEachIsKept) {
    // Each pixel count is an exact half thousandth of an inch. Width and left round the
    // quotient to double first, whose error then decides the half; height and top keep it in
    // extended precision, where the product comes out at the half itself (to even) or, for
    // larger counts, just above it.
    struct Case {
        int ppi;
        int pixels;
        double widthLeft;
        double heightTop;
        const char* note;
    };
    // For 243 pixels at 240 ppi a plain half to even would turn 1012.5 into 1012. The 1.013
    // expected for height and top comes from a product just above the half. The row with 100
    // pixels is no half, and there both ways agree.
    const Case cases[] = {
        {240, 3, 0.013, 0.012, "12.5 thousandths"},
        {240, 9, 0.037, 0.038, "37.5"},
        {240, 243, 1.012, 1.013, "1012.5"},
        {240, 100, 0.417, 0.417, "416.67: no half, both to the nearest"},
        {400, 1, 0.003, 0.002, "2.5"},
        {400, 3, 0.007, 0.008, "7.5"},
        {400, 203, 0.507, 0.508, "507.5"},
        {1200, 3, 0.003, 0.002, "2.5"},
        {1200, 9, 0.007, 0.008, "7.5"},
        {1200, 1203, 1.002, 1.003, "1002.5"},
    };
    for (const auto& c : cases) {
        Screen.SetPixelsPerInch(c.ppi);
        TPrintBarcode bc(nullptr);
        // One count serves as left, top, width and height, so the four getters work on the same
        // quotient and differ just in how they round it.
        bc.SetBounds(c.pixels, c.pixels, c.pixels, c.pixels);
        EXPECT_EQ(bc.GetWidthInInches(), c.widthLeft) << c.ppi << " ppi, " << c.note;
        EXPECT_EQ(bc.GetLeftInInches(), c.widthLeft) << c.ppi << " ppi, " << c.note;
        EXPECT_EQ(bc.GetHeightInInches(), c.heightTop) << c.ppi << " ppi, " << c.note;
        EXPECT_EQ(bc.GetTopInInches(), c.heightTop) << c.ppi << " ppi, " << c.note;
    }
    // Screen is shared by the tests of this program, so the usual resolution is put back for those
    // that follow.
    Screen.SetPixelsPerInch(96);
}

TEST(PrintBarcodeTest, InchMeasuresUseTheScreensResolution) {
    Screen.SetPixelsPerInch(120);
    TPrintBarcode bc(nullptr);
    bc.SetWidthInInches(2.5);
    // 2.5 x 120 = 300, where 96 ppi would give 240.
    EXPECT_EQ(bc.GetWidth(), 300);
    EXPECT_EQ(bc.GetWidthInInches(), 2.5);
    Screen.SetPixelsPerInch(96);
}

TEST(PrintBarcodeTest, BarCodeTypeIsStoredByNameOrByItsValue) {
    const TPropertyInfo* type = TPrintBarcode::ClassInfo().Find("BarCodeType");
    ASSERT_NE(type, nullptr);
    // The position of a name has to equal the value of its enumerator, since a number given to Set
    // is turned into the type of that value. A type inserted in one list but not in the other
    // breaks this.
    ASSERT_EQ(type->EnumNames.size(), 15u);
    for (int value = 0; value < 15; ++value)
        EXPECT_EQ(type->EnumNames[value], BarCodeTypeName(static_cast<TBarCodeType>(value)));

    TPrintBarcode bc(nullptr);
    type->Set(bc, std::string("Code39"));
    EXPECT_EQ(bc.GetBarCodeType(), TBarCodeType::Code39);
    // Names are matched without regard to case.
    type->Set(bc, std::string("ean128"));
    EXPECT_EQ(bc.GetBarCodeType(), TBarCodeType::EAN128);
    type->Set(bc, std::int64_t{10});
    EXPECT_EQ(bc.GetBarCodeType(), TBarCodeType::ITF14);
    // 15 is one past the last of the fifteen values. Neither it nor the unknown name below may
    // change the type, so ITF14 from the last good call is still there at the end.
    EXPECT_THROW(type->Set(bc, std::int64_t{15}), EPropertyError);
    EXPECT_THROW(type->Set(bc, std::string("Code93")), EPropertyError);
    EXPECT_EQ(bc.GetBarCodeType(), TBarCodeType::ITF14);
}

TEST(PrintBarcodeTest, PublishedPropertiesInDeclarationOrder) {
    std::vector<std::string_view> names;
    // Published holds the properties the class adds itself, while AllProperties further down also
    // has the inherited ones.
    for (const auto& p : TPrintBarcode::ClassInfo().Published) names.push_back(p.Name);
    const std::vector<std::string_view> expected = {
        "Text", "BarCodeType", "ClearZone", "HeightInInches", "WidthInInches", "TopInInches",
        "LeftInInches", "AutoPosition", "AutoSizing", "Magnification", "BarColor",
        "DataField", "DataSource"};
    EXPECT_EQ(names, expected);
    // Inherited bounds come before them, as a form file is read.
    auto all = TPrintBarcode::ClassInfo().AllProperties();
    EXPECT_EQ(all.front()->Name, "Left");

    // Setting through the description goes through the setters (the magnification rule).
    TPrintBarcode bc(nullptr);
    const auto& info = TPrintBarcode::ClassInfo();
    // The type goes first, because the magnification is limited by the type in force when it is
    // set: 3.0 becomes 1.25 for Code 128.
    info.Find("BarCodeType")->Set(bc, std::int64_t{static_cast<int>(TBarCodeType::Code128)});
    info.Find("Magnification")->Set(bc, 3.0);
    // std::get throws when the value holds another type, so this also checks that the property is
    // a double.
    EXPECT_EQ(std::get<double>(info.Find("Magnification")->Get(bc)), 1.25);
    // Goes through SetText as well, and 300 characters come back as 280.
    info.Find("Text")->Set(bc, std::string(300, 'x'));
    EXPECT_EQ(std::get<std::string>(info.Find("Text")->Get(bc)).size(), 280u);
}

}  // namespace
