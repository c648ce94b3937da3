// The image device's fast paths give the pixels of the plain ones: fills painted a band at a
// time, pixels kept as palette indexes, bilevel text, and the PNG written from indexes.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Barcd4/PrintBarcode.h"
#include "platform/graphics/ImageDevice.h"
#include "platform/graphics/VectorDevice.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/OutputFile.h"
#include "tests/support/TestSupport.h"

using namespace barcd;

namespace {

using TFormat = TImageDevice::TPixelFormat;
using TText = TImageDevice::TTextRendering;

// Both sizes are odd on purpose of nothing but the arithmetic: a row of 97 one-bit pixels is
// twelve whole bytes and one bit, so rows that end within a byte are covered too.
constexpr int W = 97;
constexpr int H = 61;

// What the fills alone must leave: each painted in turn over the ones before.
struct TModel {
    // Row by row from the top, pixel (x, y) at y * W + x, which is the order PixelsOf and Decoded
    // give, so the three compare directly. The start is white because the devices are made with
    // clWhite.
    std::vector<TColor> Pixels = std::vector<TColor>(W * H, clWhite);
    void Fill(const TRect& r, TColor c) {
        // Right and Bottom are exclusive, and the area is cut to the image first: a fill from -5
        // to -2 gives a loop from 0 to below -2, which paints nothing.
        for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, H); ++y)
            for (int x = std::max(r.Left, 0); x < std::min(r.Right, W); ++x) Pixels[y * W + x] = c;
    }
};

// Pen and brush take the same colour, so that outline and inside make one plain block, as
// TModel::Fill paints it. The canvas keeps this pen and solid brush afterwards; a caller that goes
// on to draw text or a frame must set its own.
void SolidRectangle(TCanvas& canvas, const TRect& r, TColor c) {
    canvas.Pen.Color = c;
    canvas.Brush.Color = c;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Rectangle(r.Left, r.Top, r.Right, r.Bottom);
}

std::vector<TColor> PixelsOf(const TImageDevice& image) {
    std::vector<TColor> out;
    for (int y = 0; y < image.Extent().Bottom; ++y)
        for (int x = 0; x < image.Extent().Right; ++x) out.push_back(image.PixelAt(x, y));
    return out;
}

// The whole file is kept in memory, so two images can be compared byte for byte as well as by
// their decoded pixels.
std::vector<std::uint8_t> PngOf(const TImageDevice& image) {
    TMemorySink sink;
    image.SavePng(sink);
    return sink.Bytes;
}

// Decoded by libpng into 0xRRGGBB, whatever the file's colour type.
std::vector<TColor> Decoded(const std::vector<std::uint8_t>& png) {
    // libpng's simplified reader needs the structure zeroed and its version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
    // The format is set between the two calls: the first reads the header, and the second converts
    // palette or one-bit data to the format asked for here. PNG_IMAGE_SIZE below depends on it, so
    // the buffer must be sized after this line.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows without padding, so the bytes are plain triples. A file that
    // cannot be read gives an empty vector, which never equals the pixels of an image and so fails
    // the test that asked.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    std::vector<TColor> out;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) out.push_back(RGBColor(rgb[i], rgb[i + 1], rgb[i + 2]));
    return out;
}

// Overlapping bars and blocks of a few colours, in random order, some outside the image.
struct TRandomFill {
    TRect Area;
    TColor Color;
};
// The generator is seeded by the argument, so the tests of both formats get the same fills for a
// seed. At most 7 colours keep the red within a byte: 6 * 40 is 240, and 7 * 40 would wrap.
std::vector<TRandomFill> RandomFills(unsigned seed, int count, int colours) {
    std::mt19937 random(seed);
    std::vector<TRandomFill> fills;
    for (int i = 0; i < count; ++i) {
        // From -5 to 101 for a width of 97: some fills are cut at the left or right edge, and
        // others lie wholly outside and must leave no trace.
        const int left = static_cast<int>(random() % (W + 10)) - 5;
        const int top = static_cast<int>(random() % (H + 10)) - 5;
        // Half the fills, roughly, are bars 1 to 6 pixels wide that run from -5 to 66 and so cross
        // every row; the others are blocks of up to 40 by 30 pixels at the random top.
        const bool bar = random() % 2;
        const int width = 1 + static_cast<int>(random() % (bar ? 6 : 40));
        const int height = bar ? H + 10 : 1 + static_cast<int>(random() % 30);
        // With 5 colours the red is 0, 40, 80, 120 or 160 and the blue 0, 100 or 200: fifteen
        // colours at most, and few enough that later fills often repeat an earlier one's colour.
        const TColor c = RGBColor(static_cast<std::uint8_t>(random() % colours * 40), 0x20,
                                  static_cast<std::uint8_t>(random() % 3 * 100));
        fills.push_back({{left, bar ? -5 : top, left + width, (bar ? -5 : top) + height}, c});
    }
    return fills;
}

TEST(ImageFastPaths, FillsLandInDrawingOrderInEitherFormat) {
    for (unsigned seed = 1; seed <= 20; ++seed)
        for (TFormat format : {TFormat::Rgb, TFormat::Indexed}) {
            SCOPED_TRACE("seed " + std::to_string(seed) +
                         (format == TFormat::Indexed ? " indexed" : " rgb"));
            TImageDevice image(W, H, 96, 96, clWhite, format, TText::Bilevel);
            TCanvas canvas(&image);
            TModel model;
            // From 12 fills for seed 1 to 145 for seed 20.
            const auto fills = RandomFills(seed, 5 + static_cast<int>(seed) * 7, 5);
            for (std::size_t i = 0; i < fills.size(); ++i) {
                // The device and the model get each fill in step, so that at any point of the loop
                // the model holds what the image must show.
                SolidRectangle(canvas, fills[i].Area, fills[i].Color);
                model.Fill(fills[i].Area, fills[i].Color);
                // Reading a pixel halfway must see every fill before it, and change nothing.
                if (i == fills.size() / 2) {
                    // The middle pixel is (48, 30), at 30 * 97 + 48 = 2958 in the model. The fills
                    // after this read show whether reading disturbed the painting.
                    ASSERT_EQ(image.PixelAt(W / 2, H / 2), model.Pixels[(H / 2) * W + W / 2]);
                }
            }
            // The device's own pixels come first, then those of the file it writes, so a failure
            // in painting is told apart from one in writing the PNG.
            ASSERT_EQ(PixelsOf(image), model.Pixels);
            EXPECT_EQ(Decoded(PngOf(image)), model.Pixels);
        }
}

// Bars, then digits over a part of them, then more bars over the digits: order holds across
// text, which is drawn straight into the pixels.
void DrawSymbolLike(TCanvas& canvas, TColor ink, TColor paper, TBrushStyle cellBrush) {
    // Fifteen bars three pixels wide with gaps of three, the first at 4 and the last at 88, in
    // rows 2 to 58.
    for (int x = 4; x < W - 4; x += 6) SolidRectangle(canvas, {x, 2, x + 3, H - 2}, ink);
    canvas.Font.Name = "Ariel";
    canvas.Font.Height = 20;
    canvas.Font.Style = fsBold;
    canvas.Font.Color = ink;
    // Set after the bars, since SolidRectangle leaves the brush solid in the ink's colour. A solid
    // cell covers the bars behind the digits with paper; a clear one leaves them showing between
    // the strokes.
    canvas.Brush.Color = paper;
    canvas.Brush.Style = cellBrush;
    canvas.TextOut(6, H - 24, "4006381");
    // The text starts at 30 and the clip ends at 40, so at most ten columns of it may appear.
    canvas.SetClip({0, 0, 40, H});
    canvas.TextOut(30, 3, "88");  // cut by the clip
    // Back to the whole image before the last bar, which stands from 50 to 54 and would be lost
    // under the narrower clip.
    canvas.SetClip({0, 0, W, H});
    SolidRectangle(canvas, {50, H - 16, 54, H}, ink);
}

TEST(ImageFastPaths, IndexedImagesHoldExactlyTheRgbPixelsAndWriteTheSameFile) {
    const TColor inks[] = {clBlack, RGBColor(0x10, 0x40, 0xC0)};
    const TColor papers[] = {RGBColor(0xFF, 0xF0, 0xE0), clWhite};  // white: 1-bit at once
    for (TColor ink : inks)
      for (TColor paper : papers)
        for (TBrushStyle brush : {TBrushStyle::bsSolid, TBrushStyle::bsClear}) {
            TImageDevice rgb(W, H, 300, 300, clWhite, TFormat::Rgb, TText::Bilevel);
            TImageDevice indexed(W, H, 300, 300, clWhite, TFormat::Indexed, TText::Bilevel);
            TCanvas a(&rgb);
            TCanvas b(&indexed);
            DrawSymbolLike(a, ink, paper, brush);
            DrawSymbolLike(b, ink, paper, brush);
            // Checked before the pixels: had the indexed image turned to RGB, the comparisons
            // below would only set one RGB image against another.
            ASSERT_EQ(indexed.PixelFormat(), TFormat::Indexed) << "bilevel text keeps the indexes";
            const auto pixels = PixelsOf(rgb);
            EXPECT_EQ(PixelsOf(indexed), pixels);
            const auto png = PngOf(indexed);
            EXPECT_EQ(png, PngOf(rgb)) << "the same colours give the same file";
            EXPECT_EQ(Decoded(png), pixels);
            // Pixels() shows an indexed image as 32-bit colour, as a host reads it.
            const TImageDevice::TPixels shown = indexed.Pixels();
            ASSERT_EQ(shown.Width, W);
            // Stride counts bytes, so the row is found before the cast to 32-bit pixels. Pixel 5
            // of row 10 lies in the first bar, from 4 to 7, and is ink.
            const auto* row = reinterpret_cast<const std::uint32_t*>(shown.Data + 10 * shown.Stride);
            // The top byte is masked off and not compared. The blue ink must read as 0x1040C0; its
            // three channels differ, so swapped channels would show, as they would not with black.
            EXPECT_EQ(row[5] & 0xFFFFFF, (static_cast<std::uint32_t>(RedOf(pixels[10 * W + 5])) << 16) |
                                             (GreenOf(pixels[10 * W + 5]) << 8) |
                                             BlueOf(pixels[10 * W + 5]));
        }
}

// Digits in two colours only: the font's and the cell's, inside the cell.
TEST(ImageFastPaths, BilevelDigitsStayInTheirCellsInTheFontColour) {
    for (int height : {14, 37, 56, 112}) {
        SCOPED_TRACE(height);
        TImageDevice image(400, 160, 96, 96, clWhite, TFormat::Indexed, TText::Bilevel);
        TCanvas canvas(&image);
        canvas.Font.Name = "Ariel";
        canvas.Font.Height = height;
        canvas.Font.Style = fsBold;
        canvas.Font.Color = clBlack;
        canvas.Brush.Color = RGBColor(0xFF, 0xFF, 0x00);
        canvas.TextOut(7, 5, "4006381");
        // Measured with the font still set as it was for the drawing, so this is the width of the
        // cell just painted.
        const TSize cell = canvas.TextExtent("4006381");
        int ink = 0;
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 400; ++x) {
                const TColor c = image.PixelAt(x, y);
                // The cell is half-open like a rectangle: for a height of 14 its rows are 5 to 18.
                // Its height is the font's, as a positive Font.Height gives it here.
                const bool inside = x >= 7 && x < 7 + cell.Width && y >= 5 && y < 5 + height;
                if (!inside) {
                    ASSERT_EQ(c, clWhite) << x << "," << y;
                } else {
                    // A blended shade at the edge of a stroke would be a third colour, and fail
                    // here.
                    ASSERT_TRUE(c == clBlack || c == RGBColor(0xFF, 0xFF, 0x00)) << x << "," << y;
                    ink += c == clBlack;
                }
            }
        // Seven bold digits cover a good part of their cell.
        EXPECT_GT(ink, cell.Width * height / 8);
        // Asked last, so that it holds after the text and after every pixel was read.
        EXPECT_EQ(image.PixelFormat(), TFormat::Indexed);
    }
}

// What indexes cannot hold turns the image into 32-bit colour, pixels unchanged.
TEST(ImageFastPaths, IndexedImagesTurnToRgbForManyColoursOrAntialiasedText) {
    {
        TImageDevice rgb(300, 2, 96, 96, clWhite, TFormat::Rgb);
        TImageDevice indexed(300, 2, 96, 96, clWhite, TFormat::Indexed);
        TCanvas a(&rgb);
        TCanvas b(&indexed);
        for (int i = 0; i < 300; ++i) {
            // Three hundred different colours, more than the 256 a PNG palette can hold: up to 255
            // the red counts, and at 256 it wraps to 0 while the green becomes 1.
            const TColor c = RGBColor(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 256), 7);
            SolidRectangle(a, {i, 0, i + 1, 2}, c);
            SolidRectangle(b, {i, 0, i + 1, 2}, c);
        }
        EXPECT_EQ(indexed.PixelFormat(), TFormat::Rgb);
        // Columns painted before the image turned must have kept their colours, as well as those
        // painted after.
        EXPECT_EQ(PixelsOf(indexed), PixelsOf(rgb));
        EXPECT_EQ(PngOf(indexed), PngOf(rgb));
    }
    {
        TImageDevice rgb(W, H, 96, 96, clWhite, TFormat::Rgb, TText::Antialiased);
        TImageDevice indexed(W, H, 96, 96, clWhite, TFormat::Indexed, TText::Antialiased);
        TCanvas a(&rgb);
        TCanvas b(&indexed);
        DrawSymbolLike(a, clBlack, clWhite, TBrushStyle::bsSolid);
        DrawSymbolLike(b, clBlack, clWhite, TBrushStyle::bsSolid);
        EXPECT_EQ(indexed.PixelFormat(), TFormat::Rgb);
        const auto pixels = PixelsOf(rgb);
        EXPECT_EQ(PixelsOf(indexed), pixels);
        int grey = 0;
        // Ink and paper are pure black and white, so any other colour comes from smoothed text.
        // Without this count, two images drawn without smoothing would compare equal and prove
        // nothing about it.
        for (TColor c : pixels) grey += c != clBlack && c != clWhite;
        EXPECT_GT(grey, 0) << "antialiased text has grey edges";
    }
}

TEST(ImageFastPaths, ClearStartsAgainFromOneColour) {
    TImageDevice image(W, H, 96, 96, clWhite, TFormat::Indexed, TText::Bilevel);
    TCanvas canvas(&image);
    SolidRectangle(canvas, {0, 0, 10, 10}, clBlack);
    // The black square before this must be gone for good. A fill still waiting to be painted, if
    // it landed after the clearing, would show as black at (0, 0) and (9, 9), the square's
    // corners.
    image.Clear(RGBColor(0x20, 0x30, 0x40));
    // One pixel within the old square, to show that painting goes on over the new background.
    SolidRectangle(canvas, {5, 5, 6, 6}, clBlack);
    EXPECT_EQ(image.PixelAt(0, 0), RGBColor(0x20, 0x30, 0x40));
    EXPECT_EQ(image.PixelAt(5, 5), clBlack);
    EXPECT_EQ(image.PixelAt(9, 9), RGBColor(0x20, 0x30, 0x40));
}

// Symbols drawn on PDF pages the way a report prints them: modules one by one, digits, and
// frames in other colours around them.
std::vector<std::uint8_t> LabelsPdf(TVectorDevice::TFillMerging merging, int pages) {
    // Declared before the device that writes to it, so it outlives the device.
    TMemorySink sink;
    const int ppi = 300;
    // 1200 by 900 at 300 to the inch is a page of 4 by 3 inches; rasterised at 300 it gives one
    // pixel for each unit.
    TVectorDevice pdf(TVectorDevice::TFormat::Pdf, sink, 1200, 900, ppi, ppi, merging);
    TCanvas canvas(&pdf);
    const std::pair<TBarCodeType, const char*> symbols[] = {
        {TBarCodeType::EAN13, "400638133393"}, {TBarCodeType::Code128, "Merge 128"},
        {TBarCodeType::EAN8, "9638507"},       {TBarCodeType::Interleaved2Of5, "1234567890"}};
    for (int page = 0; page < pages; ++page) {
        // The device starts with a page open, so a new one is begun only between pages and no
        // blank page is left at either end.
        if (page > 0) pdf.NewPage();
        SolidRectangle(canvas, {0, 0, 1200, 900}, clWhite);
        int i = 0;
        for (const auto& [type, text] : symbols) {
            TPrintBarcode bc(nullptr);
            bc.SetBarCodeType(type);
            bc.SetText(text);
            // Odd pages get pale yellow symbols on the white page, so two pages are enough to
            // cover both backgrounds.
            bc.SetColor(page % 2 ? RGBColor(0xFF, 0xFF, 0xE0) : clWhite);
            // Two by two: the corners are at (20, 20), (620, 20), (20, 450) and (620, 450).
            bc.SetBounds(20 + (i % 2) * 600, 20 + (i / 2) * 430, 400, 100);
            canvas.Pen.Color = RGBColor(0x80, 0, 0);
            canvas.Brush.Style = TBrushStyle::bsClear;
            // An outline only, as the brush is clear. For the first symbol it runs from (16, 16)
            // to (580, 420), and for the last it ends at (1180, 850), still on the page.
            canvas.Rectangle(bc.GetLeft() - 4, bc.GetTop() - 4, bc.GetLeft() + 560, bc.GetTop() + 400);
            // As a host prepares its canvas: the brush solid in the control's colour.
            canvas.Brush.Style = TBrushStyle::bsSolid;
            canvas.Brush.Color = bc.GetColor();
            bc.DrawBarCode(&canvas, ppi);
            ++i;
        }
    }
    // The document is complete only once finished, so the bytes are taken after this.
    pdf.Finish();
    return sink.Bytes;
}

std::string RasterOf(const std::vector<std::uint8_t>& pdf, const std::string& dir,
                     const std::string& name) {
    const std::string path = dir + "/" + name + ".pdf";
    // The stream is a temporary, closed at the end of the statement, so the file is fully written
    // before pdftoppm opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(pdf.data()),
                                                static_cast<std::streamsize>(pdf.size()));
    const auto result = test::RunCommand("pdftoppm -r 300 " + test::ShellQuote(path) + " " +
                                         test::ShellQuote(dir + "/" + name));
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    std::string pages;
    // Without -singlefile pdftoppm numbers its files, here -1 and -2. Exactly two pages are
    // expected; a missing one adds nothing to the result, and the caller's check of the size finds
    // it.
    for (int page = 1; page <= 2; ++page) {
        std::ifstream in(dir + "/" + name + "-" + std::to_string(page) + ".ppm", std::ios::binary);
        pages += std::string(std::istreambuf_iterator<char>(in), {});
    }
    return pages;
}

TEST(VectorFastPaths, MergedFillsRasteriseExactlyAsTheModulesOneByOne) {
    const std::string dir = test::TempDir("vector-merging");
    const auto merged = LabelsPdf(TVectorDevice::TFillMerging::Merge, 2);
    const auto separate = LabelsPdf(TVectorDevice::TFillMerging::Separate, 2);
    const std::string a = RasterOf(merged, dir, "merged");
    const std::string b = RasterOf(separate, dir, "separate");
    // Three bytes a pixel come to 6,480,000 for two pages, and the PPM headers put a good result
    // above that. Two empty results would otherwise count as equal.
    ASSERT_GT(a.size(), 1200u * 900 * 3 * 2) << "two pages";
    // Compared within EXPECT_TRUE, so that a failure does not print megabytes of pixels.
    EXPECT_TRUE(a == b) << "the merged pages differ from the module-by-module ones";
    // On pages full of symbols the fills are most of the file.
    EXPECT_LT(LabelsPdf(TVectorDevice::TFillMerging::Merge, 20).size(),
              LabelsPdf(TVectorDevice::TFillMerging::Separate, 20).size() * 5 / 6)
        << "bars of several modules are one fill";
}
}  // namespace

namespace {

// A file that cannot be opened gives an empty string, so callers check for that before they trust
// a comparison.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The faces read straight from the package's folder are the ones fontconfig lists: the same
// symbols and captions, byte for byte, whichever way the face was found.
TEST(FontFastPath, PackagedFacesDrawAsTheFacesFontconfigFinds) {
    const std::string dir = test::TempDir("font-fast-path");
    const std::string render[] = {
        "render --type EAN13 --text 400638133393 --dpi 300 --caption 'Caf\xC3\xA9 12,50'",
        "render --type EAN8 --text 9638507 --dpi 96",
        "render --type Code128 --text 'Font 128' --dpi 600 --caption 'x'",
    };
    int i = 0;
    for (const std::string& arguments : render) {
        const std::string fast = dir + "/fast-" + std::to_string(i) + ".png";
        const std::string listed = dir + "/listed-" + std::to_string(i) + ".png";
        ++i;
        const auto a = test::RunBarcd(arguments + " -o " + test::ShellQuote(fast));
        // A configuration named by the environment is fontconfig's to read.
        const auto b = test::RunCommand("FONTCONFIG_FILE=/etc/fonts/fonts.conf " +
                                        test::ShellQuote(BARCD_EXE) + " " + arguments + " -o " +
                                        test::ShellQuote(listed));
        ASSERT_EQ(a.ExitCode, 0) << a.Err;
        ASSERT_EQ(b.ExitCode, 0) << b.Err;
        // A run can succeed and still warn, for instance of a font; neither way of finding the
        // face may say anything.
        EXPECT_EQ(a.Err, "");
        EXPECT_EQ(b.Err, "");
        // Two empty files would pass the comparison below.
        EXPECT_FALSE(FileBytes(fast).empty());
        EXPECT_EQ(FileBytes(fast), FileBytes(listed)) << arguments;
    }
}

}  // namespace

#include "cli/SheetReport.h"
#include "platform/data/CSVDataSet.h"

namespace {

// A label sheet as barcd batch --pdf --sheet prints it through the report component: the
// page with merged fills, and without the fills that paint nothing, rasterises exactly as
// the one with a fill for every module.
std::string SheetRaster(const std::string& dir, const std::string& name,
                        TVectorDevice::TFillMerging merging) {
    const std::string csv = dir + "/codes.csv";
    {
        // The inner block closes the stream, so all the codes are on disk before the data set
        // opens the file.
        std::ofstream out(csv);
        out << "code\n";
        // Thirty different codes, from 400638133390 to 400638363041, all of twelve digits.
        for (int i = 0; i < 30; ++i) out << 400638133390 + i * 7919 << "\n";
    }
    // The mode is a default shared by the whole process, so it must be set before PrintSheet runs,
    // and is put back to Merge afterwards for the tests that follow.
    TVectorDevice::SetDefaultFillMerging(merging);
    cli::TSheetJob job;
    job.Sheet = cli::ParseSheet("letter-3x10", std::nullopt);
    job.Output = dir + "/" + name + ".pdf";
    job.Dpi = 300;
    job.Field = "code";
    job.CaptionField = "code";
    job.TypeOf = [](long, std::string*) { return TTypeChoice(TBarCodeType::EAN13); };
    job.Printed = [](const cli::TLabelDrawn&) {};
    job.BeforeWrite = [] {};
    TCSVDataSet data(nullptr);
    data.SetFileName(csv);
    EXPECT_EQ(cli::PrintSheet(job, data).Pages, 1);
    TVectorDevice::SetDefaultFillMerging(TVectorDevice::TFillMerging::Merge);
    // The -gray option gives a PGM with one byte a pixel, and -singlefile leaves the page number
    // out of its name. Only the first page is drawn, which is why the page count is checked above.
    const auto r = test::RunCommand("pdftoppm -r 300 -gray -singlefile " +
                                    test::ShellQuote(job.Output) + " " +
                                    test::ShellQuote(dir + "/" + name));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    return FileBytes(dir + "/" + name + ".pgm");
}

TEST(VectorFastPaths, ALabelSheetRasterisesAsWithAFillForEveryModule) {
    const std::string dir = test::TempDir("vector-sheet");
    const std::string merged = SheetRaster(dir, "merged", TVectorDevice::TFillMerging::Merge);
    const std::string separate = SheetRaster(dir, "separate", TVectorDevice::TFillMerging::Separate);
    // A Letter page of 8.5 by 11 inches is 2550 by 3300 pixels at 300 dpi, so a whole raster with
    // its header is larger than the product. This rules out two empty results that agree.
    ASSERT_GT(merged.size(), 2550u * 3300u);
    EXPECT_TRUE(merged == separate) << "the sheet's pages differ";
    // Both PDF files were left in the folder by the calls above, so their sizes can be read here;
    // the merged one must be under three quarters of the other.
    EXPECT_LT(std::filesystem::file_size(dir + "/merged.pdf"),
              std::filesystem::file_size(dir + "/separate.pdf") * 3 / 4);
}

}  // namespace
