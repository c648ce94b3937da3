// The band report engine: where bands print on the pages, columns of labels, new pages,
// units, the report printer's conversions and output, report files, and runs that fail.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Barqr4/QRBarcode.h"
#include "platform/controls/Screen.h"
#include "platform/data/CSVDataSet.h"
#include "platform/data/DataClasses.h"
#include "platform/data/SQLiteDataSets.h"
#include "platform/graphics/RecordingDevice.h"
#include "platform/printer/Printer.h"
#include "platform/report/Labels.h"
#include "platform/report/QuickRep.h"
#include "platform/report/ReportClasses.h"
#include "platform/streaming/ComponentFile.h"
#include "tests/support/DataFixtures.h"

using namespace barcd;
using namespace barcd::test;
namespace fs = std::filesystem;

namespace {

// Where and when a band printed: its name, its place in report units, page and record.
struct TPrinted {
    std::string Band;
    long double X = 0;
    long double Y = 0;
    int Page = 0;
    long Record = 0;
};

// A printable that only notes each printing of its band.
class TProbe : public TQRPrintable {
public:
    TProbe(TComponent* owner, std::vector<TPrinted>& log) : TQRPrintable(owner), Log(log) {}
    void Print(long double OffsetX, long double OffsetY) override {
        const TQuickRep* r = ParentReport();
        Log.push_back({ParentBand()->GetName(), OffsetX, OffsetY, r->GetPageNumber(),
                       r->GetRecordNumber()});
    }
    std::vector<TPrinted>& Log;
};

std::string Pdfinfo(const std::string& path, const std::string& key) {
    const TCommandResult r = RunCommand("pdfinfo " + ShellQuote(path));
    const auto at = r.Out.find(key + ":");
    if (at == std::string::npos) return {};
    std::string value = r.Out.substr(at + key.size() + 1, r.Out.find('\n', at) - at - key.size() - 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    return value;
}

class ReportEngineTest : public TDefaultDisplayTest {
protected:
    void SetUp() override {
        TDefaultDisplayTest::SetUp();
        RegisterControlClasses();
        RegisterDataClasses();
        RegisterReportClasses();
        RegisterClass(TQRBarcode::ClassInfo());
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Dir = TempDir(std::string("report_") + info->name());
        Report.SetName("Rep");
        Report.GetQRPrinter().SetResolution(72);
        Report.GetQRPrinter().SetOutputFile(Dir + "/out.pdf");
        // A 100 x 100 mm sheet with 10 mm margins: 80 mm down the page for the bands.
        TQRPage& page = *Report.GetPage();
        page.SetPaperSize(TQRPaperSize::Custom);
        page.SetWidth(100);
        page.SetLength(100);
    }

    TQRBand* AddBand(TQRBandType type, long double height, const std::string& name) {
        auto* band = new TQRBand(&Report);
        band->SetName(name);
        band->SetParent(&Report);
        band->SetBandType(type);
        band->GetSize()->SetHeight(height);
        (new TProbe(&Report, Log))->SetParent(band);
        return band;
    }

    // A query over n records, opened by the report when it runs.
    void Records(int n) {
        std::string script = "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT);";
        for (int i = 1; i <= n; ++i)
            script += "INSERT INTO t VALUES (" + std::to_string(i) + ", 'item " +
                      std::to_string(i) + "');";
        Query = new TSQLiteQuery(&Report);
        Query->SetDatabaseName(MakeDatabase(Dir, "t.db", script));
        Query->SetSQL("SELECT id, name FROM t ORDER BY id");
        Report.SetDataSet(Query);
    }

    std::vector<std::string> Sequence() const {
        std::vector<std::string> s;
        for (const auto& p : Log) {
            char text[96];
            std::snprintf(text, sizeof text, "p%d %s %g,%g", p.Page, p.Band.c_str(),
                          static_cast<double>(p.X), static_cast<double>(p.Y));
            s.push_back(text);
        }
        return s;
    }

    // The report printer's canvas records from here on, at a resolution of its own.
    void RecordPrinterAt(int ppi) {
        Report.GetQRPrinter().SetResolution(ppi);
        Page = std::make_unique<TRecordingDevice>(20000, 20000, ppi, ppi);
        Report.GetQRPrinter().GetCanvas().SetDevice(Page.get());
    }

    // The texts the recording page holds, in drawing order.
    std::vector<TRecordedOp> Texts() const {
        std::vector<TRecordedOp> texts;
        for (const TRecordedOp& op : Page->Ops())
            if (op.Kind == TRecordedOp::TKind::Text) texts.push_back(op);
        return texts;
    }

    std::unique_ptr<TRecordingDevice> Page;  // outlives the report's printer
    std::string Dir;
    TQuickRep Report{nullptr};
    TSQLiteQuery* Query = nullptr;
    std::vector<TPrinted> Log;
};

TEST_F(ReportEngineTest, BandsStackDownThePagesWithinTheMargins) {
    AddBand(TQRBandType::rbPageHeader, 10, "Header");
    AddBand(TQRBandType::rbTitle, 15, "Title");
    AddBand(TQRBandType::rbDetail, 20, "Detail");
    AddBand(TQRBandType::rbSummary, 10, "Summary");
    AddBand(TQRBandType::rbPageFooter, 10, "Footer");
    Report.GetPage()->SetColumns(2);
    Report.GetPage()->SetColumnSpace(4);
    Records(7);
    Report.Print();

    // Columns are (80 - 4) / 2 = 38 mm wide; the footer stands 10 mm above the bottom margin
    // and a row of labels that would reach into it goes to the next page.
    EXPECT_EQ(Sequence(), (std::vector<std::string>{
                              "p1 Header 10,10", "p1 Title 10,20",
                              "p1 Detail 10,35", "p1 Detail 52,35",
                              "p1 Detail 10,55", "p1 Detail 52,55",
                              "p1 Footer 10,80",
                              "p2 Header 10,10",
                              "p2 Detail 10,20", "p2 Detail 52,20",
                              "p2 Detail 10,40",
                              "p2 Summary 10,60",
                              "p2 Footer 10,80"}));
    std::vector<long> records;
    for (const auto& p : Log)
        if (p.Band == "Detail") records.push_back(p.Record);
    EXPECT_EQ(records, (std::vector<long>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Report.GetPageNumber(), 2);
    EXPECT_EQ(Report.GetRecordNumber(), 7);
    EXPECT_EQ(Pdfinfo(Dir + "/out.pdf", "Pages"), "2");
    // The PDF page is the report's paper in whole printer pixels: 100 mm at 72 dpi.
    EXPECT_EQ(Pdfinfo(Dir + "/out.pdf", "Page size"), "283 x 283 pts");
    // The report opened its data set for the run and closed it again.
    EXPECT_FALSE(Query->GetActive());
}

TEST_F(ReportEngineTest, ABandThatDoesNotFitStartsAPageAndATooTallOnePrintsAnyway) {
    AddBand(TQRBandType::rbTitle, 70, "Title");
    AddBand(TQRBandType::rbDetail, 95, "Detail");  // taller than the room between margins
    AddBand(TQRBandType::rbSummary, 10, "Summary");
    Records(2);
    Report.Print();
    EXPECT_EQ(Sequence(), (std::vector<std::string>{"p1 Title 10,10", "p2 Detail 10,10",
                                                    "p3 Detail 10,10", "p4 Summary 10,10"}));
    EXPECT_EQ(Pdfinfo(Dir + "/out.pdf", "Pages"), "4");
}

// The second label ends where the footer starts: it fits, and only the third moves on.
TEST_F(ReportEngineTest, ABandThatFillsTheRoomLeftExactlyStaysOnThePage) {
    AddBand(TQRBandType::rbPageHeader, 10, "Header");
    AddBand(TQRBandType::rbTitle, 20, "Title");
    AddBand(TQRBandType::rbDetail, 20, "Detail");
    AddBand(TQRBandType::rbPageFooter, 10, "Footer");
    Records(3);
    Report.Print();
    EXPECT_EQ(Sequence(), (std::vector<std::string>{
                              "p1 Header 10,10", "p1 Title 10,20", "p1 Detail 10,40",
                              "p1 Detail 10,60", "p1 Footer 10,80",
                              "p2 Header 10,10", "p2 Detail 10,20", "p2 Footer 10,80"}));
}

TEST_F(ReportEngineTest, WithoutADataSetTheDetailPrintsOnceAndAnEmptyOneNotAtAll) {
    AddBand(TQRBandType::rbDetail, 20, "Detail");
    AddBand(TQRBandType::rbSummary, 10, "Summary");
    Report.Print();
    EXPECT_EQ(Sequence(), (std::vector<std::string>{"p1 Detail 10,10", "p1 Summary 10,30"}));

    Log.clear();
    Records(0);
    Report.Print();
    EXPECT_EQ(Sequence(), (std::vector<std::string>{"p1 Summary 10,10"}));
    EXPECT_EQ(Report.GetRecordNumber(), 0);
    EXPECT_EQ(Pdfinfo(Dir + "/out.pdf", "Pages"), "1");
}

TEST_F(ReportEngineTest, LengthsAreShownInTheReportsUnitsAndKeepTheirSize) {
    TQRBand* band = AddBand(TQRBandType::rbDetail, 25.4L, "Detail");
    auto* label = new TQRLabel(&Report);
    label->SetParent(band);
    label->GetSize()->SetLeft(12.7L);
    label->GetSize()->SetWidth(50.8L);
    Report.GetPage()->SetLeftMargin(25.4L);
    Report.SetUnits(TQRUnit::Inches);
    EXPECT_NEAR(static_cast<double>(band->GetSize()->GetHeight()), 1.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(label->GetSize()->GetLeft()), 0.5, 1e-15);
    EXPECT_NEAR(static_cast<double>(label->GetSize()->GetWidth()), 2.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(Report.GetPage()->GetLeftMargin()), 1.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(Report.GetPage()->GetWidth()), 100 / 25.4, 1e-15);
    // On the screen, at 96 pixels per inch: half an inch in, two inches wide.
    EXPECT_EQ(label->GetLeft(), 48);
    EXPECT_EQ(label->GetWidth(), 192);

    // Bands print at positions in the report's units.
    Report.Print();
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_NEAR(static_cast<double>(Log[0].X), 1.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(Log[0].Y), 10 / 25.4, 1e-15);
}

TEST_F(ReportEngineTest, PixelBoundsAndSizeFollowEachOther) {
    TQRBand* band = AddBand(TQRBandType::rbDetail, 20, "Detail");
    auto* label = new TQRLabel(&Report);
    label->SetParent(band);
    label->GetSize()->SetLeft(10);
    label->GetSize()->SetTop(2.5L);
    EXPECT_EQ(label->GetLeft(), 38);  // 37.795 screen pixels
    EXPECT_EQ(label->GetTop(), 9);    // 9.449
    // Pixels set as they already are leave the exact size alone ...
    label->SetBounds(38, 9, label->GetWidth(), label->GetHeight());
    EXPECT_EQ(label->GetSize()->GetLeft(), 10);
    // ... and other pixels give the size they stand for.
    label->SetLeft(96);
    EXPECT_NEAR(static_cast<double>(label->GetSize()->GetLeft()), 25.4, 1e-12);
    EXPECT_EQ(label->GetSize()->GetTop(), 2.5L);
    // Each bound moves its own length only.
    struct TBound {
        const char* Name;
        std::function<void(TQRLabel&, int)> Set;
        std::function<long double(const TQRPrintableSize&)> Get;
    };
    const TBound bounds[] = {
        {"left", [](TQRLabel& l, int v) { l.SetBounds(v, l.GetTop(), l.GetWidth(), l.GetHeight()); },
         [](const TQRPrintableSize& s) { return s.GetLeft(); }},
        {"top", [](TQRLabel& l, int v) { l.SetBounds(l.GetLeft(), v, l.GetWidth(), l.GetHeight()); },
         [](const TQRPrintableSize& s) { return s.GetTop(); }},
        {"width", [](TQRLabel& l, int v) { l.SetBounds(l.GetLeft(), l.GetTop(), v, l.GetHeight()); },
         [](const TQRPrintableSize& s) { return s.GetWidth(); }},
        {"height", [](TQRLabel& l, int v) { l.SetBounds(l.GetLeft(), l.GetTop(), l.GetWidth(), v); },
         [](const TQRPrintableSize& s) { return s.GetHeight(); }},
    };
    for (const TBound& b : bounds) {
        TQRLabel other(nullptr);
        other.SetParent(band);
        for (const TBound& each : bounds) each.Set(other, 48);
        TQRPrintableSize& size = *other.GetSize();
        size.SetLeft(1.5L);
        size.SetTop(2.5L);
        size.SetWidth(3.5L);
        size.SetHeight(4.5L);
        const long double before[] = {1.5L, 2.5L, 3.5L, 4.5L};
        b.Set(other, 192);
        for (std::size_t i = 0; i < 4; ++i) {
            if (&bounds[i] == &b)
                EXPECT_NEAR(static_cast<double>(bounds[i].Get(size)), 50.8, 1e-12) << b.Name;
            else
                EXPECT_EQ(bounds[i].Get(size), before[i]) << b.Name << " moved " << bounds[i].Name;
        }
        other.SetParent(nullptr);
    }
    // A new printable is 100 by 20 screen pixels.
    TQRLabel fresh(nullptr);
    EXPECT_EQ(fresh.GetLeft(), 0);
    EXPECT_EQ(fresh.GetTop(), 0);
    EXPECT_EQ(fresh.GetSize()->GetLeft(), 0);
    EXPECT_EQ(fresh.GetSize()->GetTop(), 0);
    EXPECT_EQ(fresh.GetWidth(), 100);
    EXPECT_EQ(fresh.GetHeight(), 20);
    EXPECT_NEAR(static_cast<double>(fresh.GetSize()->GetWidth()), 100 * 25.4 / 96, 1e-12);
    EXPECT_NEAR(static_cast<double>(fresh.GetSize()->GetHeight()), 20 * 25.4 / 96, 1e-12);
    EXPECT_THROW(label->GetSize()->SetWidth(-1), EPropertyError);
    EXPECT_THROW(band->GetSize()->SetHeight(-0.5L), EPropertyError);
}

TEST_F(ReportEngineTest, TheReportPrinterConvertsToTheNearestPixelEachWayAndIsItsOwn) {
    TQRPrinter& p = Report.GetQRPrinter();
    p.SetResolution(100, 50);
    // 0.127 mm is half a pixel at 100 dpi: halves go to the even pixel.
    EXPECT_EQ(p.XPos(0.127L), 0);
    EXPECT_EQ(p.XPos(0.381L), 2);
    EXPECT_EQ(p.XPos(25.4L), 100);
    EXPECT_EQ(p.YPos(25.4L), 50);
    Report.SetUnits(TQRUnit::Inches);
    EXPECT_EQ(p.XPos(1.5L), 150);
    EXPECT_EQ(p.YPos(1.5L), 75);
    EXPECT_EQ(p.XPos(1e30L), 2147483647);  // clamped, never undefined
    EXPECT_EQ(GetDeviceCaps(p.GetCanvas().Handle(), LOGPIXELSX), 100);
    EXPECT_EQ(GetDeviceCaps(p.GetCanvas().Handle(), LOGPIXELSY), 50);
    // Not the process's printer: that one keeps its own settings.
    EXPECT_NE(&p.GetPrinter(), &Printer());
    EXPECT_EQ(Printer().GetResolutionX(), 600);
}

TEST_F(ReportEngineTest, PngPagesAreNamedByTheOutputsPageNumberField) {
    AddBand(TQRBandType::rbDetail, 80, "Detail");
    Records(3);
    Report.GetQRPrinter().SetOutputFile(Dir + "/page-%03d.png");
    Report.Print();
    for (const char* name : {"page-001.png", "page-002.png", "page-003.png"})
        EXPECT_TRUE(fs::exists(Dir + "/" + name)) << name;
    EXPECT_FALSE(fs::exists(Dir + "/page-004.png"));
    // A 100 mm page at 72 dpi is 283 pixels square.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (Dir + "/page-002.png").c_str()));
    EXPECT_EQ(image.width, 283u);
    EXPECT_EQ(image.height, 283u);
    png_image_free(&image);

    Report.GetQRPrinter().SetOutputFile(Dir + "/sheet.png");
    Report.Print();
    EXPECT_TRUE(fs::exists(Dir + "/sheet-3.png"));

    // A name the page number cannot be placed in is refused before anything is written.
    Report.GetQRPrinter().SetOutputFile(Dir + "/page-%s.png");
    try {
        Report.Print();
        ADD_FAILURE() << "printed";
    } catch (const EReportError& e) {
        EXPECT_NE(std::string(e.what()).find("one page number as %d or %03d"), std::string::npos)
            << e.what();
    }
    EXPECT_THROW(Report.GetQRPrinter().GetPrinter().PageFileName(7), EDeviceError);
    Report.GetQRPrinter().SetOutputFile(Dir + "/100%%-%d.png");
    EXPECT_EQ(Report.GetQRPrinter().GetPrinter().PageFileName(7), Dir + "/100%-7.png");
}

TEST_F(ReportEngineTest, ARunThatFailsLeavesNoOutput) {
    AddBand(TQRBandType::rbDetail, 80, "Detail");
    // The fourth record is one field too wide: the move to it fails.
    auto* csv = new TCSVDataSet(&Report);
    csv->SetFileName(WriteFile(Dir, "t.csv", "id,name\n1,a\n2,b\n3,c\n4,d,e\n"));
    Report.SetDataSet(csv);
    // The third page was in hand when the move failed and was never written: a file of its
    // name is not the run's.
    WriteFile(Dir, "p-3.png", "not the run's");
    for (const std::string out : {"/out.pdf", "/p-%d.png"}) {
        Report.GetQRPrinter().SetOutputFile(Dir + out);
        EXPECT_THROW(Report.Print(), EDatabaseError) << out;
        EXPECT_FALSE(Report.GetRunning());
        EXPECT_FALSE(Report.GetQRPrinter().GetPrinting());
    }
    // Two pages were written when the fourth record failed; neither of them is left.
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(Dir)) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"p-3.png", "t.csv"}));
    EXPECT_EQ(RunCommand("cat " + ShellQuote(Dir + "/p-3.png")).Out, "not the run's");
    fs::remove(Dir + "/p-3.png");

    // A data set that cannot open: the error names its database, nothing is written.
    Query = new TSQLiteQuery(&Report);
    Query->SetSQL("SELECT 1");
    Report.SetDataSet(Query);
    Query->SetDatabaseName(Dir + "/missing.db");
    Report.GetQRPrinter().SetOutputFile(Dir + "/out.pdf");
    try {
        Report.Print();
        ADD_FAILURE() << "printed";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("missing.db"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(Dir + "/out.pdf"));
}

TEST_F(ReportEngineTest, LayoutsThatCannotPrintSayWhy) {
    struct Case {
        std::function<void(TQuickRep&)> Make;
        std::string Message;
    };
    const Case cases[] = {
        {[](TQuickRep& r) { r.GetPage()->SetLeftMargin(60); r.GetPage()->SetRightMargin(40); },
         "Rep: the margins leave no room on the page"},
        {[](TQuickRep& r) { r.GetPage()->SetColumns(5); r.GetPage()->SetColumnSpace(20); },
         "Rep: 5 columns and their spaces are wider than the page between its margins"},
        {[](TQuickRep& r) { r.GetPage()->SetWidth(0); },
         "Rep: a Custom paper size needs the page's Width and Length"},
        {[](TQuickRep& r) { r.GetPage()->SetLength(0); },
         "Rep: a Custom paper size needs the page's Width and Length"},
        {[](TQuickRep& r) { r.GetPage()->SetTopMargin(50); r.GetPage()->SetBottomMargin(50); },
         "Rep: the margins leave no room on the page"},
        {[this](TQuickRep&) {
             AddBand(TQRBandType::rbPageHeader, 40, "Head");
             AddBand(TQRBandType::rbPageFooter, 40, "Foot");
         },
         "Rep: the page header and footer leave no room on the page"},
        {[this](TQuickRep&) {
             AddBand(TQRBandType::rbDetail, 10, "One");
             AddBand(TQRBandType::rbDetail, 10, "Two");
         },
         "Rep: two rbDetail bands, One and Two; a report has one band of each type"},
        // A band's type is rbTitle until set: a forgotten rbDetail prints no record.
        {[this](TQuickRep&) { AddBand(TQRBandType::rbTitle, 10, "Labels"); },
         "Rep: no detail band (a band's BandType is rbTitle unless set to rbDetail)"},
        // Made for the report but never placed on it, or on a band of it.
        {[this](TQuickRep& r) {
             AddBand(TQRBandType::rbDetail, 10, "Detail");
             (new TQRBand(&r))->SetName("Loose");
         },
         "Rep: the band Loose is on no report; give it the report as its parent"},
        {[this](TQuickRep& r) {
             AddBand(TQRBandType::rbDetail, 10, "Detail");
             (new TQRLabel(&r))->SetName("Caption");
         },
         "Rep: Caption is on no band; give it a band as its parent"},
    };
    for (const Case& c : cases) {
        // What the case before made goes, so nothing of it is left unplaced.
        for (TComponent* made : Report.GetComponents().ToVector())
            if (dynamic_cast<TQRBand*>(made) || dynamic_cast<TQRPrintable*>(made)) delete made;
        TQRPage& page = *Report.GetPage();
        page.SetWidth(100);
        page.SetLength(100);
        page.SetLeftMargin(10);
        page.SetRightMargin(10);
        page.SetTopMargin(10);
        page.SetBottomMargin(10);
        page.SetColumns(1);
        page.SetColumnSpace(0);
        c.Make(Report);
        try {
            Report.Print();
            ADD_FAILURE() << "printed: " << c.Message;
        } catch (const EReportError& e) {
            EXPECT_EQ(std::string(e.what()), c.Message);
        }
        EXPECT_FALSE(fs::exists(Dir + "/out.pdf")) << c.Message;
    }
    // At the edge: the columns and their spaces take all but half a millimetre.
    for (TComponent* made : Report.GetComponents().ToVector())
        if (dynamic_cast<TQRBand*>(made) || dynamic_cast<TQRPrintable*>(made)) delete made;
    AddBand(TQRBandType::rbDetail, 10, "Detail");
    Report.GetPage()->SetColumns(3);
    Report.GetPage()->SetColumnSpace(39.75L);
    EXPECT_NO_THROW(Report.Print());
    // ... and margins that leave half a millimetre each way.
    Report.GetPage()->SetColumns(1);
    Report.GetPage()->SetRightMargin(89.5L);
    Report.GetPage()->SetBottomMargin(89.5L);
    EXPECT_NO_THROW(Report.Print());
    for (int columns : {1, 2, 99, 100}) {
        Report.GetPage()->SetColumns(columns);
        EXPECT_EQ(Report.GetPage()->GetColumns(), columns);
    }
    for (int columns : {0, -1, 101})
        EXPECT_EQ(ErrorOf([&] { Report.GetPage()->SetColumns(columns); }),
                  std::to_string(columns) + " is not a number of columns (1 to 100)");
    EXPECT_THROW(Report.GetPage()->SetTopMargin(-1), EPropertyError);
}

// A label fills its box with its colour and sets its text left, centred or right in it, at
// the printer's resolution; the band's offset moves the box.
TEST_F(ReportEngineTest, LabelsAlignTheirTextLeftCentredOrRightInTheirBox) {
    Report.SetUnits(TQRUnit::Inches);
    RecordPrinterAt(300);
    TQRBand* band = AddBand(TQRBandType::rbDetail, 1, "Detail");
    auto* label = new TQRLabel(&Report);
    label->SetParent(band);
    label->SetCaption("Wig");
    label->SetColor(RGBColor(0xFF, 0xEE, 0xDD));
    label->GetSize()->SetLeft(0.25L);
    label->GetSize()->SetTop(0.25L);
    label->GetSize()->SetHeight(0.5L);
    struct TCase {
        TAlignment Alignment;
        long double Width;  // inches
    };
    const TCase cases[] = {
        {TAlignment::taLeftJustify, 1},  {TAlignment::taCenter, 1},
        {TAlignment::taRightJustify, 1}, {TAlignment::taLeftJustify, 2.5L},
        {TAlignment::taCenter, 2.5L},    {TAlignment::taRightJustify, 2.5L},
    };
    for (const TCase& c : cases) {
        const std::string what = "alignment " + std::to_string(static_cast<int>(c.Alignment)) +
                                 ", width " + std::to_string(static_cast<double>(c.Width));
        label->SetAlignment(c.Alignment);
        label->GetSize()->SetWidth(c.Width);
        Page->Clear();
        label->Print(0.5L, 1);
        // The box: from 0.75 to 0.75 + width inches across, 1.25 to 1.75 down.
        const TRect box{225, 375, 225 + static_cast<int>(c.Width * 300), 525};
        ASSERT_EQ(Page->Ops().size(), 2u) << what;
        const TRecordedOp& fill = Page->Ops()[0];
        EXPECT_EQ(fill.Kind, TRecordedOp::TKind::Rect) << what;
        EXPECT_EQ(fill.Rect, box) << what;
        EXPECT_EQ(fill.Brush.Color, RGBColor(0xFF, 0xEE, 0xDD)) << what;
        const TRecordedOp& text = Page->Ops()[1];
        ASSERT_EQ(text.Kind, TRecordedOp::TKind::Text) << what;
        EXPECT_EQ(text.Text, "Wig");
        EXPECT_EQ(text.Clip, box) << what;
        EXPECT_EQ(text.At.Y, box.Top) << what;
        const int cell = text.Rect.Right - text.Rect.Left;
        ASSERT_GT(cell, 20) << what;
        ASSERT_LT(cell, box.Width() - 20) << what;
        const int before = text.At.X - box.Left, after = box.Right - (text.At.X + cell);
        switch (c.Alignment) {
            case TAlignment::taLeftJustify: EXPECT_EQ(before, 0) << what; break;
            case TAlignment::taRightJustify: EXPECT_EQ(after, 0) << what; break;
            case TAlignment::taCenter: EXPECT_LE(std::abs(before - after), 1) << what; break;
        }
    }
}

// A report font's size is in points: its pixels are the points at the printer's resolution,
// to the nearest pixel (halves to even). Sizes run from 1 to 500 points.
TEST_F(ReportEngineTest, LabelFontsAreSizedInPointsFromOneTo500) {
    TQRBand* band = AddBand(TQRBandType::rbDetail, 20, "Detail");
    auto* label = new TQRLabel(&Report);
    label->SetParent(band);
    label->SetCaption("A");
    label->GetSize()->SetWidth(80);
    struct TCase {
        int Points;
        int Ppi;
        int Height;  // the canvas font's, negative: the em height
    };
    const TCase cases[] = {
        {1, 72, -1},   {1, 300, -4},  {2, 300, -8},    {3, 300, -12},
        {10, 96, -13}, {10, 300, -42}, {500, 300, -2083}, {500, 72, -500},
    };
    for (const TCase& c : cases) {
        label->GetFont()->SetSize(c.Points);
        RecordPrinterAt(c.Ppi);
        label->Print(0, 0);
        const auto texts = Texts();
        ASSERT_EQ(texts.size(), 1u) << c.Points << " pt at " << c.Ppi;
        EXPECT_EQ(texts[0].Font.Height, c.Height) << c.Points << " pt at " << c.Ppi;
        EXPECT_EQ(label->GetFont()->At(c.Ppi).Height, c.Height);
    }
    TQRFont& font = *label->GetFont();
    for (int points : {1, 2, 499, 500}) {
        font.SetSize(points);
        EXPECT_EQ(font.GetSize(), points);
    }
    for (int points : {0, -1, 501, 100000}) {
        EXPECT_EQ(ErrorOf([&] { font.SetSize(points); }),
                  std::to_string(points) + " is not a font size (1 to 500 points)");
        EXPECT_EQ(font.GetSize(), 500);
    }
}

// A label, a report and an element holding a data set or a field let go of it when it is
// freed (a closed data set frees its fields), and only of it: printing then shows nothing
// of it, and opening it again and preparing finds the field anew.
TEST_F(ReportEngineTest, WhatPointsAtAFreedDataSetOrFieldLetsGoOfItAndPrints) {
    RecordPrinterAt(72);
    TQRBand* band = AddBand(TQRBandType::rbDetail, 20, "Detail");
    Records(2);
    // One field only, so the field freed is the one bound.
    Query->SetSQL("SELECT name FROM t ORDER BY id");
    Query->Open();
    auto* name = new TQRDBText(&Report);
    name->SetParent(band);
    name->SetDataSet(Query);
    name->SetDataField("name");
    auto* code = new TQRBarcode(&Report);
    code->SetParent(band);
    code->SetDataSet(Query);
    code->SetDataField("name");
    ASSERT_NE(name->GetField(), nullptr);
    ASSERT_NE(code->GetBoundField(), nullptr);
    name->Print(0, 0);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].Text, "item 1");

    // Something else freed changes nothing.
    delete new TQRLabel(&Report);
    EXPECT_EQ(name->GetDataSet(), Query);
    EXPECT_NE(name->GetField(), nullptr);
    EXPECT_EQ(Report.GetDataSet(), Query);

    Query->Close();
    EXPECT_EQ(name->GetField(), nullptr);
    EXPECT_EQ(code->GetBoundField(), nullptr);
    EXPECT_EQ(name->GetDataSet(), Query);
    EXPECT_EQ(code->GetDataSet(), Query);
    Page->Clear();
    name->Print(0, 0);
    EXPECT_TRUE(Texts().empty());
    Query->Open();
    name->Prepare();
    ASSERT_NE(name->GetField(), nullptr);
    Page->Clear();
    name->Print(0, 0);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].Text, "item 1");

    delete Query;
    Query = nullptr;
    EXPECT_EQ(name->GetDataSet(), nullptr);
    EXPECT_EQ(name->GetField(), nullptr);
    EXPECT_EQ(code->GetDataSet(), nullptr);
    EXPECT_EQ(code->GetBoundField(), nullptr);
    EXPECT_EQ(Report.GetDataSet(), nullptr);
    Page->Clear();
    name->Print(0, 0);
    EXPECT_TRUE(Texts().empty());
    // The report runs as one without data: the detail band once.
    Report.GetQRPrinter().SetOutputFile(Dir + "/out.pdf");
    Report.Print();
    EXPECT_EQ(Sequence(), (std::vector<std::string>{"p1 Detail 10,10"}));
    EXPECT_EQ(Report.GetRecordNumber(), 1);
}

TEST_F(ReportEngineTest, BandsSitOnReportsAndPrintablesOnBands) {
    TQRBand band(nullptr);
    band.SetName("Loose");
    TForm form(nullptr);
    try {
        band.SetParentComponent(&form);
        ADD_FAILURE();
    } catch (const EComponentError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "TQRBand Loose can be placed on a report (TQuickRep) only, not on a TForm");
    }
    TQRLabel label(nullptr);
    EXPECT_THROW(label.SetParentComponent(&Report), EComponentError);
    band.SetParentComponent(&Report);
    label.SetParentComponent(&band);
    EXPECT_EQ(label.ParentReport(), &Report);
    EXPECT_EQ(band.GetParentComponent(), &Report);
    label.SetParent(nullptr);
    band.SetParent(nullptr);
}

// A report built in code, written and read back: every property away from its default
// survives, the nesting too, and the text is the same byte for byte.
TEST_F(ReportEngineTest, AReportFileRoundTripsByteForByte) {
    Report.SetUnits(TQRUnit::Inches);
    TQRPage& page = *Report.GetPage();
    page.SetPaperSize(TQRPaperSize::Letter);
    page.SetOrientation(TPrinterOrientation::poLandscape);
    page.SetTopMargin(0.5L);
    page.SetColumns(3);
    page.SetColumnSpace(0.125L);
    Records(3);
    Query->SetName("Items");
    auto* band = new TQRBand(&Report);
    band->SetName("Detail");
    band->SetParent(&Report);
    band->SetBandType(TQRBandType::rbDetail);
    band->GetSize()->SetHeight(1.25L);
    auto* code = new TQRBarcode(&Report);
    code->SetName("Code");
    code->SetParent(band);
    code->GetSize()->SetLeft(0.25L);
    code->GetSize()->SetTop(0.125L);
    code->GetSize()->SetWidth(2);
    code->GetSize()->SetHeight(0.75L);
    code->SetBarCodeType(TBarCodeType::EAN13);
    code->SetText("400638133393");
    code->SetClearZone(false);
    code->SetBarColor(RGBColor(0, 0, 0x80));
    code->SetDataSet(Query);
    code->SetDataField("id");
    auto* name = new TQRDBText(&Report);
    name->SetName("Name");
    name->SetParent(band);
    name->GetSize()->SetTop(0.9L);
    name->GetFont()->SetSize(8);
    name->GetFont()->SetBold(true);
    name->SetAlignment(TAlignment::taCenter);
    name->SetDataSet(Query);
    name->SetDataField("name");
    auto* foot = new TQRBand(&Report);
    foot->SetName("Foot");
    foot->SetParent(&Report);
    foot->SetBandType(TQRBandType::rbPageFooter);
    auto* number = new TQRSysData(&Report);
    number->SetName("Number");
    number->SetParent(foot);
    number->SetText("Page ");
    auto* caption = new TQRLabel(&Report);
    caption->SetName("Caption");
    caption->SetParent(foot);
    caption->SetCaption("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");  // labels hold any UTF-8 text

    const std::string text = ComponentFileText(Report, ReportFileKind, Dir);
    EXPECT_NE(text.find("\"Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\""), std::string::npos);
    EXPECT_NE(text.find("\"DatabaseName\": \"t.db\""), std::string::npos);
    auto root = ReadComponentText(text, "r.json", Dir, ReportFileKind, TQuickRep::ClassInfo());
    EXPECT_EQ(ComponentFileText(*root, ReportFileKind, Dir), text);

    auto& read = static_cast<TQuickRep&>(*root);
    EXPECT_EQ(read.GetUnits(), TQRUnit::Inches);
    ASSERT_EQ(read.Bands().size(), 2u);
    auto* readCode = dynamic_cast<TQRBarcode*>(read.FindComponent("Code"));
    ASSERT_NE(readCode, nullptr);
    EXPECT_EQ(readCode->ParentBand(), read.FindComponent("Detail"));
    EXPECT_EQ(readCode->GetSize()->GetWidth(), 2);
    EXPECT_EQ(readCode->GetDataSet(), read.FindComponent("Items"));
    EXPECT_EQ(read.GetDataSet(), read.FindComponent("Items"));
}

// A report file's active query is open before Loaded runs, so the elements bound to it find
// their fields on reading, before any Prepare; a name the query lacks finds none.
TEST_F(ReportEngineTest, ElementsOfAReportFileFindTheirFieldsOnReading) {
    MakeDatabase(Dir, "p.db", "CREATE TABLE p (id INTEGER PRIMARY KEY, code TEXT);"
                              "INSERT INTO p VALUES (1, '400638133393');");
    const std::string text = R"({"barcd": "report", "version": 1, "object": {
        "class": "TQuickRep", "name": "R", "properties": {"DataSet": "Items"}, "children": [
        {"class": "TSQLiteQuery", "name": "Items", "properties": {
            "DatabaseName": "p.db", "SQL": "SELECT id, code FROM p", "Active": true}},
        {"class": "TQRBand", "name": "Detail", "properties": {"BandType": "rbDetail"},
         "children": [
            {"class": "TQRBarcode", "name": "Code",
             "properties": {"DataField": "CODE", "DataSet": "Items"}},
            {"class": "TQRBarcode", "name": "Misspelled",
             "properties": {"DataField": "kode", "DataSet": "Items"}},
            {"class": "TQRDBText", "name": "Id",
             "properties": {"DataField": "id", "DataSet": "Items"}}]}]}})";
    auto root = ReadComponentText(text, "r.json", Dir, ReportFileKind, TQuickRep::ClassInfo());
    auto* code = static_cast<TQRBarcode*>(root->FindComponent("Code"));
    ASSERT_NE(code->GetBoundField(), nullptr);
    EXPECT_EQ(code->GetBoundField()->GetFieldName(), "code");
    EXPECT_EQ(code->GetBoundField()->GetAsString(), "400638133393");
    EXPECT_EQ(static_cast<TQRBarcode*>(root->FindComponent("Misspelled"))->GetBoundField(), nullptr);
    auto* id = static_cast<TQRDBText*>(root->FindComponent("Id"));
    ASSERT_NE(id->GetField(), nullptr);
    EXPECT_EQ(id->GetField()->GetFieldName(), "id");
}

TEST_F(ReportEngineTest, BadReportFilesSayWhereAndWhy) {
    const std::string head =
        R"({"barcd": "report", "version": 1, "object": {"class": "TQuickRep", "name": "R",)";
    struct Case {
        std::string body;
        std::string message;
    };
    const Case cases[] = {
        {R"("children": [{"class": "TQRLabel", "name": "L"}]}})",
         "r.json: /object/children/0/class: TQRLabel L can be placed on a report band (TQRBand) "
         "only, not on a TQuickRep"},
        {R"("children": [{"class": "TQRBand", "properties": {"BandType": "rbFooter"}}]}})",
         "r.json: /object/children/0/properties/BandType: \"rbFooter\" is not a TQRBandType value"},
        {R"("children": [{"class": "TQRBand", "properties": {"Size": {"Height": -3}}}]}})",
         "r.json: /object/children/0/properties/Size/Height: a band height cannot be negative"},
        {R"("properties": {"Page": {"Columns": 0}}}})",
         "r.json: /object/properties/Page/Columns: 0 is not a number of columns (1 to 100)"},
        {R"("properties": {"Units": "Furlongs"}}})",
         "r.json: /object/properties/Units: \"Furlongs\" is not a TQRUnit value"},
        {R"("properties": {"Page": {"Gutter": 3}}}})",
         "r.json: /object/properties/Page/Gutter: unknown property \"Gutter\" of TQRPage"},
    };
    for (const Case& c : cases) {
        try {
            ReadComponentText(head + c.body, "r.json", Dir, ReportFileKind, TQuickRep::ClassInfo());
            ADD_FAILURE() << "read: " << c.body;
        } catch (const EFileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // A form is not a report.
    EXPECT_THROW(ReadComponentText(R"({"barcd": "report", "version": 1,
                                       "object": {"class": "TForm"}})",
                                   "r.json", Dir, ReportFileKind, TQuickRep::ClassInfo()),
                 EFileError);
}

TEST_F(ReportEngineTest, TheDesignViewShowsThePageAtTheScreensResolution) {
    Screen.SetPixelsPerInch(300);
    TQRBand* band = AddBand(TQRBandType::rbDetail, 30, "Detail");
    auto* code = new TQRBarcode(&Report);
    code->SetParent(band);
    code->SetBarCodeType(TBarCodeType::EAN13);
    code->SetText("400638133393");
    code->GetSize()->SetLeft(5);
    code->GetSize()->SetTop(3);
    code->GetSize()->SetWidth(50);
    code->GetSize()->SetHeight(22);
    const std::string png = Dir + "/design.png";
    Report.SaveDesignToPng(png);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str()));
    EXPECT_EQ(image.width, 1181u);  // 100 mm at 300 dpi
    EXPECT_EQ(image.height, 1181u);
    png_image_free(&image);
    // The element painted itself, in design mode, at the screen's resolution.
    EXPECT_EQ(RunCommand("zbarimg --quiet --raw -Sdisable -Sean13.enable " + ShellQuote(png)).Out,
              "4006381333931\n");
    EXPECT_EQ(code->DrawArea().DrawWidth, 591);
    // Afterwards the report is as it was.
    EXPECT_FALSE(Report.IsDesigning());
    EXPECT_EQ(Report.GetParent(), nullptr);
}

// The design view lays the bands out as they print: the footer at the bottom margin, the
// detail band one column wide with the other columns outlined beside it, the rest the width
// between the margins.
TEST_F(ReportEngineTest, TheDesignViewShowsTheDetailBandOneColumnWide) {
    AddBand(TQRBandType::rbTitle, 10, "Title");
    AddBand(TQRBandType::rbDetail, 20, "Detail");
    AddBand(TQRBandType::rbPageFooter, 10, "Footer");
    Report.GetPage()->SetColumns(2);
    Report.GetPage()->SetColumnSpace(4);
    const std::string png = Dir + "/design.png";
    Report.SaveDesignToPng(png);
    const TGrayImage page = ReadPngGray(png);
    ASSERT_EQ(page.Width, 378);  // 100 mm at 96 dpi
    // Where a row crosses band outlines (0xA0) and the second column's (0xD0).
    auto crossings = [&](int y, int gray) {
        std::vector<int> xs;
        for (int x = 0; x < page.Width; ++x)
            if (page.At(x, y) == gray) xs.push_back(x);
        return xs;
    };
    // 10 mm margins at 96 dpi: 38 pixels; a column is 38 mm, 144 pixels.
    EXPECT_EQ(crossings(57, 0xA0), (std::vector<int>{38, 339}));   // the title, 15 mm down
    EXPECT_EQ(crossings(113, 0xA0), (std::vector<int>{38, 181}));  // the detail band, 30 mm
    EXPECT_EQ(crossings(113, 0xD0), (std::vector<int>{197, 340}));
    EXPECT_EQ(crossings(321, 0xA0), (std::vector<int>{38, 339}));  // the footer, 85 mm
    // Down the page, 10 mm in: the bands' top and bottom edges.
    std::vector<int> ys;
    for (int y = 0; y < page.Height; ++y)
        if (page.At(100, y) == 0xA0) ys.push_back(y);
    EXPECT_EQ(ys, (std::vector<int>{38, 75, 76, 151, 302, 339}));

    // A page smaller than a pixel still shows as one.
    TQuickRep speck(nullptr);
    TQRPage& tiny = *speck.GetPage();
    tiny.SetPaperSize(TQRPaperSize::Custom);
    tiny.SetWidth(0.1L);
    tiny.SetLength(0.1L);
    for (auto margin : {&TQRPage::SetTopMargin, &TQRPage::SetBottomMargin, &TQRPage::SetLeftMargin,
                        &TQRPage::SetRightMargin})
        (tiny.*margin)(0);
    TQRBand detail(nullptr);
    detail.SetParent(&speck);
    detail.SetBandType(TQRBandType::rbDetail);
    speck.SaveDesignToPng(Dir + "/speck.png");
    const TGrayImage dot = ReadPngGray(Dir + "/speck.png");
    EXPECT_EQ(dot.Width, 1);
    EXPECT_EQ(dot.Height, 1);
    detail.SetParent(nullptr);
}

// Each report prints through a printer of its own: two runs on two threads at once give what
// one run alone gives.
TEST_F(ReportEngineTest, ReportsRunSideBySideOnThreads) {
    fs::create_directories(Dir + "/examples");
    fs::create_directories(Dir + "/out");
    fs::copy_file(ExampleFile("labels-a4.json"), Dir + "/examples/labels-a4.json");
    MakeSampleDatabase(Dir + "/out");
    auto run = [this](const std::string& pdf) {
        auto root = ReadComponentFile(Dir + "/examples/labels-a4.json", ReportFileKind,
                                      TQuickRep::ClassInfo());
        auto& report = static_cast<TQuickRep&>(*root);
        report.GetQRPrinter().SetResolution(300);
        report.GetQRPrinter().SetOutputFile(pdf);
        report.Print();
    };
    run(Dir + "/alone.pdf");
    std::thread first([&] { run(Dir + "/first.pdf"); });
    std::thread second([&] { run(Dir + "/second.pdf"); });
    first.join();
    second.join();
    auto text = [](const std::string& pdf) {
        return RunCommand("pdftotext -layout " + ShellQuote(pdf) + " -").Out;
    };
    const std::string alone = text(Dir + "/alone.pdf");
    EXPECT_NE(alone.find("Salted Crème fraîche 200 g"), std::string::npos);
    EXPECT_EQ(text(Dir + "/first.pdf"), alone);
    EXPECT_EQ(text(Dir + "/second.pdf"), alone);
    EXPECT_EQ(Pdfinfo(Dir + "/second.pdf", "Pages"), "9");
    const std::string zbar = "zbarimg --nodbus --quiet --raw -Sdisable -Sean13.enable ";
    ASSERT_EQ(RunCommand("pdftoppm -r 300 -gray -f 9 -l 9 -singlefile " +
                         ShellQuote(Dir + "/second.pdf") + " " + ShellQuote(Dir + "/last"))
                  .ExitCode,
              0);
    const std::string codes = RunCommand(zbar + ShellQuote(Dir + "/last.pgm")).Out;
    EXPECT_EQ(std::count(codes.begin(), codes.end(), '\n'), 20) << codes;
}

}  // namespace
