// Code 39: element widths fitted to the area, centring margins, the character patterns.
#include <gtest/gtest.h>

#include <string>

#include "Barcd4/PrintBarcode.h"
#include "platform/controls/Screen.h"
#include "platform/printer/Printer.h"
#include "tests/support/TestSupport.h"

using namespace barcd;
using namespace barcd::test;

namespace {

// Left and Width are in pixels of the target canvas.
struct TElement {
    bool Bar;
    int Left;
    int Width;
};

// The drawn elements, in order, read off the recorded rectangles.
std::vector<TElement> Elements(const std::vector<TRecordedOp>& ops) {
    std::vector<TElement> out;
    // Spaces are painted as rectangles too, so margins and gaps appear in the list. Every fill
    // that is not black counts as a space.
    for (const auto& op : RectsOf(ops))
        out.push_back({op.Brush.Color == clBlack, op.Rect.Left, static_cast<int>(op.Rect.Width())});
    return out;
}

std::vector<TElement> DrawText(const std::string& text, int width, bool clearZone) {
    // Screen and target both have 96 pixels per inch, and automatic sizing is off, so the width
    // passed in is the width in pixels that the symbol has to fit.
    Screen.SetPixelsPerInch(96);
    TPrintBarcode bc(nullptr);
    bc.SetBarCodeType(TBarCodeType::Code39);
    bc.SetAutoSizing(false);
    bc.SetClearZone(clearZone);
    bc.SetText(text);
    bc.SetBounds(0, 0, width, 40);
    TRecordingCanvas target;
    bc.DrawBarCode(&target.Canvas, 96);
    return Elements(target.Ops());
}

TEST(Code39Test, WidthsAndMarginsFitTheArea) {
    struct Case {
        const char* text;
        bool clearZone;
        int width;
        // wide and narrow are pixels; margin is a number of narrow spaces, not a distance.
        int wide, narrow, margin;
        const char* note;
    };
    // The left margin is (area - symbol + narrow) div (2 x narrow). For the first row the symbol
    // takes (3 x 8 + 7 x 3) x 6 = 270, so (730 + 3) div 6 = 122. A pair that fits is only kept
    // when the unit is 0; from 1 on, the widths are 8 and 3 times the unit. That is why 989 pixels
    // give wider bars than 1000.
    const Case cases[] = {
        {"1234", true, 1000, 8, 3, 122, "(24, 9) fits, unit 1000 div 870 = 1"},
        {"1234", true, 989, 20, 8, 18, "(24, 9) needs 990; (20, 8) fits"},
        {"1234", false, 1200, 8, 3, 155, "unit 1200 div 1041 = 1"},
        {"1234", true, 100, 2, 1, 11, "no pair fits: (2, 1) untested"},
        {"A", true, 300, 10, 4, 16, "(10, 4) is the first that fits"},
        {"1234", false, 900, 24, 9, 5, "unit 0: the pair that fitted stays"},
        {"1234", true, 2610, 24, 9, 100, "unit 3 gives (24, 9) itself"},
        // Each pair at exactly the width it needs, (3W + 7N) x 6 + r x N with r = 20 for
        // W > 3 and 16 for (3, 1), and one pixel short of it.
        {"1234", true, 990, 8, 3, 120, "(24, 9) needs 810 + 180"},
        {"1234", true, 856, 20, 8, 10, "(20, 8) needs 696 + 160"},
        {"1234", true, 855, 16, 6, 26, "one short of (20, 8)"},
        {"1234", true, 214, 5, 2, 10, "(5, 2) needs 174 + 40"},
        {"1234", true, 213, 3, 1, 59, "one short of (5, 2)"},
        {"1234", true, 112, 3, 1, 8, "(3, 1) keeps 16 narrow, not 20: 96 + 16"},
        {"1234", true, 111, 2, 1, 17, "one short of (3, 1)"},
        {"1234", true, 96, 2, 1, 9, "13 x 6 + 18: the narrowest area drawn"},
        {"1234", false, 810, 24, 9, 0, "no reserve: (24, 9) needs 810, unit 0, no margin"},
        {"1234", false, 809, 20, 8, 7, "one short of (24, 9)"},
        {"1234", false, 819, 24, 9, 1, "(9 + 9) div 18: one space left, none right"},
        {"1234", false, 837, 24, 9, 2, "(27 + 9) div 18: two left, one right"},
        // Where the unit steps: 145 x 6 = 870 with quiet zones, 870 + 171 = 1041 without.
        {"1234", true, 1739, 8, 3, 245, "unit 1739 div 870 = 1"},
        {"1234", true, 1740, 16, 6, 100, "unit 1740 div 870 = 2"},
        {"1234", false, 1040, 24, 9, 13, "unit 1040 div 1041 = 0"},
        {"1234", false, 1041, 8, 3, 129, "unit 1041 div 1041 = 1"},
        {"1234", false, 2081, 8, 3, 302, "unit 2081 div 1041 = 1"},
        {"1234", false, 2082, 16, 6, 129, "unit 2082 div 1041 = 2"},
    };
    for (const auto& c : cases) {
        auto elements = DrawText(c.text, c.width, c.clearZone);
        // The symbol has n + 2 characters, as "*" is added at both ends.
        const int n = static_cast<int>(std::string(c.text).size());
        // The right margin is one narrower: the stop character's gap is its first space.
        const int rightMargin = c.margin > 1 ? c.margin - 1 : 0;
        // Ten elements per character: five bars, four spaces and the gap behind it. The first row
        // gives 122 + 60 + 121 = 303. A wrong count stops the test, because the indexes below rely
        // on it.
        ASSERT_EQ(elements.size(), static_cast<std::size_t>(c.margin + 10 * (n + 2) + rightMargin))
            << c.note;
        // Margin: narrow spaces from 0; then "*": narrow bar, wide space.
        for (int i = 0; i < c.margin; ++i) {
            EXPECT_FALSE(elements[i].Bar) << c.note;
            EXPECT_EQ(elements[i].Left, i * c.narrow) << c.note;
        }
        const TElement& startBar = elements[c.margin];
        EXPECT_TRUE(startBar.Bar) << c.note;
        EXPECT_EQ(startBar.Left, c.margin * c.narrow) << c.note;
        EXPECT_EQ(startBar.Width, c.narrow) << c.note;
        EXPECT_EQ(elements[c.margin + 1].Width, c.wide) << c.note;
        // Elements abut; after the stop's gap the symbol is (3W + 7N) x (n + 2) wide.
        for (std::size_t i = 1; i < elements.size(); ++i)
            ASSERT_EQ(elements[i].Left, elements[i - 1].Left + elements[i - 1].Width) << c.note;
        const TElement& stopGap = elements[c.margin + 10 * (n + 2) - 1];
        // Three of the nine elements are wide; the six others and the gap are narrow, hence 3W +
        // 7N.
        EXPECT_EQ(stopGap.Left + stopGap.Width,
                  startBar.Left + (3 * c.wide + 7 * c.narrow) * (n + 2)) << c.note;
        // Not an equality, since the rest of the division stays unpainted: the first row ends at
        // 366 + 270 + 121 x 3 = 999 of 1000.
        EXPECT_LE(elements.back().Left + elements.back().Width, c.width) << c.note;
    }
}

TEST(Code39Test, StartCharacterAt366InAThousandPixels) {
    auto elements = DrawText("1234", 1000, true);
    // 122 margin spaces of 3 pixels each.
    EXPECT_EQ(elements[122].Left, 366);
    EXPECT_EQ(elements[122 + 60].Left, 366 + 270);  // the six characters and their gaps
}

TEST(Code39Test, CharacterPatternsFollowTheTable) {
    // Wide flags of each character's nine elements, bar first.
    const std::pair<char, const char*> known[] = {
        {'*', "010010100"}, {'0', "000110100"}, {'A', "100001001"}, {'Z', "011010000"},
        {' ', "011000100"}, {'%', "000101010"}, {'.', "110000100"},
    };
    for (const auto& [ch, wide] : known) {
        auto elements = DrawText(std::string(1, ch), 2000, false);
        // No margin at ClearZone false is not guaranteed; find the start by its first bar.
        std::size_t first = 0;
        while (!elements[first].Bar) ++first;
        // The start character opens with a narrow bar, so its width can serve as the measure for
        // all the others.
        const int narrow = elements[first].Width;
        for (int i = 0; i < 9; ++i) {
            const TElement& e = elements[first + 10 + i];  // after the start character
            EXPECT_EQ(e.Bar, i % 2 == 0) << ch;
            // Only two widths occur in a symbol, so whatever differs from the narrow one is wide.
            EXPECT_EQ(e.Width != narrow, wide[i] == '1') << ch << " element " << i + 1;
        }
    }
}

TEST(Code39Test, CharactersOutsideTheSetAreNineNarrowElements) {
    auto elements = DrawText("abc", 1000, true);
    std::size_t first = 0;
    while (!elements[first].Bar) ++first;
    const int narrow = elements[first].Width;
    // Skips the start character, then covers the three letters with their gaps. Such characters
    // keep their ten elements but have no wide one, so they are 10N wide instead of 3W + 7N.
    for (int i = 10; i < 40; ++i) EXPECT_EQ(elements[first + i].Width, narrow) << i;
}

TEST(Code39Test, AsteriskInsideTheTextDrawsTheStartPattern) {
    auto elements = DrawText("A*B", 1000, true);
    std::size_t first = 0;
    while (!elements[first].Bar) ++first;
    // The start character is at offset 0, "A" at 10 and the "*" of the text at 20, so equal widths
    // mean that both asterisks are drawn alike.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(elements[first + i].Width, elements[first + 20 + i].Width) << i;
}

// A warning does not prevent the drawing. Positions count from 1, and the two kinds share one
// scan: "a*" is reported for its letter and "*b" for its asterisk, whichever comes first.
TEST(Code39Test, TheReportNamesTheFirstCharacterThatWillNotReadBack) {
    struct Case {
        const char* text;
        bool warned;
        TDrawWarning kind;
        int position;
        const char* says;
    };
    const Case cases[] = {
        {"ABC-1", false, {}, 0, ""},
        {"ABc", true, TDrawWarning::OutsideCharacterSet, 3, "character 3 is not in the Code 39 set"},
        {"a*", true, TDrawWarning::OutsideCharacterSet, 1, "character 1 is not"},
        {"AB*C", true, TDrawWarning::StartStopCharacter, 3, "character 3 is \"*\""},
        {"*b", true, TDrawWarning::StartStopCharacter, 1, "character 1 is \"*\""},
    };
    for (const auto& c : cases) {
        TPrintBarcode bc(nullptr);
        bc.SetBarCodeType(TBarCodeType::Code39);
        bc.SetText(c.text);
        bc.SetBounds(0, 0, 1000, 40);
        TRecordingCanvas target;
        TDrawReport report;
        bc.DrawBarCode(&target.Canvas, 96, report);
        EXPECT_TRUE(report.Drawn()) << c.text;
        // Has to hold before Warnings[0] is read below.
        ASSERT_EQ(report.Warnings.size(), c.warned ? 1u : 0u) << c.text;  // the first one only
        if (!c.warned) continue;
        EXPECT_EQ(report.Warnings[0].Kind, c.kind) << c.text;
        EXPECT_EQ(report.Warnings[0].Position, c.position) << c.text;
        EXPECT_NE(report.Warnings[0].Text.find(c.says), std::string::npos)
            << c.text << ": " << report.Warnings[0].Text;
    }
}

TEST(Code39Test, TextTooLongGivesTheMarkOnlyOnTheOwnCanvas) {
    struct Case {
        const char* text;
        int width;
    };
    // 95 is one pixel short of the 96 that "1234" needs at (2, 1). The quiet zone reserve matters
    // here, and is left at its default: the bars alone would take 13 x 6 = 78 of 95 and 13 x 7 =
    // 91 of 100.
    for (const Case& c : {Case{"1234", 95}, Case{"12345", 100}}) {
        TRecordingForm form;
        Printer().SetResolution(96);
        TPrintBarcode bc(nullptr);
        bc.SetBarCodeType(TBarCodeType::Code39);
        bc.SetAutoSizing(false);
        bc.SetText(c.text);
        bc.SetParent(&form.Form);
        bc.SetBounds(10, 10, c.width, 30);
        // Drops whatever placing the control has recorded, so the single operation expected below
        // comes from DrawBarCode alone.
        form.Device.Clear();
        // An unusual colour shows that the mark is filled with the brush the canvas already has,
        // while its outline is black.
        bc.GetCanvas().Brush.Color = 0x00FFFF;
        TDrawReport report;
        bc.DrawBarCode(&bc, 0, report);
        ASSERT_EQ(form.Ops().size(), 1u) << c.text;
        // The mark covers the whole control, in the form's coordinates: it begins at 10, 10 and
        // ends 30 lower, at 40.
        EXPECT_EQ(form.Ops()[0].Rect, (TRect{10, 10, 10 + c.width, 40}));
        EXPECT_EQ(form.Ops()[0].Pen.Color, clBlack);
        EXPECT_EQ(form.Ops()[0].Brush.Color, 0x00FFFF);
        EXPECT_EQ(report.Problem, TDrawProblem::DoesNotFit);
        EXPECT_NE(report.ProblemText.find("does not fit"), std::string::npos);

        // On the printer nothing at all.
        TPrinterRecording page;
        bc.DrawBarCode(&page.Canvas(), 0);
        EXPECT_TRUE(page.Ops().empty()) << c.text;
        // The resolution belongs to the object behind Printer(), not to this test's page, so it
        // would otherwise carry over into later tests.
        Printer().SetResolution(600);
    }
}

// An empty text is not treated as one that does not fit: even on its own form, where a text that
// is too long gets the mark, nothing is recorded.
TEST(Code39Test, EmptyTextDrawsNothingNotEvenTheMark) {
    TRecordingForm form;
    TPrintBarcode bc(nullptr);
    bc.SetBarCodeType(TBarCodeType::Code39);
    bc.SetText("");
    bc.SetParent(&form.Form);
    form.Device.Clear();
    bc.Paint();
    EXPECT_TRUE(form.Ops().empty());
}

TEST(Code39Test, AutoSizingDrawsTheScreenSizeAtTheTargetResolution) {
    Screen.SetPixelsPerInch(96);
    TPrintBarcode bc(nullptr);
    bc.SetBarCodeType(TBarCodeType::Code39);
    bc.SetText("1234");
    // At 96 pixels per inch, 320 x 40 becomes 320 x 600 / 96 = 2000 by 40 x 600 / 96 = 250 on the
    // page. Automatic sizing is left at its default here, unlike in DrawText().
    bc.SetBounds(0, 0, 320, 40);  // 3 1/3 inch
    TRecordingCanvas page(600);
    bc.DrawBarCode(&page.Canvas, 600);
    const TRect drawn = page.Device.DrawnBounds();
    // At most 2000, because only whole narrow spaces are added as margins.
    EXPECT_LE(drawn.Right, 2000);
    EXPECT_GT(drawn.Right, 1900);  // the margins take up all but a fraction of a module
    EXPECT_EQ(drawn.Bottom, 250);
}

}  // namespace
