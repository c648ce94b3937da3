#pragma once
// One symbol drawn onto a recording, either through DrawBarCode on a canvas at the output's
// resolution or painted by the control on its own canvas, as a form shows it.
#include <memory>

#include "Barcd4/PrintBarcode.h"
#include "platform/graphics/RecordingDevice.h"
#include "symbology/DrawContext.h"

namespace barcd::cli {

struct TDrawing {
    std::unique_ptr<TRecordingDevice> Recording;  // everything to put into the output
    std::vector<TRecordedOp> ControlOps;          // what the control itself drew
    TRect Crop;                                   // the output's area on the recording
    int PixelsPerInch = 96;                       // the output's resolution
    TDrawReport Report;
};

// Draws bc at dpi on a canvas of its own, from Left = Top = 0.
TDrawing DrawOnCanvas(TPrintBarcode& bc, int dpi);
// Puts bc on a form at (0, 0) and paints it until its size stays put.
TDrawing PaintOnOwnCanvas(TPrintBarcode& bc);

}  // namespace barcd::cli
