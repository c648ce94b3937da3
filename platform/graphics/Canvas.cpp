/*
 * Turns drawing in a canvas's own coordinates into calls on its device. Each drawing call first
 * adds its unclipped area to the ink probe, if one is set, then shifts its coordinates by Offset
 * and passes on the clip from DeviceClip. The Latin-1 text methods convert and join the UTF-8
 * ones.
 */
#include "platform/graphics/Canvas.h"

#include "platform/core/Latin1.h"
#include "platform/core/Rounding.h"
#include "platform/graphics/Fonts.h"
#include "platform/graphics/RectangleGeometry.h"

namespace barcd {

int GetDeviceCaps(HDC handle, int index) {
    const TCanvasDevice* device = handle ? handle->GetDevice() : nullptr;
    if (!device) return 0;
    switch (index) {
        case LOGPIXELSX: return device->PixelsPerInchX();
        case LOGPIXELSY: return device->PixelsPerInchY();
        default: return 0;
    }
}

TRect TCanvas::DeviceClip() const {
    TRect clip = Device->Extent();
    // Needs a device, which the callers check. With an offset of 50, a clip over columns 0 to 100
    // becomes 50 to 150, and a device 120 wide cuts it to 50 to 120.
    if (HasClip) clip = clip.Intersect(Clip.Offset(Offset.X, Offset.Y));
    return clip;
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
    if (!Device) return;
    if (InkProbe)
        *InkProbe = InkProbe->Union(RectangleGeometry({X1, Y1, X2, Y2}, Pen, Brush).Covered());
    TRect r{ClampedAdd(X1, Offset.X), ClampedAdd(Y1, Offset.Y), ClampedAdd(X2, Offset.X),
            ClampedAdd(Y2, Offset.Y)};
    Device->Rectangle(r, Pen, Brush, DeviceClip());
}

namespace {

// ASCII bytes are the same in Latin-1 and UTF-8, so such text skips the conversion.
bool IsAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

void TCanvas::TextOut(int X, int Y, std::string_view Text) {
    if (IsAscii(Text)) TextOutUtf8(X, Y, Text);
    else TextOutUtf8(X, Y, Latin1ToUtf8(Text));
}

TSize TCanvas::TextExtent(std::string_view Text) const {
    return IsAscii(Text) ? TextExtentUtf8(Text) : TextExtentUtf8(Latin1ToUtf8(Text));
}

void TCanvas::TextOutUtf8(int X, int Y, std::string_view Text) {
    if (!Device) return;
    if (InkProbe && !Text.empty()) {
        // The whole cell counts as ink, even when the brush leaves it unfilled.
        const TSize cell = MeasureText(Font, Text);
        *InkProbe = InkProbe->Union({X, Y, ClampedAdd(X, cell.Width), ClampedAdd(Y, cell.Height)});
    }
    Device->TextOut({ClampedAdd(X, Offset.X), ClampedAdd(Y, Offset.Y)}, Text, Font, Brush,
                    DeviceClip());
}

TSize TCanvas::TextExtentUtf8(std::string_view Text) const { return MeasureText(Font, Text); }

TRect TCanvas::GetClipRect() const {
    if (HasClip) return Clip;
    if (!Device) return {};
    // The extent is moved back by the offset: 0 to 200 with an offset of 50 gives -50 to 150.
    // Negating in 64 bits avoids overflow for the lowest int.
    return Device->Extent().Offset(ClampToInt32(-std::int64_t{Offset.X}),
                                   ClampToInt32(-std::int64_t{Offset.Y}));
}

}  // namespace barcd
