#pragma once
// TCanvas: pen, brush, font and the drawing operations the components use.
#include <string>
#include <string_view>

#include "platform/core/Object.h"
#include "platform/graphics/Device.h"
#include "platform/graphics/Pens.h"
#include "platform/core/Api.h"

namespace barcd {

class TCanvas;
using HDC = const TCanvas*;

inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

// Pixels per inch of the canvas's device; 0 for other indexes and for a canvas without one.
BARCD_API int GetDeviceCaps(HDC handle, int index);

class BARCD_API TCanvas : public TObject {
public:
    TCanvas() = default;
    explicit TCanvas(TCanvasDevice* device) : Device(device) {}

    TPen Pen;
    TBrush Brush;
    TFont Font;

    // Coordinates and extents are pixels of the device, in the canvas's own coordinates
    // (the offset moves them onto the device).
    void Rectangle(int X1, int Y1, int X2, int Y2);
    // Text in 8-bit Latin-1, as the components hold theirs.
    void TextOut(int X, int Y, std::string_view Text);
    TSize TextExtent(std::string_view Text) const;
    // Unicode text in UTF-8: captions, report labels, what people wrote.
    void TextOutUtf8(int X, int Y, std::string_view Text);
    TSize TextExtentUtf8(std::string_view Text) const;
    // The area drawing may touch, in this canvas's own coordinates.
    TRect GetClipRect() const;
    HDC Handle() const { return this; }

    // Host side: where this canvas draws. Offset maps canvas coordinates to device ones;
    // the clip is in canvas coordinates. Without a device, drawing goes nowhere.
    void SetDevice(TCanvasDevice* device) { Device = device; }
    TCanvasDevice* GetDevice() const { return Device; }
    void SetOffset(TPoint offset) { Offset = offset; }
    void SetClip(const TRect& clip) { Clip = clip; HasClip = true; }
    void ClearClip() { HasClip = false; }
    // While a probe is set, what each Rectangle and TextOut would touch (canvas coordinates,
    // before clipping) is added to it, so a host learns whether a drawing was clipped.
    void SetInkProbe(TRect* probe) { InkProbe = probe; }
    TRect* GetInkProbe() const { return InkProbe; }

private:
    BARCD_LOCAL TRect DeviceClip() const;

    TCanvasDevice* Device = nullptr;
    TPoint Offset;
    TRect Clip;
    bool HasClip = false;
    TRect* InkProbe = nullptr;
};

}  // namespace barcd
