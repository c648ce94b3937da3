#pragma once
// What a canvas draws on. Backends (image, PDF, SVG, recording) implement this; nothing
// above the host layer sees a backend's own library.
#include <string_view>

#include "platform/graphics/Pens.h"
#include "platform/graphics/Types.h"
#include "platform/core/Api.h"

namespace barcd {

class BARCD_API TCanvasDevice {
public:
    TCanvasDevice() = default;
    // A device stands for one surface: it may move, never be copied.
    TCanvasDevice(const TCanvasDevice&) = delete;
    TCanvasDevice& operator=(const TCanvasDevice&) = delete;
    TCanvasDevice(TCanvasDevice&&) = default;
    TCanvasDevice& operator=(TCanvasDevice&&) = default;
    virtual ~TCanvasDevice() = default;

    virtual int PixelsPerInchX() const = 0;
    virtual int PixelsPerInchY() const = 0;
    // The device's drawable area in its pixels.
    virtual TRect Extent() const = 0;

    // Coordinates are device pixels; clip is the area the caller may touch.
    // Rectangle fills columns r.Left..r.Right-1 and rows r.Top..r.Bottom-1 with the brush and
    // frames that area with the pen.
    virtual void Rectangle(const TRect& r, const TPen& pen, const TBrush& brush,
                           const TRect& clip) = 0;
    // The text (UTF-8) cell's top-left corner is at, filled with the brush when it is solid.
    virtual void TextOut(TPoint at, std::string_view utf8, const TFont& font,
                         const TBrush& brush, const TRect& clip) = 0;
};

}  // namespace barcd
