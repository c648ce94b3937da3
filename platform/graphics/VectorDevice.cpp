#include "platform/graphics/VectorDevice.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Rounding.h"
#include "platform/graphics/CairoDrawing.h"

namespace barcd {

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
      Merging(merging == TFillMerging::Merge),
      Coverage({0, 0, std::max(width, 1), std::max(height, 1)}) {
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
    if (HasPendingFill && JoinFill(PendingArea, PendingColor, r, color)) return;
    FlushFill();
    PendingArea = r;
    PendingColor = color;
    HasPendingFill = true;
    if (!Merging) FlushFill();
}

void TVectorDevice::FlushFill() {
    if (!HasPendingFill) return;
    HasPendingFill = false;
    if (Merging) {
        // Left out or not, the area holds the colour now: remembering it ends the next look
        // back here instead of at whatever lies under it.
        const bool nothing = Coverage.PaintsNothing(PendingArea, PendingColor);
        Coverage.Remember(PendingArea, PendingColor, false);
        if (nothing) return;
    }
    cairo_t* cr = Cr.get();
    // A colour set once serves every fill in it: Cairo makes a new pattern for each setting.
    if (!HasSource || SourceColor != PendingColor) {
        SetCairoColor(cr, PendingColor);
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
    // Each text is a text object of its own, its clip a state saved and restored around it.
    // Cairo's PDF writer would place the glyphs of texts set one after the other (the digits
    // of a symbol) as one run, by adjustments of whole thousandths of an em, leaving out
    // those under three: a digit set on its module would move by up to a third of a pixel
    // at 600 dpi and rasterise differently.
    TCairoDevice::DrawGlyphs(at, utf8, font, resolved, cell, clip);
    HasSource = false;  // the text set a colour of its own
    if (!Merging) return;
    const TRect ink = VectorTextInk(utf8, resolved);
    const TRect inked = TRect{ClampedAdd(cell.Left, ink.Left), ClampedAdd(cell.Top, ink.Top),
                              ClampedAdd(cell.Left, ink.Right), ClampedAdd(cell.Top, ink.Bottom)}
                            .Intersect(clip);
    if (!inked.IsEmpty()) Coverage.Remember(inked, font.Color, true);
}

void TVectorDevice::NewPage() {
    FlushFill();
    Coverage.Clear();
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
