#pragma once
// A device that keeps every operation, for tests, for explaining a drawing, and for replaying
// it onto a real device once its extent is known.
#include <string>
#include <vector>

#include "platform/graphics/Device.h"
#include "platform/core/Api.h"

namespace barcd {

struct BARCD_API TRecordedOp {
    enum class TKind { Rect, Text };
    TKind Kind = TKind::Rect;
    TRect Rect;        // Rect: the corners as given; Text: the text cell
    TPen Pen;          // Rect only
    TBrush Brush;
    TPoint At;         // Text only: the cell's top-left corner
    std::string Text;  // UTF-8
    TFont Font;
    TRect Clip;

    // The pixels the operation can touch, clip applied.
    TRect Covered() const;
};

class BARCD_API TRecordingDevice : public TCanvasDevice {
public:
    // width, height: its extent in device pixels; ppiX, ppiY: pixels per inch.
    TRecordingDevice(int width, int height, int ppiX, int ppiY)
        : Width(width), Height(height), PpiX(ppiX), PpiY(ppiY) {}

    int PixelsPerInchX() const override { return PpiX; }
    int PixelsPerInchY() const override { return PpiY; }
    TRect Extent() const override { return {0, 0, Width, Height}; }
    void Rectangle(const TRect& r, const TPen& pen, const TBrush& brush,
                   const TRect& clip) override;
    void TextOut(TPoint at, std::string_view utf8, const TFont& font, const TBrush& brush,
                 const TRect& clip) override;

    const std::vector<TRecordedOp>& Ops() const { return Recorded; }
    void Clear() { Recorded.clear(); }
    // The union of what the operations touch; empty when nothing was drawn.
    TRect DrawnBounds() const;
    // Draws every operation again on target, moved by (dx, dy) device pixels.
    void ReplayOn(TCanvasDevice& target, int dx, int dy) const;

private:
    std::vector<TRecordedOp> Recorded;
    int Width;
    int Height;
    int PpiX;
    int PpiY;
};

}  // namespace barcd
