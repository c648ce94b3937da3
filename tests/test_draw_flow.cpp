// The common drawing flow: which canvas, which resolution, where the symbol starts, how large
// the drawing area is, and that the target canvas comes back as it was.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "Barcd4/PrintBarcode.h"
#include "platform/controls/Screen.h"
#include "platform/graphics/ImageDevice.h"
#include "platform/printer/Printer.h"
#include "symbology/Element.h"
#include "tests/support/TestSupport.h"

using namespace barcd;
using namespace barcd::test;

namespace {

// Fixture for the drawing tests: GoogleTest builds a new object for each test, so changes one test
// makes to bc's type, bounds or switches do not reach the next. Tests that need another type or
// other bounds than these override them in their own body.
class DrawFlowTest : public TDefaultDisplayTest {
protected:
    // The base set-up runs first, so bc is configured under the display state it leaves behind.
    void SetUp() override {
        TDefaultDisplayTest::SetUp();
        bc.SetBarCodeType(TBarCodeType::Code39);
        bc.SetBounds(96, 48, 1000, 50);
    }
    // Each call starts from a new report, so nothing left by an earlier drawing can satisfy a
    // check. target may be null, which the "no target" case relies on.
    TDrawReport Draw(TObject* target, int resolution) {
        TDrawReport report;
        bc.DrawBarCode(target, resolution, report);
        return report;
    }
    TPrintBarcode bc{nullptr};
};

// 120 is none of the resolutions asked for, so finding it in the report shows that it came from
// Screen. Zero and a negative value are treated like 4.
TEST_F(DrawFlowTest, ResolutionBelowFiveMeansTheScreens) {
    Screen.SetPixelsPerInch(120);
    TRecordingCanvas target;
    for (int resolution : {0, 4, -1}) {
        TDrawReport r = Draw(&target.Canvas, resolution);
        EXPECT_EQ(r.PixelsPerInchX, 120) << resolution;
        EXPECT_EQ(r.PixelsPerInchY, 120) << resolution;
    }
    // 5 is the boundary: the smallest value taken literally, even though it is far below any
    // screen's.
    TDrawReport five = Draw(&target.Canvas, 5);
    EXPECT_EQ(five.PixelsPerInchX, 5);
    EXPECT_EQ(five.PixelsPerInchY, 5);
}

TEST_F(DrawFlowTest, OnlyThePrintersCanvasUsesItsOwnResolution) {
    // Unequal axes make a swap of X and Y visible, and the 0 passed below would mean the screen's
    // resolution on another canvas.
    Printer().SetResolution(600, 300);
    TDrawReport printer = Draw(&Printer().GetCanvas(), 0);
    EXPECT_EQ(printer.PixelsPerInchX, 600);
    EXPECT_EQ(printer.PixelsPerInchY, 300);

    // Another canvas of a 600-dpi device still draws at the asked resolution.
    TRecordingCanvas other(600);
    TDrawReport plain = Draw(&other.Canvas, 200);
    EXPECT_EQ(plain.PixelsPerInchX, 200);
    EXPECT_EQ(plain.PixelsPerInchY, 200);
}

TEST_F(DrawFlowTest, TargetKindsChooseTheCanvas) {
    TRecordingForm form;
    TPaintBox box(nullptr);
    // The box shares the form's surface, so what is drawn on it shows up in form.Ops() in form
    // coordinates.
    box.SetParent(&form.Form);
    box.SetBounds(10, 20, 2000, 200);
    bc.SetParent(&form.Form);
    bc.SetBounds(300, 400, 1000, 50);

    struct Case {
        const char* name;
        TObject* target;
        TPoint origin;  // of the first element (a margin space), on the form's surface
    };
    TObject unrelated;
    // The symbol keeps its own Left and Top on a foreign canvas: on the box that gives 10 + 300 =
    // 310 and 20 + 400 = 420. On its own canvas it starts at (0, 0), which the control's place
    // moves to (300, 400), the same point as on the form itself.
    const Case cases[] = {
        {"form", &form.Form, {300, 400}},
        {"paint box: its canvas, placed at its own place", &box, {310, 420}},
        {"the control itself: own canvas at (0, 0)", &bc, {300, 400}},
        {"anything else: own canvas", &unrelated, {300, 400}},
        {"no target: own canvas", nullptr, {300, 400}},
    };
    for (const auto& c : cases) {
        // Without clearing, rects.front() could be an element of the previous case or of a redraw
        // caused by the set-up above.
        form.Device.Clear();
        Draw(c.target, 0);
        auto rects = RectsOf(form.Ops());
        ASSERT_FALSE(rects.empty()) << c.name;
        EXPECT_EQ(rects.front().Rect.Left, c.origin.X) << c.name;
        EXPECT_EQ(rects.front().Rect.Top, c.origin.Y) << c.name;
    }
}

TEST_F(DrawFlowTest, OwnCanvasDrawsAtZeroWhateverLeftAndTop) {
    TRecordingForm form;
    bc.SetParent(&form.Form);
    // The last place has a negative Left: the origin must follow it off the form's edge and not be
    // clamped to 0.
    for (TPoint at : {TPoint{0, 0}, TPoint{96, 48}, TPoint{-5, 7}}) {
        bc.SetBounds(at.X, at.Y, 1000, 50);
        // Cleared after SetBounds, so that what is examined comes from Paint alone.
        form.Device.Clear();
        bc.Paint();
        auto rects = RectsOf(form.Ops());
        ASSERT_FALSE(rects.empty());
        // Canvas coordinates (0, 0) land on the control's place on the form.
        EXPECT_EQ(rects.front().Rect.Left, at.X);
        EXPECT_EQ(rects.front().Rect.Top, at.Y);
    }
}

// With AutoPosition on, screen pixels at 96 ppi become pixels at the printer's 600: 96 x 600 / 96
// = 600 and 48 x 600 / 96 = 300. With it off, Left and Top are used unscaled as (96, 48).
TEST_F(DrawFlowTest, AutoPositionConvertsTheOriginToTargetPixels) {
    bc.SetBounds(96, 48, 200, 50);
    bc.SetClearZone(false);  // the first element is then the start character's first bar
    for (bool autoPosition : {false, true}) {
        bc.SetAutoPosition(autoPosition);
        TPrinterRecording recorder;
        Draw(&recorder.Canvas(), 0);
        auto rects = RectsOf(recorder.Ops());
        ASSERT_FALSE(rects.empty());
        const TPoint want = autoPosition ? TPoint{600, 300} : TPoint{96, 48};
        EXPECT_EQ(rects.front().Rect.Top, want.Y) << autoPosition;
        // Top is checked exactly, but Left only to a window of ten pixels from the origin, since
        // the first element here is a bar and not the margin space.
        EXPECT_GE(rects.front().Rect.Left, want.X) << autoPosition;
        EXPECT_LT(rects.front().Rect.Left, want.X + 10) << autoPosition;
    }
}

TEST_F(DrawFlowTest, PrinterWithUnequalResolutionsScalesEachAxisByItsOwn) {
    // Left 100, Top 50, 200 x 64 screen pixels at 96 ppi, Code 39 with quiet zones: the first
    // element is a margin space at the origin, as high as the drawing area.
    struct Case {
        int ppiX, ppiY;
        bool autoPosition, autoSizing;
        TPoint origin;
        int drawWidth, drawHeight;
    };
    // Sizes scale like the origin: 200 x 600 / 96 = 1250 and 64 x 300 / 96 = 200. In the second
    // row both coordinates come to 312.5 and are expected as 312. The last two rows switch off one
    // property each, showing that position and size are scaled independently.
    const Case cases[] = {
        {600, 300, true, true, {625, 156}, 1250, 200},  // 600 x 100 / 96; 300 x 50 / 96 = 156.25
        {300, 600, true, true, {312, 312}, 625, 400},
        {600, 300, false, true, {100, 50}, 1250, 200},
        {600, 300, true, false, {625, 156}, 200, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ppiX) + " x " + std::to_string(c.ppiY) +
                     (c.autoPosition ? ", AutoPosition" : "") + (c.autoSizing ? ", AutoSizing" : ""));
        Printer().SetResolution(c.ppiX, c.ppiY);
        bc.SetAutoPosition(c.autoPosition);
        bc.SetAutoSizing(c.autoSizing);
        bc.SetBounds(100, 50, 200, 64);
        TPrinterRecording recorder;
        Draw(&recorder.Canvas(), 0);
        EXPECT_EQ(bc.DrawArea().DrawWidth, c.drawWidth);
        EXPECT_EQ(bc.DrawArea().DrawHeight, c.drawHeight);
        const auto rects = RectsOf(recorder.Ops());
        ASSERT_FALSE(rects.empty());
        EXPECT_EQ(rects.front().Rect.Left, c.origin.X);
        EXPECT_EQ(rects.front().Rect.Top, c.origin.Y);
        EXPECT_EQ(rects.front().Rect.Bottom, c.origin.Y + c.drawHeight);
        // An upper bound, not an equality: the symbol may end short of the drawing area's right
        // edge but must not pass it.
        EXPECT_LE(rects.back().Rect.Right, c.origin.X + c.drawWidth);
    }
}

TEST_F(DrawFlowTest, AutoSizingScalesTheAreaOnlyForWidthModulatedTypes) {
    bc.SetBounds(0, 0, 200, 50);
    TRecordingCanvas target;
    struct Case {
        TBarCodeType type;
        bool autoSizing;
        int width;
        int height;
    };
    // At 300 ppi a scaled area is 200 x 300 / 96 = 625 wide and 50 x 300 / 96 = 156.25, taken as
    // 156, high. The types that do not scale keep 200 x 50 even with AutoSizing on.
    const Case cases[] = {
        {TBarCodeType::Code39, true, 625, 156},
        {TBarCodeType::Code39, false, 200, 50},
        {TBarCodeType::Interleaved2Of5, true, 625, 156},
        {TBarCodeType::ITF14, true, 625, 156},
        {TBarCodeType::Code128, true, 200, 50},
        {TBarCodeType::EAN13, true, 200, 50},
        {TBarCodeType::PostNet, true, 200, 50},
        {TBarCodeType::PostnetZip, true, 200, 50},
        {TBarCodeType::PostNetZipPlus4, true, 200, 50},
        {TBarCodeType::Postnet11, true, 200, 50},
    };
    for (const auto& c : cases) {
        bc.SetBarCodeType(c.type);
        bc.SetAutoSizing(c.autoSizing);
        bc.SetBounds(0, 0, 200, 50);  // own-canvas redraws may have resized it
        Draw(&target.Canvas, 300);
        EXPECT_EQ(bc.DrawArea().DrawWidth, c.width) << BarCodeTypeName(c.type);
        EXPECT_EQ(bc.DrawArea().DrawHeight, c.height) << BarCodeTypeName(c.type);
    }
}

TEST_F(DrawFlowTest, CanvasComesBackAsItWasForEveryType) {
    TRecordingForm form;
    bc.SetParent(&form.Form);
    TImageDevice image(400, 300, 96, 96);
    TCanvas canvas(&image);
    // 15 lies one past the last known type, so the path that draws nothing is held to the same
    // rule.
    for (int value = 0; value <= 15; ++value) {
        for (TCanvas* target : {&canvas, &bc.GetCanvas()}) {
            // Pen, brush and font are set before the type, because SetBarCodeType redraws on the
            // own canvas. For that target both the redraw and the explicit drawing lie between
            // these lines and the checks.
            target->Pen.Color = 0x123456;
            target->Brush.Color = 0x654321;
            target->Font.Name = "Liberation Serif";
            target->Font.Height = -17;
            target->Font.Style = fsItalic;
            target->Font.Color = 0x00FF00;
            const TFont before = target->Font;
            // Reset on each pass, since a drawing on the own canvas may have resized the control.
            bc.SetBounds(0, 0, 300, 80);
            bc.SetBarCodeType(static_cast<TBarCodeType>(value));
            bc.DrawBarCode(target, 0);
            EXPECT_EQ(target->Pen.Color, 0x123456) << value;
            EXPECT_EQ(target->Brush.Color, 0x654321) << value;
            EXPECT_EQ(target->Font, before) << value;
        }
    }
}

// A symbol partly outside the canvas it is drawn on is a problem of the draw report, with
// what it needs: too large an image, or one it would fit had it stood elsewhere. The own
// canvas of a control on a form is no such case: the control is drawn again at its size.
TEST_F(DrawFlowTest, ASymbolTheImageClipsIsAProblemSayingWhatItNeeds) {
    bc.SetBarCodeType(TBarCodeType::EAN13);
    bc.SetText("400638133393");
    bc.SetBounds(0, 0, 300, 80);
    struct TCase {
        int Width, Height, Left;
        std::string Says;  // empty: drawn whole
    };
    // At 300 ppi the module is 4 pixels. The width is 113 x 4 = 452; the height reaches the foot
    // of the digits, which start 55 modules down and are 14 high: 69 x 4 = 276. In the last case
    // the image is wide enough, but 200 + 452 = 652 passes 600, so the message adds the position.
    const TCase cases[] = {
        {100, 100, 0, "clipped: the symbol needs 452 x 276 pixels, the image is 100 x 100"},
        {600, 300, 0, ""},
        {600, 300, 200, "clipped: the symbol needs 452 x 276 pixels at (200, 0), the image is "
                        "600 x 300"},
    };
    for (const TCase& c : cases) {
        TImageDevice image(c.Width, c.Height, 300, 300);
        TCanvas canvas(&image);
        bc.SetLeft(c.Left);
        const TDrawReport report = Draw(&canvas, 300);
        EXPECT_EQ(report.Problem, c.Says.empty() ? TDrawProblem::None : TDrawProblem::Clipped);
        EXPECT_EQ(report.ProblemText, c.Says);
        EXPECT_EQ(report.EncodedText, "4006381333931");  // drawn all the same
    }

    // The symbol at 96 ppi is 113 pixels wide, more than both the control's 50 and the form's 100,
    // yet the drawing must count as done.
    TForm form(nullptr);
    form.SetBounds(0, 0, 100, 100);
    bc.SetBounds(0, 0, 50, 50);
    bc.SetParent(&form);
    EXPECT_TRUE(Draw(&bc, 0).Drawn());
    // bc belongs to the fixture and outlives the local form, so it is detached before the form is
    // destroyed.
    bc.SetParent(nullptr);
}

TEST_F(DrawFlowTest, ValueAboveFourteenDrawsNothing) {
    TRecordingCanvas target;
    bc.SetBarCodeType(static_cast<TBarCodeType>(15));
    TDrawReport r = Draw(&target.Canvas, 0);
    EXPECT_TRUE(target.Ops().empty());
    EXPECT_EQ(r.Problem, TDrawProblem::UnknownType);
}

TEST(BarCodeTypeTest, NamesReadBackAndNothingElseParses) {
    // A name must parse back to the very type it came from, which also rules out two types sharing
    // one name.
    for (int value = 0; value < BarCodeTypeCount; ++value) {
        const auto type = static_cast<TBarCodeType>(value);
        EXPECT_EQ(ParseBarCodeType(BarCodeTypeName(type)), type) << value;
    }
    EXPECT_EQ(BarCodeTypeName(static_cast<TBarCodeType>(15)), "");
    EXPECT_EQ(BarCodeTypeName(static_cast<TBarCodeType>(255)), "");

    struct Case {
        std::string_view name;
        std::optional<TBarCodeType> type;
    };
    // The first cut is followed by a comma and not by a terminating zero, so the parser has to
    // respect the view's length.
    const std::string_view list = "Code39,ean13";  // names cut out of a longer text
    const Case cases[] = {
        {"code39", TBarCodeType::Code39},
        {"POSTNETZIPPLUS4", TBarCodeType::PostNetZipPlus4},
        {list.substr(0, 6), TBarCodeType::Code39},
        {list.substr(7), TBarCodeType::EAN13},
        {"Xode39", std::nullopt},  // the first letter counts too
        {"Code3", std::nullopt},
        {"Code390", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseBarCodeType(c.name), c.type) << c.name;
}

// A bare owner, to run the element painter against a hand-made context.
class TBareOwner : public IBarcodeOwner {
public:
    TOwnerKind OwnerKind() const override { return TOwnerKind::Report; }
    // The accessors hand out references to the public members below, so a test can set up the
    // control, canvas or area directly and the painter sees the change.
    TControl& OwnerControl() override { return Control; }
    TCanvas& OwnCanvas() override { return Own; }
    TCanvas* PrinterCanvas() override { return nullptr; }
    TBarCodeType GetBarCodeType() const override { return TBarCodeType::Code39; }
    std::string GetBarcodeText() const override { return ""; }
    // Red for bars; the tests give spaces or the brush other colours, so each pixel or pen can be
    // traced to its source.
    TColor GetBarColor() const override { return 0x0000FF; }
    bool GetClearZone() const override { return true; }
    TBarcodeWorkspace& Workspace() override { return Work; }
    TDrawArea& DrawArea() override { return Area; }
    TControl Control{nullptr};
    TCanvas Own;
    TBarcodeWorkspace Work;
    TDrawArea Area;
};

TEST(PaintElementTest, FillsExactlyItsColumnsAndRowsOnARealImage) {
    TBareOwner owner;
    owner.Control.SetColor(0x00FF00);
    owner.Area.DrawHeight = 40;
    TBarDrawContext ctx(owner, owner.Area, nullptr);
    ctx.OriginLeft = 5;
    ctx.OriginTop = 7;
    ctx.CursorX = 10;
    ctx.WideWidth = 3;
    ctx.NarrowWidth = 1;
    TImageDevice image(40, 60, 96, 96);
    TCanvas canvas(&image);
    // Two trues paint a wide bar, and the cursor moves on by WideWidth: 10 + 3 = 13.
    PaintElement(canvas, ctx, true, true);
    EXPECT_EQ(ctx.CursorX, 13);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 40; ++x) {
            // Columns start at OriginLeft + CursorX = 5 + 10 = 15 and span 3, so 15 to 17; rows
            // start at OriginTop = 7 and span DrawHeight = 40, so 7 to 46. Checking the whole
            // image also catches an outline spilling one pixel over.
            const bool inside = x >= 15 && x <= 17 && y >= 7 && y <= 46;
            ASSERT_EQ(image.PixelAt(x, y), inside ? 0x0000FF : clWhite) << x << "," << y;
        }
    // A space takes the control's colour; a narrow one is one column.
    PaintElement(canvas, ctx, false, false);
    // The second element continues at the advanced cursor: 5 + 13 = 18, one column wide, leaving
    // column 19 untouched and the cursor at 14.
    EXPECT_EQ(image.PixelAt(18, 20), 0x00FF00);
    EXPECT_EQ(image.PixelAt(19, 20), clWhite);
    EXPECT_EQ(ctx.CursorX, 14);
}

TEST(PaintElementTest, MarkOnlyOnTheOwnersOwnCanvas) {
    TBareOwner owner;
    owner.Control.SetBounds(0, 0, 30, 20);
    TRecordingDevice ownDevice(100, 100, 96, 96);
    owner.Own.SetDevice(&ownDevice);
    TBarDrawContext ctx(owner, owner.Area, nullptr);
    TRecordingCanvas other;
    // A foreign canvas must stay empty: the mark is meant for the control's own surface, not for a
    // form or a printout.
    DrawDoesNotFitMark(other.Canvas, ctx);
    EXPECT_TRUE(other.Ops().empty());
    owner.Own.Brush.Color = 0x777777;
    DrawDoesNotFitMark(owner.Own, ctx);
    // The mark is a single operation covering the control's full 30 x 20 bounds, outlined in the
    // owner's bar colour.
    ASSERT_EQ(ownDevice.Ops().size(), 1u);
    const auto& mark = ownDevice.Ops().front();
    EXPECT_EQ(mark.Rect, (TRect{0, 0, 30, 20}));
    EXPECT_EQ(mark.Pen.Color, 0x0000FF);
    EXPECT_EQ(mark.Brush.Color, 0x777777);  // the brush is left as the canvas has it
}

}  // namespace
