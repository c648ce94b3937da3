#include "platform/graphics/CairoDevice.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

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

std::string TCairoDevice::Problem() const {
    if (!Failure.empty() || !Surface || !Cr) return Failure;
    cairo_status_t status = cairo_surface_status(Surface.get());
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_status(Cr.get());
    return status == CAIRO_STATUS_SUCCESS ? std::string() : cairo_status_to_string(status);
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

namespace {

// Sets the glyphs of text in its face on cr, the baseline's start at (x, y), in the source.
void ShowGlyphs(cairo_t* cr, double x, double y, const std::string& utf8,
                const TCairoFont& resolved, bool image, bool bilevel) {
    cairo_set_font_face(cr, resolved.Face);
    cairo_set_font_size(cr, resolved.Metrics.EmPixels);
    if (image) cairo_set_font_options(cr, bilevel ? BilevelFontOptions() : ImageFontOptions());
    // Very large glyphs are filled as paths, which take the context's antialiasing.
    cairo_set_antialias(cr, bilevel ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, utf8.c_str());
}

}  // namespace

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
    const TSize cell = MeasureText(font, latin1);
    const TRect cellRect{at.X, at.Y, ClampedAdd(at.X, cell.Width), ClampedAdd(at.Y, cell.Height)};
    if (brush.Style == TBrushStyle::bsSolid) Fill(cellRect, brush.Color, clip);
    DrawGlyphs(at, Latin1ToUtf8(latin1), font, resolved, cellRect, clip);
}

void TCairoDevice::DrawGlyphs(TPoint at, const std::string& utf8, const TFont& font,
                              const TCairoFont& resolved, const TRect&, const TRect& clip) {
    cairo_t* cr = Cr.get();
    cairo_save(cr);
    // Ink may reach a little past the cell (italics, some accents), never past the clip.
    cairo_rectangle(cr, clip.Left, clip.Top, static_cast<double>(clip.Width()),
                    static_cast<double>(clip.Height()));
    cairo_clip(cr);
    SetColor(cr, font.Color);
    ShowGlyphs(cr, at.X, static_cast<double>(at.Y) + resolved.Metrics.Ascent, utf8, resolved,
               IsImage, BilevelText());
    cairo_restore(cr);
}

TImageDevice::TImageDevice(int width, int height, int ppiX, int ppiY, TColor background,
                           TPixelFormat format, TTextRendering text)
    : TCairoDevice(width, height, ppiX, ppiY), Text(text) {
    if (std::string problem = ImageSizeProblem(Width, Height); !problem.empty())
        throw EDeviceError(problem);
    // Indexed pixels are the device's own rows of palette indexes (text is set on a mask of its
    // own and put in by index, see DrawGlyphs); the Cairo surface is a stand-in of one pixel
    // until the image turns to 32-bit colour.
    Indexed = format == TPixelFormat::Indexed;
    cairo_surface_t* surface = Indexed ? cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1)
                                       : CreateImageSurface(CAIRO_FORMAT_RGB24, Width, Height);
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
    cairo_surface_t* to = CreateImageSurface(CAIRO_FORMAT_RGB24, Width, Height);
    if (to == nullptr || cairo_surface_status(to) != CAIRO_STATUS_SUCCESS) {
        if (to) cairo_surface_destroy(to);
        Fail(OutOfMemory(Width, Height));
        return;
    }
    CopyAsRgb(cairo_image_surface_get_data(to),
              static_cast<std::size_t>(cairo_image_surface_get_stride(to)));
    cairo_surface_mark_dirty(to);
    Indexed = false;
    RgbView = {};
    Stored = {};
    RowOf = {};
    Uses = {};
    Unused = {};
    RowClass.assign(static_cast<std::size_t>(Height), 0);
    for (int y = 1; y < Height; ++y) RowClass[static_cast<std::size_t>(y)] = NextClass++;
    Attach(to, true, "an image surface");
}

void TImageDevice::CopyAsRgb(unsigned char* target, std::size_t stride) const {
    for (int y = 0; y < Height; ++y) {
        const unsigned char* in = StoredRow(RowOf[static_cast<std::size_t>(y)]);
        auto* out = reinterpret_cast<std::uint32_t*>(target + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < Width; ++x) out[x] = 0xFF000000u | Palette[in[x]];
    }
}

void TImageDevice::SetRowsApart(int top, int bottom) {
    for (int y = std::max(top, 0); y < std::min(bottom, Height); ++y)
        RowClass[static_cast<std::size_t>(y)] = NextClass++;
}

std::uint32_t TImageDevice::NewStoredRow() const {
    if (!Unused.empty()) {
        const std::uint32_t row = Unused.back();
        Unused.pop_back();
        return row;
    }
    const auto row = static_cast<std::uint32_t>(Uses.size());
    Stored.resize(Stored.size() + static_cast<std::size_t>(Width));
    Uses.push_back(0);
    return row;
}

// Image row y becomes stored row `row`; the row it was is given up when nothing else is it.
void TImageDevice::Reassign(int y, std::uint32_t row) const {
    std::uint32_t& current = RowOf[static_cast<std::size_t>(y)];
    if (--Uses[current] == 0) Unused.push_back(current);
    current = row;
    ++Uses[row];
}

std::uint8_t* TImageDevice::OwnRow(int y) const {
    const std::uint32_t shared = RowOf[static_cast<std::size_t>(y)];
    if (Uses[shared] == 1) return StoredRow(shared);
    const std::uint32_t row = NewStoredRow();
    std::memcpy(StoredRow(row), StoredRow(shared), static_cast<std::size_t>(Width));
    Reassign(y, row);
    return StoredRow(row);
}

void TImageDevice::Clear(TColor color) {
    Pending.clear();
    if (Indexed) {
        // The palette starts again: an image of one colour, one stored row.
        Palette[0] = Rgb24(color);
        PaletteCount = 1;
        LastIndex = 0;
        Stored.assign(static_cast<std::size_t>(Width), 0);
        RowOf.assign(static_cast<std::size_t>(Height), 0);
        Uses.assign(1, static_cast<std::uint32_t>(Height));
        Unused.clear();
        return;
    }
    RowClass.assign(static_cast<std::size_t>(Height), 0);
    NextClass = 1;
    cairo_surface_t* surface = Surface.get();
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return;
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
    const std::uint32_t px = 0xFF000000u | Rgb24(color);
    for (int y = 0; y < Height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        std::fill(row, row + Width, px);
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
    if (Indexed) {
        PaintPendingIndexed();
    } else if (cairo_surface_status(Surface.get()) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(Surface.get());
        PaintPendingRgb();
    }
    Pending.clear();
}

namespace {

// The bands of rows the same pending fills cover, between the fills' top and bottom edges.
template <typename TFills>
std::vector<int> BandEdges(const TFills& fills) {
    std::vector<int> edges;
    edges.reserve(fills.size() * 2);
    for (const auto& f : fills) {
        edges.push_back(f.Area.Top);
        edges.push_back(f.Area.Bottom);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    return edges;
}

}  // namespace

void TImageDevice::PaintPendingIndexed() const {
    const std::vector<int> edges = BandEdges(Pending);
    // For each stored row met in a band: the stored row its image rows become.
    struct TPainted {
        std::uint32_t Before;
        std::uint32_t After;
    };
    std::vector<TPainted> painted;
    for (std::size_t band = 0; band + 1 < edges.size(); ++band) {
        const int top = edges[band];
        const int bottom = edges[band + 1];
        painted.clear();
        for (int y = top; y < bottom;) {
            const std::uint32_t before = RowOf[static_cast<std::size_t>(y)];
            // Rows that follow each other as one stored row move on together.
            int end = y + 1;
            while (end < bottom && RowOf[static_cast<std::size_t>(end)] == before) ++end;
            auto same = std::find_if(painted.begin(), painted.end(),
                                     [&](const TPainted& p) { return p.Before == before; });
            if (same == painted.end()) {
                const std::uint32_t after = NewStoredRow();
                std::uint8_t* row = StoredRow(after);
                std::memcpy(row, StoredRow(before), static_cast<std::size_t>(Width));
                for (const TPendingFill& f : Pending)
                    if (y >= f.Area.Top && y < f.Area.Bottom)
                        FillSpan<std::uint8_t>(row, f.Area.Left, f.Area.Right, f.Value);
                painted.push_back({before, after});
                same = painted.end() - 1;
            }
            const auto count = static_cast<std::uint32_t>(end - y);
            Uses[same->After] += count;
            if ((Uses[before] -= count) == 0) Unused.push_back(before);
            std::fill(RowOf.begin() + y, RowOf.begin() + end, same->After);
            y = end;
        }
    }
}

void TImageDevice::PaintPendingRgb() const {
    cairo_surface_t* surface = Surface.get();
    unsigned char* data = cairo_image_surface_get_data(surface);
    if (data == nullptr) return;
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
    auto paintRow = [&](unsigned char* row, int y) {
        for (const TPendingFill& f : Pending)
            if (y >= f.Area.Top && y < f.Area.Bottom)
                FillSpan<std::uint32_t>(row, f.Area.Left, f.Area.Right, f.Value);
    };
    const std::vector<int> edges = BandEdges(Pending);
    TRect dirty = Pending.front().Area;
    for (const TPendingFill& f : Pending) dirty = dirty.Union(f.Area);
    // Only the columns some fill reaches are copied.
    const std::size_t offset = static_cast<std::size_t>(dirty.Left) * 4;
    const std::size_t spanBytes = static_cast<std::size_t>(dirty.Width()) * 4;
    // For each class met in a band: the row painted for it, and the class its rows become.
    struct TPainted {
        std::uint32_t Before;
        std::uint32_t After;
        const unsigned char* Row;
    };
    std::vector<TPainted> painted;
    for (std::size_t band = 0; band + 1 < edges.size(); ++band) {
        const int top = edges[band];
        const int bottom = edges[band + 1];
        painted.clear();
        for (int y = top; y < bottom; ++y) {
            unsigned char* row = data + static_cast<std::size_t>(y) * stride;
            std::uint32_t& rowClass = RowClass[static_cast<std::size_t>(y)];
            auto same = std::find_if(painted.begin(), painted.end(),
                                     [&](const TPainted& p) { return p.Before == rowClass; });
            if (same != painted.end()) {
                std::memcpy(row + offset, same->Row + offset, spanBytes);
                rowClass = same->After;
                continue;
            }
            paintRow(row, y);
            painted.push_back({rowClass, NextClass, row});
            rowClass = NextClass++;
        }
    }
    cairo_surface_mark_dirty_rectangle(surface, dirty.Left, dirty.Top, static_cast<int>(dirty.Width()),
                                       static_cast<int>(dirty.Height()));
}

namespace {

// Where bilevel text covers pixels, relative to its cell's top left corner.
struct TInkMask {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    std::vector<unsigned char> Covered;    // Width x Height, 1 where ink is
    std::vector<unsigned char> RowHasInk;  // Height
};

// The ink of bilevel text, set once per face, size and text and kept: a run of symbols sets
// the same digits over and over. One cache per thread, so threads share nothing; it starts
// again when it grows past a bound.
const TInkMask& BilevelInk(const std::string& utf8, const TCairoFont& resolved, const TRect& cell) {
    thread_local std::unordered_map<std::string, TInkMask> cache;
    constexpr std::size_t MaxEntries = 4096;
    std::string key = SizedTextKey(resolved, utf8);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    if (cache.size() >= MaxEntries) cache.clear();

    // Set on a scratch mask a little larger than the cell (ink may reach past it by a
    // little), then kept from the first to the last row and column with ink.
    const int reach = std::max(2, static_cast<int>(cell.Height() / 4));
    const int width = static_cast<int>(std::min<std::int64_t>(cell.Width() + 2 * reach, 1 << 15));
    const int height = static_cast<int>(std::min<std::int64_t>(cell.Height() + 2 * reach, 1 << 15));
    TInkMask ink;
    const int maskStride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
    std::vector<unsigned char> mask(static_cast<std::size_t>(maskStride) * height, 0);
    cairo_surface_t* scratch = cairo_image_surface_create_for_data(mask.data(), CAIRO_FORMAT_A8,
                                                                   width, height, maskStride);
    cairo_t* cr = cairo_create(scratch);
    ShowGlyphs(cr, reach, reach + resolved.Metrics.Ascent, utf8, resolved, true, true);
    cairo_destroy(cr);
    cairo_surface_finish(scratch);
    cairo_surface_destroy(scratch);
    int left = width, right = 0, top = height, bottom = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (mask[static_cast<std::size_t>(y) * maskStride + x] >= 0x80) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    if (left < right) {
        ink.Left = left - reach;
        ink.Top = top - reach;
        ink.Width = right - left;
        ink.Height = bottom - top;
        ink.Covered.resize(static_cast<std::size_t>(ink.Width) * ink.Height);
        ink.RowHasInk.resize(static_cast<std::size_t>(ink.Height));
        for (int y = 0; y < ink.Height; ++y)
            for (int x = 0; x < ink.Width; ++x) {
                const bool covered =
                    mask[static_cast<std::size_t>(top + y) * maskStride + left + x] >= 0x80;
                ink.Covered[static_cast<std::size_t>(y) * ink.Width + x] = covered;
                if (covered) ink.RowHasInk[static_cast<std::size_t>(y)] = 1;
            }
    }
    return cache.emplace(std::move(key), std::move(ink)).first->second;
}

}  // namespace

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

void TImageDevice::DrawGlyphs(TPoint at, const std::string& utf8, const TFont& font,
                              const TCairoFont& resolved, const TRect& cell, const TRect& clip) {
    // Glyphs go straight into the pixels: the fills before them (the cell's among them) first.
    Flush();
    // The cell's height is the face's ascent and descent for clipping, which hold every
    // glyph; hinting may move ink by a pixel, italics reach sideways by a fraction of the
    // height. A quarter of the height around the cell holds whatever ink there is.
    const std::int64_t reach = std::max<std::int64_t>(2, cell.Height() / 4);
    const TRect area = TRect{ClampedAdd(cell.Left, -reach), ClampedAdd(cell.Top, -reach),
                             ClampedAdd(cell.Right, reach), ClampedAdd(cell.Bottom, reach)}
                           .Intersect(clip)
                           .Intersect(Extent());
    if (area.IsEmpty()) return;
    if (!Indexed) {
        SetRowsApart(area.Top, area.Bottom);
        TCairoDevice::DrawGlyphs(at, utf8, font, resolved, cell, area);
        return;
    }
    const TInkMask& ink = BilevelInk(utf8, resolved, cell);
    // The mask is the text's wherever it stands (whole pixels: positions and advances are
    // whole), cut here to the clip.
    const TRect placed{ClampedAdd(cell.Left, ink.Left), ClampedAdd(cell.Top, ink.Top),
                       ClampedAdd(cell.Left, std::int64_t{ink.Left} + ink.Width),
                       ClampedAdd(cell.Top, std::int64_t{ink.Top} + ink.Height)};
    const TRect drawn = placed.Intersect(area);
    if (drawn.IsEmpty()) return;
    const auto index = static_cast<unsigned char>(IndexOf(font.Color));
    const int dx = drawn.Left - placed.Left;
    const int width = static_cast<int>(drawn.Width());
    for (int y = drawn.Top; y < drawn.Bottom; ++y) {
        const int row = y - placed.Top;
        if (!ink.RowHasInk[static_cast<std::size_t>(row)]) continue;
        const unsigned char* in = ink.Covered.data() + static_cast<std::size_t>(row) * ink.Width + dx;
        // Only a row that takes ink changes: it becomes a row of its own first.
        unsigned char* out = OwnRow(y) + drawn.Left;
        for (int x = 0; x < width; ++x) out[x] = in[x] ? index : out[x];
    }
}

TColor TImageDevice::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return clWhite;
    Flush();
    std::uint32_t px = 0;
    if (Indexed) {
        px = Palette[StoredRow(RowOf[static_cast<std::size_t>(y)])[x]];
    } else {
        cairo_surface_t* surface = Surface.get();
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
        std::memcpy(&px, data + static_cast<std::size_t>(y) * stride + 4 * static_cast<std::size_t>(x),
                    sizeof px);
    }
    return RGBColor((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
}

TImageDevice::TPixels TImageDevice::Pixels() const {
    Flush();
    if (!Indexed) {
        cairo_surface_t* surface = Surface.get();
        cairo_surface_flush(surface);
        return {cairo_image_surface_get_data(surface), Width, Height,
                cairo_image_surface_get_stride(surface)};
    }
    RgbView.resize(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height));
    CopyAsRgb(reinterpret_cast<unsigned char*>(RgbView.data()), static_cast<std::size_t>(Width) * 4);
    return {reinterpret_cast<const std::uint8_t*>(RgbView.data()), Width, Height, Width * 4};
}

void TImageDevice::SavePng(TByteSink& out) const {
    if (std::string problem = Problem(); !problem.empty()) throw EDeviceError(problem);
    Flush();
    TPngImage image;
    image.Width = Width;
    image.Height = Height;
    image.PixelsPerInchX = PpiX;
    image.PixelsPerInchY = PpiY;
    std::vector<const std::uint8_t*> rows;
    if (Indexed) {
        rows.resize(static_cast<std::size_t>(Height));
        for (int y = 0; y < Height; ++y)
            rows[static_cast<std::size_t>(y)] = StoredRow(RowOf[static_cast<std::size_t>(y)]);
        image.Rows = rows.data();
        image.Palette = Palette.data();
        image.PaletteColors = PaletteCount;
    } else {
        cairo_surface_flush(Surface.get());
        image.Data = cairo_image_surface_get_data(Surface.get());
        image.Stride = cairo_image_surface_get_stride(Surface.get());
    }
    WritePng(out, image);
}

void TImageDevice::SavePng(const std::string& path) const {
    // A failed drawing makes no file.
    if (std::string problem = Problem(); !problem.empty()) throw EDeviceError(problem);
    auto file = TOutputFile::Open(path);
    SavePng(*file);
    file->Commit();
}

struct TVectorDevice::TStream {
    TByteSink* Out = nullptr;
    std::string Failure;  // the sink's first refusal: nothing may be thrown through Cairo

    static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
        auto* stream = static_cast<TStream*>(closure);
        if (!stream->Failure.empty()) return CAIRO_STATUS_WRITE_ERROR;
        try {
            stream->Out->Write(data, length);
            return CAIRO_STATUS_SUCCESS;
        } catch (const std::exception& e) {
            stream->Failure = e.what();
        } catch (...) {
            stream->Failure = "the output refused the bytes";
        }
        return CAIRO_STATUS_WRITE_ERROR;
    }
};

namespace {
std::atomic<TVectorDevice::TFillMerging> FillMergingDefault{TVectorDevice::TFillMerging::Merge};
}  // namespace

TVectorDevice::TFillMerging TVectorDevice::DefaultFillMerging() { return FillMergingDefault.load(); }

void TVectorDevice::SetDefaultFillMerging(TFillMerging merging) { FillMergingDefault = merging; }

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
    // An output not finished is abandoned; its sink (a file not committed) throws it away.
    try {
        if (!Finished && Surface) Close();
    } catch (...) {
    }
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

namespace {

// Where the outlines of text lie, from its cell's top left corner, in the whole pixels they
// touch (vector text is not hinted: the outlines are where they are drawn); kept per face,
// size and text on each thread.
TRect InkBounds(const std::string& utf8, const TCairoFont& resolved, cairo_surface_t* surface) {
    thread_local std::unordered_map<std::string, TRect> known;
    std::string key = SizedTextKey(resolved, utf8);
    if (auto it = known.find(key); it != known.end()) return it->second;
    if (known.size() >= 4096) known.clear();
    cairo_matrix_t size;
    cairo_matrix_t identity;
    cairo_matrix_init_scale(&size, resolved.Metrics.EmPixels, resolved.Metrics.EmPixels);
    cairo_matrix_init_identity(&identity);
    // The surface's own options: outlines as the page gets them.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_surface_get_font_options(surface, options);
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(resolved.Face, &size, &identity, options);
    cairo_text_extents_t e;
    cairo_scaled_font_text_extents(scaled, utf8.c_str(), &e);
    cairo_scaled_font_destroy(scaled);
    cairo_font_options_destroy(options);
    const double baseline = resolved.Metrics.Ascent;
    const TRect ink{static_cast<int>(std::floor(e.x_bearing)),
                    static_cast<int>(std::floor(baseline + e.y_bearing)),
                    static_cast<int>(std::ceil(e.x_bearing + e.width)),
                    static_cast<int>(std::ceil(baseline + e.y_bearing + e.height))};
    known.emplace(std::move(key), ink);
    return ink;
}

}  // namespace

namespace {

bool Overlap(const TRect& a, const TRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// The parts of r outside cut, added to out (at most four rectangles).
void Subtract(const TRect& r, const TRect& cut, std::vector<TRect>& out) {
    if (!Overlap(r, cut)) {
        out.push_back(r);
        return;
    }
    if (r.Top < cut.Top) out.push_back({r.Left, r.Top, r.Right, cut.Top});
    if (cut.Bottom < r.Bottom) out.push_back({r.Left, cut.Bottom, r.Right, r.Bottom});
    const int top = std::max(r.Top, cut.Top);
    const int bottom = std::min(r.Bottom, cut.Bottom);
    if (r.Left < cut.Left) out.push_back({r.Left, top, cut.Left, bottom});
    if (cut.Right < r.Right) out.push_back({cut.Right, top, r.Right, bottom});
}

}  // namespace

bool TVectorDevice::PaintsNothing(const TRect& r, TColor color) const {
    // The parts of r not yet known to hold the colour, looked at from the newest drawing
    // back: a fill of the colour takes its area away; anything else there, text or another
    // colour, means the fill would paint something.
    std::vector<TRect> rest{r};
    std::vector<TRect> next;
    for (auto it = Painted.rbegin(); it != Painted.rend(); ++it) {
        const TRect& o = it->Area;
        if (std::none_of(rest.begin(), rest.end(), [&](const TRect& p) { return Overlap(p, o); }))
            continue;
        if (it->Text || it->Color != color) return false;
        next.clear();
        for (const TRect& p : rest) Subtract(p, o, next);
        rest.swap(next);
        if (rest.empty()) return true;
        if (rest.size() > 16) return false;  // a patchwork: not worth following
    }
    return false;
}

void TVectorDevice::Remember(const TRect& r, TColor color, bool text) {
    // A bounded look back, a symbol and its label: the older half is forgotten when full.
    constexpr std::size_t MaxPainted = 4096;
    if (Painted.size() == MaxPainted)
        Painted.erase(Painted.begin(), Painted.begin() + MaxPainted / 2);
    Painted.push_back({r, color, text});
}

void TVectorDevice::FlushFill() {
    if (!HasPendingFill) return;
    HasPendingFill = false;
    if (Merging) {
        // Left out or not, the area holds the colour now: remembering it ends the next look
        // back here instead of at whatever lies under it.
        const bool nothing = PaintsNothing(PendingArea, PendingColor);
        Remember(PendingArea, PendingColor, false);
        if (nothing) return;
    }
    cairo_t* cr = Cr.get();
    // A colour set once serves every fill in it: Cairo makes a new pattern for each setting.
    if (!HasSource || SourceColor != PendingColor) {
        SetColor(cr, PendingColor);
        SourceColor = PendingColor;
        HasSource = true;
    }
    // One fill a rectangle: Cairo writes a lone rectangle as one operator, several in one
    // path as lines.
    const TRect& r = PendingArea;
    cairo_rectangle(cr, r.Left, r.Top, static_cast<double>(r.Width()),
                    static_cast<double>(r.Height()));
    cairo_fill(cr);
}

void TVectorDevice::DrawGlyphs(TPoint at, const std::string& utf8, const TFont& font,
                               const TCairoFont& resolved, const TRect& cell,
                               const TRect& clip) {
    FlushFill();  // the fills before the text (the cell's among them) lie under it
    TCairoDevice::DrawGlyphs(at, utf8, font, resolved, cell, clip);
    HasSource = false;  // the text set a colour of its own
    if (!Merging) return;
    const TRect ink = InkBounds(utf8, resolved, Surface.get());
    const TRect inked = TRect{ClampedAdd(cell.Left, ink.Left), ClampedAdd(cell.Top, ink.Top),
                              ClampedAdd(cell.Left, ink.Right), ClampedAdd(cell.Top, ink.Bottom)}
                            .Intersect(clip);
    if (!inked.IsEmpty()) Remember(inked, font.Color, true);
}

void TVectorDevice::NewPage() {
    FlushFill();
    Painted.clear();
    if (Cr) cairo_show_page(Cr.get());
}

std::string TVectorDevice::Close() {
    if (!Surface) return "the device was moved from";
    FlushFill();
    if (!Finished) {
        Finished = true;
        cairo_surface_finish(Surface.get());
    }
    // A failed write says best why: the sink names the file and the system's reason.
    return Stream->Failure.empty() ? Problem() : Stream->Failure;
}

void TVectorDevice::Finish() {
    if (std::string problem = Close(); !problem.empty()) throw EDeviceError(problem);
}

}  // namespace barcd
