#include "platform/graphics/CairoDevice.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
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

// Glyphs past this size are beyond what the font rasteriser takes.
constexpr double MaxFontPixels = 16384;

cairo_user_data_key_t PixelMemoryKey;

// An image surface on memory of its own, not cleared: every image is painted its background
// colour at once, so Cairo's zeroing would be a second pass over all of it for nothing.
cairo_surface_t* CreateImageSurface(cairo_format_t format, int width, int height) {
    const int stride = cairo_format_stride_for_width(format, width);
    if (stride <= 0) return cairo_image_surface_create(format, width, height);  // its error
    void* memory = std::malloc(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    if (memory == nullptr) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(memory), format, width, height, stride);
    if (cairo_surface_set_user_data(surface, &PixelMemoryKey, memory, std::free) !=
        CAIRO_STATUS_SUCCESS)
        std::free(memory);  // surface is in an error state and holds nothing
    return surface;
}

std::string OutOfMemory(int width, int height) {
    return "out of memory for an image of " + std::to_string(width) + " x " +
           std::to_string(height) + " pixels";
}

std::uint32_t Rgb24(TColor color) {
    return (static_cast<std::uint32_t>(RedOf(color)) << 16) |
           (static_cast<std::uint32_t>(GreenOf(color)) << 8) |
           static_cast<std::uint32_t>(BlueOf(color));
}

// Options of the text on image surfaces: hinted, and antialiased in grey or not at all.
cairo_font_options_t* BilevelFontOptions() {
    static cairo_font_options_t* options = [] {
        cairo_font_options_t* o = cairo_font_options_copy(ImageFontOptions());
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_NONE);
        return o;
    }();
    return options;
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

void TCairoDevice::SetTextSource(TColor color) { SetColor(Cr.get(), color); }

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
    const bool bilevel = BilevelText();
    if (IsImage) cairo_set_font_options(cr, bilevel ? BilevelFontOptions() : ImageFontOptions());
    // Very large glyphs are filled as paths, which take the context's antialiasing.
    cairo_set_antialias(cr, bilevel ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
    SetTextSource(font.Color);
    cairo_move_to(cr, at.X, static_cast<double>(at.Y) + resolved.Metrics.Ascent);
    cairo_show_text(cr, utf8.c_str());
    cairo_restore(cr);
}

TImageDevice::TImageDevice(int width, int height, int ppiX, int ppiY, TColor background,
                           TPixelFormat format, TTextRendering text)
    : TCairoDevice(width, height, ppiX, ppiY), Text(text) {
    if (std::string problem = ImageSizeProblem(Width, Height); !problem.empty())
        throw EDeviceError(problem);
    // Indexed pixels live in an 8-bit alpha surface: Cairo draws glyphs into it like into any
    // other, each byte being an index rather than a coverage (see SetTextSource).
    Indexed = format == TPixelFormat::Indexed;
    cairo_surface_t* surface =
        CreateImageSurface(Indexed ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_RGB24, Width, Height);
    if (surface == nullptr) throw EDeviceError(OutOfMemory(Width, Height));
    Attach(surface, true, "an image surface");
    Clear(background);
}

int TImageDevice::IndexOf(TColor color) {
    const std::uint32_t rgb = Rgb24(color);
    if (PaletteCount > 0 && Palette[LastIndex] == rgb) return LastIndex;
    for (int i = 0; i < PaletteCount; ++i)
        if (Palette[i] == rgb) return LastIndex = i;
    if (PaletteCount == static_cast<int>(Palette.size())) return -1;
    Palette[PaletteCount] = rgb;
    return LastIndex = PaletteCount++;
}

void TImageDevice::ToRgb() {
    if (!Indexed) return;
    Flush();
    cairo_surface_t* from = Surface.get();
    cairo_surface_flush(from);
    const unsigned char* source = cairo_image_surface_get_data(from);
    const auto sourceStride = static_cast<std::size_t>(cairo_image_surface_get_stride(from));
    cairo_surface_t* to = CreateImageSurface(CAIRO_FORMAT_RGB24, Width, Height);
    if (to == nullptr || cairo_surface_status(to) != CAIRO_STATUS_SUCCESS) {
        if (to) cairo_surface_destroy(to);
        Fail(OutOfMemory(Width, Height));
        return;
    }
    unsigned char* target = cairo_image_surface_get_data(to);
    const auto targetStride = static_cast<std::size_t>(cairo_image_surface_get_stride(to));
    for (int y = 0; y < Height; ++y) {
        const unsigned char* in = source + static_cast<std::size_t>(y) * sourceStride;
        auto* out = reinterpret_cast<std::uint32_t*>(target + static_cast<std::size_t>(y) * targetStride);
        for (int x = 0; x < Width; ++x) out[x] = 0xFF000000u | Palette[in[x]];
    }
    cairo_surface_mark_dirty(to);
    Indexed = false;
    RgbView = {};
    Attach(to, true, "an image surface");
}

void TImageDevice::Clear(TColor color) {
    Pending.clear();
    cairo_surface_t* surface = Surface.get();
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return;
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
    if (Indexed) {
        // The palette starts again: an image of one colour.
        Palette[0] = Rgb24(color);
        PaletteCount = 1;
        LastIndex = 0;
        std::memset(data, 0, stride * static_cast<std::size_t>(Height));
    } else {
        const std::uint32_t px = 0xFF000000u | Rgb24(color);
        for (int y = 0; y < Height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
            std::fill(row, row + Width, px);
        }
    }
    cairo_surface_mark_dirty(surface);
}

void TImageDevice::Fill(const TRect& given, TColor color, const TRect& clip) {
    const TRect r = given.Intersect(clip).Intersect(Extent());
    if (r.IsEmpty()) return;
    std::uint32_t value = 0xFF000000u | Rgb24(color);
    if (Indexed) {
        const int index = IndexOf(color);
        if (index < 0) ToRgb();
        if (Indexed && index < 0) return;  // could not turn: the failure stays in Ok
        if (Indexed) value = static_cast<std::uint32_t>(index);
        else value = 0xFF000000u | Rgb24(color);
    }
    // Painting a whole band at once pays from a few fills on; a bound keeps the list short.
    constexpr std::size_t MaxPending = 4096;
    if (Pending.size() == MaxPending) Flush();
    Pending.push_back({r, value});
}

namespace {

template <typename TPixel>
void FillSpan(unsigned char* row, int left, int right, std::uint32_t value) {
    auto* p = reinterpret_cast<TPixel*>(row) + left;
    std::fill(p, p + (right - left), static_cast<TPixel>(value));
}

}  // namespace

void TImageDevice::Flush() const {
    if (Pending.empty()) return;
    cairo_surface_t* surface = Surface.get();
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        PaintPending();
    }
    Pending.clear();
}

void TImageDevice::PaintPending() const {
    cairo_surface_t* surface = Surface.get();
    unsigned char* data = cairo_image_surface_get_data(surface);
    if (data == nullptr) return;
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
    const std::size_t pixelBytes = Indexed ? 1 : 4;
    auto paintRow = [&](unsigned char* row, int y) {
        for (const TPendingFill& f : Pending) {
            if (y < f.Area.Top || y >= f.Area.Bottom) continue;
            if (Indexed) FillSpan<std::uint8_t>(row, f.Area.Left, f.Area.Right, f.Value);
            else FillSpan<std::uint32_t>(row, f.Area.Left, f.Area.Right, f.Value);
        }
    };
    // Bands of rows that the same fills cover, between the fills' top and bottom edges.
    std::vector<int> edges;
    edges.reserve(Pending.size() * 2);
    TRect dirty = Pending.front().Area;
    for (const TPendingFill& f : Pending) {
        edges.push_back(f.Area.Top);
        edges.push_back(f.Area.Bottom);
        dirty = dirty.Union(f.Area);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    // Only the columns some fill reaches are compared and copied.
    const std::size_t offset = static_cast<std::size_t>(dirty.Left) * pixelBytes;
    const std::size_t spanBytes = static_cast<std::size_t>(dirty.Width()) * pixelBytes;
    std::vector<unsigned char> before(spanBytes);
    for (std::size_t band = 0; band + 1 < edges.size(); ++band) {
        const int top = edges[band];
        const int bottom = edges[band + 1];
        unsigned char* first = data + static_cast<std::size_t>(top) * stride;
        if (bottom - top > 1) std::memcpy(before.data(), first + offset, spanBytes);
        paintRow(first, top);
        // A row that was as the band's first was becomes as that one is now.
        for (int y = top + 1; y < bottom; ++y) {
            unsigned char* row = data + static_cast<std::size_t>(y) * stride;
            if (std::memcmp(row + offset, before.data(), spanBytes) == 0)
                std::memcpy(row + offset, first + offset, spanBytes);
            else
                paintRow(row, y);
        }
    }
    cairo_surface_mark_dirty_rectangle(surface, dirty.Left, dirty.Top, static_cast<int>(dirty.Width()),
                                       static_cast<int>(dirty.Height()));
}

void TImageDevice::TextOut(TPoint at, std::string_view latin1, const TFont& font,
                           const TBrush& brush, const TRect& clip) {
    // An index is exact only where a glyph covers a pixel wholly or not at all; both colours
    // are looked up first, so the image never changes form halfway through the text.
    if (Indexed && !(BilevelText() && IndexOf(font.Color) >= 0 &&
                     (brush.Style != TBrushStyle::bsSolid || IndexOf(brush.Color) >= 0))) {
        ToRgb();
        if (Indexed) return;  // could not turn: the failure stays in Ok
    }
    TCairoDevice::TextOut(at, latin1, font, brush, clip);
}

void TImageDevice::SetTextSource(TColor color) {
    // Glyphs go straight into the pixels: the fills before them (the cell's among them) first.
    Flush();
    if (!Indexed) {
        TCairoDevice::SetTextSource(color);
        return;
    }
    // The alpha of the source is the colour's index (k / 255 gives exactly k), put in place
    // of what was there wherever a glyph covers a pixel.
    cairo_set_operator(Cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(Cr.get(), 0, 0, 0, IndexOf(color) / 255.0);
}

TColor TImageDevice::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return clWhite;
    Flush();
    cairo_surface_t* surface = Surface.get();
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
    const unsigned char* at = data + static_cast<std::size_t>(y) * stride;
    std::uint32_t px = 0;
    if (Indexed) px = Palette[at[x]];
    else std::memcpy(&px, at + 4 * static_cast<std::size_t>(x), sizeof px);
    return RGBColor((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
}

TImageDevice::TPixels TImageDevice::Pixels() const {
    Flush();
    cairo_surface_t* surface = Surface.get();
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    if (!Indexed) return {data, Width, Height, stride};
    RgbView.resize(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height));
    for (int y = 0; y < Height; ++y) {
        const unsigned char* in = data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        std::uint32_t* out = RgbView.data() + static_cast<std::size_t>(y) * Width;
        for (int x = 0; x < Width; ++x) out[x] = 0xFF000000u | Palette[in[x]];
    }
    return {reinterpret_cast<const std::uint8_t*>(RgbView.data()), Width, Height, Width * 4};
}

bool TImageDevice::SavePng(TByteSink& out, std::string* error) const {
    if (!Ok(error)) return false;
    Flush();
    cairo_surface_flush(Surface.get());
    TPngImage image;
    image.Width = Width;
    image.Height = Height;
    image.Data = cairo_image_surface_get_data(Surface.get());
    image.Stride = cairo_image_surface_get_stride(Surface.get());
    image.PixelsPerInchX = PpiX;
    image.PixelsPerInchY = PpiY;
    if (Indexed) image.Palette = Palette.data();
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
                             int ppiY, TFillMerging merging)
    : TCairoDevice(width, height, ppiX, ppiY), Stream(std::make_unique<TStream>()),
      Merging(merging == TFillMerging::Merge) {
    Stream->Out = &out;
    const double wPt = Width * 72.0 / PpiX;
    const double hPt = Height * 72.0 / PpiY;
    cairo_surface_t* surface =
        format == TFormat::Pdf
            ? cairo_pdf_surface_create_for_stream(&TStream::Write, Stream.get(), wPt, hPt)
            : cairo_svg_surface_create_for_stream(&TStream::Write, Stream.get(), wPt, hPt);
    Attach(surface, false, format == TFormat::Pdf ? "a PDF surface" : "an SVG surface");
    // No creation date: the same drawing gives the same bytes, whenever it is written.
    if (format == TFormat::Pdf)
        cairo_pdf_surface_set_metadata(Surface.get(), CAIRO_PDF_METADATA_CREATE_DATE, "");
}

TVectorDevice::~TVectorDevice() {
    std::string ignored;
    if (!Finished && Surface) Finish(&ignored);
}

void TVectorDevice::Fill(const TRect& given, TColor color, const TRect& clip) {
    const TRect r = given.Intersect(clip);
    if (r.IsEmpty() || !Cr) return;
    if (HasPendingFill && color == PendingColor) {
        TRect& p = PendingArea;
        if (r.Top == p.Top && r.Bottom == p.Bottom && r.Left == p.Right) {
            p.Right = r.Right;  // the next module of a bar, or of a space
            return;
        }
        if (r.Left == p.Left && r.Right == p.Right && r.Top == p.Bottom) {
            p.Bottom = r.Bottom;
            return;
        }
    }
    FlushFill();
    PendingArea = r;
    PendingColor = color;
    HasPendingFill = true;
    if (!Merging) FlushFill();
}

void TVectorDevice::FlushFill() {
    if (!HasPendingFill) return;
    HasPendingFill = false;
    cairo_t* cr = Cr.get();
    // A colour set once serves every fill in it: Cairo makes a new pattern for each setting.
    if (!HasSource || SourceColor != PendingColor) {
        SetColor(cr, PendingColor);
        SourceColor = PendingColor;
        HasSource = true;
    }
    const TRect& r = PendingArea;
    cairo_rectangle(cr, r.Left, r.Top, static_cast<double>(r.Width()),
                    static_cast<double>(r.Height()));
    cairo_fill(cr);
}

void TVectorDevice::TextOut(TPoint at, std::string_view latin1, const TFont& font,
                            const TBrush& brush, const TRect& clip) {
    TCairoDevice::TextOut(at, latin1, font, brush, clip);
    FlushFill();  // the cell's fill, when the text was cut away
    HasSource = false;  // the text set a colour of its own
}

void TVectorDevice::SetTextSource(TColor color) {
    FlushFill();
    TCairoDevice::SetTextSource(color);
    HasSource = false;
}

void TVectorDevice::NewPage() {
    FlushFill();
    if (Cr) cairo_show_page(Cr.get());
}

bool TVectorDevice::Finish(std::string* error) {
    if (!Surface) return false;
    FlushFill();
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
