#pragma once
// A device that draws nothing.
#include "platform/graphics/Device.h"
#include "platform/core/Api.h"

namespace barcd {

// Draws nothing; gives a resolution and an extent (a control without a window, a printer
// before its job starts). ppiX, ppiY: pixels per inch; extent: in its pixels.
class BARCD_API TNullDevice : public TCanvasDevice {
public:
    TNullDevice(int ppiX, int ppiY, TRect extent) : PpiX(ppiX), PpiY(ppiY), Area(extent) {}
    int PixelsPerInchX() const override { return PpiX; }
    int PixelsPerInchY() const override { return PpiY; }
    TRect Extent() const override { return Area; }
    void Rectangle(const TRect&, const TPen&, const TBrush&, const TRect&) override {}
    void TextOut(TPoint, std::string_view, const TFont&, const TBrush&, const TRect&) override {}
    void Set(int ppiX, int ppiY, TRect extent) { PpiX = ppiX; PpiY = ppiY; Area = extent; }

private:
    int PpiX;
    int PpiY;
    TRect Area;
};

}  // namespace barcd
