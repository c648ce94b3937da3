#pragma once
// The one drawing entry both components share.
#include "platform/core/Object.h"
#include "symbology/DrawContext.h"
#include "platform/core/Api.h"

namespace barcd {

// Target: a form, a canvas, a paint box, or anything else (then the owner's own canvas).
// Resolution: the target's pixels per inch; below 5 means the screen's. Report, when given,
// learns what was drawn.
BARCD_API void DrawBarCode(IBarcodeOwner& Owner, TObject* Target, int Resolution,
                 TDrawReport* Report = nullptr);

}  // namespace barcd
