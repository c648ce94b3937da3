#include "platform/graphics/CairoDevice.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/core/Latin1.h"
#include "platform/graphics/FontsCairo.h"
#include "platform/graphics/PngWriter.h"
#include "platform/graphics/RectangleGeometry.h"

namespace barcd {

namespace {

void SetColor(cairo_t* cr, TColor c) {
    cairo_set_source_rgb(cr, RedOf(c) / 255.0, GreenOf(c) / 255.0, BlueOf(c) / 255.0);
}

}  // namespace

TCairoDevice::TCairoDevice(int width, int height, int ppiX, int ppiY)
    : Width(width), Height(height), PpiX(ppiX), PpiY(ppiY) {}

TCairoDevice::~TCairoDevice() {
    if (Cr) cairo_destroy(Cr);
    if (Surface) cairo_surface_destroy(Surface);
}

void TCairoDevice::Attach(cairo_surface_t* surface, bool isImage) {
    Surface = surface;
    IsImage = isImage;
    Cr = cairo_create(surface);
    // Rectangles sit on whole pixels; antialiasing would only blur their edges.
    cairo_set_antialias(Cr, CAIRO_ANTIALIAS_NONE);
    if (!isImage) cairo_scale(Cr, 72.0 / PpiX, 72.0 / PpiY);
}

void TCairoDevice::Fill(const TRect& given, TColor color, const TRect& clip) {
    // Whole-pixel rectangles clip exactly by intersection; no clip path is needed.
    const TRect r = given.Intersect(clip);
    if (r.IsEmpty()) return;
    SetColor(Cr, color);
    cairo_rectangle(Cr, r.Left, r.Top, r.Width(), r.Height());
    cairo_fill(Cr);
}

void TCairoDevice::Rectangle(const TRect& corners, const TPen& pen, const TBrush& brush,
                             const TRect& clip) {
    if (clip.IsEmpty()) return;
    const TRectangleGeometry g = RectangleGeometry(corners, pen, brush);
    const TRect& o = g.FrameOuter;
    const int w = g.FrameWidth;
    if (w == 1 && brush.Style == TBrushStyle::bsSolid && pen.Color == brush.Color) {
        Fill(o, pen.Color, clip);  // the common case: one solid element
        return;
    }
    Fill(g.Interior, brush.Color, clip);
    if (o.IsEmpty()) return;
    Fill({o.Left, o.Top, o.Right, o.Top + w}, pen.Color, clip);
    Fill({o.Left, o.Bottom - w, o.Right, o.Bottom}, pen.Color, clip);
    Fill({o.Left, o.Top + w, o.Left + w, o.Bottom - w}, pen.Color, clip);
    Fill({o.Right - w, o.Top + w, o.Right, o.Bottom - w}, pen.Color, clip);
}

void TCairoDevice::TextOut(TPoint at, std::string_view latin1, const TFont& font,
                           const TBrush& brush, const TRect& clip) {
    if (clip.IsEmpty() || latin1.empty()) return;
    TCairoFont resolved = ResolveCairoFont(font);
    std::string utf8 = Latin1ToUtf8(latin1);
    const TSize cell = MeasureText(font, latin1);
    const TRect cellRect{at.X, at.Y, at.X + cell.Width, at.Y + cell.Height};
    if (brush.Style == TBrushStyle::bsSolid) Fill(cellRect, brush.Color, clip);
    cairo_save(Cr);
    // Ink may reach a little past the cell (italics, some accents), never past the clip.
    cairo_rectangle(Cr, clip.Left, clip.Top, clip.Width(), clip.Height());
    cairo_clip(Cr);
    cairo_set_font_face(Cr, resolved.Face);
    cairo_set_font_size(Cr, resolved.Metrics.EmPixels);
    if (IsImage) cairo_set_font_options(Cr, ImageFontOptions());
    // Very large glyphs are filled as paths, which take the context's antialiasing.
    cairo_set_antialias(Cr, CAIRO_ANTIALIAS_GRAY);
    SetColor(Cr, font.Color);
    cairo_move_to(Cr, at.X, at.Y + resolved.Metrics.Ascent);
    cairo_show_text(Cr, utf8.c_str());
    cairo_restore(Cr);
}

TImageDevice::TImageDevice(int width, int height, int ppiX, int ppiY, TColor background)
    : TCairoDevice(std::max(width, 1), std::max(height, 1), ppiX, ppiY) {
    Attach(cairo_image_surface_create(CAIRO_FORMAT_RGB24, Width, Height), true);
    Clear(background);
}

void TImageDevice::Clear(TColor color) {
    cairo_save(Cr);
    SetColor(Cr, color);
    cairo_paint(Cr);
    cairo_restore(Cr);
}

void TImageDevice::Fill(const TRect& given, TColor color, const TRect& clip) {
    const TRect r = given.Intersect(clip).Intersect(Extent());
    if (r.IsEmpty()) return;
    cairo_surface_flush(Surface);
    unsigned char* data = cairo_image_surface_get_data(Surface);
    const int stride = cairo_image_surface_get_stride(Surface);
    const std::uint32_t px = 0xFF000000u | (static_cast<std::uint32_t>(RedOf(color)) << 16) |
                             (static_cast<std::uint32_t>(GreenOf(color)) << 8) |
                             static_cast<std::uint32_t>(BlueOf(color));
    for (int y = r.Top; y < r.Bottom; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        std::fill(row + r.Left, row + r.Right, px);
    }
    cairo_surface_mark_dirty_rectangle(Surface, r.Left, r.Top, r.Width(), r.Height());
}

TColor TImageDevice::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return clWhite;
    cairo_surface_flush(Surface);
    const unsigned char* data = cairo_image_surface_get_data(Surface);
    const int stride = cairo_image_surface_get_stride(Surface);
    std::uint32_t px = *reinterpret_cast<const std::uint32_t*>(data + y * stride + 4 * x);
    return RGBColor((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
}

bool TImageDevice::SavePng(const std::string& path, std::string* error) const {
    cairo_surface_flush(Surface);
    TPngImage image;
    image.Width = Width;
    image.Height = Height;
    image.Data = cairo_image_surface_get_data(Surface);
    image.Stride = cairo_image_surface_get_stride(Surface);
    image.PixelsPerInchX = PpiX;
    image.PixelsPerInchY = PpiY;
    return WritePng(path, image, error);
}

TVectorDevice::TVectorDevice(TFormat format, const std::string& path, int width, int height,
                             int ppiX, int ppiY)
    : TCairoDevice(std::max(width, 1), std::max(height, 1), ppiX, ppiY) {
    const double wPt = Width * 72.0 / PpiX;
    const double hPt = Height * 72.0 / PpiY;
    cairo_surface_t* surface = format == TFormat::Pdf
                                   ? cairo_pdf_surface_create(path.c_str(), wPt, hPt)
                                   : cairo_svg_surface_create(path.c_str(), wPt, hPt);
    Attach(surface, false);
}

TVectorDevice::~TVectorDevice() {
    std::string ignored;
    if (!Finished) Finish(&ignored);
}

bool TVectorDevice::Ok(std::string* error) const {
    cairo_status_t status = cairo_surface_status(Surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_status(Cr);
    if (status == CAIRO_STATUS_SUCCESS) return true;
    if (error) *error = cairo_status_to_string(status);
    return false;
}

void TVectorDevice::NewPage() { cairo_show_page(Cr); }

bool TVectorDevice::Finish(std::string* error) {
    if (Finished) return Ok(error);
    Finished = true;
    cairo_surface_finish(Surface);
    return Ok(error);
}

}  // namespace barcd
