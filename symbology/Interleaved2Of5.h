#pragma once
// Interleaved 2 of 5 with bearer bars, and ITF-14 built on it.
#include <string>

#include "symbology/DrawContext.h"
#include "platform/core/Api.h"

namespace barcd {

BARCD_API void DrawInterleaved2Of5(std::string Text, TCanvas& Canvas, TBarDrawContext& Ctx);
BARCD_API void DrawITF14(std::string Text, TCanvas& Canvas, TBarDrawContext& Ctx);
// Stores the pair (pixels) in WideWidth and NarrowWidth when it fits DrawWidth.
BARCD_API bool FitInterleavedPair(int Wide, int Narrow, TBarDrawContext& Ctx);
BARCD_API void LoadInterleavedPattern(char Ch, TBarDrawContext& Ctx);
BARCD_API void DrawInterleavedPair(char First, char Second, TCanvas& Canvas, TBarDrawContext& Ctx);

}  // namespace barcd
