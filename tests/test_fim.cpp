// FIM A, B and C: nine positions at the fixed physical pitch, the control's size on its own
// canvas, and the placement near the top right of the target with AutoPosition.
#include <gtest/gtest.h>

#include <png.h>

#include <string>
#include <vector>

#include "Barcd4/PrintBarcode.h"
#include "platform/controls/Screen.h"
#include "platform/printer/Printer.h"
#include "symbology/Fim.h"
#include "tests/support/TestSupport.h"

using namespace barcd;
using namespace barcd::test;

namespace {

// ReadFim tells bar from gap by these two colours, so they must differ; being neither black nor
// white, they also show up a rectangle painted without the component's colours.
constexpr TColor Ink = RGBColor(0x10, 0x20, 0x80);
constexpr TColor Paper = RGBColor(0xFF, 0xF0, 0xE0);

// A mark read back from its rectangles: '1' a bar, '0' a gap, for positions 1 to 9.
struct TFimReading {
    std::string Positions;
    TRect Bounds;
    int Unit = 0;
    // Empty when the reading is good; otherwise the last fault found. Tests assert on it before
    // they trust the other fields.
    std::string Error;
};

// Eighteen abutting rectangles of one size: a bar or gap per position, each then a gap.
TFimReading ReadFim(const std::vector<TRecordedOp>& ops) {
    TFimReading r;
    const auto rects = RectsOf(ops);
    // The count is checked first because front() needs at least one rectangle; on this return
    // Positions, Unit and Bounds keep their defaults.
    if (rects.size() != 18) {
        r.Error = std::to_string(rects.size()) + " rectangles";
        return r;
    }
    const TRect first = rects.front().Rect;
    r.Unit = first.Width();
    // Worked out from the first rectangle alone; the loop then holds each of the 18 to this grid,
    // so Bounds is the true extent only while Error is empty.
    r.Bounds = {first.Left, first.Top, first.Left + 18 * r.Unit, first.Bottom};
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const TRecordedOp& op = rects[i];
        const int left = first.Left + static_cast<int>(i) * r.Unit;
        if (op.Rect != TRect{left, first.Top, left + r.Unit, first.Bottom})
            r.Error = "rectangle " + std::to_string(i) + " misplaced";
        // The pen draws the outline, so another pen colour would change the edges of a bar
        // although its brush is right.
        if (op.Pen.Color != op.Brush.Color) r.Error = "pen and brush differ";
        const bool ink = op.Brush.Color == Ink;
        if (!ink && op.Brush.Color != Paper) r.Error = "neither colour";
        if (i % 2 == 1 && ink) r.Error = "a bar where the gap after a position belongs";
        // Even indexes are the nine positions, odd ones the gaps between them: rectangle 8 is the
        // fifth position.
        if (i % 2 == 0) r.Positions += ink ? '1' : '0';
    }
    return r;
}

class FimTest : public TDefaultDisplayTest {
protected:
    void SetUp() override {
        TDefaultDisplayTest::SetUp();
        bc.SetBarColor(Ink);
        bc.SetColor(Paper);
    }

    // Setting the type repaints the control on its own canvas and resizes it; bounds after.
    void Prepare(TBarCodeType type, int left, int top, int width, int height) {
        // The order matters: bounds set before the type would be lost when the type resizes the
        // control.
        bc.SetBarCodeType(type);
        bc.SetBounds(left, top, width, height);
    }

    // The printer's canvas, recorded by lending it a recording device of the page's size.
    std::vector<TRecordedOp> DrawOnPrinter() {
        TPrinterRecording page;
        // A resolution of 0 leaves the choice to the component, which here takes that of
        // Printer(), so tests set it there before calling this.
        bc.DrawBarCode(&page.Canvas(), 0);
        return page.Ops();
    }

    TPrintBarcode bc{nullptr};
};

TEST_F(FimTest, PatternsOfTheThreeMarks) {
    struct Case {
        TBarCodeType type;
        const char* positions;
        const char* encoded;
    };
    const Case cases[] = {
        {TBarCodeType::FIMA, "110010011", "A"},
        {TBarCodeType::FIMB, "101101101", "B"},
        {TBarCodeType::FIMC, "110101011", "C"},
    };
    // Each letter comes from the type alone, and the report must name it while the rectangles show
    // its pattern.
    for (const auto& c : cases) {
        Prepare(c.type, 0, 0, 100, 100);
        TRecordingCanvas target(96);
        TDrawReport report;
        bc.DrawBarCode(&target.Canvas, 96, report);
        const TFimReading r = ReadFim(target.Ops());
        ASSERT_EQ(r.Error, "") << c.encoded;
        EXPECT_EQ(r.Positions, c.positions) << c.encoded;
        EXPECT_EQ(report.EncodedText, c.encoded);
        EXPECT_TRUE(report.Drawn());
    }
}

TEST_F(FimTest, FimABarsAt96) {
    Prepare(TBarCodeType::FIMA, 0, 0, 100, 100);
    TRecordingCanvas target(96);
    bc.DrawBarCode(&target.Canvas, 96);
    std::vector<std::pair<int, int>> want;
    // The bars of 110010011 are at positions 0, 1, 4, 7 and 8. A position is a bar and a gap of 3
    // pixels each, so they start at 6 times the position: 0, 6, 24, 42, 48.
    for (int x : {0, 6, 24, 42, 48}) want.emplace_back(x, x + 3);
    EXPECT_EQ(SpansIn(target.Ops(), Ink), want);
    const TFimReading r = ReadFim(target.Ops());
    ASSERT_EQ(r.Error, "");
    EXPECT_EQ(r.Bounds, (TRect{0, 0, 54, 60}));  // gaps painted too: the whole 18u x h
}

TEST_F(FimTest, SizesComeFromTheResolution) {
    struct Case {
        int ppiX, ppiY;
        int unit, height;
    };
    // The unit is 1/32 inch and the height 5/8 inch, each rounded to whole pixels. At 300 that is
    // 9.375, so 9, and 187.5, so 188; at 600 it is 18.75, so 19, and 375.
    const Case cases[] = {
        {96, 96, 3, 60},
        {300, 300, 9, 188},
        {600, 600, 19, 375},
        {600, 300, 19, 188},  // width from the horizontal resolution, height from the vertical
        {207, 207, 6, 129},   // 6.47 and 129.375: just below the halves that round up
    };
    // The control is much smaller than any of the marks, so the expected sizes cannot come from
    // its bounds. Left and Top are used as pixels, unscaled, at each resolution.
    Prepare(TBarCodeType::FIMC, 5, 7, 10, 10);
    for (const auto& c : cases) {
        Printer().SetResolution(c.ppiX, c.ppiY);
        const TFimReading r = ReadFim(DrawOnPrinter());
        ASSERT_EQ(r.Error, "") << c.ppiX << "x" << c.ppiY;
        EXPECT_EQ(r.Unit, c.unit) << c.ppiX << "x" << c.ppiY;
        EXPECT_EQ(r.Bounds, (TRect{5, 7, 5 + 18 * c.unit, 7 + c.height}))
            << c.ppiX << "x" << c.ppiY;
        EXPECT_EQ(r.Positions, "110101011");
        EXPECT_EQ(bc.BoundsRect(), (TRect{5, 7, 15, 17})) << "only the own canvas resizes";
    }
}

TEST_F(FimTest, OwnCanvasSizesTheControlToTheMark) {
    struct Case {
        int screenPpi;
        int width, height;
    };
    // In each width the first number is half the resolution and the second the rounded unit: at
    // 144, 72 and 4.5 rounded to 5, then 2 more.
    const Case cases[] = {
        {96, 53, 60},    // 48 + 3 + 2, 5/8 inch
        {120, 66, 75},   // 60 + 4 + 2
        {144, 79, 90},   // 72 + 5 + 2
    };
    TRecordingForm form;
    // The control's own canvas paints through its parent, which is how the form's device comes to
    // record it.
    bc.SetParent(&form.Form);
    bc.SetAutoPosition(true);  // does not place the mark on the control's own canvas
    for (const auto& c : cases) {
        Screen.SetPixelsPerInch(c.screenPpi);
        Prepare(TBarCodeType::FIMA, 20, 30, 200, 10);
        // Prepare has already painted the control once; without clearing, ReadFim could find more
        // than 18 rectangles.
        form.Device.Clear();
        // Passing the component itself as the target selects its own canvas, the one case here in
        // which it takes the mark's size.
        bc.DrawBarCode(&bc, 0);
        EXPECT_EQ(bc.BoundsRect(), (TRect{20, 30, 20 + c.width, 30 + c.height})) << c.screenPpi;
        const TFimReading r = ReadFim(form.Ops());
        ASSERT_EQ(r.Error, "") << c.screenPpi;
        EXPECT_EQ(r.Bounds.Left, 20) << c.screenPpi;
        EXPECT_EQ(r.Bounds.Top, 30) << c.screenPpi;
    }
    // The form is local and goes away before the fixture's bc, so the parent link must be cut
    // first.
    bc.SetParent(nullptr);
}

TEST_F(FimTest, PrinterOriginWithoutAndWithAutoPosition) {
    Printer().SetResolution(600);
    Prepare(TBarCodeType::FIMB, 96, 48, 53, 60);

    bc.SetAutoPosition(false);
    TFimReading r = ReadFim(DrawOnPrinter());
    ASSERT_EQ(r.Error, "");
    EXPECT_EQ(r.Bounds.Left, 96);
    EXPECT_EQ(r.Bounds.Top, 48);

    // Two inches and the mark's width in from the page's right edge, one row below its top.
    bc.SetAutoPosition(true);
    r = ReadFim(DrawOnPrinter());
    ASSERT_EQ(r.Error, "");
    EXPECT_EQ(r.Bounds.Top, 1);
    // At 600 this is 1200 for the two inches, 342 for eighteen units of 19, and 2 more: 1544
    // pixels in from the right edge.
    EXPECT_EQ(r.Bounds.Left, Printer().GetPageWidth() - 2 * 600 - 18 * 19 - 2);
    // AutoPosition moves only the drawing; the component keeps its own place and size.
    EXPECT_EQ(bc.BoundsRect(), (TRect{96, 48, 96 + 53, 48 + 60}));
}

TEST_F(FimTest, AutoPositionOnAnyCanvasUsesItsClipRectangle) {
    Prepare(TBarCodeType::FIMA, 500, 400, 53, 60);
    bc.SetAutoPosition(true);
    TRecordingCanvas target(300, 3000, 1000);
    // The clip is narrower than the canvas, so the two give different results: 2500 - 600 - 162 -
    // 2 = 1736, where the canvas width of 3000 would give 2236.
    target.Canvas.SetClip({0, 0, 2500, 900});
    bc.DrawBarCode(&target.Canvas, 300);
    const TFimReading r = ReadFim(target.Ops());
    ASSERT_EQ(r.Error, "");
    EXPECT_EQ(r.Bounds.Left, 2500 - 600 - 18 * 9 - 2);
    EXPECT_EQ(r.Bounds.Top, 1);
}

TEST_F(FimTest, ReportElementIsNeitherResizedNorPlaced) {
    TReportLikeBarcode element;
    element.SetBarColor(Ink);
    element.SetColor(Paper);
    element.SetBarCodeType(TBarCodeType::FIMC);
    // Set on purpose: both halves of the test, own canvas and foreign canvas, must come out as if
    // it were off.
    element.SetAutoPosition(true);
    element.SetBounds(20, 30, 200, 10);

    TRecordingForm form;
    element.SetParent(&form.Form);
    // Drops what setting the parent may have painted, so that the later check for a non-empty
    // recording speaks for DrawBarCode alone.
    form.Device.Clear();
    element.DrawBarCode(&element, 0);
    EXPECT_EQ(element.BoundsRect(), (TRect{20, 30, 220, 40}));
    EXPECT_FALSE(form.Ops().empty());
    // The form was declared after the element and is destroyed before it, so the element must let
    // go of it.
    element.SetParent(nullptr);

    TRecordingCanvas target(300, 3000, 1000);
    element.DrawBarCode(&target.Canvas, 300);
    const TFimReading r = ReadFim(target.Ops());
    ASSERT_EQ(r.Error, "");
    EXPECT_EQ(r.Positions, "110101011");
    EXPECT_EQ(r.Bounds.Left, 20) << "the origin stays at Left and Top";
    EXPECT_EQ(r.Bounds.Top, 30);
}

TEST_F(FimTest, TheComponentsTextIsIgnored) {
    // "C" and "B" are the telling values: each names another mark, so a component that used its
    // text would draw the wrong pattern.
    for (const char* text : {"", "C", "B", "hello"}) {
        bc.SetText(text);
        Prepare(TBarCodeType::FIMA, 0, 0, 100, 100);
        TRecordingCanvas target(96);
        TDrawReport report;
        bc.DrawBarCode(&target.Canvas, 96, report);
        const TFimReading r = ReadFim(target.Ops());
        ASSERT_EQ(r.Error, "") << text;
        EXPECT_EQ(r.Positions, "110010011") << text;
        EXPECT_EQ(report.EncodedText, "A") << text;
    }
}

TEST_F(FimTest, OnlyALeadingAOrBOrCDraws) {
    struct Case {
        std::string text;
        const char* positions;  // empty: nothing drawn
    };
    // The length of 2 keeps the leading null byte; built from the plain literal, the string would
    // end there and only repeat the empty case.
    const Case cases[] = {
        {"", ""}, {"D", ""}, {"a", ""}, {" A", ""}, {std::string("\0A", 2), ""},
        {"AB", "110010011"}, {"Cx", "110101011"},
    };
    TRecordingForm form;
    bc.SetParent(&form.Form);
    for (const auto& c : cases) {
        Prepare(TBarCodeType::FIMA, 0, 0, 100, 100);
        form.Device.Clear();
        TDrawReport report;
        TBarDrawContext ctx(bc, bc.DrawArea(), &report);
        // DrawFIM is called directly, without DrawBarCode, so the test must give the context its
        // resolution itself.
        ctx.PixelsPerInchX = ctx.PixelsPerInchY = 96;
        DrawFIM(c.text, bc.OwnCanvas(), ctx);
        if (*c.positions == '\0') {
            EXPECT_TRUE(form.Ops().empty()) << c.text;
            EXPECT_FALSE(report.Drawn()) << c.text;
            // A wrong letter is named by its place, the first.
            EXPECT_EQ(report.ProblemPosition, c.text.empty() ? 0 : 1) << c.text;
            // A refused text must leave the control as it was; the resize to the mark belongs to a
            // successful drawing only.
            EXPECT_EQ(bc.BoundsRect(), (TRect{0, 0, 100, 100})) << c.text;
        } else {
            const TFimReading r = ReadFim(form.Ops());
            ASSERT_EQ(r.Error, "") << c.text;
            EXPECT_EQ(r.Positions, c.positions) << c.text;
            // Only the letter used is reported, so "AB" gives "A".
            EXPECT_EQ(report.EncodedText, std::string(1, c.text[0])) << c.text;
        }
    }
    bc.SetParent(nullptr);
}

// Gray pixels of a PNG file, one byte each.
struct TGrayImage {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;
    // Rows lie one after another without padding. There is no range check, so x and y must be
    // inside the image.
    bool Dark(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x] < 128; }
};

bool ReadGrayPng(const std::string& path, TGrayImage& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // The format is chosen between the two read calls: the first fills in the width and height,
    // and PNG_IMAGE_SIZE and the second call depend on the format.
    image.format = PNG_FORMAT_GRAY;
    out.Width = static_cast<int>(image.width);
    out.Height = static_cast<int>(image.height);
    out.Pixels.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks libpng for tightly packed rows, which the index in Dark relies on.
    if (!png_image_finish_read(&image, nullptr, out.Pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

// A printed page: with AutoPosition the mark sits near the top right corner of the paper.
TEST_F(FimTest, PrintedPageWithAutoPosition) {
    bc.SetBarColor(clBlack);
    bc.SetColor(clWhite);
    Prepare(TBarCodeType::FIMA, 96, 96, 53, 60);
    bc.SetAutoPosition(true);
    Printer().SetResolution(300);
    const std::string dir = TempDir("fim_page");
    // The file is named before BeginDoc starts the page; the printer puts the page number into the
    // name, so page.png is read back as page-1.png.
    Printer().SetOutputFile(dir + "/page.png");
    Printer().BeginDoc();
    bc.DrawBarCode(&Printer().GetCanvas(), 0);
    Printer().EndDoc();

    TGrayImage page;
    ASSERT_TRUE(ReadGrayPng(dir + "/page-1.png", page));
    ASSERT_EQ(page.Width, 2550);
    // u = 9, h = 188: the mark's left edge 2550 - 600 - 162 - 2 = 1786, top row 1.
    const int left = 1786;
    std::string positions;
    // A position is 18 pixels wide, 9 of bar and 9 of gap, and 4 pixels in is the middle of the
    // bar: position 1 is read at 1786 + 18 + 4 = 1808. Row 100 is well inside the mark's rows 1 to
    // 188.
    for (int p = 0; p < 9; ++p) positions += page.Dark(left + 18 * p + 4, 100) ? '1' : '0';
    EXPECT_EQ(positions, "110010011");
    // The next checks pin each edge from both sides: the first bar covers columns 1786 to 1794 and
    // rows 1 to 188, and the pixels just outside are light.
    EXPECT_FALSE(page.Dark(left - 1, 100));
    EXPECT_TRUE(page.Dark(left, 100));
    EXPECT_TRUE(page.Dark(left + 8, 100));
    EXPECT_FALSE(page.Dark(left + 9, 100));
    EXPECT_FALSE(page.Dark(left, 0));
    EXPECT_TRUE(page.Dark(left, 1));
    EXPECT_TRUE(page.Dark(left, 188));
    EXPECT_FALSE(page.Dark(left, 189));
    // Nothing else on the page.
    int dark = 0;
    for (int y = 0; y < page.Height; ++y)
        for (int x = 0; x < page.Width; ++x) dark += page.Dark(x, y);
    // Five bars of 9 by 188 pixels make 8460 dark pixels. A second mark at the component's own
    // place, 96 and 96, would raise the count.
    EXPECT_EQ(dark, 5 * 9 * 188);
}

}  // namespace
