// Text on real surfaces: the cell a positive font height asks for, where TextOut puts it, what
// it fills, and that every font name lands on the one pinned face.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/graphics/ImageDevice.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Fonts.h"
#include "tests/support/TestSupport.h"

using namespace barcd;
using namespace barcd::test;

namespace {

namespace fs = std::filesystem;

constexpr TColor Paper = clWhite;
constexpr TColor Yellow = 0x00FFFF;  // the brush
constexpr TColor Blue = 0xFF0000;    // the font

TFont Ariel(int height, TFontStyles style = fsBold) {
    TFont font;
    font.Name = "Ariel";
    font.Height = height;
    font.Style = style;
    return font;
}

bool Between(int v, int a, int b) { return v >= std::min(a, b) && v <= std::max(a, b); }

// A blend of the brush and the font colour, as antialiased ink over the cell's fill is.
bool IsBlendOf(TColor c, TColor a, TColor b) {
    return Between(RedOf(c), RedOf(a), RedOf(b)) && Between(GreenOf(c), GreenOf(a), GreenOf(b)) &&
           Between(BlueOf(c), BlueOf(a), BlueOf(b));
}

struct TCellCase {
    int Height;
    const char* Text;
};
void PrintTo(const TCellCase& c, std::ostream* os) { *os << c.Height << " \"" << c.Text << '"'; }

class TextCellTest : public ::testing::TestWithParam<TCellCase> {};

// The digit sizes of EAN symbols at 96, 300 and 600 dpi, and a run of digits.
INSTANTIATE_TEST_SUITE_P(DigitSizes, TextCellTest,
                         ::testing::Values(TCellCase{14, "8"}, TCellCase{14, "4006381"},
                                           TCellCase{56, "0"}, TCellCase{112, "7"},
                                           TCellCase{14, "1"}),
                         [](const auto& info) {
                             return "Height" + std::to_string(info.param.Height) + "Text" +
                                    info.param.Text;
                         });

TEST_P(TextCellTest, FillsExactlyTheCellAndInksInsideIt) {
    const auto [height, text] = GetParam();
    TImageDevice image(400, 200, 96, 96, Paper);
    TCanvas canvas(&image);
    canvas.Font = Ariel(height);
    canvas.Font.Color = Blue;
    canvas.Brush.Color = Yellow;
    const int X = 13;
    const int Y = 9;
    canvas.TextOut(X, Y, text);

    const TSize extent = canvas.TextExtent(text);
    ASSERT_EQ(extent.Height, height);
    const TRect cell{X, Y, X + extent.Width, Y + height};
    int inkPixels = 0;
    int fullInk = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x) {
            const TColor c = image.PixelAt(x, y);
            const bool inside =
                x >= cell.Left && x < cell.Right && y >= cell.Top && y < cell.Bottom;
            if (!inside) {
                ASSERT_EQ(c, Paper) << "outside the cell at " << x << "," << y;
                continue;
            }
            ASSERT_TRUE(IsBlendOf(c, Yellow, Blue)) << "at " << x << "," << y;
            inkPixels += c != Yellow;
            fullInk += c == Blue;
        }
    // The corners of the cell are fill, not ink: the fill covers the cell to its edges.
    EXPECT_EQ(image.PixelAt(cell.Left, cell.Top), Yellow);
    EXPECT_EQ(image.PixelAt(cell.Right - 1, cell.Bottom - 1), Yellow);
    EXPECT_GT(inkPixels, 0);
    EXPECT_GT(fullInk, 0) << "the glyphs have solid pixels in the font colour";
}

TEST(TextRendering, ClearBrushLeavesTheBackgroundAndInksInTheFontColour) {
    TImageDevice image(100, 60, 96, 96, Paper);
    TCanvas canvas(&image);
    canvas.Font = Ariel(28);
    canvas.Font.Color = Blue;
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.TextOut(5, 5, "5");
    const TSize extent = canvas.TextExtent("5");
    int fullInk = 0;
    for (int y = 5; y < 5 + 28; ++y)
        for (int x = 5; x < 5 + extent.Width; ++x) {
            const TColor c = image.PixelAt(x, y);
            ASSERT_TRUE(IsBlendOf(c, Paper, Blue)) << x << "," << y;
            fullInk += c == Blue;
        }
    EXPECT_GT(fullInk, 0);
    EXPECT_EQ(image.PixelAt(5, 5), Paper);
}

TEST(TextRendering, NothingIsDrawnPastTheClip) {
    TImageDevice image(120, 80, 96, 96, Paper);
    TCanvas canvas(&image);
    canvas.SetClip({0, 0, 30, 20});
    canvas.Font = Ariel(56);
    canvas.Brush.Color = Yellow;
    canvas.TextOut(4, 4, "88");
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            if (x >= 30 || y >= 20) {
                ASSERT_EQ(image.PixelAt(x, y), Paper) << x << "," << y;
            }
    EXPECT_EQ(image.PixelAt(29, 5), Yellow);  // the cell, above the digits
}

// A positive height is the cell: the face's cell ascent plus descent (the usWinAscent and
// usWinDescent of its metrics table), with the baseline at the ascent. Digits stand on it.
TEST(TextRendering, DigitsStandOnTheBaselineOfTheCell) {
    for (int height : {14, 28, 56, 112}) {
        const TFontMetrics metrics = GetFontMetrics(Ariel(height));
        EXPECT_EQ(metrics.CellHeight, height);
        // Liberation Sans: winAscent 1854 and winDescent 434 of 2048 units per em.
        EXPECT_EQ(metrics.Ascent, static_cast<int>(std::lround(height * 1854.0 / 2288.0)));
        EXPECT_NEAR(metrics.EmPixels, height * 2048.0 / 2288.0, 1e-9);

        TImageDevice image(200, 200, 96, 96, Paper);
        TCanvas canvas(&image);
        canvas.Font = Ariel(height);
        canvas.TextOut(0, 0, "1");  // flat foot, no overshoot
        int lowestInk = -1;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (image.PixelAt(x, y) != Paper) lowestInk = y;
        EXPECT_EQ(lowestInk, metrics.Ascent - 1) << height;
    }
}

TEST(TextRendering, EveryNameIsPinnedToALiberationFace) {
    struct Case {
        const char* name;
        TFontStyles style;
        const char* file;
    };
    const Case cases[] = {
        {"Ariel", fsBold, "LiberationSans-Bold.ttf"},
        {"Ariel", 0, "LiberationSans-Regular.ttf"},
        {"ariel", fsBold | fsItalic, "LiberationSans-BoldItalic.ttf"},
        {"Some Other Sans", fsBold, "LiberationSans-Bold.ttf"},
        {"No Such Font", 0, "LiberationSans-Regular.ttf"},
        {"monospace", 0, "LiberationMono-Regular.ttf"},
        {"Liberation Serif", fsItalic, "LiberationSerif-Italic.ttf"},
    };
    for (const auto& c : cases) {
        TFont font;
        font.Name = c.name;
        font.Style = c.style;
        const std::string file = ResolvedFontFile(font);
        EXPECT_EQ(fs::path(file).filename(), c.file) << c.name;
        EXPECT_TRUE(fs::exists(file)) << file;
        EXPECT_EQ(FontProblem(font), "") << c.name;
    }
}

// A machine without the pinned face says so and still draws; fontconfig is pointed at a
// folder that holds only the regular face, so the bold digits of an EAN symbol are missing.
TEST(TextRendering, AMissingPinnedFaceIsReported) {
    const std::string dir = TempDir("missing-face");
    fs::create_directories(dir + "/fonts");
    fs::copy_file(ResolvedFontFile(Ariel(14, 0)), dir + "/fonts/LiberationSans-Regular.ttf");
    {
        std::ofstream conf(dir + "/fonts.conf");
        conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
             << "<fontconfig><dir>" << dir << "/fonts</dir><cachedir>" << dir
             << "/cache</cachedir></fontconfig>\n";
    }
    const std::string png = dir + "/ean.png";
    TCommandResult r = RunCommand("FONTCONFIG_FILE=" + ShellQuote(dir + "/fonts.conf") + " " +
                                  ShellQuote(BARCD_EXE) +
                                  " render --type EAN13 --text 400638133393 --dpi 300 -o " +
                                  ShellQuote(png));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Err.find("LiberationSans-Bold.ttf"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("is not installed"), std::string::npos) << r.Err;
    EXPECT_TRUE(fs::exists(png));

    // With the face there, nothing is said.
    TCommandResult ok = RunBarcd("render --type EAN13 --text 400638133393 --dpi 300 -o " +
                                 ShellQuote(dir + "/ok.png"));
    EXPECT_EQ(ok.ExitCode, 0);
    EXPECT_EQ(ok.Err, "");
}

// Vector files carry the digits as text in the pinned face, embedded, and they show when the
// file is rasterised.
TEST(TextRendering, VectorOutputsCarryTheDigits) {
    const std::string dir = TempDir("vector-text");
    const std::string pdf = dir + "/ean.pdf";
    ASSERT_EQ(RunBarcd("render --type EAN13 --text 400638133393 --dpi 300 -o " + ShellQuote(pdf))
                  .ExitCode,
              0);
    TCommandResult fonts = RunCommand("pdffonts " + ShellQuote(pdf));
    ASSERT_EQ(fonts.ExitCode, 0);
    EXPECT_NE(fonts.Out.find("LiberationSans-Bold"), std::string::npos) << fonts.Out;
    std::istringstream lines(fonts.Out);
    std::string line;
    bool embedded = false;
    while (std::getline(lines, line))
        if (line.find("LiberationSans-Bold") != std::string::npos)
            embedded = line.find(" yes ") != std::string::npos;
    EXPECT_TRUE(embedded) << fonts.Out;

    // At 300 dpi the module is 4 pixels: the digits' band lies below the digit bars
    // (4 + 220 pixels down) and above the foot of the text cells (276).
    ASSERT_EQ(RunCommand("pdftoppm -r 300 -gray " + ShellQuote(pdf) + " " +
                         ShellQuote(dir + "/ean"))
                  .ExitCode,
              0);
    const TGrayImage raster = ReadPgm(dir + "/ean-1.pgm");
    // pdftoppm rounds the page up to whole pixels.
    ASSERT_NEAR(raster.Width, 452, 1);
    ASSERT_NEAR(raster.Height, 276, 1);
    // Ink under each of the 13 digits, in the 24 columns left of the next digit or guard.
    const int digitLeft[13] = {20, 56, 84, 112, 140, 168, 196, 244, 272, 300, 328, 356, 384};
    for (int d = 0; d < 13; ++d) {
        int dark = 0;
        for (int y = 226; y < 270; ++y)
            for (int x = digitLeft[d]; x < digitLeft[d] + 24; ++x) dark += raster.At(x, y) < 128;
        EXPECT_GT(dark, 100) << "digit " << d;
    }

    // SVG: the digits as text, or with --svg-text outline as uses of their glyphs' outlines.
    auto count = [](const std::string& s, const std::string& what) {
        int n = 0;
        for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
        return n;
    };
    for (const std::string mode : {"text", "outline"}) {
        const std::string svg = dir + "/ean-" + mode + ".svg";
        ASSERT_EQ(RunBarcd("render --type EAN13 --text 400638133393 --dpi 300 --svg-text " + mode +
                           " -o " + ShellQuote(svg))
                      .ExitCode,
                  0);
        std::ifstream in(svg);
        std::stringstream content;
        content << in.rdbuf();
        const std::string s = content.str();
        if (mode == "text") {
            EXPECT_EQ(count(s, "<text "), 13);
            EXPECT_EQ(count(s, "xlink:href=\"#glyph"), 0);
        } else {
            EXPECT_EQ(count(s, "xlink:href=\"#glyph"), 13);
        }
    }
}

}  // namespace
