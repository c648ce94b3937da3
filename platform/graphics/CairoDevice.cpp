/*
 * Draws filled rectangles and text through a Cairo context, in whole device pixels, for image and
 * vector surfaces alike. A device is built with its size and resolution and then needs Attach,
 * which takes the surface and makes the context; without a context Rectangle and TextOut do
 * nothing. Both send their solid areas through the virtual Fill, and TextOut then hands the glyphs
 * to the virtual DrawGlyphs, so a derived device can replace either step. A failure while drawing
 * is not thrown but kept, and Problem reports it.
 */
#include "platform/graphics/CairoDevice.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/core/Unicode.h"
#include "platform/core/Rounding.h"
#include "platform/graphics/CairoDrawing.h"
#include "platform/graphics/RectangleGeometry.h"

namespace barcd {

namespace {

// Options of the text on image surfaces: hinted, and antialiased in grey or not at all.
cairo_font_options_t* BilevelFontOptions() {
    // Made once for the process and never freed. It is a copy, because setting the antialiasing on
    // what ImageFontOptions returns would change the grey text as well.
    static cairo_font_options_t* options = [] {
        cairo_font_options_t* o = cairo_font_options_copy(ImageFontOptions());
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_NONE);
        return o;
    }();
    return options;
}


}  // namespace

void SetCairoColor(cairo_t* cr, TColor c) {
    cairo_set_source_rgb(cr, RedOf(c) / 255.0, GreenOf(c) / 255.0, BlueOf(c) / 255.0);
}

std::string TextSizeProblem(const TFont& font, const TCairoFont& resolved) {
    // Written as a range that must hold, so a size that is not a number is refused too.
    if (resolved.Metrics.EmPixels > 0 && resolved.Metrics.EmPixels <= MaxFontPixels) return {};
    return "the font " + font.Name + " cannot be set " + std::to_string(font.Height) +
           " pixels high: text is drawn up to " + std::to_string(int(MaxFontPixels)) + " pixels";
}

TRect VectorTextInk(const std::string& utf8, const TCairoFont& resolved) {
    // Kept per face, size and text on each thread.
    thread_local std::unordered_map<std::string, TRect> known;
    // The returned rectangle is a copy, so emptying the whole map once it holds 4096 texts
    // invalidates nothing a caller has, and it bounds the memory of each thread.
    std::string key = SizedTextKey(resolved, utf8);
    if (auto it = known.find(key); it != known.end()) return it->second;
    if (known.size() >= 4096) known.clear();
    // The options a PDF page sets its text with (an SVG page's are the same).
    static const cairo_font_options_t* const options = [] {
        // With no write function the PDF goes nowhere: the page exists only to be asked for its
        // font options, which are copied into o and so outlive it.
        cairo_surface_t* page = cairo_pdf_surface_create_for_stream(nullptr, nullptr, 1, 1);
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_surface_get_font_options(page, o);
        cairo_surface_destroy(page);
        return o;
    }();
    cairo_matrix_t size;
    cairo_matrix_t identity;
    // The em is scaled to EmPixels under an identity transform, so the extents below come out in
    // device pixels.
    cairo_matrix_init_scale(&size, resolved.Metrics.EmPixels, resolved.Metrics.EmPixels);
    cairo_matrix_init_identity(&identity);
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(resolved.Face, &size, &identity, options);
    cairo_text_extents_t e;
    cairo_scaled_font_text_extents(scaled, utf8.c_str(), &e);
    cairo_scaled_font_destroy(scaled);
    const double baseline = resolved.Metrics.Ascent;
    // Cairo measures from the baseline with y downwards, so the ascent moves the ink to the cell's
    // top. Rounding goes outwards: with an ascent of 12, a y_bearing of -9.25 and a height of 9.5,
    // the ink runs from 2.75 to 12.25 and is given as rows 2 to 13.
    const TRect ink{static_cast<int>(std::floor(e.x_bearing)),
                    static_cast<int>(std::floor(baseline + e.y_bearing)),
                    static_cast<int>(std::ceil(e.x_bearing + e.width)),
                    static_cast<int>(std::ceil(baseline + e.y_bearing + e.height))};
    known.emplace(std::move(key), ink);
    return ink;
}

void ShowCairoGlyphs(cairo_t* cr, double x, double y, const std::string& utf8,
                     const TCairoFont& resolved, bool image, bool bilevel) {
    cairo_set_font_face(cr, resolved.Face);
    cairo_set_font_size(cr, resolved.Metrics.EmPixels);
    if (image) cairo_set_font_options(cr, bilevel ? BilevelFontOptions() : ImageFontOptions());
    // Very large glyphs are filled as paths, which take the context's antialiasing.
    cairo_set_antialias(cr, bilevel ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, utf8.c_str());
}

std::string ImageSizeProblem(std::int64_t width, std::int64_t height) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    // The sides are tested first, which also keeps the product below small for large sizes. 20000
    // x 20000 passes here but has 400,000,000 pixels, over the limit of 268,435,456; 16384 x 16384
    // meets that limit exactly and is accepted.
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
    // A size below 1 is raised to 1, but a resolution has no such fallback: Attach divides by it.
    if (ppiX <= 0 || ppiY <= 0)
        throw EDeviceError("a device needs a positive resolution, not " + std::to_string(ppiX) +
                           " x " + std::to_string(ppiY) + " pixels per inch");
}

TCairoDevice::~TCairoDevice() = default;

void TCairoDevice::Attach(cairo_surface_t* surface, bool isImage, const char* what) {
    // Ownership is taken before any check, so the surface is released even when a check throws.
    // Cairo reports failure through the status of the object it returns, not through a null
    // pointer, hence the two status tests.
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
    // A vector surface counts in points, 72 to the inch, while callers draw in device pixels. At
    // 600 pixels per inch the scale is 0.12, so 300 pixels become 36 points, half an inch.
    if (!isImage) cairo_scale(Cr.get(), 72.0 / PpiX, 72.0 / PpiY);
}

void TCairoDevice::Fail(std::string why) {
    // The first reason is kept; later ones do not overwrite it.
    if (Failure.empty()) Failure = std::move(why);
}

std::string TCairoDevice::Problem() const {
    // The device's own reason comes before Cairo's. The pointers are tested because a device that
    // was moved from has neither surface nor context.
    if (!Failure.empty() || !Surface || !Cr) return Failure;
    cairo_status_t status = cairo_surface_status(Surface.get());
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_status(Cr.get());
    return status == CAIRO_STATUS_SUCCESS ? std::string() : cairo_status_to_string(status);
}

void TCairoDevice::Fill(const TRect& given, TColor color, const TRect& clip) {
    // Whole-pixel rectangles clip exactly by intersection; no clip path is needed.
    const TRect r = given.Intersect(clip);
    if (r.IsEmpty()) return;
    SetCairoColor(Cr.get(), color);
    cairo_rectangle(Cr.get(), r.Left, r.Top, static_cast<double>(r.Width()),
                    static_cast<double>(r.Height()));
    cairo_fill(Cr.get());
}

void TCairoDevice::Rectangle(const TRect& corners, const TPen& pen, const TBrush& brush,
                             const TRect& clip) {
    if (clip.IsEmpty() || !Cr) return;
    // RectangleFills works out which areas the pen and brush colour; each one is clipped
    // separately in Fill.
    RectangleFills(corners, pen, brush,
                   [&](const TRect& r, TColor color) { Fill(r, color, clip); });
}

void TCairoDevice::TextOut(TPoint at, std::string_view utf8, const TFont& font,
                           const TBrush& brush, const TRect& clip) {
    // With nothing to draw the font is not even resolved, so an oversized font under an empty clip
    // records no failure.
    if (clip.IsEmpty() || utf8.empty() || !Cr) return;
    TCairoFont resolved = ResolveCairoFont(font);
    // Checked before the background is filled, so refused text leaves no empty coloured cell
    // behind.
    if (std::string problem = TextSizeProblem(font, resolved); !problem.empty()) {
        Fail(std::move(problem));
        return;
    }
    const TSize cell = MeasureText(font, utf8);
    const TRect cellRect{at.X, at.Y, ClampedAdd(at.X, cell.Width), ClampedAdd(at.Y, cell.Height)};
    if (brush.Style == TBrushStyle::bsSolid) Fill(cellRect, brush.Color, clip);
    // Malformed UTF-8 would put the Cairo context into an error state that lasts and stops all
    // later drawing, so the text passes through ValidUtf8 first.
    DrawGlyphs(at, ValidUtf8(utf8), font, resolved, cellRect, clip);
}

void TCairoDevice::DrawGlyphs(TPoint at, const std::string& utf8, const TFont& font,
                              const TCairoFont& resolved, const TRect&, const TRect& clip) {
    cairo_t* cr = Cr.get();
    // cairo_clip can only narrow the current clip. Without this save and the restore at the end,
    // each text would be confined to the clips of all texts before it.
    cairo_save(cr);
    // Ink may reach a little past the cell (italics, some accents), never past the clip.
    cairo_rectangle(cr, clip.Left, clip.Top, static_cast<double>(clip.Width()),
                    static_cast<double>(clip.Height()));
    cairo_clip(cr);
    SetCairoColor(cr, font.Color);
    // Cairo places text by its baseline, the callers by the cell's top, so the ascent is added to
    // y.
    ShowCairoGlyphs(cr, at.X, static_cast<double>(at.Y) + resolved.Metrics.Ascent, utf8, resolved,
               IsImage, BilevelText());
    cairo_restore(cr);
}

}  // namespace barcd
