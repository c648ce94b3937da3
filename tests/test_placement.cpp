// Moving and resizing a TPrintBarcode with the mouse, driven through its form as a window
// system would: grab zones and cursors, the bounds a drag gives, the rubber band's pixels on
// the form's image surface, the overlay's life and the repaint that clears the bands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Barcd4/Placement.h"
#include "Barcd4/PrintBarcode.h"
#include "platform/graphics/ImageDevice.h"
#include "tests/support/TestSupport.h"

using namespace barcd;
using namespace barcd::test;

namespace {

constexpr TColor FormColor = RGBColor(0x40, 0x80, 0x40);
constexpr TColor BarcodeColor = RGBColor(0xFF, 0xFF, 0x80);
constexpr TMouseButton Left = TMouseButton::mbLeft;
constexpr TMouseButton Right = TMouseButton::mbRight;

// Whether (x, y) is on the 2-pixel frame the platform draws for Rectangle(r).
bool OnBand(const TRect& r, int x, int y) {
    const bool inOuter = x >= r.Left - 1 && x <= r.Right && y >= r.Top - 1 && y <= r.Bottom;
    const bool inInner = x >= r.Left + 1 && x < r.Right - 1 && y >= r.Top + 1 && y < r.Bottom - 1;
    return inOuter && !inInner;
}

bool Inside(const TRect& r, int x, int y) {
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

// A 300 × 200 form (its own image surface) holding a 100 × 50 barcode at (10, 20), painted.
// The mouse helpers take points relative to that starting place, so (94, 25) is the press
// on the right edge, and hand them to the form in form coordinates.
class PlacementTest : public TDefaultDisplayTest {
protected:
    static constexpr int X0 = 10;
    static constexpr int Y0 = 20;

    void SetUp() override {
        TDefaultDisplayTest::SetUp();
        Form.SetBounds(0, 0, 300, 200);
        Form.SetColor(FormColor);
        Bc = new TPrintBarcode(&Form);
        Bc->SetParent(&Form);
        Bc->SetColor(BarcodeColor);
        Bc->SetBounds(X0, Y0, 100, 50);
        Form.PaintIfInvalid();
    }

    void Press(int x, int y, TMouseButton b = Left) { Form.MouseDownAt(b, ssLeft, X0 + x, Y0 + y); }
    void Move(int x, int y) { Form.MouseMoveAt(ssLeft, X0 + x, Y0 + y); }
    void Hover(int x, int y) { Form.MouseMoveAt(0, X0 + x, Y0 + y); }
    void Release(int x, int y, TMouseButton b = Left) { Form.MouseUpAt(b, 0, X0 + x, Y0 + y); }
    void Drag(TPoint from, TPoint to) {
        Press(from.X, from.Y);
        Move(to.X, to.Y);
        Release(to.X, to.Y);
    }

    TImageDevice& Image() { return dynamic_cast<TImageDevice&>(Form.GetSurface()); }

    // Outside the control, the form shows only its colour and the band around r (nothing
    // when r is empty); on the band, inside the control too, it shows the control's colour.
    void ExpectOnlyBand(const TRect& r, const TRect& control) {
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x) {
                const bool band = !r.IsEmpty() && OnBand(r, x, y);
                if (!band && Inside(control, x, y)) continue;
                ASSERT_EQ(Image().PixelAt(x, y), band ? BarcodeColor : FormColor)
                    << "at " << x << "," << y;
            }
    }

    // The form as a fresh paint shows it with the barcode at these bounds.
    void ExpectCleanPaint(const TRect& bounds) {
        TForm reference(nullptr);
        reference.SetBounds(0, 0, 300, 200);
        reference.SetColor(FormColor);
        TPrintBarcode bc(nullptr);
        bc.SetParent(&reference);
        bc.SetColor(BarcodeColor);
        bc.SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        reference.Paint();
        auto& want = dynamic_cast<TImageDevice&>(reference.GetSurface());
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                ASSERT_EQ(Image().PixelAt(x, y), want.PixelAt(x, y)) << "at " << x << "," << y;
    }

    TForm Form{nullptr};
    TPrintBarcode* Bc = nullptr;  // owned by the form
};

TEST_F(PlacementTest, PressGrabsTheEdgesNearItOrTheWholeControl) {
    // Each press is followed by a move of (+10, +10) and the release.
    struct Case {
        TPoint press;
        const char* grabs;
        TRect after;
    };
    const Case cases[] = {
        {{1, 1}, "top and left", {20, 30, 110, 70}},
        {{97, 1}, "top and right", {10, 30, 120, 70}},
        {{1, 47}, "bottom and left", {20, 20, 110, 80}},
        {{97, 47}, "bottom and right", {10, 20, 120, 80}},
        {{2, 25}, "left", {20, 20, 110, 70}},
        {{94, 25}, "right", {10, 20, 120, 70}},
        {{50, 2}, "top", {10, 30, 110, 70}},
        {{50, 44}, "bottom", {10, 20, 110, 80}},
        {{3, 25}, "the whole control", {20, 30, 120, 80}},
        {{93, 25}, "the whole control", {20, 30, 120, 80}},
        {{50, 3}, "the whole control", {20, 30, 120, 80}},
        {{50, 25}, "the whole control", {20, 30, 120, 80}},
        {{50, 43}, "the whole control", {20, 30, 120, 80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.press.X) + "," + std::to_string(c.press.Y) + " grabs " +
                     c.grabs);
        Bc->SetBounds(X0, Y0, 100, 50);
        Drag(c.press, {c.press.X + 10, c.press.Y + 10});
        EXPECT_EQ(Bc->BoundsRect(), c.after);
    }
}

TEST_F(PlacementTest, PointerShowsWhatAPressWouldGrab) {
    struct Case {
        TPoint at;
        TCursor cursor;
    };
    const Case cases[] = {
        {{1, 1}, crSizeNWSE},   {{97, 47}, crSizeNWSE}, {{97, 1}, crSizeNESW},
        {{1, 47}, crSizeNESW},  {{1, 25}, crSizeWE},    {{2, 25}, crSizeWE},
        {{94, 25}, crSizeWE},   {{50, 2}, crSizeNS},    {{50, 44}, crSizeNS},
        {{50, 25}, crArrow},    {{3, 25}, crArrow},     {{93, 25}, crArrow},
        {{50, 3}, crArrow},     {{50, 43}, crArrow},    {{99, 49}, crSizeNWSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.X) + "," + std::to_string(c.at.Y));
        Hover(c.at.X, c.at.Y);
        EXPECT_EQ(Bc->GetCursor(), c.cursor);
        EXPECT_EQ(Form.CursorAt(X0 + c.at.X, Y0 + c.at.Y), c.cursor);
    }
    // Off the control the form's own default shows; the control keeps what it last set.
    Hover(150, 25);
    EXPECT_EQ(Form.CursorAt(X0 + 150, Y0 + 25), crArrow);
    EXPECT_EQ(Bc->GetCursor(), crSizeNWSE);
}

TEST_F(PlacementTest, RightEdgeDraggedThirtyPixelsGivesWidth130) {
    Drag({94, 25}, {124, 25});
    EXPECT_EQ(Bc->BoundsRect(), (TRect{10, 20, 140, 70}));
    EXPECT_TRUE(Bc->GetVisible());
}

TEST_F(PlacementTest, WholeControlMovesBy15AndMinus5) {
    Drag({50, 25}, {65, 20});
    EXPECT_EQ(Bc->BoundsRect(), (TRect{25, 15, 125, 65}));
}

TEST_F(PlacementTest, ProposedBoundsOf8PixelsOrLessAreDropped) {
    struct Case {
        const char* name;
        TPoint press;
        TPoint to;
        TRect after;
    };
    const TRect unchanged{10, 20, 110, 70};
    const Case cases[] = {
        {"8 high", {50, 47}, {50, 5}, unchanged},
        {"9 high", {50, 47}, {50, 6}, {10, 20, 110, 29}},
        {"8 wide", {97, 25}, {5, 25}, unchanged},
        {"9 wide", {97, 25}, {6, 25}, {10, 20, 19, 70}},
        {"left edge past the right one", {1, 25}, {150, 25}, unchanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bc->SetBounds(X0, Y0, 100, 50);
        Drag(c.press, c.to);
        EXPECT_EQ(Bc->BoundsRect(), c.after);
    }
}

TEST_F(PlacementTest, EdgeKeepsItsPlaceWhenThePointerReturnsToThePressColumnOrRow) {
    Press(1, 25);
    Move(6, 25);
    Move(1, 25);
    Release(1, 25);
    EXPECT_EQ(Bc->BoundsRect(), (TRect{15, 20, 110, 70}));

    Bc->SetBounds(X0, Y0, 100, 50);
    Press(50, 1);
    Move(50, -4);
    Move(50, 1);
    Release(50, 1);
    EXPECT_EQ(Bc->BoundsRect(), (TRect{10, 15, 110, 70}));
}

TEST_F(PlacementTest, EventsFireBeforeTheDragLogicAndTheMouseUpAfterTheNewBounds) {
    std::vector<std::string> log;
    Bc->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
        log.push_back(std::string("down, overlay ") + (Barcd4::TempPaintBox ? "made" : "not yet made"));
    };
    Bc->OnMouseMove = [&](TObject*, TShiftState, int, int) {
        log.push_back("move, cursor " + std::to_string(Bc->GetCursor()) + ", band " +
                      (Image().PixelAt(140, 45) == BarcodeColor ? "drawn" : "not yet drawn"));
    };
    Bc->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) {
        log.push_back("up, width " + std::to_string(Bc->GetWidth()) + ", overlay " +
                      (Barcd4::TempPaintBox ? "alive" : "freed"));
    };
    Hover(50, 25);
    Hover(94, 25);
    Press(94, 25);
    Move(124, 25);
    Release(124, 25);
    const std::vector<std::string> want{
        "move, cursor 0, band not yet drawn",   // the control's cursor is still its default
        "move, cursor -2, band not yet drawn",  // the arrow set by the move before
        "down, overlay not yet made",
        "move, cursor -9, band not yet drawn",
        "up, width 130, overlay freed",
    };
    EXPECT_EQ(log, want);
    EXPECT_EQ(Image().PixelAt(140, 45), BarcodeColor) << "the last move drew its band";
}

TEST_F(PlacementTest, PressLaysAPaintBoxOverTheWholeParent) {
    Press(50, 25);
    ASSERT_NE(Barcd4::TempPaintBox, nullptr);
    EXPECT_EQ(Barcd4::TempPaintBox->GetOwner(), &Form);
    EXPECT_EQ(Barcd4::TempPaintBox->GetParent(), &Form);
    EXPECT_EQ(Form.GetControls().back(), Barcd4::TempPaintBox) << "on top of everything";
    EXPECT_EQ(Barcd4::TempPaintBox->BoundsRect(), (TRect{0, 0, 299, 199}));
    EXPECT_EQ(Barcd4::TempPaintBox->GetCanvas().Brush.Style, TBrushStyle::bsClear);

    // It paints nothing of its own: a repaint during the drag shows just the form.
    Form.PaintIfInvalid();
    ExpectCleanPaint({10, 20, 110, 70});
    Release(50, 25);
    EXPECT_EQ(Barcd4::TempPaintBox, nullptr);
}

TEST_F(PlacementTest, RubberBandIsDrawnTwoPixelsWideAndTheLastOneOverpainted) {
    const TRect control{10, 20, 110, 70};
    Press(94, 25);
    ExpectOnlyBand({}, control);  // the press alone draws nothing

    Move(124, 25);
    ExpectOnlyBand({10, 20, 140, 70}, control);

    Move(104, 25);  // the band shrinks: the wider one is overpainted in the form's colour
    ExpectOnlyBand({10, 20, 120, 70}, control);

    Move(50, 25);  // its right side inside the control now, drawn over the symbol
    ExpectOnlyBand({10, 20, 66, 70}, control);
    Release(50, 25);
}

TEST_F(PlacementTest, BandTooSmallIsNotDrawnAndThePreviousOneIsGone) {
    const TRect control{10, 20, 110, 70};
    Press(97, 25);
    Move(50, 25);
    ExpectOnlyBand({10, 20, 63, 70}, control);
    Move(5, 25);  // 8 wide
    ExpectOnlyBand({}, control);
    Release(5, 25);
}

TEST_F(PlacementTest, ReleaseFreesTheOverlayAndTheRepaintClearsTheBands) {
    Press(94, 25);
    Move(124, 25);
    Move(134, 25);
    Release(134, 25);
    EXPECT_EQ(Barcd4::TempPaintBox, nullptr);
    EXPECT_EQ(Form.GetControls(), std::vector<TControl*>{Bc});
    EXPECT_EQ(Form.GetComponents(), std::vector<TComponent*>{Bc});
    EXPECT_TRUE(Form.NeedsPaint());
    Form.PaintIfInvalid();
    ExpectCleanPaint({10, 20, 150, 70});
}

TEST_F(PlacementTest, DroppedReleaseStillRepaintsWhatTheBandsCovered) {
    Press(50, 47);
    Form.PaintIfInvalid();  // the overlay's arrival; after this the form is clean
    ASSERT_FALSE(Form.NeedsPaint());
    Move(50, 20);  // a band across the control, in its colour over the bars
    Move(50, 5);   // 8 high: that band overpainted in the form's colour, over the bars too
    bool damaged = false;
    for (int x = 10; x < 110; ++x) damaged |= Image().PixelAt(x, 43) == FormColor;
    ASSERT_TRUE(damaged) << "the overpainted band crosses the symbol";
    Release(50, 5);
    EXPECT_EQ(Bc->BoundsRect(), (TRect{10, 20, 110, 70}));
    EXPECT_TRUE(Form.NeedsPaint()) << "freeing the overlay asks for the repaint";
    Form.PaintIfInvalid();
    ExpectCleanPaint({10, 20, 110, 70});
}

TEST_F(PlacementTest, NextDragFirstOverpaintsTheBandLeftFromTheLastOne) {
    Drag({94, 25}, {124, 25});  // the last band drawn was (10, 20, 140, 70)
    Form.PaintIfInvalid();
    ASSERT_EQ(Image().PixelAt(10, 45), BarcodeColor);  // the control's clear zone
    Press(50, 25);
    Move(50, 55);  // the control moved down by 30
    EXPECT_EQ(Image().PixelAt(10, 45), FormColor) << "the old band's place, over the control";
    EXPECT_EQ(Image().PixelAt(9, 45), FormColor);
    EXPECT_EQ(Image().PixelAt(9, 60), BarcodeColor) << "the new band";
    Release(50, 55);
    EXPECT_EQ(Bc->BoundsRect(), (TRect{10, 50, 140, 100}));
}

TEST_F(PlacementTest, SecondPressDuringADragReplacesTheOverlay) {
    Press(94, 25);
    Move(124, 25);
    // The right button, while the left is held: the barcode has the capture, so the press
    // at (124, 25) in its coordinates grabs its right edge afresh.
    Press(124, 25, Right);
    EXPECT_EQ(Form.GetComponents().size(), 2u) << "the barcode and one overlay";
    EXPECT_EQ(Form.GetControls().size(), 2u);
    EXPECT_EQ(Form.GetControls().back(), Barcd4::TempPaintBox);
    Move(134, 25);
    ExpectOnlyBand({10, 20, 120, 70}, {10, 20, 110, 70});
    Release(134, 25, Right);
    EXPECT_EQ(Bc->BoundsRect(), (TRect{10, 20, 120, 70}));
    EXPECT_EQ(Barcd4::TempPaintBox, nullptr);
    EXPECT_EQ(Form.GetCaptureControl(), Bc) << "the left button is still held";
    Release(134, 25);
    EXPECT_EQ(Bc->BoundsRect(), (TRect{10, 20, 120, 70}));
    EXPECT_EQ(Form.GetControls(), std::vector<TControl*>{Bc});
    EXPECT_EQ(Form.GetComponents(), std::vector<TComponent*>{Bc});
}

TEST_F(PlacementTest, MovesAndTheReleaseOutsideTheControlStillReachIt) {
    int overlayMoves = 0;
    Press(50, 25);
    Barcd4::TempPaintBox->OnMouseMove = [&](TObject*, TShiftState, int, int) { ++overlayMoves; };
    EXPECT_EQ(Form.ControlAt(200, 150), Barcd4::TempPaintBox) << "the overlay covers the form";
    Move(190, 130);
    Move(-15, -30);  // form (-5, -10): off the form altogether
    Release(-15, -30);
    EXPECT_EQ(overlayMoves, 0);
    EXPECT_EQ(Bc->BoundsRect(), (TRect{-55, -35, 45, 15}));
    EXPECT_EQ(Form.ControlAt(0, 0), Bc);
}

TEST_F(PlacementTest, FormShowsTheDraggedControlsCursorWherever) {
    Hover(94, 25);
    Press(94, 25);
    Move(240, 170);
    EXPECT_EQ(Form.CursorAt(X0 + 240, Y0 + 170), crSizeWE);
    Move(1, 1);  // over a corner: a drag does not change the cursor
    EXPECT_EQ(Form.CursorAt(X0 + 1, Y0 + 1), crSizeWE);
    Release(1, 1);
    // Idle again: the corner now reads from the zones once the pointer moves.
    EXPECT_EQ(Form.CursorAt(X0 + 240, Y0 + 170), crArrow);
    Hover(1, 1);
    EXPECT_EQ(Form.CursorAt(X0 + 1, Y0 + 1), crSizeNWSE);
}

TEST_F(PlacementTest, ControlOnAPanelDragsInThePanelsCoordinates) {
    auto* panel = new TWinControl(&Form);
    panel->SetParent(&Form);
    panel->SetBounds(40, 30, 200, 150);
    panel->SetColor(FormColor);
    Bc->SetParent(panel);
    Bc->SetBounds(10, 20, 100, 50);  // at (50, 50) on the form
    Form.MouseDownAt(Left, ssLeft, 50 + 94, 50 + 25);
    ASSERT_NE(Barcd4::TempPaintBox, nullptr);
    EXPECT_EQ(Barcd4::TempPaintBox->GetOwner(), panel);
    EXPECT_EQ(Barcd4::TempPaintBox->GetParent(), panel);
    EXPECT_EQ(Barcd4::TempPaintBox->BoundsRect(), (TRect{0, 0, 199, 149}));
    Form.MouseMoveAt(ssLeft, 50 + 124, 50 + 25);
    EXPECT_EQ(Image().PixelAt(40 + 140, 30 + 45), BarcodeColor) << "the band at the panel's place";
    EXPECT_EQ(Image().PixelAt(40 + 141, 30 + 45), FormColor);
    Form.MouseUpAt(Left, 0, 50 + 124, 50 + 25);
    EXPECT_EQ(Bc->BoundsRect(), (TRect{10, 20, 140, 70}));
    EXPECT_EQ(panel->GetControls(), std::vector<TControl*>{Bc});
}

TEST(PlacementWithoutParentTest, ControlWithoutAParentMovesWithoutAnOverlay) {
    TPrintBarcode bc(nullptr);
    bc.SetBounds(10, 20, 100, 50);
    bc.MouseDown(Left, ssLeft, 94, 25);
    EXPECT_EQ(Barcd4::TempPaintBox, nullptr);
    bc.MouseMove(ssLeft, 124, 25);
    bc.MouseUp(Left, 0, 124, 25);
    EXPECT_EQ(bc.BoundsRect(), (TRect{10, 20, 140, 70}));
}

}  // namespace
