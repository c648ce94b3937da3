#include "platform/graphics/CairoDevice.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/core/Latin1.h"
#include "platform/core/Rounding.h"
#include "platform/graphics/FontsCairo.h"
#include "platform/graphics/PngWriter.h"
#include "platform/graphics/RectangleGeometry.h"

namespace barcd {

namespace {

void SetColor(cairo_t* cr, TColor c) {
    cairo_set_source_rgb(cr, RedOf(c) / 255.0, GreenOf(c) / 255.0, BlueOf(c) / 255.0);
}

}  // namespace

std::string ImageSizeProblem(std::int64_t width, std::int64_t height) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width > MaxImageSide || height > MaxImageSide)
        return "an image of " + size + " pixels is too large: an image holds at most " +
               std::to_string(MaxImageSide) + " pixels each way";
    if (width * height > MaxImagePixels)
        return "an image of " + size + " pixels is too large: an image holds at most " +
               std::to_string(MaxImagePixels) + " pixels in all";
    return {};
}

namespace detail {
void TCairoDeleter::operator()(cairo_t* cr) const { cairo_destroy(cr); }
void TCairoDeleter::operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
}  // namespace detail

TCairoDevice::TCairoDevice(int width, int height, int ppiX, int ppiY)
    : Width(std::max(width, 1)), Height(std::max(height, 1)), PpiX(ppiX), PpiY(ppiY) {
    if (ppiX <= 0 || ppiY <= 0)
        throw EDeviceError("a device needs a positive resolution, not " + std::to_string(ppiX) +
                           " x " + std::to_string(ppiY) + " pixels per inch");
}

TCairoDevice::~TCairoDevice() = default;

void TCairoDevice::Attach(cairo_surface_t* surface, bool isImage, const char* what) {
    Surface.reset(surface);
    IsImage = isImage;
    cairo_status_t status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        throw EDeviceError(std::string("cannot make ") + what + ": " +
                           cairo_status_to_string(status));
    Cr.reset(cairo_create(surface));
    status = cairo_status(Cr.get());
    if (status != CAIRO_STATUS_SUCCESS)
        throw EDeviceError(std::string("cannot draw on ") + what + ": " +
                           cairo_status_to_string(status));
    // Rectangles sit on whole pixels; antialiasing would only blur their edges.
    cairo_set_antialias(Cr.get(), CAIRO_ANTIALIAS_NONE);
    if (!isImage) cairo_scale(Cr.get(), 72.0 / PpiX, 72.0 / PpiY);
}

void TCairoDevice::Fail(std::string why) {
    if (Failure.empty()) Failure = std::move(why);
}

bool TCairoDevice::Ok(std::string* error) const {
    std::string why = Failure;
    if (why.empty() && Surface && Cr) {
        cairo_status_t status = cairo_surface_status(Surface.get());
        if (status == CAIRO_STATUS_SUCCESS) status = cairo_status(Cr.get());
        if (status != CAIRO_STATUS_SUCCESS) why = cairo_status_to_string(status);
    }
    if (why.empty()) return true;
    if (error) *error = why;
    return false;
}

void TCairoDevice::Fill(const TRect& given, TColor color, const TRect& clip) {
    // Whole-pixel rectangles clip exactly by intersection; no clip path is needed.
    const TRect r = given.Intersect(clip);
    if (r.IsEmpty()) return;
    SetColor(Cr.get(), color);
    cairo_rectangle(Cr.get(), r.Left, r.Top, static_cast<double>(r.Width()),
                    static_cast<double>(r.Height()));
    cairo_fill(Cr.get());
}

void TCairoDevice::Rectangle(const TRect& corners, const TPen& pen, const TBrush& brush,
                             const TRect& clip) {
    if (clip.IsEmpty() || !Cr) return;
    const TRectangleGeometry g = RectangleGeometry(corners, pen, brush);
    const TRect& o = g.FrameOuter;
    const int w = g.FrameWidth;
    if (w == 1 && brush.Style == TBrushStyle::bsSolid && pen.Color == brush.Color) {
        Fill(o, pen.Color, clip);  // the common case: one solid element
        return;
    }
    Fill(g.Interior, brush.Color, clip);
    if (o.IsEmpty()) return;
    const int top = ClampedAdd(o.Top, w);
    const int bottom = ClampedAdd(o.Bottom, -std::int64_t{w});
    Fill({o.Left, o.Top, o.Right, top}, pen.Color, clip);
    Fill({o.Left, bottom, o.Right, o.Bottom}, pen.Color, clip);
    Fill({o.Left, top, ClampedAdd(o.Left, w), bottom}, pen.Color, clip);
    Fill({ClampedAdd(o.Right, -std::int64_t{w}), top, o.Right, bottom}, pen.Color, clip);
}

void TCairoDevice::TextOut(TPoint at, std::string_view latin1, const TFont& font,
                           const TBrush& brush, const TRect& clip) {
    if (clip.IsEmpty() || latin1.empty() || !Cr) return;
    TCairoFont resolved = ResolveCairoFont(font);
    if (!(resolved.Metrics.EmPixels > 0 && resolved.Metrics.EmPixels <= MaxFontPixels)) {
        Fail("the font " + font.Name + " cannot be set " + std::to_string(font.Height) +
             " pixels high: text is drawn up to " + std::to_string(int(MaxFontPixels)) +
             " pixels");
        return;
    }
    std::string utf8 = Latin1ToUtf8(latin1);
    const TSize cell = MeasureText(font, latin1);
    const TRect cellRect{at.X, at.Y, ClampedAdd(at.X, cell.Width), ClampedAdd(at.Y, cell.Height)};
    if (brush.Style == TBrushStyle::bsSolid) Fill(cellRect, brush.Color, clip);
    cairo_t* cr = Cr.get();
    cairo_save(cr);
    // Ink may reach a little past the cell (italics, some accents), never past the clip.
    cairo_rectangle(cr, clip.Left, clip.Top, static_cast<double>(clip.Width()),
                    static_cast<double>(clip.Height()));
    cairo_clip(cr);
    cairo_set_font_face(cr, resolved.Face);
    cairo_set_font_size(cr, resolved.Metrics.EmPixels);
    if (IsImage) cairo_set_font_options(cr, ImageFontOptions());
    // Very large glyphs are filled as paths, which take the context's antialiasing.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    SetColor(cr, font.Color);
    cairo_move_to(cr, at.X, static_cast<double>(at.Y) + resolved.Metrics.Ascent);
    cairo_show_text(cr, utf8.c_str());
    cairo_restore(cr);
}

TImageDevice::TImageDevice(int width, int height, int ppiX, int ppiY, TColor background)
    : TCairoDevice(width, height, ppiX, ppiY) {
    if (std::string problem = ImageSizeProblem(Width, Height); !problem.empty())
        throw EDeviceError(problem);
    Attach(cairo_image_surface_create(CAIRO_FORMAT_RGB24, Width, Height), true,
           "an image surface");
    Clear(background);
}

void TImageDevice::Clear(TColor color) {
    cairo_t* cr = Cr.get();
    if (!cr) return;
    cairo_save(cr);
    SetColor(cr, color);
    cairo_paint(cr);
    cairo_restore(cr);
}

void TImageDevice::Fill(const TRect& given, TColor color, const TRect& clip) {
    const TRect r = given.Intersect(clip).Intersect(Extent());
    if (r.IsEmpty()) return;
    cairo_surface_t* surface = Surface.get();
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
    const std::uint32_t px = 0xFF000000u | (static_cast<std::uint32_t>(RedOf(color)) << 16) |
                             (static_cast<std::uint32_t>(GreenOf(color)) << 8) |
                             static_cast<std::uint32_t>(BlueOf(color));
    for (int y = r.Top; y < r.Bottom; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        std::fill(row + r.Left, row + r.Right, px);
    }
    cairo_surface_mark_dirty_rectangle(surface, r.Left, r.Top, static_cast<int>(r.Width()),
                                       static_cast<int>(r.Height()));
}

TColor TImageDevice::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return clWhite;
    cairo_surface_t* surface = Surface.get();
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
    std::uint32_t px = *reinterpret_cast<const std::uint32_t*>(
        data + static_cast<std::size_t>(y) * stride + 4 * static_cast<std::size_t>(x));
    return RGBColor((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
}

bool TImageDevice::SavePng(TByteSink& out, std::string* error) const {
    if (!Ok(error)) return false;
    cairo_surface_flush(Surface.get());
    TPngImage image;
    image.Width = Width;
    image.Height = Height;
    image.Data = cairo_image_surface_get_data(Surface.get());
    image.Stride = cairo_image_surface_get_stride(Surface.get());
    image.PixelsPerInchX = PpiX;
    image.PixelsPerInchY = PpiY;
    return WritePng(out, image, error);
}

bool TImageDevice::SavePng(const std::string& path, std::string* error) const {
    if (!Ok(error)) return false;
    auto file = TOutputFile::Open(path, error);
    return file && SavePng(*file, error) && file->Commit(error);
}

struct TVectorDevice::TStream {
    TByteSink* Out = nullptr;

    static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
        auto* stream = static_cast<TStream*>(closure);
        return stream->Out->Write(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
    }
};

TVectorDevice::TVectorDevice(TFormat format, TByteSink& out, int width, int height, int ppiX,
                             int ppiY)
    : TCairoDevice(width, height, ppiX, ppiY), Stream(std::make_unique<TStream>()) {
    Stream->Out = &out;
    const double wPt = Width * 72.0 / PpiX;
    const double hPt = Height * 72.0 / PpiY;
    cairo_surface_t* surface =
        format == TFormat::Pdf
            ? cairo_pdf_surface_create_for_stream(&TStream::Write, Stream.get(), wPt, hPt)
            : cairo_svg_surface_create_for_stream(&TStream::Write, Stream.get(), wPt, hPt);
    Attach(surface, false, format == TFormat::Pdf ? "a PDF surface" : "an SVG surface");
}

TVectorDevice::~TVectorDevice() {
    std::string ignored;
    if (!Finished && Surface) Finish(&ignored);
}

void TVectorDevice::NewPage() {
    if (Cr) cairo_show_page(Cr.get());
}

bool TVectorDevice::Finish(std::string* error) {
    if (!Surface) return false;
    if (!Finished) {
        Finished = true;
        cairo_surface_finish(Surface.get());
    }
    // A failed write says best why: the sink names the file and the system's reason.
    if (Stream->Out->Failed()) {
        if (error) *error = Stream->Out->Error();
        return false;
    }
    return Ok(error);
}

}  // namespace barcd
