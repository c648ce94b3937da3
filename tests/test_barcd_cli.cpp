// The barcd tool as users run it: render and explain, their errors and exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "tests/support/TestSupport.h"

using namespace barcd::test;
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Width, height and pixels per metre of a PNG, from its IHDR and pHYs chunks.
struct TPngHeader {
    // Zero means not read: a missing or short file leaves every field at 0, and a PNG without a
    // pHYs chunk leaves only PpmX and PpmY at 0.
    int Width = 0, Height = 0, BitDepth = 0, ColorType = 0;
    long PpmX = 0, PpmY = 0;
};

// Reads four bytes at an offset, most significant first, as PNG stores its integers. The casts to
// unsigned char keep a byte such as 0xB8 from being sign-extended and filling the higher bits.
// There is no bounds check, so the caller must make sure that at + 3 lies inside s.
long Be32(const std::string& s, std::size_t at) {
    return (static_cast<unsigned char>(s[at]) << 24) | (static_cast<unsigned char>(s[at + 1]) << 16) |
           (static_cast<unsigned char>(s[at + 2]) << 8) | static_cast<unsigned char>(s[at + 3]);
}

// Reads the whole file and picks fields at fixed offsets instead of walking the chunks, which
// works because IHDR must be the first chunk of a PNG. A file that can't be opened gives an empty
// string and so an all-zero header, which then fails the size checks of the tests.
TPngHeader ReadPngHeader(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), {});
    TPngHeader h;
    // 33 bytes are the 8-byte signature plus the whole IHDR chunk: 4 of length, 4 of type, 13 of
    // data and 4 of CRC. The data therefore starts at 16, with width at 16, height at 20, bit
    // depth at 24 and colour type at 25.
    if (data.size() < 33) return h;
    h.Width = Be32(data, 16);
    h.Height = Be32(data, 20);
    h.BitDepth = static_cast<unsigned char>(data[24]);
    h.ColorType = static_cast<unsigned char>(data[25]);
    // The match is on the chunk's type name, so its data begins 4 bytes further on: pixels per
    // unit in x, then in y.
    auto phys = data.find("pHYs");
    if (phys != std::string::npos) {
        h.PpmX = Be32(data, phys + 4);
        h.PpmY = Be32(data, phys + 8);
    }
    return h;
}

TEST(BarcdExplainTest, Code39StartCharacterBegins366PixelsFromTheLeft) {
    auto r = RunBarcd("explain --type Code39 --text 1234 --width 1000 --height 50 --no-auto-sizing");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    json j = json::parse(r.Out);
    // A braced list of name and value pairs becomes a JSON object, so these comparisons also fail
    // when a key is added or missing, not just when a value differs.
    EXPECT_EQ(j["bounds"], json({{"left", 0}, {"top", 0}, {"width", 1000}, {"height", 50}}));
    EXPECT_EQ(j["resolution"], json({{"x", 96}, {"y", 96}}));
    // Operations in another brush come before the first bar, so the search goes by the black brush
    // and not by position.
    const json& first = *std::find_if(j["ops"].begin(), j["ops"].end(),
                                      [](const json& op) { return op["brush"] == "#000000"; });
    EXPECT_EQ(first["x1"], 366);
    EXPECT_EQ(first, json({{"op", "rect"}, {"x1", 366}, {"y1", 0}, {"x2", 369}, {"y2", 50},
                           {"pen", "#000000"}, {"brush", "#000000"}}));
    // The middle term fits the symbol itself: 1234 between its start and stop characters is six
    // characters, each of nine bars and spaces and a gap, 6 × 10 = 60.
    EXPECT_EQ(j["ops"].size(), 122u + 60u + 121u);
}

// The text does not fit 100 pixels, yet explain exits 0: it reports the failure under "problem"
// and lists the single operation of the mark. The type is given in lower case here, so this also
// covers type names matching without regard to case.
TEST(BarcdExplainTest, OwnCanvasShowsTheMarkAndTheControlsBounds) {
    auto r = RunBarcd("explain --type code39 --text 12345 --width 100 --height 30 --own-canvas");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    json j = json::parse(r.Out);
    ASSERT_EQ(j["ops"].size(), 1u);
    EXPECT_EQ(j["ops"][0]["x2"], 100);
    EXPECT_EQ(j["ops"][0]["pen"], "#000000");
    EXPECT_TRUE(j.contains("problem"));
}

TEST(BarcdRenderTest, Code39At300DpiDecodesWithBothDecoders) {
    const std::string dir = TempDir("cli-code39");
    // Between them the texts use every special character of Code 39: the space in the second, the
    // other six in the third. The last is the shortest text, a single character. Each turn
    // overwrites the same PNG.
    for (const std::string text : {"1234", "HELLO WORLD", "CODE-39/$+%.", "A"}) {
        const std::string png = dir + "/c39.png";
        auto r = RunBarcd("render --type Code39 --text " + ShellQuote(text) +
                          " --width 600 --height 100 --dpi 300 -o " + ShellQuote(png));
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        auto zbar = DecodeWithZbar(png);
        // A failed ASSERT leaves the whole test, so the result is not dereferenced when nothing
        // was decoded.
        ASSERT_TRUE(zbar) << text;
        EXPECT_EQ(zbar->Symbology, "CODE-39");
        EXPECT_EQ(zbar->Text, text);
        auto zxing = DecodeWithZxing(png);
        ASSERT_TRUE(zxing) << text;
        EXPECT_EQ(zxing->Symbology, "Code39");
        EXPECT_EQ(zxing->Text, text);
    }
}

TEST(BarcdRenderTest, PngHasTheSizeOfTheTargetPrinterAndItsResolution) {
    const std::string dir = TempDir("cli-size");
    auto r = RunBarcd("render --type Code39 --text 1234 --width 400 --height 96 --dpi 300 -o " +
                      dir + "/a.png");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    TPngHeader h = ReadPngHeader(dir + "/a.png");
    EXPECT_EQ(h.Height, 300);          // one inch of the screen is one inch on paper
    // 400 screen pixels at 96 per inch are 400 / 96 × 300 = 1250 pixels at 300 dpi. The image may
    // be up to 9 pixels narrower, but not wider.
    EXPECT_LE(h.Width, 1250);
    EXPECT_GT(h.Width, 1240);
    EXPECT_EQ(h.BitDepth, 1);          // black and white only
    EXPECT_EQ(h.ColorType, 0);
    // 300 dots per inch divided by 0.0254 metres per inch is 11811.02, stored as a whole number.
    EXPECT_EQ(h.PpmX, 11811);
    EXPECT_EQ(h.PpmY, 11811);
}

TEST(BarcdRenderTest, VectorFilesHaveTrueSize) {
    const std::string dir = TempDir("cli-vector");
    auto r = RunBarcd("render --type Code39 --text 1234 --width 192 --height 48 --dpi 600 "
                      "--no-clear-zone -o " + dir + "/a.pdf");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    auto info = RunCommand("pdfinfo " + dir + "/a.pdf");
    // 48 screen pixels / 96 × 72 = 36 points, whatever --dpi says. Only the height is matched; the
    // width before the "x" is left open.
    EXPECT_NE(info.Out.find("x 36 pts"), std::string::npos) << info.Out;  // half an inch high
    r = RunBarcd("render --type Code39 --text 1234 --width 192 --height 48 -o " + dir + "/a.svg");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    std::ifstream in(dir + "/a.svg");
    std::string svg((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(svg.find("height=\"36pt\""), std::string::npos);
}

TEST(BarcdRenderTest, NothingDrawnWritesNoFileAndSaysWhy) {
    const std::string dir = TempDir("cli-nothing");
    struct Case {
        std::string args;
        std::string why;
    };
    // The second case passes an empty text, which is a failure of the text and exits 1. Leaving
    // --text out altogether is a usage error and exits 2, as UsageErrorsExitTwo checks.
    const Case cases[] = {
        {"--type Code39 --text 12345 --width 100 --no-auto-sizing", "does not fit"},
        {"--type Code39 --text ''", "empty"},
    };
    for (const auto& c : cases) {
        auto r = RunBarcd("render " + c.args + " -o " + dir + "/x.png");
        EXPECT_EQ(r.ExitCode, 1) << c.args;
        EXPECT_NE(r.Err.find(c.why), std::string::npos) << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
        // Looking at the whole directory, not just x.png, also catches a partial or temporary file
        // left under another name.
        EXPECT_TRUE(fs::is_empty(dir)) << c.args;
    }
}

TEST(BarcdRenderTest, WideSymbolsComeOutWhole) {
    const std::string dir = TempDir("cli-wide");
    const std::string text(40, 'W');
    auto r = RunBarcd("render --type Code39 --text " + text +
                      " --width 6000 --height 30 --dpi 300 -o " + dir + "/wide.png");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // 6000 / 96 × 300 = 18750 pixels, so the bound of 18000 leaves some room for a narrower image
    // while still catching a cut one.
    EXPECT_GT(ReadPngHeader(dir + "/wide.png").Width, 18000);
    auto zxing = DecodeWithZxing(dir + "/wide.png");  // zbarimg gives up on pictures this wide
    ASSERT_TRUE(zxing);
    EXPECT_EQ(zxing->Text, text);

    // Past what an image can hold: said plainly, and no file; a PDF still holds it.
    r = RunBarcd("render --type Code39 --text " + text +
                 " --width 6000 --height 30 --dpi 600 -o " + dir + "/huge.png");
    // At 600 dpi the same width comes to 6000 / 96 × 600 = 37500 pixels, over the limit of 32767
    // each way.
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("at most 32767"), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(dir + "/huge.png"));
    r = RunBarcd("render --type Code39 --text " + text +
                 " --width 6000 --height 30 --dpi 600 -o " + dir + "/huge.pdf");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
}

TEST(BarcdRenderTest, ATextThatWillNotReadBackIsAnErrorUnlessLenient) {
    const std::string dir = TempDir("cli-warn");
    // Code 39 has no lower case letters, and the asterisk is its start and stop character, so
    // neither text can stand as data.
    for (const std::string text : {"ab", "A*B"}) {
        auto r = RunBarcd("render --type Code39 --text " + ShellQuote(text) +
                          " --width 300 -o " + dir + "/w.png");
        EXPECT_EQ(r.ExitCode, 1) << text;
        // rfind with position 0 tests for a prefix: the message must begin with the program name
        // and the text, not merely contain them.
        EXPECT_EQ(r.Err.rfind("barcd: " + text + ": character ", 0), 0u) << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
        EXPECT_FALSE(fs::exists(dir + "/w.png"));
        r = RunBarcd("render --lenient --type Code39 --text " + ShellQuote(text) +
                     " --width 300 -o " + dir + "/w.png");
        EXPECT_EQ(r.ExitCode, 0) << text;
        EXPECT_NE(r.Err.find("warning: " + text + ": character"), std::string::npos) << r.Err;
        EXPECT_TRUE(fs::exists(dir + "/w.png"));
        // The next text first expects that no file exists, so this one has to go.
        fs::remove(dir + "/w.png");
    }
}

TEST(BarcdRenderTest, OwnCanvasWithNothingDrawnWritesNoFile) {
    const std::string dir = TempDir("cli-own-empty");
    auto r = RunBarcd("render --type Code39 --text '' --own-canvas -o " + dir + "/x.png");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("empty"), std::string::npos) << r.Err;
    // With --own-canvas a text that doesn't fit is shown as a mark, but an empty text is not, so
    // the message must not speak of one.
    EXPECT_EQ(r.Err.find("mark"), std::string::npos) << r.Err;
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST(BarcdRenderTest, OwnCanvasWritesWhatTheFormShows) {
    const std::string dir = TempDir("cli-own");
    const std::string args = "render --type Code39 --text 12345 --width 100 --height 30 "
                             "--own-canvas -o " + dir + "/mark.png";
    auto r = RunBarcd(args);
    EXPECT_EQ(r.ExitCode, 1) << r.Err;
    EXPECT_NE(r.Err.find("barcd: 12345: does not fit 100 pixels at 96 dpi"), std::string::npos)
        << r.Err;
    EXPECT_FALSE(fs::exists(dir + "/mark.png"));
    // What the form shows, mark and all, is written when asked for.
    r = RunBarcd(args + " --lenient");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Err.find("does-not-fit mark"), std::string::npos);
    TPngHeader h = ReadPngHeader(dir + "/mark.png");
    // No --dpi is given, so the image is at 96 dpi and one screen pixel is one image pixel.
    EXPECT_EQ(h.Width, 100);
    EXPECT_EQ(h.Height, 30);
}

// Exit code 2 is for a command line that can't be accepted, 1 for a valid one that fails while
// running. The cases use EXPECT, so one failure doesn't hide the others, and the directory is
// checked once after all of them.
TEST(BarcdRenderTest, UsageErrorsExitTwo) {
    const std::string dir = TempDir("cli-usage");
    const std::string cases[] = {
        "render --type Code93 --text 1 -o " + dir + "/a.png",
        "render --type Code39 --text 1 -o " + dir + "/a.gif",
        "render --type Code39 --text 1 --bar-color red -o " + dir + "/a.png",
        "render --type Code39 -o " + dir + "/a.png",
        "render --type Code39 --text 1 --dpi 3 -o " + dir + "/a.png",
        // Numbers are read whole and strictly.
        "render --type Code39 --text 1 --dpi nan -o " + dir + "/a.png",
        "render --type Code39 --text 1 --dpi inf -o " + dir + "/a.png",
        "render --type Code39 --text 1 --dpi 0x10 -o " + dir + "/a.png",
        "render --type Code39 --text 1 --dpi 12abc -o " + dir + "/a.png",
        "render --type Code39 --text 1 --dpi '' -o " + dir + "/a.png",
        "render --type Code39 --text 1 --width-in 1e400 -o " + dir + "/a.png",
        "render --type EAN13 --text 123456789012 --magnification nan -o " + dir + "/a.png",
        "render --type Code39 --text 1 --height 0 -o " + dir + "/a.png",
        "render --type EAN13 --text 123456789012 --height 0 -o " + dir + "/a.png",
        "render --type Code39 --text 1 --height-in 0 -o " + dir + "/a.png",
        "render --type Code39 --text 1 --width 10 --width-in 1 -o " + dir + "/a.png",
        "render --type Code39 --text " + ShellQuote("\xE2\x82\xAC") + " -o " + dir + "/a.png",
        "frobnicate",
        "",
    };
    for (const auto& args : cases) {
        auto r = RunBarcd(args);
        EXPECT_EQ(r.ExitCode, 2) << args << "\n" << r.Err;
        EXPECT_FALSE(r.Err.empty()) << args;
    }
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST(BarcdRenderTest, UnwritableOutputFailsCleanly) {
    const std::string dir = TempDir("cli-unwritable");
    auto r = RunBarcd("render --type Code39 --text 1 -o " + dir + "/no/such/dir/a.png");
    // The command line itself is valid and only the writing fails, hence 1 and not 2.
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("barcd:"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST(BarcdRenderTest, UsageErrorsNameTheOptionAndTheValue) {
    // The output path is relative to the working directory, which is harmless only as long as the
    // option is refused before anything is written.
    auto r = RunBarcd("render --type Code39 --text 1 --dpi nan -o x.png");
    EXPECT_EQ(r.Err, "barcd: --dpi: \"nan\" is not a whole number\n");
    r = RunBarcd("render --type Code39 --text 1 --height 0 -o x.png");
    EXPECT_EQ(r.Err, "barcd: --height: 0 is out of range (1 to 100000)\n");
}

TEST(BarcdRenderTest, AnImageTooLargeToMakeIsRefusedWithItsReason) {
    const std::string dir = TempDir("cli-too-large");
    // 640 x 400 screen pixels are 32000 x 20000 at 4800 dpi: 640 million pixels.
    auto r = RunBarcd("render --type Interleaved2Of5 --text 1234567890 --width 640 --height 400 "
                      "--dpi 4800 -o " + dir + "/big.png");
    EXPECT_EQ(r.ExitCode, 1);
    // Both sides are within 32767, so only the limit on total pixels can refuse this image:
    // 640,000,000 against 268,435,456.
    EXPECT_NE(r.Err.find("x 20000 pixels is too large: an image holds at most 268435456 pixels"),
              std::string::npos) << r.Err;
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST(BarcdRenderTest, WritesThroughLinksAndIntoDevices) {
    const std::string dir = TempDir("cli-links");
    fs::create_directories(dir + "/store");
    std::ofstream(dir + "/store/code.svg") << "old";
    // The link's target is relative to the directory of the link, not to the working directory.
    fs::create_symlink("store/code.svg", dir + "/code.svg");
    auto r = RunBarcd("render --type Code128 --text ABC -o " + dir + "/code.svg");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // Writing a new file and renaming it over the path would turn the link into a plain file and
    // leave "old" in the store; this check and the read of the target below rule that out.
    EXPECT_TRUE(fs::is_symlink(dir + "/code.svg"));
    std::ifstream in(dir + "/store/code.svg");
    std::string svg((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(svg.find("<svg"), std::string::npos);

    // A device is written directly; "-" is standard output.
    for (const char* target : {"/dev/stdout", "-"}) {
        // These targets have no extension to take the format from, so --format names it.
        r = RunBarcd(std::string("render --type Code128 --text ABC --format svg -o ") + target);
        EXPECT_EQ(r.ExitCode, 0) << target << ": " << r.Err;
        EXPECT_NE(r.Out.find("<svg"), std::string::npos) << target;
    }
    r = RunBarcd("render --type Code128 --text ABC --format png -o -");
    // A PNG begins with the byte 0x89 and then the letters PNG, so the comparison starts at the
    // second byte.
    EXPECT_EQ(r.Out.substr(1, 3), "PNG");
}

TEST(BarcdRenderTest, HelpIsThereAndSucceeds) {
    auto r = RunBarcd("render --help");
    EXPECT_EQ(r.ExitCode, 0);
    // Help that was asked for goes to standard output and exits 0, unlike the empty command line
    // among the usage errors, which exits 2 with its message on standard error.
    EXPECT_NE(r.Out.find("--magnification"), std::string::npos);
    EXPECT_NE(r.Out.find("Code39"), std::string::npos);
}

}  // namespace
