// barcd render as a careful host: it says where what is drawn differs from the text, warns
// of options the type ignores, draws in the colours asked for, and builds the texts of UPC-A
// and GS1 symbols.
#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "tests/support/DataFixtures.h"
#include "tests/support/TestSupport.h"

using namespace barcd::test;
namespace fs = std::filesystem;

namespace {

// Runs the barcd program once per command line through RunBarcd and holds its exit code, its error
// stream and the files it leaves against what the test expects. Pictures come back as TPixels,
// straight from PNG or from PDF by way of pdftoppm, so that colours can be looked up pixel by
// pixel; some symbols are also read back with zbar and ZXing. A refused text or warning is
// expected to exit with 1, a command line that cannot be used with 2. Tests that keep files write
// them into a directory from TempDir, and several require it to be empty after a refused run, so
// what an earlier step drew must be removed before that.
struct TRgb {
    int R = 0, G = 0, B = 0;
    friend bool operator==(const TRgb&, const TRgb&) = default;
    // std::set needs an order, and any strict one will do: red decides first, then green, then
    // blue, so {0, 51, 153} comes before {255, 238, 136}.
    friend bool operator<(const TRgb& a, const TRgb& b) {
        return std::tie(a.R, a.G, a.B) < std::tie(b.R, b.G, b.B);
    }
};

// Pixels of an image file, row by row: PNG through libpng, PPM (from pdftoppm) by hand.
struct TPixels {
    // Both stay 0 when the file could not be read, which is how a caller tells a failure: the
    // readers throw nothing and print nothing.
    int Width = 0, Height = 0;
    // Three bytes a pixel, red first, with no padding at the end of a row; At counts on exactly
    // this layout.
    std::vector<unsigned char> Rgb;
    // Does not check its arguments: x must be in 0 to Width - 1 and y in 0 to Height - 1. In a
    // picture 226 wide, pixel (2, 1) starts at byte (1 × 226 + 2) × 3 = 684.
    TRgb At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * Width + x) * 3;
        return {Rgb[i], Rgb[i + 1], Rgb[i + 2]};
    }
    // margin: rows and columns left out at the right and bottom edges.
    std::set<TRgb> Colours(int margin = 0) const {
        // Holds each colour once, however many pixels have it. A picture that failed to load gives
        // an empty set, in which no unwanted colour is found either, so check the size before
        // testing that a colour is absent.
        std::set<TRgb> all;
        for (int y = 0; y < Height - margin; ++y)
            for (int x = 0; x < Width - margin; ++x) all.insert(At(x, y));
        return all;
    }
};

// Goes through libpng's simplified interface in two steps: the first reads the header and fills in
// the size, the second decodes the pixels. A failure in either gives an empty TPixels.
TPixels ReadPng(const std::string& path) {
    png_image image{};
    // libpng refuses the structure unless the version is set and the rest is zero, so this comes
    // before the first call.
    image.version = PNG_IMAGE_VERSION;
    TPixels p;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
    // Has to stand between the two steps: it makes libpng convert whatever the file holds to 8-bit
    // RGB, and PNG_IMAGE_SIZE below works out the buffer from it.
    image.format = PNG_FORMAT_RGB;
    p.Width = static_cast<int>(image.width);
    p.Height = static_cast<int>(image.height);
    p.Rgb.resize(PNG_IMAGE_SIZE(image));
    // The row stride of 0 means rows packed one after another, as At expects. On failure a fresh
    // TPixels is returned, not p, which already has a width and would pass for a picture.
    if (!png_image_finish_read(&image, nullptr, p.Rgb.data(), 0, nullptr)) return {};
    return p;
}

// Expects a binary PPM with one byte a channel and no comment lines in its header. A file that
// cannot be opened leaves the sizes at 0 and the pixels empty.
TPixels ReadPpm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int max = 0;
    TPixels p;
    in >> magic >> p.Width >> p.Height >> max;
    // One whitespace byte separates the header from the pixels, and >> stops in front of it. Left
    // in, it would shift each channel by a byte; skipping all whitespace instead could swallow
    // pixels whose values look like spaces.
    in.get();
    p.Rgb.resize(static_cast<std::size_t>(p.Width) * p.Height * 3);
    in.read(reinterpret_cast<char*>(p.Rgb.data()), static_cast<std::streamsize>(p.Rgb.size()));
    return p;
}

// Takes the whole file as it is, byte for byte. A file that cannot be opened gives an empty text,
// in which a search for something unwanted finds nothing, so look for something wanted as well.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// These two are the values that the tests pass as --bar-color '#003399' and --color '#ffee88'.
// Pixels are compared exactly, so constant and option must change together.
const TRgb Navy{0x00, 0x33, 0x99};
const TRgb Cream{0xff, 0xee, 0x88};
const TRgb Black{0, 0, 0};
const TRgb White{255, 255, 255};

// Every text that the components draw other than it says: an error on one line naming the
// text, unless --lenient draws it with that line as a warning.
struct TLossy {
    // Pasted into a shell command after "render ", hence the single quotes where a text holds a
    // character the shell would act on, as in 'A*B'.
    std::string Args;
    std::string Text;  // as the line names it
    // The full reason: the refusal has to match it to the end of the line, while the warning under
    // --lenient need only contain it.
    std::string Why;
};

// The check digits can be worked by hand. For 400638133393 the digits weighted 1, 3, 1, 3 from the
// left add up to 89, so 1 completes the next ten; the first row ends in 2 instead. EAN-8 weights 3
// first: 9638507 gives 86, hence 4.
const TLossy LossyTexts[] = {
    {"--type EAN13 --text 4006381333932", "4006381333932",
     "EAN-13 check digit is 1, the text gives 2"},
    {"--type EAN8 --text 96385075", "96385075", "EAN-8 check digit is 4, the text gives 5"},
    {"--type UPCA --text 036000291453", "036000291453",
     "UPC-A check digit is 2, the text gives 3"},
    {"--type ITF14 --text 1234567890127 --width 400 --height 100", "1234567890127",
     "ITF-14 check digit is 8, the text gives 7 (a 13-digit ITF-14 text ends in its check digit)"},
    // The message shows a text to its 200th character.
    {"--type Code128 --text " + std::string(300, 'x'), std::string(200, 'x') + "...",
     "the text has 300 characters: only the first 280 would be drawn"},
    {"--type Code39 --text abc --width 300", "abc",
     "character 1 (\"a\") is not in Code 39, which has no lower case letters"},
    {"--type Code39 --text 'A*B' --width 300", "A*B",
     "character 2 (\"*\") is Code 39's start and stop character"},
    {"--type Interleaved2Of5 --text 12A4 --width 300", "12A4",
     "character 3 (\"A\") is not a digit: Interleaved 2 of 5 carries digits only"},
    {"--type EAN13 --text 4006381", "4006381",
     "7 digits make an EAN-8, not the EAN-13 asked for (--type EAN8 draws it)"},
    {"--type PostnetZip --text 123456789", "123456789", "POSTNET ZIP needs 5 digits, not 9"},
};

// Takes each row through three runs: plain and --strict must both refuse it with the same line and
// write nothing, then --lenient must draw it. After the table come the empty texts, whose message
// has no text to name.
TEST(BarcdRenderTruthTest, LossyTextsAreErrorsAndLenientDrawsThemWithAWarning) {
    const std::string dir = TempDir("truth-lossy");
    for (const auto& c : LossyTexts) {
        const std::string png = dir + "/w.png";
        // The empty mode is the plain run: refusing such a text is the default, and --strict
        // neither adds to it nor changes the message.
        for (const std::string mode : {"", " --strict"}) {
            auto r = RunBarcd("render " + c.Args + mode + " -o " + png);
            EXPECT_EQ(r.ExitCode, 1) << c.Args << mode << "\n" << r.Err;
            // Compares the whole error stream, so a second line, or a further warning beside the
            // error, fails the test too.
            EXPECT_EQ(r.Err, "barcd: " + c.Text + ": " + c.Why + "\n") << c.Args << mode;
            EXPECT_TRUE(fs::is_empty(dir)) << c.Args << mode;
        }
        auto r = RunBarcd("render " + c.Args + " --lenient -o " + png);
        EXPECT_EQ(r.ExitCode, 0) << c.Args << "\n" << r.Err;
        // Searched for, not compared whole, so that other output may stand around the warning.
        EXPECT_NE(r.Err.find("barcd: warning: " + c.Text + ": " + c.Why), std::string::npos)
            << c.Args << "\n" << r.Err;
        EXPECT_TRUE(fs::exists(png)) << c.Args;
        // The next row expects an empty directory after its refused runs, and would fail on a
        // picture left from this one.
        fs::remove(png);
    }
    // An empty Code 128 is drawn when asked for; an empty Code 39 draws nothing at all.
    auto r = RunBarcd("render --type EAN128 --text '' -o " + dir + "/e.png");
    EXPECT_EQ(r.Err, "barcd: the text is empty\n");
    r = RunBarcd("render --type EAN128 --text '' --lenient -o " + dir + "/e.png");
    EXPECT_EQ(r.Err, "barcd: warning: the text is empty\n");
    EXPECT_EQ(r.ExitCode, 0);
    // Clears the way for the is_empty check below, which then speaks for the refused Code 39 runs
    // alone.
    fs::remove(dir + "/e.png");
    r = RunBarcd("render --type Code39 --text '' --lenient -o " + dir + "/e.png");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "barcd: the text is empty\n");
    // The two options contradict each other, which is a usage error even though the text itself
    // could be drawn.
    EXPECT_EQ(RunBarcd("render --type Code39 --text 1 --lenient --strict -o " + dir + "/e.png")
                  .ExitCode, 2);
    EXPECT_TRUE(fs::is_empty(dir));
    // An empty field value, which a bound EAN-13 pads to twelve zeros, is empty too.
    const std::string csv =
        ShellQuote(WriteFile(TempDir("truth-lossy-csv"), "empty.csv", "code,n\n,1\n"));
    r = RunBarcd("render --csv " + csv + " --field code --type EAN13 -o " + dir + "/e.png");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "barcd: the text is empty\n");
    EXPECT_TRUE(fs::is_empty(dir));
    r = RunBarcd("render --csv " + csv + " --field code --type EAN13 --lenient -o " + dir + "/e.png");
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Err, "barcd: warning: the text is empty\n");
    EXPECT_TRUE(fs::exists(dir + "/e.png"));
}

// Covers the milder case, a text that is drawn as given but looks like a mistake: a plain run
// warns and draws, and --strict turns the same sentence into an error.
TEST(BarcdRenderTruthTest, WarningsAreWrittenAndStrictRefusesThem) {
    const std::string dir = TempDir("truth-warned");
    const std::string args = "render --type EAN128 --text '(01)09501101530003' -o " + dir + "/w.png";
    auto r = RunBarcd(args);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Err.find("barcd: warning: (01)09501101530003: character 1 starts an application "
                         "identifier in brackets"),
              std::string::npos)
        << r.Err;
    EXPECT_TRUE(fs::exists(dir + "/w.png"));
    // Without this the picture from the first run would still be there, and the directory could
    // not show that --strict wrote nothing.
    fs::remove(dir + "/w.png");
    r = RunBarcd(args + " --strict");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("barcd: --strict: (01)09501101530003: character 1 starts"),
              std::string::npos)
        << r.Err;
    EXPECT_TRUE(fs::is_empty(dir));
}

// Runs under --strict, where a warning would become exit code 1, so a row passes only if barcd has
// nothing at all to say about it.
TEST(BarcdRenderTruthTest, TextsDrawnAsTheySayGiveNoWarning) {
    const std::string dir = TempDir("truth-clean");
    // Several types appear both with the check digit and without it: 4006381333931 carries its 1,
    // and 400638133393 leaves barcd to add it. FIMA is drawn without a text.
    const std::string clean[] = {
        "--type EAN13 --text 4006381333931", "--type EAN13 --text 400638133393",
        "--type EAN8 --text 96385074",       "--type UPCA --text 036000291452",
        "--type UPCA --text 03600029145",    "--type ITF14 --text 1234567890128 --width 400",
        "--type Code39 --text 'CODE 39' --width 400",
        "--type PostNetZipPlus4 --text 123456789",
        "--type EAN128 --text 0109501101530003",
        "--type FIMA",
    };
    for (const auto& args : clean) {
        auto r = RunBarcd("render " + args + " --strict -o " + dir + "/c.png");
        EXPECT_EQ(r.ExitCode, 0) << args << "\n" << r.Err;
        EXPECT_EQ(r.Err, "") << args;
    }
}

// Each row sets at least one option that its type cannot use as given, and the warning must say
// what counts instead: the resolution, the magnification, or the limit it was clamped to.
TEST(BarcdRenderTruthTest, OptionsTheTypeIgnoresAreNamedWithTheValueUsed) {
    const std::string dir = TempDir("truth-options");
    struct TCase {
        std::string Args;
        std::string Warning;
    };
    // Clamping goes to the nearer limit: 3 for EAN13, which takes 0.8 to 2, becomes 2, and 0.1 for
    // Code128, which takes 0.2 to 1.25, becomes 0.2.
    const TCase cases[] = {
        {"--type Code128 --text ABC --width-in 2 --magnification 0.5",
         "--width-in is ignored: Code128 takes its size from --dpi 96 and --magnification 0.5"},
        {"--type EAN13 --text 400638133393 --width 500 --dpi 300",
         "--width is ignored: EAN13 takes its size from --dpi 300 and --magnification 1"},
        {"--type Code39 --text ABC --width 300 --magnification 1.5",
         "--magnification is ignored: Code39 has no magnification"},
        {"--type EAN13 --text 400638133393 --magnification 3",
         "--magnification 3 is clamped to 2: EAN13 takes 0.8 to 2"},
        {"--type Code128 --text ABC --magnification 0.1",
         "--magnification 0.1 is clamped to 0.2: Code128 takes 0.2 to 1.25"},
        {"--type EAN13 --text 400638133393 --no-auto-sizing --width 300 --magnification 1.5",
         "--magnification is ignored: with --no-auto-sizing EAN13 is fitted"},
        {"--type PostnetZip --text 12345 --height 80 --dpi 600",
         "--height is ignored: PostnetZip has a fixed size at --dpi 600"},
    };
    for (const auto& c : cases) {
        auto r = RunBarcd("render " + c.Args + " -o " + dir + "/o.png");
        EXPECT_EQ(r.ExitCode, 0) << c.Args << "\n" << r.Err;
        EXPECT_NE(r.Err.find("barcd: warning: " + c.Warning), std::string::npos)
            << c.Args << "\n" << r.Err;
        // A second file name, because o.png is there from the plain run; s.png must not appear for
        // any row.
        r = RunBarcd("render " + c.Args + " --strict -o " + dir + "/s.png");
        EXPECT_EQ(r.ExitCode, 1) << c.Args;
        EXPECT_FALSE(fs::exists(dir + "/s.png")) << c.Args;
    }
}

TEST(BarcdRenderTruthTest, VerboseTellsTheTextAsEncodedAndTheModule) {
    // With "-o -" the picture goes to standard output, so the verbose lines must keep to the error
    // stream. The twelve digits add up to 66 when weighted, so the text as encoded ends in 4.
    auto r = RunBarcd("render --type EAN13 --text 000424365350 --verbose --format png -o - ");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err, "barcd: encoded: 0004243653504\nbarcd: module 2 pixels (0.529 mm) at 96 dpi\n");
    // A PNG file starts with a byte outside ASCII, and the letters PNG follow it, hence the offset
    // of 1.
    EXPECT_EQ(r.Out.substr(1, 3), "PNG");
    // Modules are whole pixels: 0.33 mm at 300 dpi is 3.9 pixels, drawn as 4, which makes 0.339
    // mm. The line gives the size reached as well as the one asked for.
    r = RunBarcd("render --type Code39 --text ABC --module 0.33 --dpi 300 --verbose --format png -o /dev/null");
    EXPECT_EQ(r.Err, "barcd: encoded: ABC\nbarcd: module 4 pixels (0.339 mm) at 300 dpi, for "
                     "--module 0.33\n");
}

// Draws one symbol as PNG, PDF and SVG and checks in each that black and white do not turn up in
// place of the two colours asked for.
TEST(BarcdRenderTruthTest, ColouredEanIsInItsColoursThroughAndThrough) {
    const std::string dir = TempDir("truth-colours");
    // Ends in a space so that further options can be appended. The quotes matter: an unquoted #
    // would start a shell comment and cut off the rest of the line.
    const std::string args =
        "render --type EAN13 --text 400638133393 --bar-color '#003399' --color '#ffee88' --dpi 300 ";
    auto r = RunBarcd(args + "-o " + dir + "/e.png");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const TPixels png = ReadPng(dir + "/e.png");
    // ReadPng reports failure as a width of 0. Stopping here keeps the checks for absent colours
    // from passing on an empty picture, and At from reading outside it.
    ASSERT_GT(png.Width, 0);
    const auto colours = png.Colours();
    EXPECT_FALSE(colours.count(Black)) << "digits in the bar colour, not black";
    EXPECT_FALSE(colours.count(White)) << "quiet zones and page in the background colour";
    EXPECT_TRUE(colours.count(Navy));
    EXPECT_EQ(png.At(2, png.Height / 2), Cream) << "left quiet zone";
    EXPECT_EQ(png.At(png.Width - 2, png.Height / 2), Cream) << "right quiet zone";
    // The leading digit stands in the quiet zone under the bars: some of it is navy.
    int navyDigitPixels = 0;
    // Looks at the bottom quarter of the leftmost tenth of the picture, and counts pixels of
    // exactly the bar colour; a blended edge pixel would not count.
    for (int y = png.Height * 3 / 4; y < png.Height; ++y)
        for (int x = 0; x < png.Width / 10; ++x) navyDigitPixels += png.At(x, y) == Navy;
    EXPECT_GT(navyDigitPixels, 20);

    // PDF: the page is filled too, to its last row, where the digits' cells reach past the
    // symbol's background.
    for (const std::string pdfArgs : {"", "--transparent "}) {
        r = RunBarcd(args + pdfArgs + "-o " + dir + "/e.pdf");
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        // -singlefile makes the output e.ppm, without a page number in its name. The resolution is
        // that of --dpi, so one pixel drawn is one pixel looked at. The second round overwrites
        // the files of the first.
        ASSERT_EQ(RunCommand("pdftoppm -r 300 -singlefile " + dir + "/e.pdf " + dir + "/e").ExitCode,
                  0);
        const TPixels page = ReadPpm(dir + "/e.ppm");
        // Guards the lookup of the corner as well: ReadPpm gives a height of 0 for a missing file,
        // and Height - 2 would then be negative.
        ASSERT_GT(page.Height, 10);
        // Poppler rounds the page up to whole pixels: the last row and column may lie past it.
        const TRgb corner = page.At(page.Width - 2, page.Height - 2);
        if (pdfArgs.empty()) {
            EXPECT_EQ(corner, Cream) << "filled page";
            // The margin of 1 leaves out the last row and column, which may lie past the page and
            // be white there.
            EXPECT_FALSE(page.Colours(1).count(White));
            EXPECT_FALSE(page.Colours(1).count(Black));
        } else {
            EXPECT_EQ(corner, White) << "--transparent leaves the page out (poppler shows white)";
        }
    }

    // SVG: only the two colours are painted, the digits' text and their outlines alike.
    r = RunBarcd(args + "-o " + dir + "/e.svg");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::string svg = ReadText(dir + "/e.svg");
    EXPECT_EQ(svg.find("#000000"), std::string::npos);
    EXPECT_EQ(svg.find("#ffffff"), std::string::npos);
    EXPECT_NE(svg.find("<g font-family=\"Liberation Sans\" font-weight=\"bold\" font-size=\"50.1259\" "
                       "fill=\"#003399\">"),
              std::string::npos) << svg;
    EXPECT_NE(svg.find("<path fill=\"#ffee88\""), std::string::npos) << svg;
    r = RunBarcd(args + "--svg-text outline -o " + dir + "/o.svg");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::string outlines = ReadText(dir + "/o.svg");
    // Outlined text has its colours written in percent, not in hexadecimal, so the searches used
    // for the first SVG would prove nothing here. Navy is 0, 51 and 153 of 255: 0%, 20% and 60%.
    EXPECT_EQ(outlines.find("rgb(0%,0%,0%)"), std::string::npos);
    EXPECT_EQ(outlines.find("rgb(100%,100%,100%)"), std::string::npos);
    EXPECT_NE(outlines.find("rgb(0%,20%,60%)"), std::string::npos);

    // Asking for transparency in a PNG is a usage error, exit code 2, not a warning followed by an
    // opaque picture.
    r = RunBarcd(args + "--transparent -o " + dir + "/t.png");
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find("--transparent: PNG files are written opaque"), std::string::npos);
}

TEST(BarcdRenderTruthTest, VectorFilesDefaultTo1200DpiAndImagesTo96) {
    const std::string dir = TempDir("truth-dpi");
    // EAN-13 by resolution: a 16-pixel module at 1200 dpi is 113 × 16 / 1200 inch = 108.48 pt;
    // at 96 dpi a module rounds to one pixel, and barcd draws two: 169.5 pt.
    ASSERT_EQ(RunBarcd("render --type EAN13 --text 400638133393 -o " + dir + "/e.pdf").ExitCode, 0);
    // pdfinfo gives the page in points of 1/72 inch: 113 × 16 / 1200 × 72 = 108.48.
    EXPECT_NE(RunCommand("pdfinfo " + dir + "/e.pdf").Out.find("108.48 x"), std::string::npos);
    ASSERT_EQ(RunBarcd("render --type EAN13 --text 400638133393 -o " + dir + "/e.svg").ExitCode, 0);
    EXPECT_NE(ReadText(dir + "/e.svg").find("width=\"108.48pt\""), std::string::npos);
    // An explicit --dpi overrides the default for vector files, so the same symbol comes out
    // larger: 113 × 2 / 96 × 72 = 169.5 points.
    ASSERT_EQ(RunBarcd("render --type EAN13 --text 400638133393 --dpi 96 -o " + dir + "/s.pdf")
                  .ExitCode, 0);
    EXPECT_NE(RunCommand("pdfinfo " + dir + "/s.pdf").Out.find("169.5 x"), std::string::npos);
    ASSERT_EQ(RunBarcd("render --type EAN13 --text 400638133393 -o " + dir + "/e.png").ExitCode, 0);
    // No --dpi here, so this is the default for images: 113 modules of two pixels are 226 pixels.
    EXPECT_EQ(ReadPng(dir + "/e.png").Width, 226);
}

TEST(BarcdRenderTruthTest, UpcAIsAnEan13WithALeadingZero) {
    const std::string dir = TempDir("truth-upca");
    // One number in three forms: 11 digits, to which barcd adds the check digit 2, the full 12,
    // and the 13 of the EAN-13 with its leading zero. All three must read the same.
    for (const std::string text : {"03600029145", "036000291452", "0036000291452"}) {
        auto r = RunBarcd("render --type UPCA --text " + text + " --dpi 300 -o " + dir + "/u.png");
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        auto zbar = DecodeWithZbar(dir + "/u.png");
        auto zxing = DecodeWithZxing(dir + "/u.png");
        // Both readings are dereferenced below, so a symbol that either decoder missed has to end
        // the test here.
        ASSERT_TRUE(zbar && zxing) << text;
        // The decoders name the same bars differently: zbar gives the 13 digits of an EAN-13,
        // ZXing the 12 of a UPC-A.
        EXPECT_EQ(zbar->Text, "0036000291452");
        EXPECT_EQ(zxing->Symbology, "UPC-A");
        EXPECT_EQ(zxing->Text, "036000291452");
    }
    auto r = RunBarcd("render --type upc-a --text 12345 -o " + dir + "/x.png");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "barcd: 12345: UPC-A needs 11 or 12 digits (or 13 beginning "
                     "with 0), not 5\n");
    EXPECT_FALSE(fs::exists(dir + "/x.png"));
}

// First a valid symbol is built and read back, then come texts that must be refused before
// anything is drawn, then dates at the edges of what is allowed.
TEST(BarcdRenderTruthTest, Gs1TextsAreBuiltFromApplicationIdentifiers) {
    const std::string dir = TempDir("truth-gs1");
    // The brackets mark the identifiers for barcd and are not encoded. (10) has a variable length
    // and stands last, so no separator is needed after it.
    auto r = RunBarcd("render --gs1 '[01]09501101530003[17]250101[10]AB-12' --dpi 300 -o " + dir +
                      "/g.png");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    auto zxing = DecodeWithZxing(dir + "/g.png");
    ASSERT_TRUE(zxing);
    // The prefix by which a reader reports a Code 128 that begins with FNC1, which is what sets a
    // GS1 symbol apart from a plain one holding the same characters.
    EXPECT_EQ(zxing->Identifier, "]C1");
    EXPECT_EQ(zxing->Text, "010950110153000317250101" "10AB-12");
    auto zbar = DecodeWithZbar(dir + "/g.png");
    ASSERT_TRUE(zbar);
    EXPECT_EQ(zbar->Text, "010950110153000317250101" "10AB-12");

    struct TBad {
        std::string Gs1;
        std::string Says;
    };
    // Each row breaks one rule. In the second, the first 13 digits weighted 3, 1, 3 from the left
    // add up to 47, so the check digit is 3 and the 4 given is wrong.
    const TBad bad[] = {
        {"[01]0950110153000", "--gs1: (01) GTIN needs 14 digits, not 13"},
        {"[01]09501101530004", "--gs1: (01) GTIN: check digit 4 does not match the computed 3"},
        {"[10]AB12[17]250101", "--gs1: (10) batch or lot number has a variable length and is not "
                               "last: the data after it would need a separator (FNC1)"},
        {"[17]251301", "--gs1: (17) expiration date: \"251301\" is not a date YYMMDD (month 13)"},
        {"[17]250431", "--gs1: (17) expiration date: \"250431\" is not a date YYMMDD (day 31)"},
        {"[17]250229", "--gs1: (17) expiration date: \"250229\" is not a date YYMMDD (day 29)"},
        {"[00]1234", "--gs1: (00) SSCC needs 18 digits, not 4"},
        {"[21]AB CD", "--gs1: (21) serial number: character 3 of \"AB CD\" is not one GS1 allows"},
        {"[5]123", "--gs1: character 1: \"5\" is not an application identifier (2 to 4 digits)"},
        {"[23]123", "--gs1: (23) is not an application identifier barcd knows"},
        {"01095011", "--gs1: character 1: expected an application identifier in brackets"},
    };
    for (const auto& c : bad) {
        r = RunBarcd("render --gs1 '" + c.Gs1 + "' -o " + dir + "/b.png");
        // Exit code 2, not the 1 of a text that cannot be drawn: a bad --gs1 value counts as a
        // mistake in the command line.
        EXPECT_EQ(r.ExitCode, 2) << c.Gs1;
        EXPECT_NE(r.Err.find(c.Says), std::string::npos) << c.Gs1 << "\n" << r.Err;
    }
    // The last day of a month, 29 February of a leap year, and day 00 (the month's end) are dates.
    for (const char* date : {"[17]250430", "[17]240229", "[17]250100"}) {
        r = RunBarcd(std::string("render --gs1 '") + date + "' -o " + dir + "/d.png");
        EXPECT_EQ(r.ExitCode, 0) << date << ": " << r.Err;
    }
    r = RunBarcd("render --type Code128 --gs1 '[01]09501101530003' -o " + dir + "/b.png");
    EXPECT_EQ(r.ExitCode, 2);
    // The refused rows above were given this same file name, so its absence covers them along with
    // the clash between --gs1 and Code128.
    EXPECT_FALSE(fs::exists(dir + "/b.png"));
}

// Draws the same symbol without and with a caption, so the plain picture's height tells where the
// caption's rows begin.
TEST(BarcdRenderTruthTest, ACaptionStandsUnderTheSymbolInTheBarColour) {
    const std::string dir = TempDir("truth-caption");
    const std::string args = "render --type Code128 --text ABC --dpi 300 --bar-color '#003399' ";
    ASSERT_EQ(RunBarcd(args + "-o " + dir + "/plain.png").ExitCode, 0);
    auto r = RunBarcd(args + "--caption 'Crème brûlée, 1 kg' -o " + dir + "/cap.png");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const TPixels plain = ReadPng(dir + "/plain.png");
    const TPixels cap = ReadPng(dir + "/cap.png");
    // At 300 dpi, 30 pixels are about 2.5 mm. This also fails when the captioned picture could not
    // be read, since its height is then 0.
    ASSERT_GT(cap.Height, plain.Height + 30);
    // Wider than the symbol: the symbol moves right so that the line is centred under it.
    EXPECT_GE(cap.Width, plain.Width);
    int navy = 0;
    // Walks the rows below the plain picture's height, so navy found there is put down to the
    // caption and not to the bars.
    for (int y = plain.Height; y < cap.Height; ++y)
        for (int x = 0; x < cap.Width; ++x) navy += cap.At(x, y) == Navy;
    EXPECT_GT(navy, 50);
    auto zxing = DecodeWithZxing(dir + "/cap.png");
    ASSERT_TRUE(zxing);
    EXPECT_EQ(zxing->Text, "ABC");

    r = RunBarcd(args + "--caption-field name -o " + dir + "/x.png");
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find("--caption-field: give --db or --csv"), std::string::npos) << r.Err;
}

TEST(BarcdRenderTruthTest, TypesListsEveryTypeWithItsTexts) {
    auto r = RunBarcd("types");
    ASSERT_EQ(r.ExitCode, 0);
    std::vector<std::string> names;
    std::istringstream lines(r.Out);
    // A type's name starts at the margin and ends at the first space; indented lines continue the
    // entry above and are skipped.
    for (std::string line; std::getline(lines, line);)
        if (line[0] != ' ') names.push_back(line.substr(0, line.find(' ')));
    const std::vector<std::string> expected = {
        "Code39", "Interleaved2Of5", "Code128", "PostNet", "PostnetZip", "PostNetZipPlus4",
        "Postnet11", "EAN", "EAN8", "EAN13", "ITF14", "FIMA", "FIMB", "FIMC", "EAN128", "UPCA"};
    EXPECT_EQ(names, expected);
    EXPECT_NE(r.Out.find("EAN13            12 digits (check digit appended) or 13"),
              std::string::npos);
    EXPECT_NE(r.Out.find("EAN128           application identifiers and their data"),
              std::string::npos);
    EXPECT_NE(r.Out.find("\n                 also: GS1-128, GS1128\n"), std::string::npos) << r.Out;

    // The names, then the other names barcd takes, each of which draws what its type draws.
    r = RunBarcd("types --names");
    std::vector<std::string> all;
    std::istringstream nameLines(r.Out);
    for (std::string line; std::getline(nameLines, line);) all.push_back(line);
    // The slices below step 16 names in, the size of expected, so there must be more names than
    // that for them to be valid and for aliases to have something in it.
    ASSERT_GT(all.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 16), expected);
    const std::vector<std::string> aliases(all.begin() + 16, all.end());
    EXPECT_EQ(aliases, (std::vector<std::string>{"I2of5", "ITF25", "Interleaved2of5", "EAN-8",
                                                 "EAN-13", "ITF", "GS1-128", "GS1128", "UPC",
                                                 "UPC-A"}));
}

// Compares what explain prints for the alias and for the type, which shows a difference in text or
// size without drawing and comparing pictures.
TEST(BarcdRenderTruthTest, AliasesInAnyCaseDrawWhatTheirTypeDraws) {
    const std::string dir = TempDir("barcd-aliases");
    struct TCase {
        const char* Alias;
        const char* Type;
        const char* Text;
    };
    const TCase cases[] = {
        {"itf", "ITF14", "1540014128875"},       {"I2OF5", "Interleaved2Of5", "123456"},
        {"itf25", "Interleaved2Of5", "123456"},  {"gs1-128", "EAN128", "0109501101530003"},
        {"Gs1128", "EAN128", "0109501101530003"}, {"upc", "UPCA", "03600029145"},
        {"Upc-A", "UPCA", "03600029145"},        {"ean-13", "EAN13", "400638133393"},
        {"EAN-8", "EAN8", "9638507"},
    };
    for (const TCase& c : cases) {
        // Both runs get the same text and size, so the name of the type is the one thing that
        // differs between them.
        const std::string common = std::string(" --text ") + c.Text + " --width 600 --height 120";
        auto alias = RunBarcd(std::string("explain --type ") + c.Alias + common);
        auto type = RunBarcd(std::string("explain --type ") + c.Type + common);
        ASSERT_EQ(alias.ExitCode, 0) << c.Alias << ": " << alias.Err;
        EXPECT_EQ(alias.Out, type.Out) << c.Alias;
    }
    auto r = RunBarcd("render --type ITF-15 --text 1 -o " + dir + "/x.png");
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find("unknown type"), std::string::npos) << r.Err;
}

TEST(BarcdRenderTruthTest, HelpVersionAndOneLineErrors) {
    auto r = RunBarcd("--version");
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, "barcd 0.2.0\n");
    r = RunBarcd("--help");
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_NE(r.Out.find("Usage: barcd"), std::string::npos);
    EXPECT_NE(r.Out.find("Exit codes: 0 done, 1 failed"), std::string::npos);
    for (const std::string command : {"render", "explain", "form", "batch", "check", "types"}) {
        r = RunBarcd(command + " --help");
        EXPECT_EQ(r.ExitCode, 0) << command;
        EXPECT_NE(r.Out.find("Example"), std::string::npos) << command;
        EXPECT_NE(r.Out.find("barcd " + command), std::string::npos) << command;
    }
    // An unknown option, a value out of range, an unknown command, and no command at all: each
    // must give exit code 2.
    const std::string usage[] = {"render --type Code39 --text 1 --frobnicate -o x.png",
                                 "batch --csv x.csv --field a --type Code39 --jobs 0 --out-dir d",
                                 "frobnicate", ""};
    for (const auto& args : usage) {
        r = RunBarcd(args);
        EXPECT_EQ(r.ExitCode, 2) << args;
        // One newline means one line: a mistake must not bring up the whole help text. The check
        // after it, rfind from position 0, asks that the line begin with "barcd: ".
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << args << "\n" << r.Err;
        EXPECT_EQ(r.Err.rfind("barcd: ", 0), 0u) << r.Err;
    }
}

}  // namespace
