#pragma once
// Which pixels the platform's Rectangle touches, written once for every device.
#include "platform/graphics/Pens.h"
#include "platform/graphics/Types.h"
#include "platform/core/Api.h"

namespace barcd {

struct BARCD_API TRectangleGeometry {
    TRect Interior;    // what the brush fills; empty with a clear brush
    TRect FrameOuter;  // outer edge of the pen's frame; empty with a clear pen
    int FrameWidth = 0;

    // Everything the operation touches.
    TRect Covered() const { return Interior.Union(FrameOuter); }
};

// Corners in either order. The pen's frame is centred on the one-pixel outline of columns
// X1..X2−1 and rows Y1..Y2−1 (a width of 0 draws one pixel, as a thin pen does); the brush
// fills inside that outline, or, with a clear pen, the area one pixel narrower and lower.
BARCD_API TRectangleGeometry RectangleGeometry(const TRect& corners, const TPen& pen, const TBrush& brush);

}  // namespace barcd
