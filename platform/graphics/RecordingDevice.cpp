/*
 * Keeps rectangles and texts as a list in drawing order, each with its own pen, brush, font and
 * clip, so they outlive the calls that made them. Texts are measured once, when recorded, which
 * lets the bounds be found without touching a font again. Replaying walks the same list unchanged,
 * so one recording can go to several targets or offsets.
 */
#include "platform/graphics/RecordingDevice.h"

#include "platform/core/Rounding.h"
#include "platform/graphics/Fonts.h"
#include "platform/graphics/RectangleGeometry.h"

namespace barcd {

TRect TRecordedOp::Covered() const {
    if (Kind == TKind::Rect) return RectangleGeometry(Rect, Pen, Brush).Covered().Intersect(Clip);
    return Rect.Intersect(Clip);
}

void TRecordingDevice::Rectangle(const TRect& r, const TPen& pen, const TBrush& brush,
                                 const TRect& clip) {
    TRecordedOp op;
    op.Kind = TRecordedOp::TKind::Rect;
    op.Rect = r;
    op.Pen = pen;
    op.Brush = brush;
    op.Clip = clip;
    Recorded.push_back(std::move(op));
}

void TRecordingDevice::TextOut(TPoint at, std::string_view utf8, const TFont& font,
                               const TBrush& brush, const TRect& clip) {
    TRecordedOp op;
    op.Kind = TRecordedOp::TKind::Text;
    op.At = at;
    op.Text = std::string(utf8);
    op.Font = font;
    op.Brush = brush;
    op.Clip = clip;
    // Empty text gets a cell of no size, so it stays in the list but adds nothing to DrawnBounds.
    TSize cell = utf8.empty() ? TSize{} : MeasureText(font, utf8);
    op.Rect = {at.X, at.Y, ClampedAdd(at.X, cell.Width), ClampedAdd(at.Y, cell.Height)};
    Recorded.push_back(std::move(op));
}

TRect TRecordingDevice::DrawnBounds() const {
    TRect bounds;
    for (const auto& op : Recorded) bounds = bounds.Union(op.Covered());
    return bounds;
}

void TRecordingDevice::ReplayOn(TCanvasDevice& target, int dx, int dy) const {
    for (const auto& op : Recorded) {
        // The clip moves with the drawing and is then cut to the target: columns 0..100 moved by
        // 50 onto a target 120 wide become 50..120.
        TRect clip = op.Clip.Offset(dx, dy).Intersect(target.Extent());
        if (op.Kind == TRecordedOp::TKind::Rect)
            target.Rectangle(op.Rect.Offset(dx, dy), op.Pen, op.Brush, clip);
        else
            target.TextOut({op.At.X + dx, op.At.Y + dy}, op.Text, op.Font, op.Brush, clip);
    }
}

}  // namespace barcd
