// Label sheets: the presets where the real sheets have their labels, custom sheets read
// strictly, and batch --pdf --sheet printing the records label by label, across and then
// down, page by page, each label read back by ZXingReader and zbarimg from its own place on
// the page; records that fail, runs that write nothing, and the progress of batch and report.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "cli/SheetReport.h"
#include "cli/Sheets.h"
#include "cli/Usage.h"
#include "platform/data/CSVDataSet.h"
#include "platform/data/SQLiteDataSets.h"
#include "platform/graphics/Fonts.h"
#include "platform/report/Labels.h"
#include "symbology/CheckDigit.h"
#include "tests/support/DataFixtures.h"
#include "tests/support/TestSupport.h"

using namespace barcd;
using namespace barcd::test;
namespace fs = std::filesystem;

namespace {

constexpr double A4W = 210, A4L = 297, LetterW = 215.9, LetterL = 279.4;

// Where a sheet's labels are, in millimetres, as the real sheet has them.
struct TGeometry {
    double PaperWidth, PaperLength;
    int Columns, Rows;
    double Width, Height;  // a label
    double Left, Top;      // the first label's top left corner
    double PitchX, PitchY;  // from one label to the next
};

struct TPresetCase {
    const char* Name;
    cli::TSheetPaper Paper;
    TGeometry G;
};

// The presets' labels, from the sheets' own figures.
const TPresetCase Presets[] = {
    {"a4-3x8", cli::TSheetPaper::A4, {A4W, A4L, 3, 8, 70, 37, 0, 0.5, 70, 37}},
    {"a4-2x7", cli::TSheetPaper::A4, {A4W, A4L, 2, 7, 99.1, 38.1, 4.65, 15.15, 101.6, 38.1}},
    // 2 5/8 x 1 in, 3/16 in from the side, 1/2 in from the top, 2 3/4 in apart.
    {"letter-3x10", cli::TSheetPaper::Letter,
     {LetterW, LetterL, 3, 10, 66.675, 25.4, 4.7625, 12.7, 69.85, 25.4}},
    // 4 x 2 in, 5/32 in from the side, 1/2 in from the top, 4 3/16 in apart.
    {"letter-2x5", cli::TSheetPaper::Letter,
     {LetterW, LetterL, 2, 5, 101.6, 50.8, 3.96875, 12.7, 106.3625, 50.8}},
    // One 4 x 6 in label a page, edge to edge.
    {"parcel-4x6", cli::TSheetPaper::Label4x6, {101.6, 152.4, 1, 1, 101.6, 152.4, 0, 0, 0, 0}},
};

void ExpectSheetAt(const cli::TSheetLayout& s, const TGeometry& g, const std::string& what) {
    EXPECT_NEAR(s.PaperWidth(), g.PaperWidth, 1e-9) << what;
    EXPECT_NEAR(s.PaperLength(), g.PaperLength, 1e-9) << what;
    EXPECT_EQ(s.Columns, g.Columns) << what;
    EXPECT_EQ(s.Rows, g.Rows) << what;
    EXPECT_NEAR(s.LabelWidth, g.Width, 1e-9) << what;
    EXPECT_NEAR(s.LabelHeight, g.Height, 1e-9) << what;
    for (int c = 0; c < g.Columns; ++c)
        EXPECT_NEAR(s.LabelLeft(c), g.Left + c * g.PitchX, 1e-9) << what << ", column " << c;
    for (int r = 0; r < g.Rows; ++r)
        EXPECT_NEAR(s.LabelTop(r), g.Top + r * g.PitchY, 1e-9) << what << ", row " << r;
}

TEST(SheetLayoutTest, EachPresetPutsItsLabelsWhereTheRealSheetHasThem) {
    for (const TPresetCase& p : Presets) {
        const cli::TSheetLayout s = cli::ParseSheet(p.Name, std::nullopt);
        EXPECT_EQ(s.Name, p.Name);
        EXPECT_EQ(s.Paper, p.Paper) << p.Name;
        ExpectSheetAt(s, p.G, p.Name);
        // Names in any case; the paper it is on may be given.
        EXPECT_EQ(cli::ParseSheet(std::string(p.Name) == "a4-3x8" ? "A4-3X8" : p.Name, p.Paper).Name,
                  p.Name);
        // A preset is the custom sheet of its own figures.
        const cli::TSheetLayout custom = cli::ParseSheet(s.CustomSpec(), s.Paper);
        ExpectSheetAt(custom, p.G, s.CustomSpec());
    }
    EXPECT_EQ(cli::SheetPresets().size(), std::size(Presets));
}

TEST(SheetLayoutTest, CustomSheetsSpreadTheirLabelsEvenlyBetweenTheMargins) {
    struct TCase {
        const char* Spec;
        std::optional<cli::TSheetPaper> Paper;
        TGeometry G;
    };
    const TCase cases[] = {
        // One margin for all four: 10 mm left between the columns, 77 mm between the rows.
        {"custom:2x2:90x100:10", std::nullopt, {A4W, A4L, 2, 2, 90, 100, 10, 10, 100, 177}},
        // top,right,bottom,left.
        {"custom:3x4:60x50:20,5,17,10", std::nullopt,
         {A4W, A4L, 3, 4, 60, 50, 10, 20, 67.5, 70}},
        // Labels that fill the paper exactly fit it.
        {"custom:1x11:50x25.4:0", cli::TSheetPaper::Letter,
         {LetterW, LetterL, 1, 11, 50, 25.4, 0, 0, 0, 25.4}},
        // 47 mm left across, in three gaps.
        {"CUSTOM:4X1:40X30:1.5", cli::TSheetPaper::A4,
         {A4W, A4L, 4, 1, 40, 30, 1.5, 1.5, 40 + 47.0 / 3, 0}},
    };
    for (const TCase& c : cases) {
        const cli::TSheetLayout s = cli::ParseSheet(c.Spec, c.Paper);
        EXPECT_EQ(s.Name, "custom") << c.Spec;
        ExpectSheetAt(s, c.G, c.Spec);
    }
}

TEST(SheetLayoutTest, SheetsThatCannotBeAreUsageErrorsSayingWhy) {
    struct TCase {
        const char* Spec;
        std::optional<cli::TSheetPaper> Paper;
        const char* Message;
    };
    const TCase cases[] = {
        {"a5", std::nullopt,
         "--sheet: \"a5\" is not a sheet; one of a4-3x8, a4-2x7, letter-3x10, letter-2x5, parcel-4x6, or "
         "custom:COLSxROWS:WxH:MARGINS (see barcd sheets)"},
        {"letter-2x5", cli::TSheetPaper::A4,
         "--paper: the sheet letter-2x5 is on Letter paper; --paper is for custom sheets"},
        {"custom:3x8:70x37", std::nullopt,
         "--sheet: \"custom:3x8:70x37\" is not custom:COLSxROWS:WxH:MARGINS (millimetres; "
         "MARGINS one number or top,right,bottom,left), e.g. custom:3x8:70x37:0.5,0,0.5,0"},
        {"custom:3x8:70x37:0:1", std::nullopt, "is not custom:COLSxROWS:WxH:MARGINS"},
        {"custom:3by8:70x37:0", std::nullopt, "\"3by8\" is not two numbers joined by x"},
        {"custom:3x8:70x37x2:0", std::nullopt, "\"70x37x2\" is not two numbers joined by x"},
        {"custom:0x8:70x37:0", std::nullopt, "--sheet (columns): 0 is out of range (1 to 100)"},
        {"custom:3x0x10:70x37:0", std::nullopt, "is not two numbers joined by x"},
        {"custom:2.5x8:70x37:0", std::nullopt, "--sheet (columns): \"2.5\" is not a whole number"},
        {"custom:3x8:0x37:0", std::nullopt, "--sheet (label width): 0 is not above 0"},
        {"custom:3x8:70xnan:0", std::nullopt, "--sheet (label height): \"nan\" is not a number"},
        {"custom:3x8:0x10x37:0", std::nullopt, "is not two numbers joined by x"},
        {"custom:3x8:70x37:0x10", std::nullopt, "--sheet (margins): \"0x10\" is not a number"},
        {"custom:3x8:70x37:1,2", std::nullopt,
         "the margins are one number or four (top,right,bottom,left), not 2"},
        {"custom:3x8:70x37:1,2,-3,4", std::nullopt,
         "--sheet (bottom margin): -3 is out of range (0 to 10000)"},
        // What is too large, and by how much.
        {"custom:3x8:71x37:0", std::nullopt,
         "--sheet: 3 labels of 71 mm across with margins of 0 and 0 mm need 213 mm: wider than "
         "A4 paper (210 mm)"},
        {"custom:2x8:99x37:1,7,0.5,6", std::nullopt,
         "--sheet: 2 labels of 99 mm across with margins of 6 and 7 mm need 211 mm"},
        {"custom:3x10:66x25.5:12.7,0,12.7,0", cli::TSheetPaper::Letter,
         "--sheet: 10 labels of 25.5 mm down with margins of 12.7 and 12.7 mm need 280.4 mm: "
         "longer than Letter paper (279.4 mm)"},
        {"custom:1x12:50x25.4:0", cli::TSheetPaper::Letter,
         "--sheet: 12 labels of 25.4 mm down with margins of 0 and 0 mm need 304.8 mm: longer "
         "than Letter paper (279.4 mm)"},
    };
    for (const TCase& c : cases) {
        try {
            cli::ParseSheet(c.Spec, c.Paper);
            ADD_FAILURE() << c.Spec << " was taken";
        } catch (const cli::EUsage& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos)
                << c.Spec << ": " << e.what();
        }
    }
    // A letter sheet of 10 rows of 1 in with 1/2 in margins is what letter-3x10 is.
    EXPECT_NO_THROW(cli::ParseSheet("custom:3x10:66x25.4:12.7,0,12.7,0", cli::TSheetPaper::Letter));
}

TEST(BarcdSheetsTest, SheetsListsEveryPresetWithItsFigures) {
    const auto r = RunBarcd("sheets");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out,
              "a4-3x8       A4      3 x 8   labels 70 x 37 mm          margins 0.5, 0, 0.5, 0 mm; "
              "gaps 0 across, 0 down\n"
              "a4-2x7       A4      2 x 7   labels 99.1 x 38.1 mm      margins 15.15, 4.65, "
              "15.15, 4.65 mm; gaps 2.5 across, 0 down\n"
              "letter-3x10  Letter  3 x 10  labels 66.675 x 25.4 mm    margins 12.7, 4.7625, "
              "12.7, 4.7625 mm; gaps 3.175 across, 0 down\n"
              "letter-2x5   Letter  2 x 5   labels 101.6 x 50.8 mm     margins 12.7, 3.96875, "
              "12.7, 3.96875 mm; gaps 4.7625 across, 0 down\n"
              "parcel-4x6   4x6in   1 x 1   labels 101.6 x 152.4 mm    margins 0, 0, 0, 0 mm; "
              "gaps 0 across, 0 down\n");
}

// ---- sheets printed and read back

// A part of an image as a PGM file of its own.
void WritePgm(const TGrayImage& image, int x0, int y0, int x1, int y1, const std::string& path) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, image.Width), y1 = std::min(y1, image.Height);
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << x1 - x0 << " " << y1 - y0 << "\n255\n";
    for (int y = y0; y < y1; ++y)
        out.write(image.Pixels.data() + static_cast<std::size_t>(y) * image.Width + x0, x1 - x0);
}

int Pages(const std::string& pdf) {
    const TCommandResult r = RunCommand("pdfinfo " + ShellQuote(pdf));
    const auto at = r.Out.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(r.Out.substr(at + 6));
}

std::string PageSize(const std::string& pdf) {
    const TCommandResult r = RunCommand("pdfinfo " + ShellQuote(pdf));
    const auto at = r.Out.find("Page size:");
    if (at == std::string::npos) return {};
    std::string line = r.Out.substr(at + 10, r.Out.find('\n', at) - at - 10);
    return line.substr(line.find_first_not_of(' '));
}

// What a symbol of a type reads as for a stored value, padded and completed as drawn.
std::string AsRead(std::string value, const std::string& type) {
    if (type == "EAN13" || type == "ITF14")
        while (value.size() < 12) value = "0" + value;
    if (type == "EAN8")
        while (value.size() < 7) value = "0" + value;
    if (type == "EAN13" && value.size() == 12) value += Mod10CheckCharacter(value, 1, 3);
    if (type == "EAN8" && value.size() == 7) value += Mod10CheckCharacter(value, 3, 1);
    if (type == "UPCA" && value.size() == 12) value = "0" + value;
    if (type == "UPCA" && value.size() == 11) value = "0" + value + Mod10CheckCharacter("0" + value, 1, 3);
    if (type == "ITF14" && value.size() == 12) value = "0" + value + Mod10CheckCharacter(value, 1, 3);
    else if (type == "ITF14" && value.size() == 13) value = "0" + value;
    return value;
}

// A decoder's reading; UPC-A is EAN-13 with a leading 0, which a decoder may give as the
// 12 digits of a UPC-A.
std::string Reading(const TDecoded& d) {
    return (d.Symbology == "UPC-A" || d.Symbology == "UPC-A ") && d.Text.size() == 12
               ? "0" + d.Text
               : d.Text;
}

int Px(double mm, int dpi) { return static_cast<int>(std::lround(mm / 25.4 * dpi)); }

// Each label of each page of a sheet PDF as an image of its own, in sheet order (across,
// then down, page by page), checking on the way that nothing is printed outside the labels.
// The labels' images, and how many labels each page has.
std::vector<std::string> CutLabels(const std::string& pdf, const TGeometry& g, int pages,
                                   int dpi, const std::string& dir) {
    std::vector<std::string> labels;
    const auto images = Rasterise(pdf, pages, dpi, dir);
    for (int p = 0; p < pages; ++p) {
        const TGrayImage page = ReadPgm(images[static_cast<std::size_t>(p)]);
        // pdftoppm takes a part of a pixel as a whole one.
        EXPECT_NEAR(page.Width, g.PaperWidth / 25.4 * dpi, 1) << "page " << p + 1;
        EXPECT_NEAR(page.Height, g.PaperLength / 25.4 * dpi, 1) << "page " << p + 1;
        if (page.Width == 0) continue;
        std::vector<char> inLabel(page.Pixels.size(), 0);
        for (int r = 0; r < g.Rows; ++r)
            for (int c = 0; c < g.Columns; ++c) {
                const int x0 = Px(g.Left + c * g.PitchX, dpi), y0 = Px(g.Top + r * g.PitchY, dpi);
                const int x1 = Px(g.Left + c * g.PitchX + g.Width, dpi);
                const int y1 = Px(g.Top + r * g.PitchY + g.Height, dpi);
                const std::string path = dir + "/p" + std::to_string(p + 1) + "-r" +
                                         std::to_string(r + 1) + "-c" + std::to_string(c + 1) +
                                         ".pgm";
                WritePgm(page, x0, y0, x1, y1, path);
                labels.push_back(path);
                for (int y = std::max(y0 - 1, 0); y < std::min(y1 + 1, page.Height); ++y)
                    for (int x = std::max(x0 - 1, 0); x < std::min(x1 + 1, page.Width); ++x)
                        inLabel[static_cast<std::size_t>(y) * page.Width + x] = 1;
            }
        long outside = 0;
        for (int y = 0; y < page.Height; ++y)
            for (int x = 0; x < page.Width; ++x)
                if (!inLabel[static_cast<std::size_t>(y) * page.Width + x] && page.Dark(x, y))
                    ++outside;
        EXPECT_EQ(outside, 0) << "dark pixels outside the labels on page " << p + 1;
        fs::remove(images[static_cast<std::size_t>(p)]);
    }
    return labels;
}

// The dark span across a label's image at a fraction of its height: first and last dark
// column, or {-1, -1}.
// The widest dark span across a row of the label's symbol space, which its caption's line
// does not reach: (-1, -1) when the symbol space is blank.
std::pair<int, int> SymbolSpan(const std::string& path) {
    const TGrayImage image = ReadPgm(path);
    std::pair<int, int> widest{-1, -1};
    for (int y = image.Height / 20; y < image.Height * 3 / 4; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < image.Width; ++x)
            if (image.Dark(x, y)) {
                if (first < 0) first = x;
                last = x;
            }
        if (last - first > widest.second - widest.first) widest = {first, last};
    }
    return widest;
}

class BarcdSheetRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Dir = TempDir(std::string("barcd-sheets-") + info->name());
        Db = MakeSampleDatabase(Dir);
    }

    // Rows of a query over the sample database.
    std::vector<std::vector<std::string>> Rows(const std::string& sql) const {
        TSQLiteQuery q(nullptr);
        q.SetDatabaseName(Db);
        q.SetSQL(sql);
        q.Open();
        std::vector<std::vector<std::string>> rows;
        for (; !q.GetEof(); q.Next()) {
            rows.emplace_back();
            for (const auto& f : q.GetFields()) rows.back().push_back(f->GetAsString());
        }
        return rows;
    }

    // Reads every label with both decoders: what each label holds, in sheet order, or ""
    // for a label where the decoders found nothing. Both must agree.
    std::vector<std::string> ReadLabels(const std::vector<std::string>& labels) {
        auto zbarRun = std::async(std::launch::async, [&] { return DecodeAllWithZbar(labels, ""); });
        const TBatchDecode zxing = DecodeAllWithZxing(labels, "-noscale");
        const TBatchDecode zbar = zbarRun.get();
        EXPECT_EQ(zxing.Error, "");
        EXPECT_EQ(zbar.Error, "");
        std::vector<std::string> read(labels.size());
        if (zxing.Files.size() != labels.size() || zbar.Files.size() != labels.size()) {
            ADD_FAILURE() << "the decoders did not read every label";
            return read;
        }
        for (std::size_t i = 0; i < labels.size(); ++i) {
            EXPECT_LE(zxing.Files[i].size(), 1u) << labels[i];
            EXPECT_LE(zbar.Files[i].size(), 1u) << labels[i];
            const std::string byZxing = zxing.Files[i].empty() ? "" : Reading(zxing.Files[i][0]);
            const std::string byZbar = zbar.Files[i].empty() ? "" : Reading(zbar.Files[i][0]);
            EXPECT_EQ(byZxing, byZbar) << labels[i];
            read[i] = byZxing;
        }
        return read;
    }

    std::string Dir;
    std::string Db;
};

// A batch onto a sheet: what it prints, where the labels are, and how many pages it takes.
struct TSheetRunCase {
    const char* Sheet;   // --sheet, and --paper when there is one
    int Dpi;             // 0: the default of 600
    const char* Sql;     // the field's value first, then the type when --type is ""
    const char* Field;
    const char* Type;    // --type, or "" for --type-field type
    const char* Caption; // --caption-field, or ""
    TGeometry G;
    int Pages;
};

// Two full pages and part of a third of each preset; custom sheets at the engine's edges.
const TSheetRunCase SheetRuns[] = {
    {"a4-3x8", 0,
     "SELECT code, barcode_type AS type, name FROM products ORDER BY id LIMIT 52", "code", "",
     "name", Presets[0].G, 3},
    {"a4-2x7", 0, "SELECT itf14 FROM parcels ORDER BY id LIMIT 31", "itf14", "ITF14", "",
     Presets[1].G, 3},
    {"letter-3x10", 300, "SELECT tracking, destination FROM parcels ORDER BY id LIMIT 62",
     "tracking", "Code128", "destination", Presets[2].G, 3},
    {"letter-2x5", 0, "SELECT itf14, destination FROM parcels ORDER BY id LIMIT 21", "itf14",
     "ITF14", "destination", Presets[3].G, 3},
    // The rows further apart than the margins hold: 77 mm between them.
    {"custom:2x2:90x100:10", 0,
     "SELECT code, barcode_type AS type FROM products ORDER BY id DESC LIMIT 9", "code", "", "",
     {A4W, A4L, 2, 2, 90, 100, 10, 10, 100, 177}, 3},
    // Labels that fill a Letter page down to its last millimetre: all eleven on a page.
    {"custom:1x11:50x25.4:0 --paper letter", 0,
     "SELECT code, barcode_type AS type FROM products ORDER BY id LIMIT 12", "code", "", "",
     {LetterW, LetterL, 1, 11, 50, 25.4, 0, 0, 0, 25.4}, 2},
};

void PrintTo(const TSheetRunCase& c, std::ostream* os) { *os << c.Sheet; }

class BarcdSheetRunsTest : public BarcdSheetRunTest,
                           public ::testing::WithParamInterface<TSheetRunCase> {};

TEST_P(BarcdSheetRunsTest, EachLabelReadsItsRecordAcrossThenDownPageByPage) {
    const TSheetRunCase& c = GetParam();
    const std::string pdf = Dir + "/sheet.pdf";
    fs::remove(pdf);
    const auto rows = Rows(c.Sql);
    std::string args = "batch --db " + ShellQuote(Db) + " --sql " + ShellQuote(c.Sql) +
                       " --field " + c.Field + " --pdf " + ShellQuote(pdf) + " --sheet " +
                       c.Sheet;
    args += *c.Type ? std::string(" --type ") + c.Type : std::string(" --type-field type");
    if (*c.Caption) args += std::string(" --caption-field ") + c.Caption;
    if (c.Dpi) args += " --dpi " + std::to_string(c.Dpi);
    const auto r = RunBarcd(args);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err.rfind(pdf + ": " + std::to_string(c.Pages) + " pages of ", 0), 0u) << r.Err;
    EXPECT_NE(r.Err.find(", " + std::to_string(rows.size()) + " records: " +
                         std::to_string(rows.size()) + " printed, 0 failed in "),
              std::string::npos)
        << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    ASSERT_EQ(Pages(pdf), c.Pages);
    EXPECT_NE(PageSize(pdf).find(c.G.PaperWidth == A4W ? "(A4)" : "(letter)"), std::string::npos)
        << PageSize(pdf);

    const std::string dir = Dir + "/labels";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // At the printer's resolution, a printer pixel to a pixel.
    const int dpi = c.Dpi ? c.Dpi : 600;
    const auto labels = CutLabels(pdf, c.G, c.Pages, dpi, dir);
    ASSERT_EQ(labels.size(), static_cast<std::size_t>(c.Pages * c.G.Columns * c.G.Rows));
    const auto read = ReadLabels(labels);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const std::string expected =
            i < rows.size() ? AsRead(rows[i][0], *c.Type ? c.Type : rows[i][1]) : "";
        EXPECT_EQ(read[i], expected) << labels[i] << (i < rows.size() ? "" : ": after the last record");
        if (i >= rows.size()) continue;
        // The symbol stands in the middle of its label and takes a good part of its width
        // (a box of the label's whole width would make an ITF-14 a sixth of it).
        const auto [first, last] = SymbolSpan(labels[i]);
        const double width = Px(c.G.Width, dpi);
        EXPECT_GE(last - first, 0.25 * width) << labels[i];
        EXPECT_NEAR((first + last) / 2.0, width / 2, Px(1.5, dpi)) << labels[i];
    }
    fs::remove_all(dir);
}

// The sheet's name as a test's: letters and digits only.
std::string CaseName(const ::testing::TestParamInfo<TSheetRunCase>& info) {
    std::string name;
    for (const char* p = info.param.Sheet; *p && *p != ' '; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Sheets, BarcdSheetRunsTest, ::testing::ValuesIn(SheetRuns), CaseName);

TEST_F(BarcdSheetRunTest, EanSymbolsKeepToOneAndAHalfTimesTheirSizeOnWideLabels) {
    const std::string pdf = Dir + "/wide.pdf";
    const auto r = RunBarcd("batch --db " + ShellQuote(Db) +
                            " --sql \"SELECT code, barcode_type FROM products WHERE id IN (1, 7)"
                            " ORDER BY id\" --field code --type-field barcode_type --pdf " +
                            ShellQuote(pdf) + " --sheet letter-2x5");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::string dir = Dir + "/labels";
    fs::create_directories(dir);
    const auto labels = CutLabels(pdf, Presets[3].G, 1, 600, dir);
    // EAN-13: the 95 modules of the bars at most 0.495 mm each, and fitted: at least the
    // module the width would give less one pixel. EAN-8: 67 modules.
    for (const auto& [label, modules] : {std::pair{labels[0], 95}, std::pair{labels[1], 67}}) {
        const auto [first, last] = SymbolSpan(label);
        const int span = last + 1 - first;
        EXPECT_LE(span, modules * 0.495 / 25.4 * 600 + 1) << label;
        EXPECT_GE(span, modules * (0.495 / 25.4 * 600 - 1)) << label;
    }
    const auto read = ReadLabels({labels[0], labels[1]});
    EXPECT_EQ(read[0], "5909291118065");
    EXPECT_EQ(read[1], "40186290");
}

// A CSV file of the test's own, with a header row.
std::string Csv(const std::string& dir, const std::string& text) {
    return WriteFile(dir, "records.csv", text);
}

TEST_F(BarcdSheetRunTest, ARecordThatCannotBeDrawnLeavesItsLabelEmptyAndIsReported) {
    const std::string csv = Csv(Dir,
                                "code,type,name\n"
                                "400638133393,EAN13,good\n"
                                "12345678901234,EAN13,too long\n"
                                "9638507,EAN8,good too\n"
                                "4006381333932,EAN13,wrong check digit\n"
                                "4006381333931,EAN14,no such type\n"
                                "036000291452,UPCA,a UPC-A number\n"
                                "03600029145,UPCA,its 11 digits\n"
                                "12345678901234,UPCA,too long for one\n");
    const std::string pdf = Dir + "/sheet.pdf";
    const std::string base = "batch --csv " + ShellQuote(csv) +
                             " --field code --type-field type --caption-field name --pdf " +
                             ShellQuote(pdf) + " --sheet a4-3x8";
    auto r = RunBarcd(base);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err,
              "barcd: record 2: 12345678901234: EAN-13 needs 12 or 13 digits, not 14\n"
              "barcd: record 4: 4006381333932: EAN-13 check digit is 1, the text gives 2\n"
              "barcd: record 5: field \"type\": \"EAN14\" is not a type (see barcd types)\n"
              "barcd: record 8: 12345678901234: UPC-A needs 11 or 12 digits (or 13 beginning with "
              "0), not 14\n" +
                  pdf + ": 1 page of a4-3x8, 8 records: 4 printed, 4 failed" +
                  r.Err.substr(r.Err.rfind(" in ")));
    ASSERT_EQ(Pages(pdf), 1);
    const std::string dir = Dir + "/labels";
    fs::create_directories(dir);
    auto labels = CutLabels(pdf, Presets[0].G, 1, 600, dir);
    labels.resize(9);
    // Records 2, 4, 5 and 8 have no symbol.
    for (int i : {1, 3, 4, 7}) EXPECT_EQ(SymbolSpan(labels[i]).first, -1) << labels[i];
    EXPECT_EQ(ReadLabels(labels),
              (std::vector<std::string>{"4006381333931", "", "96385074", "", "",
                                        "0036000291452", "0036000291452", "", ""}));

    // --lenient: record 4 is printed as its text says, with a check digit no reader takes.
    fs::remove(pdf);
    r = RunBarcd(base + " --lenient");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("barcd: record 4: 4006381333932: warning: EAN-13 check digit is 1, the "
                         "text gives 2\n"),
              std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find("8 records: 5 printed, 3 failed"), std::string::npos) << r.Err;
    labels = CutLabels(pdf, Presets[0].G, 1, 600, dir);
    EXPECT_GT(SymbolSpan(labels[3]).second - SymbolSpan(labels[3]).first, 500);

    // --strict: a record that failed leaves no sheet written.
    fs::remove(pdf);
    r = RunBarcd(base + " --strict");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("barcd: --strict: 4 records failed: no label sheet was written\n"),
              std::string::npos)
        << r.Err;
    EXPECT_FALSE(fs::exists(pdf));
    // One record that failed is enough; records that all print are printed under it. Without
    // it, one record that failed is printed around and makes the exit code 1.
    for (const auto& [records, failed] : {std::pair{"code\n400638133393\n4006381333932\n", true},
                                          std::pair{"code\n400638133393\n", false}}) {
        const std::string some = WriteFile(Dir, "some.csv", records);
        const std::string run = "batch --csv " + ShellQuote(some) +
                                " --field code --type EAN13 --pdf " + ShellQuote(pdf) +
                                " --sheet a4-3x8 -q";
        r = RunBarcd(run + " --strict");
        EXPECT_EQ(r.ExitCode, failed ? 1 : 0) << r.Err;
        EXPECT_EQ(r.Err.find("barcd: --strict: 1 record failed: no label sheet was written\n") !=
                      std::string::npos,
                  failed)
            << r.Err;
        EXPECT_EQ(fs::exists(pdf), !failed) << records;
        r = RunBarcd(run);
        EXPECT_EQ(r.ExitCode, failed ? 1 : 0) << r.Err;
        EXPECT_TRUE(fs::exists(pdf)) << records;
        fs::remove(pdf);
    }

    // --stop-on-error: the first failure stops the run, and no sheet is written.
    r = RunBarcd(base + " --stop-on-error");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err,
              "barcd: record 2: 12345678901234: EAN-13 needs 12 or 13 digits, not 14\n"
              "barcd: --stop-on-error: record 2 failed: no label sheet was written\n");
    EXPECT_FALSE(fs::exists(pdf));
    for (const auto& e : fs::directory_iterator(Dir))
        EXPECT_EQ(e.path().filename().string().rfind(".barcd-", 0), std::string::npos)
            << e.path();
}

// What a label's picture shows: the dark pixels' box, the symbol's rows (the widest dark
// span above the caption), and the narrowest bar across the symbol's middle row.
struct TLabelInk {
    int Left = INT_MAX, Top = INT_MAX, Right = -1, Bottom = -1;  // every dark pixel
    int BarsTop = -1, BarsBottom = -1;  // the rows of the first bar's column
    int Narrow = INT_MAX;
};

TLabelInk InkOf(const std::string& path) {
    const TGrayImage image = ReadPgm(path);
    TLabelInk ink;
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x)
            if (image.Dark(x, y)) {
                ink.Left = std::min(ink.Left, x);
                ink.Right = std::max(ink.Right, x);
                ink.Top = std::min(ink.Top, y);
                ink.Bottom = std::max(ink.Bottom, y);
            }
    const auto [first, last] = SymbolSpan(path);
    if (first < 0) return ink;
    int y = 0;
    while (y < image.Height && !image.Dark(first, y)) ++y;
    ink.BarsTop = y;
    while (y < image.Height && image.Dark(first, y)) ++y;
    ink.BarsBottom = y;
    const int middle = (ink.BarsTop + ink.BarsBottom) / 2;
    for (int x = first; x <= last; ++x) {
        if (!image.Dark(x, middle)) continue;
        const int from = x;
        while (x <= last && image.Dark(x, middle)) ++x;
        ink.Narrow = std::min(ink.Narrow, x - from);
    }
    return ink;
}

// The parcels on Letter labels of 4 x 2 in, as the demo prints them: ITF-14 at GS1's height
// and module, centred above its caption, everything a millimetre inside its label, on every
// page, every label read by both decoders.
TEST_F(BarcdSheetRunTest, Itf14OnParcelLabelsHasItsStandardsHeightAndModule) {
    const std::string pdf = Dir + "/parcels.pdf";
    const auto r = RunBarcd("batch --db " + ShellQuote(Db) +
                            " --table parcels --field itf14 --type ITF14 --caption-field "
                            "destination --pdf " + ShellQuote(pdf) + " --sheet letter-2x5");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;  // the summary alone
    const std::string dir = Dir + "/labels";
    fs::create_directories(dir);
    // The 160 parcels on 16 pages, at a resolution that keeps the test quick.
    constexpr int dpi = 300;
    const auto labels = CutLabels(pdf, Presets[3].G, 16, dpi, dir);
    const auto rows = Rows("SELECT itf14 FROM parcels ORDER BY id");
    ASSERT_EQ(labels.size(), rows.size());
    const auto read = ReadLabels(labels);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(read[i], AsRead(rows[i][0], "ITF14")) << labels[i];
        const TLabelInk ink = InkOf(labels[i]);
        const int edge = Px(1, dpi);
        EXPECT_GE(ink.Left, edge) << labels[i];
        EXPECT_GE(ink.Top, edge) << labels[i];
        EXPECT_LE(ink.Right, Px(101.6, dpi) - edge) << labels[i];
        EXPECT_LE(ink.Bottom, Px(50.8, dpi) - edge) << labels[i];
        // 32 mm high, bearer bars included, at a narrow element of at least 0.495 mm.
        EXPECT_NEAR(ink.BarsBottom - ink.BarsTop, Px(32, dpi), Px(0.3, dpi)) << labels[i];
        EXPECT_GE(ink.Narrow, 0.495 / 25.4 * dpi - 1) << labels[i];
        EXPECT_NEAR((ink.Left + ink.Right) / 2.0, Px(101.6, dpi) / 2.0, Px(1, dpi)) << labels[i];
    }
}

// Symbols other than EAN and ITF-14 keep to 30 % of their width or 15 mm, whichever is more.
TEST_F(BarcdSheetRunTest, OtherSymbolsKeepSensibleProportions) {
    const std::string pdf = Dir + "/tracking.pdf";
    const auto r = RunBarcd("batch --db " + ShellQuote(Db) +
                            " --sql 'SELECT tracking FROM parcels ORDER BY id LIMIT 3' --field "
                            "tracking --type Code128 --pdf " + ShellQuote(pdf) +
                            " --sheet a4-2x7");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::string dir = Dir + "/labels";
    fs::create_directories(dir);
    const auto labels = CutLabels(pdf, Presets[1].G, 1, 600, dir);
    for (std::size_t i = 0; i < 3; ++i) {
        const TLabelInk ink = InkOf(labels[i]);
        const int width = ink.Right + 1 - ink.Left;
        const int height = ink.BarsBottom - ink.BarsTop;
        // A pixel either way for rounding the box to printer pixels.
        EXPECT_LE(height, std::max(0.3 * width, Px(15, 600) + 0.0) + 2) << labels[i];
        EXPECT_GE(height, Px(15, 600) - 1) << labels[i];
        // The module Code 128 has by default here: 0.33 mm.
        EXPECT_NEAR(ink.Narrow, 0.33 / 25.4 * 600, 1) << labels[i];
    }
}

// ---- a label's parts, printed through the report on pages of the label's own size

// What a label's picture shows, in millimetres from its top left: the first run of rows with
// ink (the symbol), its columns, and where the next run (the caption's line) begins.
struct TLabelParts {
    double SymbolLeft = -1, SymbolRight = -1, SymbolTop = -1, SymbolBottom = -1;
    double CaptionTop = -1;
};

TLabelParts PartsOf(const TGrayImage& image, int dpi) {
    auto mm = [&](int px) { return px * 25.4 / dpi; };
    std::vector<std::pair<int, int>> runs;  // rows with ink: first, one past the last
    for (int y = 0; y < image.Height; ++y) {
        bool ink = false;
        for (int x = 0; x < image.Width && !ink; ++x) ink = image.Dark(x, y);
        if (!ink) continue;
        if (!runs.empty() && runs.back().second == y) ++runs.back().second;
        else runs.push_back({y, y + 1});
    }
    TLabelParts p;
    if (runs.empty()) return p;
    int left = image.Width, right = -1;
    for (int y = runs[0].first; y < runs[0].second; ++y)
        for (int x = 0; x < image.Width; ++x)
            if (image.Dark(x, y)) left = std::min(left, x), right = std::max(right, x + 1);
    p = {mm(left), mm(right), mm(runs[0].first), mm(runs[0].second)};
    if (runs.size() > 1) p.CaptionTop = mm(runs[1].first);
    return p;
}

// Each record of a CSV file (a header "code,caption") on a label of WxH mm with its caption
// (or none), a page each, printed at dpi through the report as batch --sheet does: what each
// label drew, its picture and parts, the height of its caption's first word's box (points, as
// pdftotext boxes it), and how each caption that was cut was printed.
struct TLabelPages {
    std::vector<cli::TLabelDrawn> Drawn;
    std::vector<TLabelParts> Parts;
    std::vector<TGrayImage> Pictures;
    std::vector<double> CaptionBox;
    std::vector<std::string> Cut;  // a record's caption as printed when it was cut, else ""
};

TLabelPages PrintLabels(const std::string& dir, const std::string& size, TBarCodeType type,
                        const std::string& csvRows, bool caption = true, int dpi = 600) {
    TLabelPages out;
    cli::TSheetJob job;
    job.Sheet = cli::LabelOfSize(size);
    job.Output = dir + "/labels.pdf";
    job.Dpi = dpi;
    job.Field = "code";
    if (caption) job.CaptionField = "caption";
    job.TypeOf = [type](long, std::string*) { return TTypeChoice(type); };
    job.Printed = [&](const cli::TLabelDrawn& d) { out.Drawn.push_back(d); };
    job.CaptionCut = [&](long record, const std::string&, const std::string& printed) {
        out.Cut.resize(std::max(out.Cut.size(), static_cast<std::size_t>(record)));
        out.Cut[static_cast<std::size_t>(record) - 1] = printed;
    };
    TCSVDataSet data(nullptr);
    data.SetFileName(WriteFile(dir, "labels.csv", "code,caption\n" + csvRows));
    const int pages = cli::PrintSheet(job, data).Pages;
    out.Cut.resize(out.Drawn.size());
    for (const std::string& page : Rasterise(job.Output, pages, dpi, dir)) {
        out.Pictures.push_back(ReadPgm(page));
        out.Parts.push_back(PartsOf(out.Pictures.back(), dpi));
    }
    const std::string words = RunCommand("pdftotext -bbox " + ShellQuote(job.Output) + " -").Out;
    for (std::size_t at = words.find("<page"); at != std::string::npos;
         at = words.find("<page", at + 1)) {
        const std::size_t word = words.find("<word", at), next = words.find("<page", at + 1);
        double box = 0;
        if (word != std::string::npos && word < next) {
            auto attribute = [&](const char* name) {
                const std::size_t v = words.find(std::string(name) + "=\"", word);
                return std::stod(words.substr(v + std::strlen(name) + 2));
            };
            box = attribute("yMax") - attribute("yMin");
        }
        out.CaptionBox.push_back(box);
    }
    return out;
}

// Where the label's parts go: the symbol keeps a tenth of the label from its edges (1 to 3 mm
// across, 1 to 2 mm down), a caption takes a tenth of its height (3.3 to 5 mm, at most a third
// of the inside) under a gap of 0.5 mm (at most a tenth of the inside), set at the points its
// line holds (a line is 1.25 times them, 1 at least); the symbol stands in the middle of the
// space left. A long Code 128 text fills its space's height; "AB12" fills the narrow label's.
TEST(SheetLabelPartsTest, TheSymbolAndItsCaptionTakeTheirPlacesInTheLabel) {
    const std::string longText = "ABCDEFGHIJKLMNOPQRSTUVWX";
    struct TCase {
        const char* Size;
        std::string Code;
        bool Caption;
        int Dpi;
        double BoxWidth;  // the symbol's box across (mm) when it takes the space's width, else 0
        double SpaceTop, SpaceBottom;  // the symbol's space, mm from the label's top
        bool Fills;                    // the bars take the space's height, else its middle
        int Points;                    // the caption's
    };
    const TCase cases[] = {
        // 2 mm down, 3 mm across; a line of 3.3 mm.
        {"100x25", longText, true, 600, 94, 2, 19.2, true, 7},
        // A tenth of the label, where that is under 3 mm across and 2 mm down.
        {"20x15", "AB12", false, 600, 16, 1.5, 13.5, true, 0},
        // A line of 5 mm at most, and of a tenth of the label below that.
        {"40x100", "AB12", true, 600, 0, 2, 92.5, false, 11},
        {"40x39.5", "AB12", true, 600, 0, 2, 33.05, false, 8},
        // A line of a third of the inside and a point; a gap of a tenth of it.
        {"30x4", "AB12", true, 600, 24, 1, 2 - 2 / 3.0 - 0.2 + 1, true, 1},
        {"30x6.9", "AB12", true, 2400, 24, 1, 1 + 4.9 - 4.9 / 3 - 0.49, true, 3},
    };
    const std::string dir = TempDir("sheet-label-places");
    double pointBox = 0;  // the caption's box a point takes, from the first case
    for (const TCase& c : cases) {
        const std::string what = std::string(c.Size) + " " + c.Code;
        const auto printed = PrintLabels(dir, c.Size, TBarCodeType::Code128,
                                         c.Code + ",HHHH\n", c.Caption, c.Dpi);
        ASSERT_EQ(printed.Parts.size(), 1u) << what;
        const TLabelParts& p = printed.Parts[0];
        const double pixel = 25.4 / c.Dpi, width = std::stod(c.Size);
        if (c.BoxWidth > 0)
            EXPECT_NEAR(printed.Drawn[0].AreaWidth * pixel, c.BoxWidth, pixel) << what;
        else
            EXPECT_NEAR((p.SymbolLeft + p.SymbolRight) / 2, width / 2, 1.5 * pixel) << what;
        if (c.Fills) {
            EXPECT_NEAR(p.SymbolTop, c.SpaceTop, 1.5 * pixel) << what;
            EXPECT_NEAR(p.SymbolBottom, c.SpaceBottom, 1.5 * pixel) << what;
        } else {
            EXPECT_NEAR((p.SymbolTop + p.SymbolBottom) / 2, (c.SpaceTop + c.SpaceBottom) / 2,
                        1.5 * pixel) << what;
        }
        if (!c.Caption) {
            EXPECT_EQ(p.CaptionTop, -1) << what;
            continue;
        }
        EXPECT_GT(p.CaptionTop, p.SymbolBottom) << what;
        if (pointBox == 0) pointBox = printed.CaptionBox[0] / c.Points;
        EXPECT_NEAR(printed.CaptionBox[0] / c.Points, pointBox, 0.06 * pointBox) << what;
    }
}

// A caption too long for its line at 6 points keeps the longest start of whole characters
// that fits with an ellipsis after it: that line is not cut again, and one more character
// of the caption before the ellipsis is. Where no character fits the ellipsis stands alone.
TEST(SheetLabelPartsTest, ACutCaptionKeepsTheLongestStartThatFitsWithItsEllipsis) {
    const std::string ellipsis = "\xE2\x80\xA6", euro = "\xE2\x82\xAC";
    std::string euros;
    for (int i = 0; i < 60; ++i) euros += euro;
    struct TCase {
        const char* Size;
        std::string Caption;
        const char* Printed;  // when the test knows it
    };
    const TCase cases[] = {
        {"40x20", std::string(120, 'W'), nullptr},
        {"40x20", euros, nullptr},
        {"7x20", "WWWWWW", "W\xE2\x80\xA6"},
        {"5x20", "WWWW", "\xE2\x80\xA6"},
    };
    const std::string dir = TempDir("sheet-caption-cut");
    for (const TCase& c : cases) {
        // The caption, and beside it a short one at the line's own 7 points.
        auto printed = PrintLabels(dir, c.Size, TBarCodeType::Code128,
                                   "AB12," + c.Caption + "\nAB12,H\n");
        ASSERT_EQ(printed.Cut.size(), 2u) << c.Size;
        EXPECT_EQ(printed.Cut[1], "") << c.Size;
        const std::string line = printed.Cut[0];
        ASSERT_GE(line.size(), ellipsis.size()) << c.Size << " " << c.Caption;
        if (c.Printed) {
            EXPECT_EQ(line, c.Printed) << c.Size;
        }
        const std::string kept = line.substr(0, line.size() - ellipsis.size());
        EXPECT_EQ(line.substr(kept.size()), ellipsis);
        EXPECT_EQ(c.Caption.rfind(kept, 0), 0u) << line;
        EXPECT_NE(static_cast<unsigned char>(c.Caption[kept.size()]) & 0xC0, 0x80) << line;
        // Cut at 6 points.
        EXPECT_NEAR(printed.CaptionBox[0] / printed.CaptionBox[1], 6 / 7.0, 0.04) << line;
        const std::size_t next = kept.size() + (c.Caption[kept.size()] == 'W' ? 1 : euro.size());
        const std::string longer = c.Caption.substr(0, next) + ellipsis;
        printed = PrintLabels(dir, c.Size, TBarCodeType::Code128,
                              "AB12," + line + "\nAB12," + longer + "\n");
        ASSERT_EQ(printed.Cut.size(), 2u);
        EXPECT_EQ(printed.Cut[0], "") << line << " was cut to " << printed.Cut[0];
        EXPECT_NE(printed.Cut[1], "") << longer << " was not cut";
    }
}

// The edges of fitting, to the pixel: a caption exactly as wide as its line keeps its points,
// one that fits exactly at 6 points is not cut, and a start exactly as wide with its
// ellipsis is kept. The labels are 20 mm high (a line of 7 points) and wider than 30 mm
// (the line 3 mm in from each side), their lines that many pixels at 600 dpi.
TEST(SheetLabelPartsTest, ACaptionAsWideAsItsLineToThePixelFitsIt) {
    auto width = [](const std::string& text, int points) {
        TQRFont font;
        font.SetSize(points);
        return MeasureText(font.At(600), text).Width;
    };
    auto labelFor = [](int line) {
        std::ostringstream size;
        size.precision(12);
        const double width = 3 + (Px(3, 600) + line) * 25.4 / 600;
        EXPECT_GE(width, 30);
        size << width << "x20";
        return size.str();
    };
    const std::string dir = TempDir("sheet-caption-edges");
    const std::string ellipsis = "\xE2\x80\xA6", h20(20, 'H'), h40(40, 'H');
    auto print = [&](int line, const std::string& caption) {
        return PrintLabels(dir, labelFor(line), TBarCodeType::Code128, "AB12," + caption + "\n");
    };
    // At its own points on a line as wide as it, at 6 on a pixel less.
    const int at7 = width(h20, 7);
    auto exact = print(at7, h20), less = print(at7 - 1, h20);
    EXPECT_EQ(exact.Cut[0], "");
    EXPECT_NEAR(exact.CaptionBox[0] / less.CaptionBox[0], 7 / 6.0, 0.04);
    EXPECT_EQ(less.Cut[0], "");
    // Whole at 6 points on a line as wide as it; cut on a pixel less.
    const int at6 = width(h20, 6);
    EXPECT_EQ(print(at6, h20).Cut[0], "");
    EXPECT_NE(print(at6 - 1, h20).Cut[0], "");
    // Twenty characters and the ellipsis on a line as wide as they are.
    const int kept = width(h20 + ellipsis, 6);
    EXPECT_EQ(print(kept, h40).Cut[0], h20 + ellipsis);
    EXPECT_EQ(print(kept - 1, h40).Cut[0], std::string(19, 'H') + ellipsis);
    // A character is kept whole or not at all: a line with room for twenty of a character
    // of two bytes, the ellipsis and most of another character keeps twenty.
    const std::string ae = "\xC3\x86";
    std::string ae20;
    for (int i = 0; i < 20; ++i) ae20 += ae;
    const int most = width(ae20 + ellipsis, 6) + width(ae, 6) * 4 / 5;
    EXPECT_EQ(print(most, ae20 + ae20).Cut[0], ae20 + ellipsis);
}

// Tabs, line breaks and the other control characters would print as missing-glyph boxes:
// a caption prints them as spaces.
TEST(SheetLabelPartsTest, ControlCharactersInACaptionPrintAsSpaces) {
    const std::string dir = TempDir("sheet-caption-controls");
    const auto printed = PrintLabels(dir, "60x30", TBarCodeType::Code128,
                                     "AB12,A B C D E\n"
                                     "AB12,\"A\tB\nC\x1B" "D\x7F" "E\"\n");
    ASSERT_EQ(printed.Pictures.size(), 2u);
    EXPECT_GT(printed.Parts[0].CaptionTop, 0);
    EXPECT_TRUE(printed.Pictures[0].Pixels == printed.Pictures[1].Pixels);
}

// EAN takes its kind from the text's length: 7 or 8 digits are sized as an EAN-8 (67
// modules), 12 or 13 as an EAN-13 (95), at most 0.495 mm a module on a wide label. A value
// is drawn up to a NUL in it, and sized as what is drawn.
TEST(SheetLabelPartsTest, AnEanIsSizedAsTheKindItsLengthMakes) {
    const std::string dir = TempDir("sheet-ean-by-length");
    const auto printed = PrintLabels(dir, "101.6x50.8", TBarCodeType::EAN,
                                     "9638507,\n96385074,\n400638133393,\n4006381333931,\n" +
                                         std::string("9638507\0" "12345,\n", 14),
                                     false);
    ASSERT_EQ(printed.Pictures.size(), 5u);
    const int modules[] = {67, 67, 95, 95, 67};
    for (std::size_t i = 0; i < 5; ++i) {
        // The bars' span a quarter down the symbol, above its digits.
        const TLabelParts& p = printed.Parts[i];
        const TGrayImage& image = printed.Pictures[i];
        const int y = Px((3 * p.SymbolTop + p.SymbolBottom) / 4, 600);
        int first = -1, last = -1;
        for (int x = 0; x < image.Width; ++x)
            if (image.Dark(x, y)) {
                if (first < 0) first = x;
                last = x;
            }
        const double module = 0.495 / 25.4 * 600;
        EXPECT_LE(last + 1 - first, modules[i] * module + 1) << printed.Drawn[i].Given;
        EXPECT_GE(last + 1 - first, modules[i] * (module - 1)) << printed.Drawn[i].Given;
    }
}

// The label's symbol is measured to the pixel: an ITF-14 on a label of 60 mm at 100 dpi has
// bars of one pixel, and the job is told they are below the module GS1 sets.
TEST(SheetLabelPartsTest, BarsOfOnePixelAreMeasuredAndWarnedOf) {
    const auto printed = PrintLabels(TempDir("sheet-one-pixel"), "60x30", TBarCodeType::ITF14,
                                     "1234567890123,\n", false, 100);
    ASSERT_EQ(printed.Drawn.size(), 1u);
    EXPECT_EQ(printed.Drawn[0].Warning,
              "the module is 0.254 mm (1 pixel at 100 dpi), below the 0.495 mm GS1 sets for "
              "ITF-14: the label is too small for more");
}

// A caption too long for its line is set smaller down to 6 points, then cut with an
// ellipsis and a warning naming the record; control characters are spaces.
TEST_F(BarcdSheetRunTest, CaptionsKeepToOneLineInsideTheLabel) {
    const std::string csv = Csv(Dir,
                                "code,name\n"
                                "400638133393,Short\n"
                                "400638133393,\"" + std::string(28, 'W') + "\"\n"
                                "400638133393,\"" + std::string(120, 'W') + "\"\n"
                                "400638133393,\"Tab\there\"\n"
                                "400638133393,\"Line\nbreak\"\n");
    const std::string pdf = Dir + "/captions.pdf";
    const std::string data =
        " --csv " + ShellQuote(csv) + " --field code --type EAN13 --caption-field name";
    const auto r = RunBarcd("batch" + data + " --pdf " + ShellQuote(pdf) + " --sheet letter-3x10");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    const std::string cut = "400638133393: warning: the caption \"" + std::string(120, 'W') +
                            "\" is too long for the label even at 6 points: it is cut to \"WWW";
    EXPECT_NE(r.Err.find("barcd: record 3: " + cut), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find("record 2: "), std::string::npos) << r.Err;
    // check --sheet tells of it as of the record's other warnings, on standard output.
    const auto check = RunBarcd("check" + data + " --sheet letter-3x10 -q");
    EXPECT_EQ(check.ExitCode, 0) << check.Err;
    EXPECT_EQ(check.Out.rfind("3: " + cut, 0), 0u) << check.Out;
    EXPECT_EQ(check.Err.find("the caption"), std::string::npos) << check.Err;
    const auto text = RunCommand("pdftotext -layout " + ShellQuote(pdf) + " -");
    EXPECT_NE(text.Out.find("Tab here"), std::string::npos) << text.Out;
    EXPECT_NE(text.Out.find("Line break"), std::string::npos) << text.Out;
    EXPECT_NE(text.Out.find("W\xE2\x80\xA6"), std::string::npos) << text.Out;  // the ellipsis
    const std::string dir = Dir + "/labels";
    fs::create_directories(dir);
    const auto labels = CutLabels(pdf, Presets[2].G, 1, 600, dir);
    for (std::size_t i = 0; i < 5; ++i) {
        const TLabelInk ink = InkOf(labels[i]);
        EXPECT_GE(ink.Left, Px(1, 600)) << labels[i];
        EXPECT_LE(ink.Right, Px(66.675, 600) - Px(1, 600)) << labels[i];
        EXPECT_LE(ink.Bottom, Px(25.4, 600) - Px(1, 600)) << labels[i];
    }
}

TEST_F(BarcdSheetRunTest, DataThatCannotBeReadWritesNoSheet) {
    // A field no label uses is never looked at, whatever it holds.
    std::string csv = Csv(Dir, "code,name\n400638133393,a\n9638507,b\n590123412345,\xE2\x82\xAC\xFF\n");
    const std::string pdf = Dir + "/sheet.pdf";
    auto r = RunBarcd("batch --csv " + ShellQuote(csv) + " --field code --type EAN13 --pdf " +
                      ShellQuote(pdf) + " --sheet a4-3x8");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Err.find("3 records: 3 printed, 0 failed"), std::string::npos) << r.Err;
    fs::remove(pdf);

    // A record of the wrong width cannot be read; the report would stop there.
    csv = Csv(Dir, "code,name\n400638133393,a\n9638507,b\n590123412345,c,d\n");
    r = RunBarcd("batch --csv " + ShellQuote(csv) + " --field code --type EAN13 --pdf " +
                 ShellQuote(pdf) + " --sheet a4-3x8");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err.rfind("barcd: record 3: ", 0), 0u) << r.Err;
    EXPECT_NE(r.Err.find("\nbarcd: 1 record cannot be read, and a label sheet is printed from "
                         "every record: no label sheet was written\n"),
              std::string::npos)
        << r.Err;
    EXPECT_FALSE(fs::exists(pdf));

    // No records: nothing to print.
    const std::string empty = WriteFile(Dir, "empty.csv", "code\n");
    r = RunBarcd("batch --csv " + ShellQuote(empty) + " --field code --type EAN13 --pdf " +
                 ShellQuote(pdf) + " --sheet a4-3x8");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "barcd: " + empty + " holds no records: no label sheet was written\n");
    EXPECT_FALSE(fs::exists(pdf));
}

// The records are read once to plan the labels and again to print them. A query that gives
// more records the later it runs (one a millisecond since the test began): each one past those
// planned is told as a record that failed. Both readings may fall in one millisecond, which
// changes nothing: the run is tried again then.
TEST_F(BarcdSheetRunTest, RecordsThereWereNotWhenTheLabelsWerePlannedFail) {
    using namespace std::chrono;
    const std::string pdf = Dir + "/sheet.pdf";
    const std::string says = "barcd: record ", of = " of a4-3x8, ";
    bool changed = false;
    for (int attempt = 0; attempt < 8 && !changed; ++attempt) {
        // Milliseconds from the Julian day SQLite counts from.
        const long long begun =
            duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() +
            210866760000000LL;
        const std::string sql =
            "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < "
            "CAST(julianday('now') * 86400000 AS INTEGER) - " + std::to_string(begun) +
            ") SELECT '400638133393' AS code FROM c";
        const auto r = RunBarcd("batch --db " + ShellQuote(Db) + " --sql " + ShellQuote(sql) +
                                " --field code --type EAN13 --pdf " + ShellQuote(pdf) +
                                " --sheet a4-3x8");
        ASSERT_NE(r.Err.find(of), std::string::npos) << r.Err;
        const long planned = std::stol(r.Err.substr(r.Err.find(of) + of.size()));
        if (r.ExitCode == 0 && r.Err.find(": " + std::to_string(planned) + " printed, 0 failed") !=
                                   std::string::npos)
            continue;
        changed = true;
        EXPECT_EQ(r.ExitCode, 1) << r.Err;
        EXPECT_EQ(r.Err.substr(0, r.Err.find('\n') + 1),
                  says + std::to_string(planned + 1) + ": " + Db + ": there was no record " +
                      std::to_string(planned + 1) +
                      " when barcd first read it: the data changed while barcd read it\n")
            << r.Err;
    }
    EXPECT_TRUE(changed) << "the data never changed between the two readings";
}

TEST_F(BarcdSheetRunTest, OptionsThatCannotWorkWithSheetsAreUsageErrors) {
    const std::string pdf = Dir + "/sheet.pdf";
    const std::string data = "batch --db " + ShellQuote(Db) +
                             " --table products --field code --type EAN13 ";
    const std::pair<std::string, std::string> cases[] = {
        {"--pdf " + pdf, "barcd: --pdf: name the label sheet with --sheet (see barcd sheets)\n"},
        {"--sheet a4-3x8",
         "barcd: --sheet: give --pdf OUT.pdf, the file the label sheets are printed into, or --printer\n"},
        {"--pdf " + Dir + "/sheet.png --sheet a4-3x8",
         "barcd: --pdf: \"" + Dir + "/sheet.png\" must end in .pdf\n"},
        {"--pdf " + pdf + " --sheet a4-3x8 --out-dir " + Dir + "/out",
         "barcd: --out-dir: label sheets are one file (--pdf); without --pdf and --sheet, "
         "batch writes a file per record\n"},
        {"--pdf " + pdf + " --sheet a4-3x8 --name x.png",
         "barcd: --name: label sheets are one file (--pdf); without --pdf and --sheet, batch "
         "writes a file per record\n"},
        {"--pdf " + pdf + " --sheet a4-3x8 --resume",
         "barcd: --resume: label sheets are one file, written whole or not at all\n"},
        {"--pdf " + pdf + " --sheet a4-3x8 --own-canvas",
         "barcd: --own-canvas: label sheets are printed through the report component, not "
         "painted on a form\n"},
        {"--pdf " + pdf + " --sheet a4-3x8 --transparent",
         "barcd: --transparent: label sheets are printed on white pages\n"},
        {"--pdf " + pdf + " --sheet a4-3x8 --paper letter",
         "barcd: --paper: the sheet a4-3x8 is on A4 paper; --paper is for custom sheets\n"},
        {"--pdf " + pdf + " --sheet custom:2x2:90x100:10 --paper a5",
         "barcd: --paper: \"a5\" is not a paper; a4, letter or 4x6\n"},
        {"--out-dir " + Dir + "/out --paper letter",
         "barcd: --paper: give it with a custom --sheet\n"},
        {"--pdf " + pdf + " --sheet custom:3x8:71x37:0",
         "barcd: --sheet: 3 labels of 71 mm across with margins of 0 and 0 mm need 213 mm: "
         "wider than A4 paper (210 mm)\n"},
        {"--pdf " + pdf + " --sheet a4-3x8 --dpi 0x10",
         "barcd: --dpi: \"0x10\" is not a whole number\n"},
    };
    for (const auto& [options, message] : cases) {
        const auto r = RunBarcd(data + options);
        EXPECT_EQ(r.ExitCode, 2) << options;
        EXPECT_EQ(r.Err, message) << options;
        EXPECT_FALSE(fs::exists(pdf)) << options;
    }

    // Sizes for one symbol do not apply to labels: said, and drawn as the label wants.
    auto r = RunBarcd(data + "--pdf " + pdf + " --sheet a4-3x8 --width 300 --magnification 1.5 "
                      "--jobs 4");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err.substr(0, r.Err.find(pdf)),
              "barcd: warning: --width is ignored: on a label sheet the symbol takes its size "
              "from the label\n"
              "barcd: warning: --magnification is ignored: on a label sheet the report component "
              "fits the symbol into the label's width\n"
              "barcd: warning: --jobs is ignored: label sheets are printed by one report run\n");
    fs::remove(pdf);
    r = RunBarcd(data + "--pdf " + pdf + " --sheet a4-3x8 --width 300 --strict");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err,
              "barcd: --strict: --width is ignored: on a label sheet the symbol takes its size "
              "from the label\n"
              "barcd: --strict: nothing was drawn\n");
    EXPECT_FALSE(fs::exists(pdf));
}

TEST_F(BarcdSheetRunTest, AFixedCaptionAndColoursGoOnEveryLabel) {
    const std::string pdf = Dir + "/sheet.pdf";
    const auto r = RunBarcd("batch --db " + ShellQuote(Db) +
                            " --sql 'SELECT code FROM products WHERE id <= 3' --field code"
                            " --type EAN13 --caption 'Caf\xC3\xA9' --bar-color '#0000ff'"
                            " --pdf " + ShellQuote(pdf) + " --sheet a4-3x8");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const TCommandResult text = RunCommand("pdftotext " + ShellQuote(pdf) + " -");
    EXPECT_EQ(std::count(text.Out.begin(), text.Out.end(), '\xA9'), 3) << text.Out;
    // The bars are blue: a colour image of the first label has blue and no black in it.
    const TCommandResult ppm = RunCommand("pdftoppm -r 100 -x 0 -y 0 -W 275 -H 145 " +
                                          ShellQuote(pdf) + " " + ShellQuote(Dir + "/first"));
    ASSERT_EQ(ppm.ExitCode, 0) << ppm.Err;
    std::ifstream in(Dir + "/first-1.ppm", std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    std::string rgb(static_cast<std::size_t>(w) * h * 3, '\0');
    in.read(rgb.data(), static_cast<std::streamsize>(rgb.size()));
    long blue = 0, black = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const auto R = static_cast<unsigned char>(rgb[i]), G = static_cast<unsigned char>(rgb[i + 1]),
                   B = static_cast<unsigned char>(rgb[i + 2]);
        if (R < 60 && G < 60 && B > 200) ++blue;
        if (R < 60 && G < 60 && B < 60) ++black;
    }
    EXPECT_GT(blue, 1000);
    EXPECT_EQ(black, 0);
}

// ---- progress

TEST_F(BarcdSheetRunTest, SheetsAndReportsShowAProgressBarOnlyOnATerminal) {
    const std::string pdf = Dir + "/sheet.pdf";
    const std::string batch = ShellQuote(BARCD_EXE) + " batch --db " + ShellQuote(Db) +
                              " --table products --field code --type-field barcode_type --pdf " +
                              ShellQuote(pdf) + " --sheet a4-3x8";
    // script(1) gives the run a terminal.
    TCommandResult r = RunCommand("script -qec " + ShellQuote(batch) + " /dev/null");
    ASSERT_EQ(r.ExitCode, 0) << r.Out;
    EXPECT_NE(r.Out.find("] 1/240 records"), std::string::npos) << r.Out.substr(0, 400);
    EXPECT_NE(r.Out.find("[##############################] 240/240 records"), std::string::npos);
    EXPECT_NE(r.Out.find(pdf + ": 10 pages of a4-3x8, 240 records: 240 printed, 0 failed in "),
              std::string::npos);
    r = RunCommand("script -qec " + ShellQuote(batch + " --quiet") + " /dev/null");
    ASSERT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, "");

    // A report: the bar on a terminal, then the line saying what was printed; otherwise
    // that line alone; --quiet, neither.
    const std::string root = Dir + "/project";
    fs::create_directories(root + "/examples");
    fs::create_directories(root + "/out");
    fs::copy_file(ExampleFile("labels-a4.json"), root + "/examples/labels-a4.json");
    fs::copy_file(Db, root + "/out/sample.db");
    const std::string report = ShellQuote(BARCD_EXE) + " report " +
                               ShellQuote(root + "/examples/labels-a4.json") + " -o " +
                               ShellQuote(root + "/labels.pdf");
    r = RunCommand("script -qec " + ShellQuote(report) + " /dev/null");
    ASSERT_EQ(r.ExitCode, 0) << r.Out;
    EXPECT_NE(r.Out.find("] 1/212 records"), std::string::npos) << r.Out.substr(0, 400);
    EXPECT_NE(r.Out.find("[##############################] 212/212 records"), std::string::npos);
    EXPECT_NE(r.Out.find("\r\x1B[K" + root + "/labels.pdf: 9 pages, 212 records\r\n"),
              std::string::npos)
        << r.Out.substr(r.Out.size() > 300 ? r.Out.size() - 300 : 0);
    r = RunCommand(report);
    ASSERT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out, root + "/labels.pdf: 9 pages, 212 records\n");
    r = RunCommand("script -qec " + ShellQuote(report + " --quiet") + " /dev/null");
    ASSERT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, "");
}

// ---- the gallery

TEST(BarcdGalleryTest, TheGalleryPrintsEveryTypeOnOnePageAndTheReadableOnesRead) {
    const std::string dir = TempDir("barcd-gallery");
    const std::string pdf = dir + "/gallery.pdf";
    const auto r = RunBarcd("report " + ShellQuote(ExampleFile("gallery.json")) + " -o " +
                            ShellQuote(pdf));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out, pdf + ": 1 page, 1 record\n");
    // Each type's name is on the page.
    const std::string text = RunCommand("pdftotext " + ShellQuote(pdf) + " -").Out;
    for (const char* name : {"Code39", "Interleaved2Of5", "Code128", "PostNet", "PostnetZip",
                             "PostNetZipPlus4", "Postnet11", "EAN", "EAN8", "EAN13", "ITF14",
                             "FIMA", "FIMB", "FIMC", "EAN128"})
        EXPECT_NE(text.find(std::string(name) + "\n"), std::string::npos) << name;

    const auto page = Rasterise(pdf, 1, 600, dir);
    const TBatchDecode zxing = DecodeAllWithZxing(page, "-noscale");
    const TBatchDecode zbar = DecodeAllWithZbar(page, "");
    ASSERT_EQ(zxing.Error, "");
    ASSERT_EQ(zbar.Error, "");
    const std::vector<std::string> readable = {
        "01123456789012311725123110ABC123",  // EAN-128, the identifiers run together
        "0123456789",                        // Interleaved 2 of 5, an even count of digits
        "01540014128875",                    // ITF-14: 13 digits ending in the check digit
        "96385074", "4006381333931", "5901234123457",  // EAN-8, EAN-13, EAN by length
        "CODE 39", "Code 128"};
    for (const TBatchDecode* decoded : {&zxing, &zbar}) {
        std::vector<std::string> read;
        for (const TDecoded& d : decoded->Files.at(0)) read.push_back(Reading(d));
        std::sort(read.begin(), read.end());
        std::vector<std::string> expected = readable;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(read, expected) << (decoded == &zxing ? "ZXingReader" : "zbarimg");
    }
}

}  // namespace
