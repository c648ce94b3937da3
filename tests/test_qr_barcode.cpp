// TQRBarcode: defaults and inch measures, the field looked up and padded, Print moving the
// element to printer pixels and back, the report's drawing rules (the printer's canvas, the
// screen's resolution in design mode, Code 128 fitted to the width), and references that
// do not outlive what they point to.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "Barcd4/PrintBarcode.h"
#include "Barqr4/QRBarcode.h"
#include "platform/controls/Screen.h"
#include "platform/data/SQLiteDataSets.h"
#include "platform/report/QuickRep.h"
#include "tests/support/DataFixtures.h"

using namespace barcd;
using namespace barcd::test;

namespace {

// A report whose printer can be made to fail when it is reached.
class TFailingReport : public TQuickRep {
public:
    using TQuickRep::TQuickRep;
    TQRPrinter& GetQRPrinter() override {
        if (Fail) throw std::runtime_error("no printer");
        return TQuickRep::GetQRPrinter();
    }
    bool Fail = false;
};

// An element on a band of a report whose printer's canvas records, at a chosen resolution.
class QRBarcodeTest : public TDefaultDisplayTest {
protected:
    void SetUp() override {
        TDefaultDisplayTest::SetUp();
        Band = new TQRBand(&Report);
        Band->SetParent(&Report);
        Bc = new TQRBarcode(&Report);
        Bc->SetParent(Band);
        RecordPrinterAt(600, 600);
    }

    void RecordPrinterAt(int ppiX, int ppiY) {
        TQRPrinter& p = Report.GetQRPrinter();
        p.SetResolution(ppiX, ppiY);
        Page = std::make_unique<TRecordingDevice>(20000, 20000, ppiX, ppiY);
        p.GetCanvas().SetDevice(Page.get());
    }

    TQRPrinter& P() { return Report.GetQRPrinter(); }
    const std::vector<TRecordedOp>& Ops() const { return Page->Ops(); }

    void SetSize(long double left, long double top, long double width, long double height) {
        TQRPrintableSize& s = *Bc->GetSize();
        s.SetLeft(left);
        s.SetTop(top);
        s.SetWidth(width);
        s.SetHeight(height);
    }

    // A one-record query giving the value as the field "code".
    std::unique_ptr<TSQLiteQuery> OneValue(const TParamValue& value) {
        if (Db.empty()) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            Db = MakeDatabase(TempDir(std::string("qrbarcode_") + info->name()), "one.db",
                              "CREATE TABLE t (x INTEGER);");
        }
        auto query = std::make_unique<TSQLiteQuery>(nullptr);
        query->SetDatabaseName(Db);
        query->SetSQL("SELECT :v AS code");
        query->Params().Set("v", value);
        query->Open();
        return query;
    }

    std::unique_ptr<TRecordingDevice> Page;  // outlives the report's printer
    TFailingReport Report{nullptr};
    TQRBand* Band = nullptr;
    TQRBarcode* Bc = nullptr;
    std::string Db;
};

TEST_F(QRBarcodeTest, ANewElementHasItsDefaults) {
    TQRBarcode bc(nullptr);
    EXPECT_EQ(bc.GetText(), "12");
    EXPECT_EQ(bc.GetBarCodeType(), TBarCodeType::Code39);
    EXPECT_TRUE(bc.GetClearZone());
    EXPECT_EQ(bc.GetBarColor(), clBlack);
    EXPECT_EQ(bc.GetColor(), clWhite);
    EXPECT_EQ(bc.GetDataField(), "");
    EXPECT_EQ(bc.GetDataSet(), nullptr);
    EXPECT_EQ(bc.GetBoundField(), nullptr);
    EXPECT_GE(bc.GetWidth(), 120);
    EXPECT_EQ(bc.OwnerKind(), TOwnerKind::Report);
    for (int i = 1; i <= 9; ++i) EXPECT_FALSE(bc.GetWorkspace().BlankPattern[i]);
    ASSERT_NE(bc.GetWorkspace().SavedFont, nullptr);
    // Its Size is its pixel box at the screen's resolution: 120 pixels at 96 are 31.75 mm.
    EXPECT_NEAR(static_cast<double>(bc.GetSize()->GetWidth()), 31.75, 1e-9);

    // What a report file leaves out, the declared defaults, are the constructor's values.
    const TClassInfo& info = TQRBarcode::ClassInfo();
    for (const char* name : {"BarCodeType", "ClearZone", "BarColor"})
        EXPECT_TRUE(info.Find(name)->IsDefault(bc)) << name;
    for (const char* name : {"Text", "HeightInInches", "WidthInInches", "TopInInches",
                             "LeftInInches", "DataField"})
        EXPECT_FALSE(info.Find(name)->IsDefault(bc)) << name;
    std::vector<std::string> names;
    for (const TPropertyInfo* p : info.AllProperties()) names.emplace_back(p->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Size", "Color", "Text", "BarCodeType",
                                               "ClearZone", "HeightInInches", "WidthInInches",
                                               "TopInInches", "LeftInInches", "BarColor",
                                               "DataField", "DataSet"}));
}

TEST_F(QRBarcodeTest, TextIsCutAtNulAndAt280Characters) {
    Bc->SetText(std::string(300, 'A'));
    EXPECT_EQ(Bc->GetText(), std::string(280, 'A'));
    Bc->SetText(std::string("AB\0CD", 5));
    EXPECT_EQ(Bc->GetText(), "AB");
}

TEST_F(QRBarcodeTest, InchMeasuresRoundHalvesToEvenAtTheScreensResolution) {
    Bc->SetHeight(6);
    EXPECT_EQ(Bc->GetHeightInInches(), 0.062);  // 62.5 thousandths go to the even 62
    Bc->SetHeight(100);
    EXPECT_EQ(Bc->GetHeightInInches(), 1.042);
    Bc->SetHeightInInches(1.0);
    EXPECT_EQ(Bc->GetHeight(), 96);
    Bc->SetWidthInInches(0.109375);  // 10.5 pixels
    EXPECT_EQ(Bc->GetWidth(), 10);
    Bc->SetWidthInInches(0.078125);  // 7.5 pixels
    EXPECT_EQ(Bc->GetWidth(), 8);
    Bc->SetLeftInInches(0.5);
    Bc->SetTopInInches(0.25);
    EXPECT_EQ(Bc->GetLeft(), 48);
    EXPECT_EQ(Bc->GetTop(), 24);
    EXPECT_EQ(Bc->GetLeftInInches(), 0.5);
    EXPECT_EQ(Bc->GetTopInInches(), 0.25);
    // The box it prints in follows: 8 pixels at 96 per inch, in millimetres.
    EXPECT_NEAR(static_cast<double>(Bc->GetSize()->GetWidth()), 8 * 25.4 / 96, 1e-12);
    EXPECT_NEAR(static_cast<double>(Bc->GetSize()->GetLeft()), 12.7, 1e-12);

    Screen.SetPixelsPerInch(120);
    Bc->SetWidthInInches(1.0);
    EXPECT_EQ(Bc->GetWidth(), 120);
    EXPECT_EQ(Bc->GetWidthInInches(), 1.0);
}

TEST_F(QRBarcodeTest, AFieldValueIsPaddedForEan13Itf14AndEan8Only) {
    struct Case {
        TBarCodeType type;
        std::string value;
        std::string text;
    };
    const Case cases[] = {
        {TBarCodeType::EAN13, "123", "000000000123"},
        {TBarCodeType::ITF14, "123", "000000000123"},
        {TBarCodeType::EAN13, "", "000000000000"},
        {TBarCodeType::EAN13, "4006381333931", "4006381333931"},
        {TBarCodeType::ITF14, "15400141288763", "15400141288763"},
        {TBarCodeType::EAN8, "123", "0000123"},
        {TBarCodeType::EAN8, "96385074", "96385074"},
        {TBarCodeType::EAN, "123", "123"},
        {TBarCodeType::Code128, "123", "123"},
        {TBarCodeType::PostnetZip, "123", "123"},
        {TBarCodeType::Interleaved2Of5, "123", "123"},
    };
    SetSize(0, 0, 80, 20);
    for (const Case& c : cases) {
        auto query = OneValue(c.value);
        Bc->SetBarCodeType(c.type);
        Bc->SetDataSet(query.get());
        Bc->SetDataField("CODE");  // names are found without regard to case
        ASSERT_NE(Bc->GetBoundField(), nullptr);
        Bc->Print(0, 0);
        // The text printed stays in Text after printing.
        EXPECT_EQ(Bc->GetText(), c.text) << BarCodeTypeName(c.type) << " " << c.value;
        Bc->SetDataSet(nullptr);
    }
    // The check digit is the symbol's, never the text's.
    auto query = OneValue("400638133393");
    Bc->SetBarCodeType(TBarCodeType::EAN13);
    Bc->SetDataSet(query.get());
    Bc->SetDataField("code");
    Bc->Print(0, 0);
    EXPECT_EQ(Bc->GetText(), "400638133393");
    EXPECT_EQ(Bc->GetPrintReport().EncodedText, "4006381333931");
}

TEST_F(QRBarcodeTest, WithoutTheFieldTheDesignTimeTextPrints) {
    SetSize(0, 0, 80, 20);
    auto query = OneValue("999");
    Bc->SetText("ABC");
    Bc->SetDataSet(query.get());
    Bc->SetDataField("nothing_like_it");
    EXPECT_EQ(Bc->GetBoundField(), nullptr);
    Bc->Print(0, 0);
    EXPECT_EQ(Bc->GetText(), "ABC");
    EXPECT_EQ(Bc->GetPrintReport().EncodedText, "ABC");
    EXPECT_FALSE(Ops().empty());

    // The print report says why, naming the element, the field and the fields there are.
    Bc->SetName("Code");
    query->SetName("Items");
    Bc->Print(0, 0);
    ASSERT_EQ(Bc->GetPrintReport().Warnings.size(), 1u);
    EXPECT_EQ(Bc->GetPrintReport().Warnings[0].Kind, TDrawWarning::FieldNotFound);
    EXPECT_EQ(Bc->GetPrintReport().Warnings[0].Text,
              "Code: the field \"nothing_like_it\" is not in Items, whose fields are code; its "
              "design-time text \"ABC\" is drawn");
    EXPECT_EQ(Bc->GetPrintReport().Warnings[0].Position, 0);  // no character of the text
    EXPECT_TRUE(Bc->GetPrintReport().Drawn());

    // No data set at all: the same drawing, and nothing to say: the element is not bound.
    Bc->SetDataSet(nullptr);
    Bc->SetDataField("code");
    Bc->Print(0, 0);
    EXPECT_EQ(Bc->GetPrintReport().EncodedText, "ABC");
    EXPECT_TRUE(Bc->GetPrintReport().Warnings.empty());
    // Bound to a field it finds: nothing either.
    Bc->SetDataSet(query.get());
    Bc->SetDataField("code");
    Bc->Print(0, 0);
    EXPECT_TRUE(Bc->GetPrintReport().Warnings.empty());
}

TEST_F(QRBarcodeTest, TheFieldIsLookedUpBySetDataFieldLoadedAndPrepareOnly) {
    auto query = OneValue("777");
    Bc->SetDataField("code");
    Bc->SetDataSet(query.get());
    EXPECT_EQ(Bc->GetBoundField(), nullptr);  // assigning the data set alone looks nothing up
    Bc->Loaded();
    EXPECT_EQ(Bc->GetBoundField(), query->FindField("code"));

    // Closed and opened again, the data set has new fields: Prepare finds the new one.
    query->Close();
    EXPECT_EQ(Bc->GetBoundField(), nullptr);  // the old one went away with the close
    query->Open();
    EXPECT_EQ(Bc->GetBoundField(), nullptr);
    Bc->Prepare();
    ASSERT_NE(Bc->GetBoundField(), nullptr);
    SetSize(0, 0, 80, 20);
    Bc->Print(0, 0);
    EXPECT_EQ(Bc->GetText(), "777");
}

TEST_F(QRBarcodeTest, ReferencesAreClearedWhenTheDataSetOrItsFieldsGoAway) {
    auto query = OneValue("555");
    Bc->SetDataSet(query.get());
    Bc->SetDataField("code");
    ASSERT_NE(Bc->GetBoundField(), nullptr);
    query.reset();
    EXPECT_EQ(Bc->GetDataSet(), nullptr);
    EXPECT_EQ(Bc->GetBoundField(), nullptr);
    Bc->SetText("XYZ");
    SetSize(0, 0, 80, 20);
    Bc->Print(0, 0);  // nothing dangles: the design-time text prints
    EXPECT_EQ(Bc->GetPrintReport().EncodedText, "XYZ");

    // An element freed before its data set unhooks itself from it and from the field.
    auto other = OneValue("1");
    auto* second = new TQRBarcode(nullptr);
    second->SetDataSet(other.get());
    second->SetDataField("code");
    delete second;
    other->Close();
    other.reset();
}

TEST_F(QRBarcodeTest, BoundsAreRestoredAfterPrintAtAnyResolution) {
    struct Case {
        int ppiX;
        int ppiY;
    };
    for (const Case c : {Case{300, 300}, Case{600, 600}, Case{1200, 1200}, Case{600, 300},
                         Case{300, 1200}}) {
        RecordPrinterAt(c.ppiX, c.ppiY);
        Bc->SetBarCodeType(TBarCodeType::Code39);
        Bc->SetText("REPORT");
        SetSize(3.7L, 2.2L, 61.3L, 14.9L);
        const TRect before{Bc->GetLeft(), Bc->GetTop(), Bc->GetWidth(), Bc->GetHeight()};
        Bc->Print(8, 42.5L);

        EXPECT_EQ((TRect{Bc->GetLeft(), Bc->GetTop(), Bc->GetWidth(), Bc->GetHeight()}), before)
            << c.ppiX << " x " << c.ppiY;
        // Size is untouched by the printer pixels the element held meanwhile.
        EXPECT_EQ(Bc->GetSize()->GetLeft(), 3.7L);
        EXPECT_EQ(Bc->GetSize()->GetWidth(), 61.3L);
        // The drawing area was the box in printer pixels, each direction at its own resolution.
        EXPECT_EQ(Bc->DrawArea().DrawWidth, P().XPos(8 + 3.7L + 61.3L) - P().XPos(8 + 3.7L));
        EXPECT_EQ(Bc->DrawArea().DrawHeight, P().YPos(42.5L + 2.2L + 14.9L) - P().YPos(42.5L + 2.2L));
        EXPECT_EQ(Bc->GetPrintReport().PixelsPerInchX, c.ppiX);
        EXPECT_EQ(Bc->GetPrintReport().PixelsPerInchY, c.ppiY);
        EXPECT_TRUE(Bc->GetPrintReport().Drawn());
    }
}

TEST_F(QRBarcodeTest, TheSymbolStandsAtTheConvertedPlaceOfTheBandOffset) {
    Bc->SetBarCodeType(TBarCodeType::Code128);
    Bc->SetText("1234");
    SetSize(4, 2, 50, 20);
    Bc->Print(17.3L, 101.7L);
    const auto rects = RectsOf(Ops());
    ASSERT_FALSE(rects.empty());
    // The left quiet zone begins at the element's left edge, the bars at its top edge.
    EXPECT_EQ(rects.front().Rect.Left, P().XPos(4 + 17.3L));
    EXPECT_EQ(rects.front().Rect.Top, P().YPos(2 + 101.7L));
    EXPECT_EQ(rects.front().Rect.Bottom, P().YPos(2 + 101.7L + 20));
    // The report's XPos at 600 dpi: 21.3 mm are 503.15 pixels.
    EXPECT_EQ(P().XPos(21.3L), 503);
}

TEST_F(QRBarcodeTest, TheWidthIsADifferenceOfConvertedEdges) {
    Report.SetUnits(TQRUnit::Inches);
    // At 600 dpi: the left edge at 0.6 pixels, the right at 101.2, the width alone 100.6.
    const long double left = 0.6L / 600, width = 100.6L / 600;
    SetSize(left, 0, width, 0.1L);
    Bc->SetText("AB");
    Bc->Print(0, 0);
    EXPECT_EQ(P().XPos(left), 1);
    EXPECT_EQ(P().XPos(width), 101);
    EXPECT_EQ(Bc->DrawArea().DrawWidth, 100);
}

// Code 128 on a report: the module is the largest whole number of pixels for which the
// symbol fits the element's printed width; what is left over becomes equal quiet zones.
TEST_F(QRBarcodeTest, Code128FitsTheWholeModuleIntoThePrintedWidth) {
    Report.SetUnits(TQRUnit::Inches);
    struct Case {
        TBarCodeType type;
        int width;   // printer pixels
        int module;  // 0: nothing drawn
        int margin;  // quiet zone modules
    };
    // "1234" is 4 values (57 modules) in Code 128 and 5 (68 modules) in EAN-128.
    const Case cases[] = {
        {TBarCodeType::Code128, 56, 0, 0},  {TBarCodeType::Code128, 57, 1, 0},
        {TBarCodeType::Code128, 113, 1, 28}, {TBarCodeType::Code128, 114, 2, 0},
        {TBarCodeType::Code128, 200, 3, 4},  {TBarCodeType::EAN128, 67, 0, 0},
        {TBarCodeType::EAN128, 68, 1, 0},    {TBarCodeType::EAN128, 136, 2, 0},
    };
    for (const Case& c : cases) {
        Page->Clear();
        Bc->SetBarCodeType(c.type);
        Bc->SetText("1234");
        SetSize(0.5L, 0.25L, c.width / 600.0L, 0.2L);
        Bc->Print(0, 0);
        const TDrawReport& r = Bc->GetPrintReport();
        const std::string what = std::string(BarCodeTypeName(c.type)) + " in " +
                                 std::to_string(c.width) + " pixels";
        ASSERT_EQ(Bc->DrawArea().DrawWidth, c.width) << what;
        if (c.module == 0) {
            EXPECT_TRUE(Ops().empty()) << what;
            EXPECT_EQ(r.Problem, TDrawProblem::DoesNotFit) << what;
            continue;
        }
        const int modules = c.type == TBarCodeType::EAN128 ? 68 : 57;
        const auto bars = SpansIn(Ops(), clBlack);
        ASSERT_FALSE(bars.empty()) << what;
        const int left = P().XPos(0.5L);
        EXPECT_EQ(bars.front().first - left, c.margin * c.module) << what;
        EXPECT_EQ(bars.back().second - bars.front().first, modules * c.module) << what;
        // The stop character's last bar is 2 modules wide; the bars are the element's height.
        EXPECT_EQ(bars.back().second - bars.back().first, 2 * c.module) << what;
        for (const auto& op : RectsOf(Ops())) {
            EXPECT_EQ(op.Rect.Top, P().YPos(0.25L)) << what;
            EXPECT_EQ(op.Rect.Bottom - op.Rect.Top, P().YPos(0.45L) - P().YPos(0.25L)) << what;
            EXPECT_LE(op.Rect.Right, left + c.width) << what;  // never past the element
        }
    }
}

TEST_F(QRBarcodeTest, ThePrintersCanvasDrawsAtThePrintersResolutionOutsideDesignMode) {
    RecordPrinterAt(600, 300);
    Bc->SetText("AB");
    TDrawReport report;
    Bc->DrawBarCode(&P().GetCanvas(), 0, report);
    EXPECT_EQ(report.PixelsPerInchX, 600);
    EXPECT_EQ(report.PixelsPerInchY, 300);

    // In design mode the same canvas is drawn at the screen's resolution, or at Resolution.
    Report.SetDesigning(true);
    EXPECT_TRUE(Bc->IsDesignMode());
    EXPECT_EQ(Bc->PrinterCanvas(), nullptr);
    TDrawReport designing;
    Bc->DrawBarCode(&P().GetCanvas(), 0, designing);
    EXPECT_EQ(designing.PixelsPerInchX, 96);
    EXPECT_EQ(designing.PixelsPerInchY, 96);
    TDrawReport at200;
    Bc->DrawBarCode(&P().GetCanvas(), 200, at200);
    EXPECT_EQ(at200.PixelsPerInchX, 200);
    EXPECT_EQ(at200.PixelsPerInchY, 200);
    Report.SetDesigning(false);

    // Any other canvas: the resolution asked for, both ways.
    TRecordingCanvas other(300);
    TDrawReport elsewhere;
    Bc->DrawBarCode(&other.Canvas, 0, elsewhere);
    EXPECT_EQ(elsewhere.PixelsPerInchX, 96);
    EXPECT_EQ(elsewhere.PixelsPerInchY, 96);
}

TEST_F(QRBarcodeTest, AFailureReachingTheReportPrinterIsAbsorbed) {
    Bc->SetText("AB");
    Bc->SetBounds(0, 0, 300, 40);
    Report.Fail = true;
    TRecordingCanvas target(300);
    TDrawReport report;
    EXPECT_NO_THROW(Bc->DrawBarCode(&target.Canvas, 300, report));
    EXPECT_EQ(Bc->PrinterCanvas(), nullptr);
    EXPECT_TRUE(report.Drawn());
    EXPECT_EQ(report.PixelsPerInchX, 300);
    EXPECT_EQ(report.PixelsPerInchY, 300);
    EXPECT_FALSE(target.Ops().empty());
}

TEST_F(QRBarcodeTest, PaintDrawsOnItsOwnCanvasAtTheScreensResolutionFromItsCorner) {
    TRecordingForm form;
    Report.SetParent(&form.Form);
    Report.SetBounds(10, 20, 800, 1100);
    Band->SetBounds(30, 40, 700, 200);
    Bc->SetBarCodeType(TBarCodeType::Code39);
    Bc->SetText("AB");
    Bc->SetBounds(5, 7, 300, 50);
    Bc->Paint();
    const auto rects = RectsOf(form.Ops());
    ASSERT_FALSE(rects.empty());
    // The own canvas sits at the element's place on the form: its (0, 0) is (45, 67).
    EXPECT_EQ(rects.front().Rect.Left, 45);
    EXPECT_EQ(rects.front().Rect.Top, 67);
    EXPECT_EQ(rects.front().Rect.Bottom, 67 + 50);
    EXPECT_EQ(Bc->DrawArea().DrawWidth, 300);
    Report.SetParent(nullptr);
}

TEST_F(QRBarcodeTest, TheDrawingAreaIsKeptApartFromTheScreenComponents) {
    TPrintBarcode screen(nullptr);
    EXPECT_NE(&screen.DrawArea(), &Bc->DrawArea());
    screen.SetBounds(0, 0, 333, 44);
    screen.SetAutoSizing(false);
    Bc->SetBounds(0, 0, 222, 55);
    TRecordingCanvas canvas(96);
    screen.DrawBarCode(&canvas.Canvas, 0);
    Bc->DrawBarCode(&canvas.Canvas, 0);
    EXPECT_EQ(screen.DrawArea().DrawWidth, 333);
    EXPECT_EQ(Bc->DrawArea().DrawWidth, 222);
}

TEST_F(QRBarcodeTest, AnElementSitsOnABandOnly) {
    TQRBarcode loose(nullptr);
    loose.SetName("Code");
    try {
        loose.SetParentComponent(&Report);
        ADD_FAILURE() << "placed on the report";
    } catch (const EComponentError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "TQRBarcode Code can be placed on a report band (TQRBand) only, not on a "
                  "TQuickRep");
    }
    TForm form(nullptr);
    EXPECT_THROW(loose.SetParent(&form), EComponentError);
    EXPECT_EQ(loose.GetParent(), nullptr);
    loose.SetParentComponent(Band);
    EXPECT_EQ(loose.ParentReport(), &Report);
    EXPECT_EQ(loose.GetParentComponent(), Band);
    loose.SetParent(nullptr);
}

}  // namespace
