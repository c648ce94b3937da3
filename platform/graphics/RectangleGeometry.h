#pragma once
// Which pixels the platform's Rectangle touches, written once for every device.
#include <cstdint>

#include "platform/core/Rounding.h"
#include "platform/graphics/Pens.h"
#include "platform/graphics/Types.h"
#include "platform/core/Api.h"

namespace barcd {

struct BARCD_API TRectangleGeometry {
    TRect Interior;    // what the brush fills; empty with a clear brush
    TRect FrameOuter;  // outer edge of the pen's frame; empty with a clear pen
    int FrameWidth = 0;  // pixels

    // Everything the operation touches.
    TRect Covered() const { return Interior.Union(FrameOuter); }
};

// Corners in either order. The pen's frame is centred on the one-pixel outline of columns
// X1..X2−1 and rows Y1..Y2−1 (a width of 0 draws one pixel, as a thin pen does); the brush
// fills inside that outline, or, with a clear pen, the area one pixel narrower and lower.
BARCD_API TRectangleGeometry RectangleGeometry(const TRect& corners, const TPen& pen, const TBrush& brush);

// The solid fills a Rectangle comes to, in order, each given to fill(rect, colour): one for
// the common solid element of a one-pixel pen in the brush's colour, else the interior and
// the frame's four sides.
template <typename TFill>
void RectangleFills(const TRect& corners, const TPen& pen, const TBrush& brush, TFill&& fill) {
    const TRectangleGeometry g = RectangleGeometry(corners, pen, brush);
    const TRect& o = g.FrameOuter;
    const int w = g.FrameWidth;
    if (w == 1 && brush.Style == TBrushStyle::bsSolid && pen.Color == brush.Color) {
        fill(o, pen.Color);
        return;
    }
    fill(g.Interior, brush.Color);
    if (o.IsEmpty()) return;
    const int top = ClampedAdd(o.Top, w);
    const int bottom = ClampedAdd(o.Bottom, -std::int64_t{w});
    fill(TRect{o.Left, o.Top, o.Right, top}, pen.Color);
    fill(TRect{o.Left, bottom, o.Right, o.Bottom}, pen.Color);
    fill(TRect{o.Left, top, ClampedAdd(o.Left, w), bottom}, pen.Color);
    fill(TRect{ClampedAdd(o.Right, -std::int64_t{w}), top, o.Right, bottom}, pen.Color);
}

}  // namespace barcd
