// barcd report with the example reports over the sample database: pages and labels counted,
// every symbol on every page read back by ZXingReader and zbarimg, symbols measured on the
// page; and reports that cannot run, which say why once and write nothing.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/data/SQLiteDataSets.h"
#include "platform/report/QuickRep.h"
#include "tests/support/DataFixtures.h"

using namespace barcd;
using namespace barcd::test;
namespace fs = std::filesystem;

namespace {

// A folder laid out as the project's: examples/ beside out/ with the sample database.
struct TExampleRoot {
    explicit TExampleRoot(const std::string& name, bool withDatabase = true) : Root(TempDir(name)) {
        fs::create_directories(Root + "/examples");
        fs::create_directories(Root + "/out");
        for (const char* f : {"labels-a4.json", "parcels-letter.json"})
            fs::copy_file(ExampleFile(f), Root + "/examples/" + f);
        if (withDatabase) MakeSampleDatabase(Root + "/out");
    }
    std::string Example(const std::string& name) const { return Root + "/examples/" + name; }
    std::string Root;
};

// The mod-10 check digit of a GS1 number (EAN-13 over 12 digits, ITF-14 over 13).
char Gs1Check(const std::string& digits) {
    int sum = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const int weight = (digits.size() - i) % 2 == 1 ? 3 : 1;  // 3 on the rightmost
        sum += (digits[i] - '0') * weight;
    }
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::string Padded(std::string text, std::size_t length) {
    if (text.size() < length) text.insert(0, length - text.size(), '0');
    return text;
}

// UPC-A is EAN-13 with a leading 0; a decoder may give it as 12 digits under its own name.
std::string AsEan13(const TDecoded& d) {
    return d.Symbology == "UPC-A" && d.Text.size() == 12 ? "0" + d.Text : d.Text;
}

// The first and last dark columns of row y between x0 and x1 (exclusive), or {-1, -1}.
std::pair<int, int> DarkSpan(const TGrayImage& image, int y, int x0, int x1) {
    int first = -1, last = -1;
    for (int x = std::max(x0, 0); x < std::min(x1, image.Width); ++x)
        if (image.Dark(x, y)) {
            if (first < 0) first = x;
            last = x;
        }
    return {first, last};
}

// A position in millimetres to printer pixels, as the report printer converts it.
int Pixel(long double mm, int dpi) { return static_cast<int>(std::nearbyintl(mm / 25.4L * dpi)); }

TEST(BarcdReportTest, TheA4LabelsPrintOneReadableLabelPerProduct) {
    TExampleRoot root("report-labels");
    const std::string pdf = root.Root + "/labels.pdf";
    const auto r = RunBarcd("report " + ShellQuote(root.Example("labels-a4.json")) + " -o " +
                            ShellQuote(pdf));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err, "");

    // One label per EAN-13 and UPC-A product, 24 to a page.
    const auto codes = QueryColumn(root.Root + "/out/sample.db",
                              "SELECT code FROM products WHERE barcode_type = 'EAN13' ORDER BY id");
    ASSERT_EQ(codes.size(), 212u);
    const int pages = (static_cast<int>(codes.size()) + 23) / 24;
    EXPECT_EQ(r.Out, pdf + ": 9 pages, 212 records\n");
    EXPECT_NE(RunCommand("pdfinfo " + ShellQuote(pdf)).Out.find("Pages:           9\n"),
              std::string::npos);

    // Each label's symbol is its product's code, padded to 12 digits, with its check digit.
    std::vector<std::vector<std::string>> expected(pages);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        std::string number = Padded(codes[i], 12);
        if (number.size() == 12) number += Gs1Check(number);
        expected[i / 24].push_back(number);
    }
    for (auto& page : expected) std::sort(page.begin(), page.end());

    const std::string dir = root.Root + "/pages";
    fs::create_directories(dir);
    const auto images = Rasterise(pdf, pages, 600, dir);
    // ZXingReader 1.4 can abort on downscaled copies of a whole page; at full size it reads.
    const TBatchDecode zxing = DecodeAllWithZxing(images, "-noscale -format EAN-13");
    const TBatchDecode zbar = DecodeAllWithZbar(images, "-Sdisable -Sean13.enable");
    ASSERT_EQ(zxing.Error, "");
    ASSERT_EQ(zbar.Error, "");
    ASSERT_EQ(zxing.Files.size(), images.size());
    ASSERT_EQ(zbar.Files.size(), images.size());
    std::size_t readByZxing = 0, readByZbar = 0;
    for (int p = 0; p < pages; ++p) {
        for (const auto* decoded : {&zxing.Files[p], &zbar.Files[p]}) {
            std::vector<std::string> read;
            for (const TDecoded& d : *decoded) read.push_back(AsEan13(d));
            std::sort(read.begin(), read.end());
            EXPECT_EQ(read, expected[p]) << "page " << p + 1;
        }
        readByZxing += zxing.Files[p].size();
        readByZbar += zbar.Files[p].size();
    }
    EXPECT_EQ(readByZxing, 212u);
    EXPECT_EQ(readByZbar, 212u);

    // On the first page, every symbol stands where its label puts it and is as wide as the
    // element's printed width makes it. Labels: columns 62 mm wide and 4 mm apart from the
    // left margin of 8 mm, rows 34 mm high from the top margin of 10 mm; the symbol's box
    // is 50 x 22 mm at (4, 2) in the label.
    const TGrayImage page = ReadPgm(images[0]);
    ASSERT_EQ(page.Width, Pixel(210, 600));
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 3; ++column) {
            const long double left = 8 + column * 66.0L + 4, top = 10 + row * 34.0L + 2;
            const int x0 = Pixel(left, 600), x1 = Pixel(left + 50, 600);
            const int width = x1 - x0;
            // The printed width is the box's width to within a printer pixel ...
            EXPECT_LE(std::abs(width - 50 / 25.4L * 600), 1.0L);
            // ... and the symbol fills it by the fitted rule: 113 modules of width div 113,
            // the bars' 95 modules from the 11th on, as measured across the bars.
            const int m = width / 113;
            const int y = Pixel(top, 600) + m + 20;
            const auto [first, last] = DarkSpan(page, y, x0 - 20, x1 + 20);
            const std::string where =
                "label row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1);
            EXPECT_EQ(first, x0 + 11 * m) << where;
            EXPECT_EQ(last + 1 - first, 95 * m) << where;
        }
    for (const auto& image : images) fs::remove(image);
}

TEST(BarcdReportTest, TheParcelsPrintOnLetterWithItf14AndCode128PerParcel) {
    TExampleRoot root("report-parcels");
    const std::string pdf = root.Root + "/parcels.pdf";
    const auto r = RunBarcd("report " + ShellQuote(root.Example("parcels-letter.json")) +
                            " --dpi 300 -o " + ShellQuote(pdf));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, pdf + ": 16 pages, 160 records\n");
    const TCommandResult info = RunCommand("pdfinfo " + ShellQuote(pdf));
    EXPECT_NE(info.Out.find("Pages:           16\n"), std::string::npos) << info.Out;
    EXPECT_NE(info.Out.find("612 x 792 pts (letter)"), std::string::npos) << info.Out;

    const std::string db = root.Root + "/out/sample.db";
    const auto cartons = QueryColumn(db, "SELECT itf14 FROM parcels ORDER BY id");
    const auto tracking = QueryColumn(db, "SELECT tracking FROM parcels ORDER BY id");
    std::vector<std::string> carton14, track;
    for (const auto& c : cartons) {
        std::string number = Padded(c, 12);
        if (number.size() == 12) number += Gs1Check("0" + number);
        if (number.size() == 13) number.insert(0, "0");
        carton14.push_back(number);
    }
    const std::string dir = root.Root + "/pages";
    fs::create_directories(dir);
    const auto images = Rasterise(pdf, 16, 300, dir);
    const TBatchDecode itf = DecodeAllWithZxing(images, "-noscale -format ITF");
    const TBatchDecode code128 = DecodeAllWithZbar(images, "-Sdisable -Scode128.enable");
    const TBatchDecode itfZbar = DecodeAllWithZbar(images, "-Sdisable -Si25.enable");
    ASSERT_EQ(itf.Error, "");
    ASSERT_EQ(code128.Error, "");
    ASSERT_EQ(itfZbar.Error, "");
    for (int p = 0; p < 16; ++p) {
        std::vector<std::string> wantItf(carton14.begin() + 10 * p, carton14.begin() + 10 * p + 10);
        std::vector<std::string> wantTrack(tracking.begin() + 10 * p, tracking.begin() + 10 * p + 10);
        std::sort(wantItf.begin(), wantItf.end());
        std::sort(wantTrack.begin(), wantTrack.end());
        auto texts = [](const std::vector<TDecoded>& found) {
            std::vector<std::string> t;
            for (const auto& d : found) t.push_back(d.Text);
            std::sort(t.begin(), t.end());
            return t;
        };
        EXPECT_EQ(texts(itf.Files[p]), wantItf) << "page " << p + 1;
        EXPECT_EQ(texts(itfZbar.Files[p]), wantItf) << "page " << p + 1;
        EXPECT_EQ(texts(code128.Files[p]), wantTrack) << "page " << p + 1;
    }

    // The first Code 128 on the first page, measured: "PKG-2026-921582" is 15 symbol values,
    // 178 modules; in its 3.4 inch box at 300 dpi (1020 pixels) the module is 5 pixels and the
    // 130 pixels left over make quiet zones of 13 modules on each side.
    const TGrayImage page = ReadPgm(images[0]);
    const int x0 = 300 * 6 / 10;                   // margin 0.5 in + 0.1 in into the label
    const int y = static_cast<int>((0.5 + 0.5 + 1.1 + 0.2) * 300);  // the bars' middle
    const auto [first, last] = DarkSpan(page, y, x0 - 10, x0 + 1020 + 10);
    EXPECT_EQ(first, x0 + 13 * 5);
    EXPECT_EQ(last + 1 - first, 178 * 5);

    // The page texts: the header's heading, the footer's page number, the summary's count.
    const TCommandResult text = RunCommand("pdftotext -f 16 -l 16 " + ShellQuote(pdf) + " -");
    EXPECT_NE(text.Out.find("Parcels: 160"), std::string::npos) << text.Out;
    EXPECT_NE(text.Out.find("Page 16"), std::string::npos) << text.Out;
    EXPECT_NE(text.Out.find("Seattle, WA"), std::string::npos) << text.Out;
    for (const auto& image : images) fs::remove(image);
}

TEST(BarcdReportTest, PngPagesAndTheDesignView) {
    TExampleRoot root("report-png");
    const std::string pattern = root.Root + "/label-%03d.png";
    const std::string design = root.Root + "/design.png";
    const auto r = RunBarcd("report " + ShellQuote(root.Example("labels-a4.json")) +
                            " --dpi 150 -o " + ShellQuote(pattern) + " --design " +
                            ShellQuote(design));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    for (int p = 1; p <= 9; ++p) {
        char name[32];
        std::snprintf(name, sizeof name, "/label-%03d.png", p);
        EXPECT_TRUE(fs::exists(root.Root + name)) << name;
    }
    EXPECT_FALSE(fs::exists(root.Root + "/label-010.png"));
    const auto last = DecodeAllWithZbar({root.Root + "/label-009.png"}, "-Sdisable -Sean13.enable");
    ASSERT_EQ(last.Error, "");
    ASSERT_EQ(last.Files.size(), 1u);
    EXPECT_EQ(last.Files[0].size(), 212u - 8 * 24);

    // The design view: the A4 page at 96 pixels per inch, the element showing its design
    // text, not the last value printed (an EAN-13 at one pixel per module).
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, design.c_str()));
    EXPECT_EQ(image.width, 794u);
    EXPECT_EQ(image.height, 1123u);
    png_image_free(&image);
    EXPECT_EQ(RunCommand("zbarimg --nodbus --quiet --raw -Sdisable -Sean13.enable " +
                         ShellQuote(design)).Out,
              "4006381333931\n");
}

TEST(BarcdReportTest, AReportThatCannotRunSaysWhyOnceAndWritesNothing) {
    TExampleRoot root("report-errors", false);
    const std::string pdf = root.Root + "/out.pdf";
    // No sample database: its data set cannot open.
    auto r = RunBarcd("report " + ShellQuote(root.Example("labels-a4.json")) + " -o " +
                      ShellQuote(pdf));
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_NE(r.Err.find("labels-a4.json: /object/children/0/properties/Active: "),
              std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find("sample.db"), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(pdf));

    // A bad file.
    const std::string bad = WriteFile(root.Root, "bad.json",
                                      R"({"barcd": "report", "version": 1, "object": {"class": )");
    r = RunBarcd("report " + ShellQuote(bad) + " -o " + ShellQuote(pdf));
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_NE(r.Err.find("bad.json: line 1, column"), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(pdf));

    // A form file is not a report.
    r = RunBarcd("report " + ShellQuote(ExampleFile("label-form.json")) + " -o " + ShellQuote(pdf));
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("a report file says \"barcd\": \"report\""), std::string::npos) << r.Err;

    // A data set that opens only when the report runs and fails then: nothing is written.
    const std::string late = WriteFile(root.Root, "late.json", R"({"barcd": "report", "version": 1,
      "object": {"class": "TQuickRep", "name": "Late", "properties": {"DataSet": "Q"},
        "children": [{"class": "TSQLiteQuery", "name": "Q",
                      "properties": {"DatabaseName": "nowhere.db", "SQL": "SELECT 1"}},
                     {"class": "TQRBand", "properties": {"BandType": "rbDetail"}}]}})");
    r = RunBarcd("report " + ShellQuote(late) + " -o " + ShellQuote(pdf));
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_NE(r.Err.find("nowhere.db"), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(pdf));

    // An output that cannot be written.
    MakeSampleDatabase(root.Root + "/out");
    r = RunBarcd("report " + ShellQuote(root.Example("labels-a4.json")) + " -o " +
                 ShellQuote(root.Root + "/no/such/folder/out.pdf"));
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_NE(r.Err.find("no/such/folder/out.pdf"), std::string::npos) << r.Err;

    // Usage.
    r = RunBarcd("report " + ShellQuote(root.Example("labels-a4.json")));
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find("give -o OUT.pdf"), std::string::npos) << r.Err;
    r = RunBarcd("report " + ShellQuote(root.Example("labels-a4.json")) + " -o out.svg");
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find("-o takes a .pdf file or PNG pages"), std::string::npos) << r.Err;
    r = RunBarcd("report " + ShellQuote(root.Example("labels-a4.json")) + " -o 'p-%s.png'");
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find("p-%s.png: a page file name takes one page number as %d or %03d"),
              std::string::npos)
        << r.Err;
    r = RunBarcd("report " + ShellQuote(root.Example("labels-a4.json")) + " -o " +
                 ShellQuote(pdf) + " --dpi 0");
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_FALSE(fs::exists(pdf));
}

TEST(BarcdReportTest, SymbolsThatCannotBeDrawnAreToldAfterTheRun) {
    const std::string dir = TempDir("report-warnings");
    const std::string db = MakeSampleDatabase(dir);
    // EAN-8 pads to 7 digits only: the 10-digit codes are neither EAN-8 nor EAN-13.
    const std::string file = WriteFile(dir, "eight.json", R"({"barcd": "report", "version": 1,
      "object": {"class": "TQuickRep", "name": "Eight", "properties": {"DataSet": "Q"},
        "children": [{"class": "TSQLiteQuery", "name": "Q",
                      "properties": {"DatabaseName": "sample.db", "Active": true,
                                     "SQL": "SELECT code FROM products WHERE length(code) = 10 ORDER BY id"}},
                     {"class": "TQRBand", "properties": {"BandType": "rbDetail", "Size": {"Height": 30}},
                      "children": [{"class": "TQRBarcode", "name": "Code",
                        "properties": {"Size": {"Width": 40, "Height": 20}, "BarCodeType": "EAN8",
                                       "DataSet": "Q", "DataField": "code"}}]}]}})");
    const auto count = QueryColumn(db, "SELECT code FROM products WHERE length(code) = 10");
    ASSERT_GT(count.size(), 10u);
    const auto r = RunBarcd("report " + ShellQuote(file) + " -o " + ShellQuote(dir + "/e.pdf"));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Err.find("barcd: warning: page 1, record 1, Code: nothing drawn: "),
              std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find("barcd: warning: and " + std::to_string(count.size() - 10) +
                         " more like these\n"),
              std::string::npos)
        << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 11) << r.Err;
}

// A misspelled field prints every label with the design-time text: said once, naming the
// element, the field and the fields there are; with --strict it fails the run and nothing is
// written.
TEST(BarcdReportTest, AFieldNotInTheDataSetIsToldOnceAndFailsUnderStrict) {
    const std::string dir = TempDir("report-misspelled");
    MakeSampleDatabase(dir);
    const std::string file = WriteFile(dir, "kode.json", R"({"barcd": "report", "version": 1,
      "object": {"class": "TQuickRep", "name": "Labels", "properties": {"DataSet": "Products"},
        "children": [{"class": "TSQLiteQuery", "name": "Products",
                      "properties": {"DatabaseName": "sample.db", "Active": true,
                                     "SQL": "SELECT id, code FROM products WHERE id <= 3"}},
                     {"class": "TQRBand", "properties": {"BandType": "rbDetail", "Size": {"Height": 30}},
                      "children": [{"class": "TQRBarcode", "name": "Code",
                        "properties": {"Size": {"Width": 60, "Height": 20}, "BarCodeType": "Code128",
                                       "DataSet": "Products", "DataField": "kode"}}]}]}})");
    const std::string pdf = dir + "/k.pdf";
    auto r = RunBarcd("report " + ShellQuote(file) + " -o " + ShellQuote(pdf) + " --quiet");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err, "barcd: warning: page 1, record 1, Code: the field \"kode\" is not in "
                     "Products, whose fields are id, code; its design-time text \"12\" is drawn\n");
    EXPECT_TRUE(fs::exists(pdf));

    fs::remove(pdf);
    r = RunBarcd("report " + ShellQuote(file) + " -o " + ShellQuote(pdf) + " --quiet --strict");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "barcd: --strict: page 1, record 1, Code: the field \"kode\" is not in "
                     "Products, whose fields are id, code; its design-time text \"12\" is drawn\n");
    EXPECT_FALSE(fs::exists(pdf));
}

// A report without a detail band prints no record: an error, and no output.
TEST(BarcdReportTest, AReportWithoutADetailBandIsAnError) {
    const std::string dir = TempDir("report-no-detail");
    const std::string file = WriteFile(dir, "title.json", R"({"barcd": "report", "version": 1,
      "object": {"class": "TQuickRep", "name": "Labels",
        "children": [{"class": "TQRBand", "name": "Band",
                      "children": [{"class": "TQRLabel", "properties": {"Caption": "x"}}]}]}})");
    const auto r = RunBarcd("report " + ShellQuote(file) + " -o " + ShellQuote(dir + "/t.pdf"));
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "barcd: Labels: no detail band (a band's BandType is rbTitle unless set to "
                     "rbDetail)\n");
    EXPECT_FALSE(fs::exists(dir + "/t.pdf"));
}

}  // namespace
