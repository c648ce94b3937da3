/*
 * Builds an SVG document in memory and hands it to the sink in one write when finished. A
 * rectangle is split into solid fills, which wait in a single pending area while neighbours can
 * still join it; flushing turns that area into path data in a layer. Text flushes the pending fill
 * first, then goes into a text layer. Layers are written in order of creation, so an item may
 * enter an older layer only if nothing painted since overlaps it. Finish has to be called, as
 * nothing reaches the sink before it.
 */
#include "platform/graphics/SvgDevice.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "platform/core/Unicode.h"
#include "platform/core/Rounding.h"
#include "platform/graphics/CairoDrawing.h"
#include "platform/graphics/Fonts.h"
#include "platform/graphics/RectangleGeometry.h"

namespace barcd {

namespace {

// How many layers back a fill or a text may join one of its kind: a symbol's bars, spaces
// and digits alternate, and a label is a few layers.
constexpr std::size_t LayersLookedBack = 8;

// Edges are half-open, so rectangles that merely touch do not meet: columns 0..3 and 3..6 share no
// pixel.
bool Meets(const TRect& a, const TRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// The longest 64-bit value takes 20 characters with its sign, so the buffer always suffices.
void AppendInt(std::string& out, std::int64_t v) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    out.append(buffer, end);
}

// A length to a ten-thousandth, without trailing zeros.
void AppendNumber(std::string& out, double v) {
    char buffer[48];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 4).ptr;
    while (end > buffer && end[-1] == '0') --end;
    // For 24 the digits are 24.0000; dropping zeros leaves the point at the end, which goes too.
    // The zero loop stops at the point, so 100 keeps its own zeros.
    if (end > buffer && end[-1] == '.') --end;
    out.append(buffer, end);
}

// Text as element content: markup characters escaped; control characters, which XML does
// not hold, left out.
void AppendText(std::string& out, std::string_view utf8) {
    for (const char ch : utf8) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default:
                // The cast matters where char is signed: bytes of multi-byte UTF-8 characters
                // would be negative there and be dropped as controls. Tabs and line breaks are
                // dropped as well.
                if (static_cast<unsigned char>(ch) >= 0x20) out += ch;
        }
    }
}

// By default SVG strips spaces at the ends of a text and collapses runs of them, which would shift
// the glyphs after them.
bool NeedsSpacesKept(std::string_view text) {
    return !text.empty() &&
           (text.front() == ' ' || text.back() == ' ' || text.find("  ") != std::string_view::npos);
}

std::string FontAttributes(const TFont& font, double emPixels) {
    std::string a = "font-family=\"" + PinnedFamily(font.Name) + "\"";
    if (font.Style & fsBold) a += " font-weight=\"bold\"";
    if (font.Style & fsItalic) a += " font-style=\"italic\"";
    a += " font-size=\"";
    AppendNumber(a, emPixels);
    a += "\"";
    return a;
}

}  // namespace

TSvgDevice::TSvgDevice(TByteSink& out, int width, int height, int ppiX, int ppiY)
    : Out(&out), Width(std::max(width, 1)), Height(std::max(height, 1)), PpiX(ppiX), PpiY(ppiY),
      Coverage({0, 0, std::max(width, 1), std::max(height, 1)}) {
    // Finish divides by both resolutions to get the physical size, so zero must be refused here.
    if (ppiX <= 0 || ppiY <= 0)
        throw EDeviceError("a device needs a positive resolution, not " + std::to_string(ppiX) +
                           " x " + std::to_string(ppiY) + " pixels per inch");
}

void TSvgDevice::Rectangle(const TRect& corners, const TPen& pen, const TBrush& brush,
                           const TRect& clip) {
    if (clip.IsEmpty()) return;
    // Whole-pixel rectangles clip exactly by intersection.
    RectangleFills(corners, pen, brush,
                   [&](const TRect& r, TColor color) { Fill(r.Intersect(clip), color); });
}

void TSvgDevice::Fill(const TRect& r, TColor color) {
    if (r.IsEmpty()) return;
    // A fill that JoinFill takes into the pending area needs no path data of its own; otherwise
    // the pending one is flushed first, which keeps painting order.
    if (HasPendingFill && JoinFill(PendingArea, PendingColor, r, color)) return;
    FlushFill();
    PendingArea = r;
    PendingColor = color;
    HasPendingFill = true;
}

void TSvgDevice::FlushFill() {
    if (!HasPendingFill) return;
    HasPendingFill = false;
    const TRect& r = PendingArea;
    // Asked before the area is remembered, or the fill would be compared with itself.
    const bool nothing = Coverage.PaintsNothing(r, PendingColor);
    Coverage.Remember(r, PendingColor, false);
    if (nothing) return;
    TLayer& layer = LayerFor(false, PendingColor, {}, r);
    std::string& d = layer.Body;
    // One closed subpath with relative sides: columns 10..13 and rows 20..70 give M10 20h3v50h-3z.
    d += 'M';
    AppendInt(d, r.Left);
    d += ' ';
    AppendInt(d, r.Top);
    d += 'h';
    AppendInt(d, r.Width());
    d += 'v';
    AppendInt(d, r.Height());
    d += 'h';
    AppendInt(d, -r.Width());
    d += 'z';
}

// Records the area in the layer it returns, so the caller must append the matching content. The
// reference points into Layers and holds only until another layer is added.
TSvgDevice::TLayer& TSvgDevice::LayerFor(bool text, TColor color, const std::string& style,
                                         const TRect& area) {
    // The newest layer of the kind among the last few, unless something painted after it
    // began meets the area.
    const std::size_t first = Layers.size() > LayersLookedBack ? Layers.size() - LayersLookedBack : 0;
    // Runs from the newest layer down to first: with 20 layers it looks at 19 to 12.
    for (std::size_t i = Layers.size(); i-- > first;) {
        TLayer& layer = Layers[i];
        if (layer.Alone || layer.Text != text || layer.Color != color || layer.Style != style)
            continue;
        bool blocked = false;
        // Bounds rejects quickly, but the box around scattered digits may span a whole symbol, so
        // the single areas decide. A bar between two digits can still join the earlier path.
        for (std::size_t j = i + 1; j < Layers.size() && !blocked; ++j) {
            const TLayer& later = Layers[j];
            if (!Meets(later.Bounds, area)) continue;
            blocked = std::any_of(later.Areas.begin(), later.Areas.end(),
                                  [&](const TRect& a) { return Meets(a, area); });
        }
        // Older layers lie under the same blocking layer, so searching further back cannot help.
        if (blocked) break;
        layer.Areas.push_back(area);
        layer.Bounds = layer.Bounds.Union(area);
        return layer;
    }
    TLayer& layer = Layers.emplace_back();
    layer.Text = text;
    layer.Color = color;
    layer.Style = style;
    layer.Areas.push_back(area);
    layer.Bounds = area;
    return layer;
}

void TSvgDevice::TextOut(TPoint at, std::string_view utf8, const TFont& font,
                         const TBrush& brush, const TRect& clip) {
    if (clip.IsEmpty() || utf8.empty()) return;
    const TCairoFont resolved = ResolveCairoFont(font);
    if (std::string problem = TextSizeProblem(font, resolved); !problem.empty()) {
        // Only the first problem is kept. Drawing goes on without this text, and Finish throws the
        // message instead of writing a document.
        if (Failure.empty()) Failure = std::move(problem);
        return;
    }
    const TSize cell = MeasureText(font, utf8);
    const TRect cellRect{at.X, at.Y, ClampedAdd(at.X, cell.Width), ClampedAdd(at.Y, cell.Height)};
    if (brush.Style == TBrushStyle::bsSolid) Fill(cellRect.Intersect(clip), brush.Color);
    FlushFill();  // the fills before the text (the cell's among them) lie under it

    const std::string text = ValidUtf8(utf8);
    const TRect ink = VectorTextInk(text, resolved);
    // The ink box is relative to the cell's corner and may extend beyond the cell, so this area,
    // not the cell, decides what the text overlaps.
    const TRect reach{ClampedAdd(cellRect.Left, ink.Left), ClampedAdd(cellRect.Top, ink.Top),
                      ClampedAdd(cellRect.Left, ink.Right), ClampedAdd(cellRect.Top, ink.Bottom)};
    const TRect inked = reach.Intersect(clip);
    if (inked.IsEmpty()) return;  // nothing of it shows
    Coverage.Remember(inked, font.Color, true);

    // Texts one after the other are mostly in one font: its attributes are made once.
    if (!(font == StyleFont) || StyleText.empty()) {
        // The test for empty attributes covers the first text, whose font may equal the default
        // StyleFont before any attributes were made.
        StyleFont = font;
        StyleText = FontAttributes(font, resolved.Metrics.EmPixels);
    }
    const std::string& style = StyleText;
    TLayer* layer = nullptr;
    if (inked == reach) {
        layer = &LayerFor(true, font.Color, style, inked);
    } else {
        // Ink reaching past the clip (italics, some accents) is cut there.
        std::string id = "c";
        // Numbered c1, c2 and so on, since each clip path needs an id unique in the document.
        AppendInt(id, ++Clips);
        std::string clipPath = "<clipPath id=\"";
        clipPath += id;
        clipPath += "\"><rect x=\"";
        AppendInt(clipPath, clip.Left);
        clipPath += "\" y=\"";
        AppendInt(clipPath, clip.Top);
        clipPath += "\" width=\"";
        AppendInt(clipPath, clip.Width());
        clipPath += "\" height=\"";
        AppendInt(clipPath, clip.Height());
        clipPath += "\"/></clipPath>";
        // Added without LayerFor, because this clip belongs to one text. Its area is still
        // recorded, so later items cannot slip beneath it.
        layer = &Layers.emplace_back();
        layer->Text = true;
        layer->Alone = true;
        layer->Color = font.Color;
        // Holds the clip path and the opening of the group, so Finish writes it as it stands,
        // whereas other text layers get their group tag there.
        layer->Style = clipPath + "<g clip-path=\"url(#" + id + ")\" " + style;
        layer->Areas.push_back(inked);
        layer->Bounds = inked;
    }
    std::string& body = layer->Body;
    body += "<text x=\"";
    AppendInt(body, at.X);
    body += "\" y=\"";
    // SVG places text by its baseline: a cell at row 100 with an ascent of 12 gives y 112. The sum
    // is 64-bit and cannot overflow.
    AppendInt(body, std::int64_t{at.Y} + resolved.Metrics.Ascent);
    body += NeedsSpacesKept(text) ? "\" xml:space=\"preserve\">" : "\">";
    AppendText(body, text);
    body += "</text>";
}

void TSvgDevice::Finish() {
    FlushFill();
    // Checked before Finished, so a failed drawing throws on each call, while a repeated call
    // after success writes nothing.
    if (!Failure.empty()) throw EDeviceError(Failure);
    if (Finished) return;
    Finished = true;
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    // Points give the physical size and the viewBox keeps coordinates in device pixels: 600 pixels
    // at 300 per inch become 144pt, two inches.
    AppendNumber(svg, Width * 72.0 / PpiX);
    svg += "pt\" height=\"";
    AppendNumber(svg, Height * 72.0 / PpiY);
    svg += "pt\" viewBox=\"0 0 ";
    AppendInt(svg, Width);
    svg += ' ';
    AppendInt(svg, Height);
    svg += "\">\n";
    for (const TLayer& layer : Layers) {
        if (layer.Text) {
            svg += layer.Alone ? layer.Style : "<g " + layer.Style;
            svg += " fill=\"" + ColorToHex(layer.Color) + "\">";
            svg += layer.Body;
            svg += "</g>\n";
        } else {
            svg += "<path fill=\"" + ColorToHex(layer.Color) + "\" d=\"";
            svg += layer.Body;
            svg += "\"/>\n";
        }
    }
    svg += "</svg>\n";
    Out->Write(svg.data(), svg.size());
}

}  // namespace barcd
