// barcd sizes a symbol as people size barcodes: with no size given each type takes the size
// its symbol needs, quiet zones included, and --module and --bar-height set the narrow
// element and the bars, measured here on the PNG and read back by both decoders.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>

#include "tests/support/DataFixtures.h"
#include "tests/support/TestSupport.h"

using namespace barcd::test;
namespace fs = std::filesystem;

namespace {

// The dark runs across a row: (first column, length).
std::vector<std::pair<int, int>> DarkRuns(const TGrayImage& image, int row) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < image.Width; ++x) {
        // A row with no dark pixel gives an empty list. Callers that index into the runs check the
        // count first.
        if (!image.Dark(x, row)) continue;
        // The inner loop leaves x on the first light column after the run, so the outer ++x skips
        // only a column already seen to be light. With columns 3 and 4 dark and 5 light, from is
        // 3, x stops at 5 and the run is {3, 2}.
        const int from = x;
        while (x < image.Width && image.Dark(x, row)) ++x;
        runs.push_back({from, x - from});
    }
    return runs;
}

// Only the dark runs count, not the spaces between them. A row without any gives 0 rather than
// INT_MAX, so a blank image fails the comparison with a plain number.
int NarrowestBar(const TGrayImage& image, int row) {
    int narrow = INT_MAX;
    for (const auto& [x, length] : DarkRuns(image, row)) narrow = std::min(narrow, length);
    return narrow == INT_MAX ? 0 : narrow;
}

// How many rows down from the top the column is dark without a break, from its first dark row.
int DarkHeight(const TGrayImage& image, int column) {
    // In a column with no dark pixel the first loop runs to Height, top equals y and the height is
    // 0. Both loops test y before they read the pixel, so neither reads below the image.
    int y = 0;
    while (y < image.Height && !image.Dark(column, y)) ++y;
    const int top = y;
    while (y < image.Height && image.Dark(column, y)) ++y;
    return y - top;
}

// Args goes into the command line as written, so a value with a space or brackets carries its own
// single quotes.
struct TSymbolCase {
    const char* Args;
    const char* Read;  // what the readers give back
};

// Read is the full content of the symbol, not the text given. EAN-13 gains its check digit
// (400638133393 reads as 4006381333931), the 13 digits of ITF-14 gain a zero in front, and the GS1
// brackets, which only mark the identifiers, are gone.
const TSymbolCase ModuleCases[] = {
    {"--type Code39 --text 'CODE 39'", "CODE 39"},
    {"--type Interleaved2Of5 --text 1234567890", "1234567890"},
    {"--type ITF14 --text 1540014128875", "01540014128875"},
    {"--type Code128 --text 'Code 128'", "Code 128"},
    {"--gs1 '[01]09501101530003[17]250101'", "010950110153000317250101"},
    {"--type EAN13 --text 400638133393", "4006381333931"},
};

TEST(BarcdSizingTest, ModuleGivesTheNarrowElementAskedAndTheSymbolReads) {
    const std::string dir = TempDir("sizing-module");
    for (const TSymbolCase& c : ModuleCases) {
        for (const int dpi : {300, 600}) {
            const std::string png = dir + "/m.png";
            const std::string what = std::string(c.Args) + " at " + std::to_string(dpi);
            const auto r = RunBarcd(std::string("render ") + c.Args + " --module 0.33 --dpi " +
                                    std::to_string(dpi) + " -o " + png);
            ASSERT_EQ(r.ExitCode, 0) << what << ": " << r.Err;
            const TGrayImage image = ReadPngGray(png);
            ASSERT_GT(image.Height, 0) << what;
            // The row has to cross the bars: the strokes of any text drawn with the symbol would
            // give runs that have nothing to do with the module.
            const int narrow = NarrowestBar(image, image.Height / 2);
            // A module is a whole number of pixels, so it can miss the size asked by up to half a
            // pixel. 0.33 mm is 3.90 pixels at 300 dpi and 7.80 at 600, which come out as 4 and 8.
            EXPECT_LE(std::abs(narrow - 0.33 / 25.4 * dpi), 0.5) << what << ": " << narrow;
            const auto zbar = DecodeWithZbar(png);
            // ASSERT rather than EXPECT, because the next line dereferences the result and there
            // is nothing behind it when no symbol was read.
            ASSERT_TRUE(zbar) << what;
            EXPECT_EQ(zbar->Text, c.Read) << what;
            const auto zxing = DecodeWithZxing(png);
            ASSERT_TRUE(zxing) << what;
            EXPECT_EQ(zxing->Text, c.Read) << what;
        }
    }
}

// The warning judges the module as drawn, after rounding to pixels, not as asked. 0.33 mm at 300
// dpi becomes 4 pixels, which is 4 / 300 * 25.4 = 0.339 mm. The UPC-A case depends on this: the
// 0.27 mm asked is above the 0.264 mm minimum, but 6.38 pixels round to 6, and that is 0.254 mm.
TEST(BarcdSizingTest, AModuleBelowTheStandardsIsAWarningInEveryMode) {
    const std::string dir = TempDir("sizing-minimum");
    struct TCase {
        std::string Args;
        std::string Warning;
    };
    const TCase cases[] = {
        {"--type ITF14 --text 1540014128875 --module 0.33 --dpi 300",
         "the module is 0.339 mm (4 pixels at 300 dpi), below the 0.495 mm GS1 sets for ITF-14"},
        {"--gs1 '[01]09501101530003' --module 0.33 --dpi 600",
         "the module is 0.339 mm (8 pixels at 600 dpi), below the 0.495 mm GS1 sets for EAN-128 "
         "on logistic labels"},
        {"--type UPCA --text 03600029145 --module 0.27 --dpi 600",
         "the module is 0.254 mm (6 pixels at 600 dpi), below the 0.264 mm GS1 sets for UPC-A"},
    };
    for (const TCase& c : cases)
        for (const std::string mode : {"", " --strict", " --lenient"}) {
            const auto r = RunBarcd("render " + c.Args + mode + " -o " + dir + "/w.png");
            // The text must be the same in all three modes, and the symbol is written in each of
            // them, --strict included.
            EXPECT_NE(r.Err.find("barcd: warning: " + c.Warning + "\n"), std::string::npos)
                << c.Args << mode << "\n" << r.Err;
            EXPECT_TRUE(fs::exists(dir + "/w.png")) << c.Args << mode;
            // Each run writes the same name, so a file left behind would satisfy the next run's
            // exists check.
            fs::remove(dir + "/w.png");
        }
    // At their standard's module, nothing to say.
    const auto r = RunBarcd("render --type ITF14 --text 1540014128875 --dpi 300 -o " + dir + "/w.png");
    // ITF-14's default of 0.495 mm is 5.85 pixels at 300 dpi. The nearest whole number, 6, is
    // 0.508 mm, so here rounding keeps the module above the minimum.
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Err, "");
}

TEST(BarcdSizingTest, BarHeightSetsTheBarsAndEachTypeHasItsDefault) {
    const std::string dir = TempDir("sizing-height");
    struct TCase {
        std::string Args;
        double BarMm;
        std::size_t Bar;  // which bar to measure: EAN's guard bars are longer than the others
    };
    const TCase cases[] = {
        {"--type Code39 --text 'CODE 39' --bar-height 15", 15, 0},
        {"--type Interleaved2Of5 --text 123456 --bar-height 8.5", 8.5, 0},
        {"--type ITF14 --text 1540014128875", 32, 0},  // GS1's for a carton
        {"--type Code39 --text ABC", 6.35, 0},         // or 15 % of a longer symbol
        {"--type EAN13 --text 400638133393 --no-auto-sizing --bar-height 20", 20, 3},
    };
    for (const TCase& c : cases) {
        const std::string png = dir + "/h.png";
        const auto r = RunBarcd("render " + c.Args + " --dpi 300 -o " + png);
        ASSERT_EQ(r.ExitCode, 0) << c.Args << ": " << r.Err;
        const TGrayImage image = ReadPngGray(png);
        // This row only finds the columns of the bars; DarkHeight then measures each from its own
        // first dark row. In EAN-13, runs 0 and 1 are the left guard and 2 and 3 the bars of the
        // first digit after it, so index 3 is an ordinary bar.
        const auto bars = DarkRuns(image, image.Height / 4);
        ASSERT_FALSE(bars.empty()) << c.Args;
        // Guards the index in the next line: a symbol with too few bars fails here instead of
        // reading past the end.
        ASSERT_GT(bars.size(), c.Bar) << c.Args;
        // Millimetres become pixels at the 300 dpi the symbol was drawn with: 15 mm is 177.2
        // pixels and 6.35 mm is 75. One pixel either way allows for rounding.
        EXPECT_NEAR(DarkHeight(image, bars[c.Bar].first), c.BarMm / 25.4 * 300, 1.0) << c.Args;
    }
    // Code 128's bar height follows from its module, so the option is reported as ignored rather
    // than obeyed.
    const auto r = RunBarcd("render --type Code128 --text ABC --bar-height 20 -o " + dir + "/x.png");
    EXPECT_NE(r.Err.find("--bar-height is ignored: Code128 bars are 32 modules high"),
              std::string::npos)
        << r.Err;
}

// Every type without a size is drawn as large as its symbol needs: none does not fit, and
// each a reader knows reads back in both readers at the default resolution and at 300 dpi.
// At 96 dpi the types' modules round to one pixel, which zbar does not read for Code 128 and
// UPC-A: barcd draws 2 pixels there.
TEST(BarcdSizingTest, WithNoSizeEveryTypeDrawsWhatItNeedsAndReads) {
    const std::string dir = TempDir("sizing-none");
    struct TCase {
        const char* Args;
        const char* Read;   // what zbar gives back; "" for the types no reader knows
        const char* Zxing;  // what ZXingReader gives back where it differs
        int Narrow96;       // the narrow element at 96 dpi, device pixels
    };
    const TCase cases[] = {
        {"--type ITF14 --text 1234567890128", "01234567890128", nullptr, 2},
        {"--type Code39 --text HELLO", "HELLO", nullptr, 2},
        {"--type Interleaved2Of5 --text 0123456789", "0123456789", nullptr, 2},
        {"--type Code128 --text 'Code 128'", "Code 128", nullptr, 2},
        {"--type Code128 --text 'Hello 123'", "Hello 123", nullptr, 2},
        {"--gs1 '[01]09501101530003[17]250101[10]AB-12'", "01095011015300031725010110AB-12",
         nullptr, 2},
        {"--type EAN13 --text 400638133393", "4006381333931", nullptr, 2},
        {"--type EAN8 --text 9638507", "96385074", nullptr, 2},
        {"--type EAN --text 9638507", "96385074", nullptr, 2},
        {"--type UPCA --text 03600029145", "0036000291452", "036000291452", 2},
        {"--type EAN13 --text 400638133393 --no-auto-sizing", "4006381333931", nullptr, 2},
        {"--type PostNet --text 12345", "", nullptr, 0},
        {"--type FIMA", "", nullptr, 0},
    };
    for (const TCase& c : cases)
        for (const std::string dpi : {"", " --dpi 300"}) {
            const std::string png = dir + "/n.png";
            const std::string what = c.Args + dpi;
            const auto r = RunBarcd(std::string("render ") + c.Args + dpi + " -o " + png);
            ASSERT_EQ(r.ExitCode, 0) << what << ": " << r.Err;
            // Nothing on standard error means the default size also stays clear of the warnings
            // about small modules.
            EXPECT_EQ(r.Err, "") << what;
            // For PostNet and FIMA a clean run is all that is checked, so their Narrow96 of 0 is
            // not compared with anything.
            if (*c.Read == '\0') continue;
            const TGrayImage image = ReadPngGray(png);
            if (dpi.empty()) {
                // EAN's 0.329 mm is 1.24 pixels at 96 dpi and would round to 1, so the 2 expected
                // here shows the lower limit at work.
                EXPECT_EQ(NarrowestBar(image, image.Height / 4), c.Narrow96) << what;
            }
            const auto zbar = DecodeWithZbar(png);
            ASSERT_TRUE(zbar) << what;
            EXPECT_EQ(zbar->Text, c.Read) << what;
            const auto zxing = DecodeWithZxing(png);
            ASSERT_TRUE(zxing) << what;
            // UPC-A is the one case where the readers differ: zbar puts a zero in front and gives
            // 13 digits, ZXing gives the 12.
            EXPECT_EQ(zxing->Text, c.Zxing ? c.Zxing : c.Read) << what;
        }
}

TEST(BarcdSizingTest, CheckFitsTheRecordsAsBatchAndRenderDo) {
    const std::string dir = TempDir("sizing-check");
    const std::string db = MakeSampleDatabase(dir);
    const auto r = RunBarcd("check --db " + ShellQuote(db) +
                            " --table parcels --field itf14 --type ITF14 -q");
    EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    // The whole output is compared, so a line about any single record would fail the test too.
    EXPECT_EQ(r.Out, "160 records: 160 can be drawn, 0 cannot\n");
}

TEST(BarcdSizingTest, SizesThatCannotGoTogetherAreUsageErrors) {
    const std::string dir = TempDir("sizing-usage");
    // The command is complete apart from the size options, so an error can only come from what the
    // loop appends.
    const std::string base = "render --type Code39 --text ABC -o " + dir + "/u.png ";
    // The module already decides the width, and the bar height the height, so a second option for
    // either contradicts the first. The other entries are single values that are refused, zero,
    // negative, not a number or too large.
    for (const std::string bad :
         {"--module 0.33 --width 300", "--module 0.33 --width-in 2", "--module 0.33 --magnification 1",
          "--bar-height 10 --height 50", "--bar-height 10 --height-in 1", "--module 0",
          "--module -1", "--module abc", "--bar-height 0", "--module 30"}) {
        const auto r = RunBarcd(base + bad);
        EXPECT_EQ(r.ExitCode, 2) << bad << ": " << r.Err;
        // One line end means one message, with no help text or second complaint after it.
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << bad << ": " << r.Err;
    }
    // This has to come before the PostNet run, which is given a file in the same folder.
    EXPECT_TRUE(fs::is_empty(dir));
    const auto r = RunBarcd("render --type PostNet --text 12345 --module 0.5 -o " + dir + "/p.png");
    // An option that has no effect on a type is a warning and leaves the exit code at 0, unlike
    // the contradictions above.
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_NE(r.Err.find("--module is ignored: PostNet has a fixed size at --dpi 96"),
              std::string::npos)
        << r.Err;
}

// The first and last searches start at a type's name and run across line ends, so they also fix
// the order and indentation of its lines. The two between match a module line whichever type
// prints it.
TEST(BarcdSizingTest, TypesShowsEachTypesModuleAndItsMinimum) {
    const auto r = RunBarcd("types");
    EXPECT_NE(r.Out.find("ITF14            12 or 13 digits (check digit appended to 12), or 14; "
                         "data pads to 12\n                 also: ITF\n                 module: "
                         "0.495 mm by default, at least 0.495 mm\n"),
              std::string::npos)
        << r.Out;
    EXPECT_NE(r.Out.find("module: 0.495 mm by default, at least 0.495 mm on logistic labels\n"),
              std::string::npos);
    EXPECT_NE(r.Out.find("module: 100 % (0.329 mm) by default, at least 0.264 mm\n"),
              std::string::npos);
    EXPECT_NE(r.Out.find("PostNet          5, 9 or 11 digits, chosen by length; check digit "
                         "appended\n                 module: fixed by the resolution\n"),
              std::string::npos);
}

}  // namespace
