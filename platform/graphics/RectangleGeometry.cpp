/*
 * Works out a rectangle's filled inside and its frame from sorted corners, in half-open pixel
 * edges, so devices that ask here agree on the pixels. A rectangle without width or height yields
 * nothing, not even a frame.
 */
#include "platform/graphics/RectangleGeometry.h"

#include <algorithm>

#include "platform/core/Rounding.h"

namespace barcd {

TRectangleGeometry RectangleGeometry(const TRect& corners, const TPen& pen, const TBrush& brush) {
    const TRect r{std::min(corners.Left, corners.Right), std::min(corners.Top, corners.Bottom),
                  std::max(corners.Left, corners.Right), std::max(corners.Top, corners.Bottom)};
    TRectangleGeometry g;
    if (r.IsEmpty()) return g;
    const bool frames = pen.Style != TPenStyle::psClear;
    if (frames) {
        g.FrameWidth = std::max(pen.Width, 1);
        // With columns 10..20 and a pen of 3, out is 1: the outer edge is 9..21 and the left side
        // covers columns 9 to 11, centred on 10.
        const int out = g.FrameWidth / 2;
        g.FrameOuter = {ClampedAdd(r.Left, -out), ClampedAdd(r.Top, -out),
                        ClampedAdd(r.Right, out), ClampedAdd(r.Bottom, out)};
    }
    if (brush.Style == TBrushStyle::bsSolid) {
        // r is not empty, so Left + 1 and Right - 1 stay in range.
        g.Interior = frames ? TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}
                            : TRect{r.Left, r.Top, r.Right - 1, r.Bottom - 1};
        // A framed rectangle two pixels wide has no inside; the zero rectangle stands for that.
        if (g.Interior.IsEmpty()) g.Interior = {};
    }
    return g;
}

}  // namespace barcd
