#pragma once
// Element widths of the width-modulated symbologies (Code 39, Interleaved 2 of 5): the
// widest pair scaled to the area when it fits, else the first fallback pair that fits.
#include "symbology/DrawContext.h"
#include "platform/core/Api.h"

namespace barcd {

// Stores the pair (pixels) in WideWidth and NarrowWidth when a symbol drawn with it fits
// DrawWidth.
using TFitPair = bool (*)(int Wide, int Narrow, TBarDrawContext& Ctx);

// Tries (24, 9): when it fits, UnitWidth := DrawWidth div UnitDivisor and the widths become
// 8 and 3 units (a unit of 0 keeps the pair that fitted). Otherwise the fallback pairs in
// turn, and (2, 1) when none fits.
BARCD_API void ChooseElementWidths(TBarDrawContext& Ctx, TFitPair Fit, int UnitDivisor);

}  // namespace barcd
