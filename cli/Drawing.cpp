#include "cli/Drawing.h"

#include <algorithm>

#include "platform/controls/Screen.h"

namespace barcd::cli {

namespace {
// The output's canvas has no edge a symbol could reach: a recording keeps no pixels.
constexpr int UnboundedExtent = 1 << 28;
}  // namespace

TDrawing DrawOnCanvas(TPrintBarcode& bc, int dpi) {
    TDrawing d;
    d.PixelsPerInch = dpi;
    d.Recording = std::make_unique<TRecordingDevice>(UnboundedExtent, UnboundedExtent, dpi, dpi);
    TCanvas canvas(d.Recording.get());
    bc.SetBounds(0, 0, bc.GetWidth(), bc.GetHeight());
    bc.DrawBarCode(&canvas, dpi, d.Report);
    d.ControlOps = d.Recording->Ops();
    d.Crop = d.Recording->DrawnBounds();
    return d;
}

TDrawing PaintOnOwnCanvas(TPrintBarcode& bc) {
    TDrawing d;
    const int ppi = Screen.GetPixelsPerInch();
    d.PixelsPerInch = ppi;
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
    d.Crop = bc.BoundsRect();
    bc.SetParent(nullptr);
    return d;
}

}  // namespace barcd::cli
