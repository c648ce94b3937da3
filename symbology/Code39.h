#pragma once
// Code 39: start, data, stop, each nine elements of which three are wide, fitted to the area.
#include <string>

#include "symbology/DrawContext.h"
#include "platform/core/Api.h"

namespace barcd {

BARCD_API void DrawCode39(const std::string& Text, TCanvas& Canvas, TBarDrawContext& Ctx);
// Stores the pair (pixels) in WideWidth and NarrowWidth when it fits DrawWidth.
BARCD_API bool FitPair(int Wide, int Narrow, TBarDrawContext& Ctx);

}  // namespace barcd
