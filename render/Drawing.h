#pragma once
// One symbol drawn onto a recording, either through DrawBarCode on a canvas at the output's
// resolution or painted by the control on its own canvas, as a form shows it.
#include <memory>
#include <string>

#include "Barcd4/PrintBarcode.h"
#include "platform/core/Api.h"
#include "platform/graphics/RecordingDevice.h"
#include "symbology/DrawContext.h"

namespace barcd {

struct BARCD_API TDrawing {
    std::unique_ptr<TRecordingDevice> Recording;  // everything to put into the output
    std::vector<TRecordedOp> ControlOps;          // what the control itself drew
    std::vector<TRecordedOp> HostOps;             // what the host added: text, caption
    TRect Crop;                                   // the output's area, device pixels
    int PixelsPerInch = 96;                       // the output's resolution
    int AreaWidth = 0;                            // the drawing area's width, device pixels
    TDrawReport Report;
    // The page under the symbol: filled with this colour unless it is to stay transparent.
    TColor Background = clWhite;
    bool FillBackground = true;
    // SVG text as the glyphs' outlines (for readers without the font) instead of <text>.
    bool SvgOutlines = false;
    bool OwnCanvas = false;  // painted by the control on its own canvas
};

// Draws bc at dpi on a canvas of its own, from Left = Top = 0, prepared as a host prepares
// one: the brush in the control's colour and the font in its bar colour.
BARCD_API TDrawing DrawOnCanvas(TPrintBarcode& bc, int dpi);
// Puts bc on a form at (0, 0) and paints it until its size stays put.
BARCD_API TDrawing PaintOnOwnCanvas(TPrintBarcode& bc);

// A human-readable line (UTF-8) centred under what is drawn, in the given colours: the
// host's text, not the component's. The output's area grows to hold it.
BARCD_API void AddCaption(TDrawing& drawing, const std::string& caption, TColor color);
// The symbol's text as people read it (Latin-1; control characters shown as spaces) under
// its bars, in the bar colour, centred, its size suiting the module (device pixels): the
// host's text, for the types whose symbol carries none. Never cut: it is made smaller to
// keep to the symbol's width, and past a size that stays legible the output grows.
BARCD_API void AddHumanReadable(TDrawing& drawing, const std::string& latin1, TColor color,
                                int module);
// A warning when the caption holds a character its font has no glyph for; empty otherwise.
BARCD_API std::string CaptionGlyphWarning(const std::string& caption);

}  // namespace barcd
