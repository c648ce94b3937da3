// Moving and resizing a TPrintBarcode with the mouse. The press records what it grabbed and
// lays an overlay over the parent; moves draw the proposed bounds on it as a rubber band;
// the release applies them and frees the overlay, and the parent's repaint clears the bands.
#include "Barcd4/Placement.h"

#include "Barcd4/PrintBarcode.h"

namespace barcd {

TPaintBox* Barcd4::TempPaintBox = nullptr;

namespace {

using Barcd4::TempPaintBox;

// The left and top zones are 3 pixels deep, the right and bottom ones 6.
bool NearLeft(int X) { return X < 3; }
bool NearTop(int Y) { return Y < 3; }
bool NearRight(int X, int width) { return X > width - 7; }
bool NearBottom(int Y, int height) { return Y > height - 7; }

// Bounds of 8 pixels or less either way are neither drawn nor applied.
bool LargeEnough(const TRect& r) { return r.Right - r.Left > 8 && r.Bottom - r.Top > 8; }

// What a press at (X, Y) would grab, as a pointer shape.
TCursor ZoneCursor(int X, int Y, int width, int height) {
    const bool top = NearTop(Y);
    const bool bottom = NearBottom(Y, height);
    if (NearLeft(X)) return top ? crSizeNWSE : bottom ? crSizeNESW : crSizeWE;
    if (NearRight(X, width)) return top ? crSizeNESW : bottom ? crSizeNWSE : crSizeWE;
    return top || bottom ? crSizeNS : crArrow;
}

// An ordinary paint box (it paints nothing of its own, so the bands live only as pixels
// until the parent repaints) that clears TempPaintBox when freed, also by its owner.
class TPlacementOverlay : public TPaintBox {
public:
    using TPaintBox::TPaintBox;
    ~TPlacementOverlay() override {
        if (TempPaintBox == this) TempPaintBox = nullptr;
    }
};

}  // namespace

void TPrintBarcode::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TPaintBox::MouseDown(Button, Shift, X, Y);
    if (!PlacementEnabled) return;

    GrabLeft = NearLeft(X);
    GrabTop = NearTop(Y);
    GrabBottom = NearBottom(Y, GetHeight());
    GrabRight = NearRight(X, GetWidth());
    DownPoint = {X, Y};
    StartBounds = {GetLeft(), GetTop(), GetLeft() + GetWidth(), GetTop() + GetHeight()};
    DragBounds = StartBounds;

    // A second press during a drag (another button) starts a new drag. Its overlay replaces
    // the earlier one, which is freed first so that nothing is left on the parent.
    delete TempPaintBox;
    if (TWinControl* parent = GetParent()) {
        auto* overlay = new TPlacementOverlay(parent);
        overlay->SetParent(parent);
        overlay->SetLeft(0);
        overlay->SetTop(0);
        TempPaintBox = overlay;
        overlay->GetCanvas().Brush.Style = TBrushStyle::bsClear;
        overlay->SetHeight(parent->GetHeight() - 1);
        overlay->SetWidth(parent->GetWidth() - 1);
    }
    // Without a parent there is nothing to draw the band on; the drag still takes place.

    Moving = !GrabTop && !GrabLeft && !GrabRight && !GrabBottom;
}

void TPrintBarcode::MouseMove(TShiftState Shift, int X, int Y) {
    TPaintBox::MouseMove(Shift, X, Y);
    if (!PlacementEnabled) return;

    if (!(GrabTop || GrabLeft || GrabRight || GrabBottom || Moving)) {
        SetCursor(ZoneCursor(X, Y, GetWidth(), GetHeight()));
        return;
    }
    NewCoords(this, X, Y);
    if (TempPaintBox && GetParent()) {
        TCanvas& canvas = TempPaintBox->GetCanvas();
        // Overpaint the previous band in the parent's colour, then draw the new one.
        canvas.Pen.Width = 2;
        canvas.Pen.Color = GetParent()->GetColor();
        canvas.Rectangle(ShownBounds.Left, ShownBounds.Top, ShownBounds.Right,
                         ShownBounds.Bottom);
        canvas.Pen.Style = TPenStyle::psSolid;
        canvas.Pen.Color = GetColor();
        if (LargeEnough(DragBounds))
            canvas.Rectangle(DragBounds.Left, DragBounds.Top, DragBounds.Right,
                             DragBounds.Bottom);
    }
    ShownBounds = DragBounds;
}

void TPrintBarcode::NewCoords(TObject*, int X, int Y) {
    const int dx = X - DownPoint.X;
    const int dy = Y - DownPoint.Y;
    // A grabbed edge follows only while the pointer is off the press's column or row.
    if (GrabLeft && X != DownPoint.X) DragBounds.Left = StartBounds.Left + dx;
    if (GrabRight && X != DownPoint.X) DragBounds.Right = StartBounds.Right + dx;
    if (GrabTop && Y != DownPoint.Y) DragBounds.Top = StartBounds.Top + dy;
    if (GrabBottom && Y != DownPoint.Y) DragBounds.Bottom = StartBounds.Bottom + dy;
    if (Moving) {
        DragBounds.Left = StartBounds.Left + dx;
        DragBounds.Right = StartBounds.Right + dx;
        DragBounds.Top = StartBounds.Top + dy;
        DragBounds.Bottom = StartBounds.Bottom + dy;
    }
}

void TPrintBarcode::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (PlacementEnabled) {
        if (GrabTop || GrabLeft || GrabRight || GrabBottom || Moving) {
            if (LargeEnough(DragBounds)) {
                Hide();
                SetTop(DragBounds.Top);
                SetLeft(DragBounds.Left);
                SetHeight(DragBounds.Bottom - DragBounds.Top);
                SetWidth(DragBounds.Right - DragBounds.Left);
                Show();
            }
            // Freeing the overlay invalidates the parent, whose repaint clears the bands.
            delete TempPaintBox;
        }
        GrabTop = GrabLeft = GrabRight = GrabBottom = Moving = false;
    }
    TPaintBox::MouseUp(Button, Shift, X, Y);
}

}  // namespace barcd
