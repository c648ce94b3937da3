// SVG files as barcd writes them: a small valid document whose bars lie on the same pixels as
// the PNG's, digits as text in the pinned face, decoded by both readers once rasterised; and,
// with --svg-text outline, the glyphs as outlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/OutputFile.h"
#include "platform/graphics/SvgDevice.h"
#include "tests/support/TestSupport.h"

using namespace barcd;
using namespace barcd::test;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps every byte, so the size of the result is the file's size on disk. A file that
// cannot be opened gives an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The SVG rasterised at its own resolution: one device pixel, one image pixel.
std::string Rasterise(const std::string& svg, int dpi) {
    const std::string png = svg + ".png";
    // -d and -p set the horizontal and vertical resolution, and both must match the dpi the SVG
    // was rendered at for pixels to coincide. The white background stands in for transparency. A
    // failed run is recorded with EXPECT because ASSERT needs a function returning void; the path
    // is returned all the same.
    const auto r = RunCommand("rsvg-convert -d " + std::to_string(dpi) + " -p " +
                              std::to_string(dpi) + " -b white -o " + ShellQuote(png) + " " +
                              ShellQuote(svg));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    return png;
}

// Checks XML syntax only, not a schema; a missing xmllint also counts as false.
bool WellFormed(const std::string& path) {
    return RunCommand("xmllint --noout " + ShellQuote(path)).ExitCode == 0;
}

// Args goes into a command line as it stands, so a text with a space or brackets carries its own
// quotes.
struct TCase {
    const char* Args;
    int Dpi;
    const char* Expected;  // as both readers give it
};

// Expected includes what the symbol adds: 400638133393 gains check digit 1, while the 13 digits
// given for ITF14 already end in theirs and are padded with a leading 0. The brackets around a GS1
// identifier are not part of the data.
const TCase Cases[] = {
    {"--type EAN13 --text 400638133393", 300, "4006381333931"},
    {"--type EAN8 --text 9638507", 300, "96385074"},
    {"--type UPCA --text 03600029145", 300, "036000291452"},
    {"--type Code128 --text 'SVG 128'", 300, "SVG 128"},
    {"--type Code39 --text CODE39 --width 500 --height 120", 300, "CODE39"},
    {"--type ITF14 --text 1540014128875 --width 600 --height 150", 300, "01540014128875"},
    {"--type EAN128 --gs1 '[01]09501101530003'", 300, "0109501101530003"},
};

TEST(SvgOutputTest, EveryTypeIsAValidDocumentBothReadersDecodeOnceRasterised) {
    const std::string dir = TempDir("svg-decode");
    int i = 0;
    for (const TCase& c : Cases) {
        for (const char* text : {"text", "outline"}) {
            // The counter runs across both loops, so each case and text mode has a file of its
            // own.
            const std::string svg = dir + "/" + std::to_string(i++) + ".svg";
            const auto r = RunBarcd(std::string("render ") + c.Args + " --dpi " +
                                    std::to_string(c.Dpi) + " --svg-text " + text + " -o " +
                                    ShellQuote(svg));
            ASSERT_EQ(r.ExitCode, 0) << c.Args << "\n" << r.Err;
            EXPECT_TRUE(WellFormed(svg)) << c.Args;
            const std::string png = Rasterise(svg, c.Dpi);
            for (const auto& decoded : {DecodeWithZbar(png), DecodeWithZxing(png)}) {
                // Stops here on a failed read, since the optional is dereferenced below.
                ASSERT_TRUE(decoded.has_value()) << c.Args << " --svg-text " << text;
                // UPC-A may be read as the EAN-13 it is, with a leading 0.
                const std::string expected = c.Expected;
                const std::string& read = decoded->Text;
                // Compares only the tail as long as the expected text: 0036000291452 against
                // 036000291452 drops one character. The min keeps the subtraction from wrapping
                // when the read is shorter, and the whole read is then compared.
                EXPECT_EQ(read.substr(read.size() - std::min(read.size(), expected.size())),
                          expected)
                    << c.Args << " --svg-text " << text;
            }
        }
    }
}

TEST(SvgOutputTest, BarsLieOnThePngsPixelsAndTextIsTextInThePinnedFace) {
    const std::string dir = TempDir("svg-pixels");
    // --dpi has to stay last in each string, because the resolution is taken from what follows the
    // last space.
    const char* args[] = {"--type EAN13 --text 400638133393 --dpi 300",
                          "--type Code128 --text 'Pixel 128' --dpi 600",
                          "--type Code39 --text ABC-12 --width 420 --height 90 --dpi 203"};
    int i = 0;
    for (const char* a : args) {
        const std::string base = dir + "/" + std::to_string(i++);
        ASSERT_EQ(RunBarcd(std::string("render ") + a + " -o " + base + ".png").ExitCode, 0) << a;
        ASSERT_EQ(RunBarcd(std::string("render ") + a + " -o " + base + ".svg").ExitCode, 0) << a;
        const std::string dpi = std::string(a).substr(std::string(a).rfind(' ') + 1);
        const TGrayImage png = ReadPngGray(base + ".png");
        const TGrayImage svg = ReadPngGray(Rasterise(base + ".svg", std::stoi(dpi)));
        ASSERT_GT(png.Width, 0) << a;
        // These bounds also keep the pixel loop inside the SVG's raster, as it runs over the PNG's
        // width and height.
        ASSERT_GE(svg.Width, png.Width) << a;  // rsvg-convert may add a column
        ASSERT_GE(svg.Height, png.Height) << a;
        // Above the digits every pixel is the PNG's.
        int differing = 0;
        // The top three fifths only: for a height of 276, rows 0 to 164. Glyph edges further down
        // may differ between the two rasterisers.
        for (int y = 0; y < png.Height * 3 / 5; ++y)
            for (int x = 0; x < png.Width; ++x) differing += png.Dark(x, y) != svg.Dark(x, y);
        EXPECT_EQ(differing, 0) << a;
    }
    const std::string ean = Slurp(dir + "/0.svg");
    EXPECT_NE(ean.find("font-family=\"Liberation Sans\" font-weight=\"bold\""), std::string::npos);
    EXPECT_NE(ean.find(">4</text>"), std::string::npos);
    // The second path in the document must be the first black one, so the background comes first
    // in another colour and the bars follow directly.
    EXPECT_EQ(ean.find("<path", ean.find("<path") + 1), ean.find("<path fill=\"#000000\""))
        << "one path of bars after the background's:\n" << ean;
    // An EAN-13 symbol has 30 bars, so this leaves 50 bytes a bar for the whole document.
    EXPECT_LT(ean.size(), 1500u);
}

TEST(SvgDeviceTest, PaintingOrderIsKeptWhereDrawingsMeet) {
    TMemorySink out;
    // 300 pixels at 300 dpi are 72 points and 150 are 36, the size looked for below; the viewBox
    // stays in pixels.
    TSvgDevice svg(out, 300, 150, 300, 300);  // 1 x 0.5 inch
    TCanvas canvas(&svg);
    canvas.Pen.Color = canvas.Brush.Color = clBlack;
    canvas.Rectangle(10, 10, 20, 100);  // a bar
    canvas.Font.Height = 30;
    // With a solid brush the text's cell would be filled as well; the style is set back afterwards
    // for the rectangles.
    canvas.Brush.Style = TBrushStyle::bsClear;
    // The < and & must come out escaped, and the control character, which XML 1.0 does not allow,
    // must be left out.
    canvas.TextOut(40, 40, "a<b & c\x01");
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Rectangle(30, 10, 40, 100);  // a bar clear of the text: joins the first one's path
    canvas.Pen.Color = canvas.Brush.Color = clWhite;
    canvas.Rectangle(40, 40, 80, 80);   // over the text: painted after it
    canvas.Pen.Color = canvas.Brush.Color = clBlack;
    // Joining the first black path would hide this one under the white rectangle, so it needs a
    // new path.
    canvas.Rectangle(60, 50, 70, 60);   // over the white one: after it again
    svg.Finish();
    const std::string doc(out.Bytes.begin(), out.Bytes.end());
    EXPECT_NE(doc.find("width=\"72pt\" height=\"36pt\" viewBox=\"0 0 300 150\""),
              std::string::npos) << doc;
    // Right and bottom edges are exclusive: 10 to 20 by 10 to 100 becomes h10v90.
    const auto bars = doc.find("<path fill=\"#000000\" d=\"M10 10h10v90h-10zM30 10h10v90h-10z\"/>");
    const auto text = doc.find(">a&lt;b &amp; c</text>");
    const auto white = doc.find("<path fill=\"#ffffff\" d=\"M40 40h40v40h-40z\"/>");
    const auto last = doc.find("<path fill=\"#000000\" d=\"M60 50h10v10h-10z\"/>");
    // npos is the largest value of its type, so a missing piece could pass the order checks below
    // unless ruled out first.
    ASSERT_NE(bars, std::string::npos) << doc;
    ASSERT_NE(text, std::string::npos) << doc;
    ASSERT_NE(white, std::string::npos) << doc;
    ASSERT_NE(last, std::string::npos) << doc;
    EXPECT_LT(bars, text);
    EXPECT_LT(text, white);
    EXPECT_LT(white, last);

    const std::string path = TempDir("svg-order") + "/order.svg";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // xmllint reads it.
    std::ofstream(path) << doc;
    EXPECT_TRUE(WellFormed(path)) << doc;
}

// The device remembers the problem from TextOut and raises it in Finish, with nothing written to
// the sink, so no partial document is left.
TEST(SvgDeviceTest, TextTooLargeToSetFailsTheDocument) {
    TMemorySink out;
    TSvgDevice svg(out, 100, 100, 96, 96);
    TFont font;
    font.Height = 2'000'000'000;
    svg.TextOut({0, 0}, "8", font, TBrush{}, svg.Extent());
    EXPECT_NE(svg.Problem().find("cannot be set 2000000000 pixels high"), std::string::npos);
    EXPECT_NE(ErrorOf([&] { svg.Finish(); }), "");
    EXPECT_TRUE(out.Bytes.empty());
}

TEST(SvgOutputTest, SvgTextIsRefusedForOtherFormats) {
    const std::string dir = TempDir("svg-text-usage");
    const auto r = RunBarcd("render --type EAN13 --text 400638133393 --svg-text outline -o " +
                            dir + "/x.png");
    // The refusal comes before any output file is created, hence the empty folder.
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Err, "barcd: --svg-text: only SVG files hold text; this output is not .svg\n");
    EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
