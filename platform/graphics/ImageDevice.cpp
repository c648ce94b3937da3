#include "platform/graphics/ImageDevice.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Rounding.h"
#include "platform/graphics/CairoDrawing.h"
#include "platform/graphics/PngWriter.h"

namespace barcd {

namespace {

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


}  // namespace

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
    ShowCairoGlyphs(cr, reach, reach + resolved.Metrics.Ascent, utf8, resolved, true, true);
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

void TImageDevice::TextOut(TPoint at, std::string_view utf8, const TFont& font,
                           const TBrush& brush, const TRect& clip) {
    // An index is exact only where a glyph covers a pixel wholly or not at all; both colours
    // are looked up first, so the image never changes form halfway through the text.
    if (Indexed && !(BilevelText() && IndexOf(font.Color) >= 0 &&
                     (brush.Style != TBrushStyle::bsSolid || IndexOf(brush.Color) >= 0))) {
        ToRgb();
        if (Indexed) return;  // could not turn: the failure stays in Ok
    }
    TCairoDevice::TextOut(at, utf8, font, brush, clip);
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

}  // namespace barcd
