#pragma once
// What the canvas devices drawn by Cairo share (an image in memory, ImageDevice.h; PDF or SVG
// of true physical size, VectorDevice.h): each owns its Cairo surface and context; devices
// move but are never copied. A device that Cairo cannot create, or an image larger than the
// limits below, is refused with EDeviceError before any memory is touched.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/graphics/Device.h"
#include "platform/graphics/DeviceError.h"
#include "platform/core/Api.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace barcd {

struct TCairoFont;

// An image side may be at most this many pixels (Cairo's own limit) ...
inline constexpr int MaxImageSide = 32767;
// ... and an image at most this many pixels in all (1 GiB of 32-bit pixels).
inline constexpr std::int64_t MaxImagePixels = std::int64_t{1} << 28;

// Why an image of that size (pixels) cannot be made; empty when it can.
BARCD_API std::string ImageSizeProblem(std::int64_t width, std::int64_t height);

namespace detail {
struct BARCD_API TCairoDeleter {
    void operator()(cairo_t* cr) const;
    void operator()(cairo_surface_t* surface) const;
};
}  // namespace detail

class BARCD_API TCairoDevice : public TCanvasDevice {
public:
    TCairoDevice(TCairoDevice&&) noexcept = default;
    TCairoDevice& operator=(TCairoDevice&&) noexcept = default;
    ~TCairoDevice() override;

    int PixelsPerInchX() const override { return PpiX; }
    int PixelsPerInchY() const override { return PpiY; }
    TRect Extent() const override { return {0, 0, Width, Height}; }
    void Rectangle(const TRect& r, const TPen& pen, const TBrush& brush,
                   const TRect& clip) override;
    void TextOut(TPoint at, std::string_view utf8, const TFont& font, const TBrush& brush,
                 const TRect& clip) override;

    // Why Cairo or the device has failed, once it has (the failure stays); empty until then.
    std::string Problem() const;

protected:
    TCairoDevice(int width, int height, int ppiX, int ppiY);
    // Takes the surface; EDeviceError when it or its context is in an error state.
    void Attach(cairo_surface_t* surface, bool isImage, const char* what);
    void Fail(std::string why);

    std::unique_ptr<cairo_surface_t, detail::TCairoDeleter> Surface;
    std::unique_ptr<cairo_t, detail::TCairoDeleter> Cr;
    int Width;
    int Height;
    int PpiX;
    int PpiY;
    std::string Failure;

    // Fills r ∩ clip with one colour.
    virtual void Fill(const TRect& r, TColor color, const TRect& clip);
    // Text in whole pixels of the font colour, without grey edges.
    virtual bool BilevelText() const { return false; }
    // Sets the glyphs of text (UTF-8) whose cell is at at, clipped, after the cell's fill.
    virtual void DrawGlyphs(TPoint at, const std::string& utf8, const TFont& font,
                            const TCairoFont& resolved, const TRect& cell, const TRect& clip);

private:
    bool IsImage = false;
};

}  // namespace barcd
