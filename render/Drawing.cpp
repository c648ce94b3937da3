#include "render/Drawing.h"

#include <algorithm>

#include "platform/controls/Screen.h"
#include "platform/core/Latin1.h"
#include "platform/core/Rounding.h"
#include "platform/core/Unicode.h"
#include "platform/graphics/Fonts.h"

namespace barcd {

namespace {
// The output's canvas has no edge a symbol could reach: a recording keeps no pixels.
constexpr int UnboundedExtent = 1 << 28;
}  // namespace

TDrawing DrawOnCanvas(TPrintBarcode& bc, int dpi) {
    TDrawing d;
    d.PixelsPerInch = dpi;
    d.Background = bc.GetColor();
    d.Recording = std::make_unique<TRecordingDevice>(UnboundedExtent, UnboundedExtent, dpi, dpi);
    TCanvas canvas(d.Recording.get());
    // What a host's canvas holds before it asks for a symbol: routines that paint with the
    // brush or write with the font as they find them then draw in the control's colours.
    canvas.Brush.Color = bc.GetColor();
    canvas.Font.Color = bc.GetBarColor();
    bc.SetBounds(0, 0, bc.GetWidth(), bc.GetHeight());
    bc.DrawBarCode(&canvas, dpi, d.Report);
    d.AreaWidth = bc.DrawArea().DrawWidth;
    d.ControlOps = d.Recording->Ops();
    d.Crop = d.Recording->DrawnBounds();
    return d;
}

TDrawing PaintOnOwnCanvas(TPrintBarcode& bc) {
    TDrawing d;
    d.OwnCanvas = true;
    const int ppi = Screen.GetPixelsPerInch();
    d.PixelsPerInch = ppi;
    d.Background = bc.GetColor();
    TForm form(nullptr);
    bc.SetBounds(0, 0, bc.GetWidth(), bc.GetHeight());
    bc.SetParent(&form);
    // Painting may resize the control; the platform then paints it again at its new size.
    for (int pass = 0; pass < 4; ++pass) {
        const TRect before = bc.BoundsRect();
        form.SetBounds(0, 0, std::max(before.Right, 1), std::max(before.Bottom, 1));
        d.Recording =
            std::make_unique<TRecordingDevice>(form.GetWidth(), form.GetHeight(), ppi, ppi);
        form.SetSurface(d.Recording.get());
        form.Paint();
        if (bc.BoundsRect() == before) break;
    }
    // The form painted its background first; the rest is the control's.
    const auto& ops = d.Recording->Ops();
    d.ControlOps.assign(ops.begin() + (ops.empty() ? 0 : 1), ops.end());
    // Once more, alone, for the host's report of what was drawn.
    TRecordingDevice scratch(form.GetWidth(), form.GetHeight(), ppi, ppi);
    form.SetSurface(&scratch);
    bc.DrawBarCode(&bc, 0, d.Report);
    d.AreaWidth = bc.DrawArea().DrawWidth;
    d.Crop = bc.BoundsRect();
    bc.SetParent(nullptr);
    return d;
}

namespace {

TFont CaptionFont(int ppi, TColor color) {
    TFont font;
    font.Name = "Liberation Sans";
    font.Height = std::max(8, RoundToInt(ppi * 0.14));  // a 10-point line
    font.Color = color;
    return font;
}

}  // namespace

std::string CaptionGlyphWarning(const std::string& caption) {
    const auto missing = MissingGlyph(CaptionFont(96, clBlack), caption);
    if (!missing) return {};
    return "the caption's character " + DescribeCharacter(*missing) +
           " is in none of the fonts barcd draws with: it is drawn as an empty box";
}

namespace {

// A line of text centred under what is drawn, gap pixels below it; the output's area grows
// to hold it, whole.
void PutLine(TDrawing& d, const std::string& utf8, const TFont& font, int gap) {
    const int ppi = d.PixelsPerInch;
    TCanvas measure(d.Recording.get());
    measure.Font = font;
    const TSize extent = measure.TextExtentUtf8(utf8);
    const TRect symbol = d.Crop;
    std::int64_t x = symbol.Left + (std::int64_t{symbol.Width()} - extent.Width) / 2;
    // A caption wider than the symbol would start left of the recording: move the symbol.
    if (x < 0) {
        auto moved = std::make_unique<TRecordingDevice>(UnboundedExtent, UnboundedExtent, ppi, ppi);
        const int dx = static_cast<int>(-x);
        d.Recording->ReplayOn(*moved, dx, 0);
        d.Recording = std::move(moved);
        x = 0;
    }
    TCanvas canvas(d.Recording.get());
    canvas.Font = font;
    canvas.Brush.Color = d.Background;
    canvas.Brush.Style = d.FillBackground ? TBrushStyle::bsSolid : TBrushStyle::bsClear;
    canvas.TextOutUtf8(static_cast<int>(x), ClampedAdd(symbol.Bottom, gap), utf8);
    d.HostOps.push_back(d.Recording->Ops().back());
    d.Crop = d.Recording->DrawnBounds();
}

}  // namespace

void AddCaption(TDrawing& d, const std::string& caption, TColor color) {
    if (caption.empty() || d.Crop.IsEmpty()) return;
    const int ppi = d.PixelsPerInch;
    PutLine(d, caption, CaptionFont(ppi, color), std::max(1, RoundToInt(ppi * 0.03)));
}

void AddHumanReadable(TDrawing& d, const std::string& latin1, TColor color, int module) {
    if (latin1.empty() || d.Crop.IsEmpty()) return;
    std::string text = latin1;
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    const std::string utf8 = Latin1ToUtf8(text);
    const int ppi = d.PixelsPerInch;
    module = std::max(module, 1);
    TFont font;
    font.Name = "Liberation Mono";
    font.Color = color;
    // Ten modules high, at least 2.5 mm; no wider than the symbol, down to 6 points.
    font.Height = std::max(10 * module, RoundToInt(ppi * 2.5 / 25.4));
    const int least = std::max(1, RoundToInt(ppi * 6.0 / 72 * 1.15));
    TCanvas measure(d.Recording.get());
    measure.Font = font;
    const int width = measure.TextExtentUtf8(utf8).Width;
    if (width > d.Crop.Width() && width > 0)
        font.Height = std::max(least, static_cast<int>(std::int64_t{font.Height} *
                                                       d.Crop.Width() / width));
    PutLine(d, utf8, font, module);
}

}  // namespace barcd
