#pragma once
// A symbol spec drawn and judged, before it is encoded: what Render and RenderTo write, and
// what a host puts on a canvas of its own instead (barcd render --printer prints it).
#include <barcd/Barcode.h>

#include "platform/core/Api.h"
#include "render/Drawing.h"
#include "render/Output.h"

namespace barcd {

struct BARCD_API TSpecDrawing {
    RenderResult Result;  // the verdict, problem and warnings; Done when it may be written
    TDrawing Drawing;     // with its caption, when Result is Done
};

// Drawn for a file of the format (which also gives the resolution when spec.Dpi is 0; a
// host drawing for a canvas of its own sets spec.Dpi to the canvas's).
BARCD_API TSpecDrawing DrawSpec(const SymbolSpec& spec, TOutputFormat format);

}  // namespace barcd
