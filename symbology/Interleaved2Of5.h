#pragma once
// Interleaved 2 of 5 with bearer bars, and ITF-14 built on it.
#include <string>

#include "symbology/DrawContext.h"

namespace barcd {

void DrawInterleaved2Of5(std::string Text, TCanvas& Canvas, TBarDrawContext& Ctx);
void DrawITF14(std::string Text, TCanvas& Canvas, TBarDrawContext& Ctx);
bool FitInterleavedPair(int Wide, int Narrow, TBarDrawContext& Ctx);
void LoadInterleavedPattern(char Ch, TBarDrawContext& Ctx);
void DrawInterleavedPair(char First, char Second, TCanvas& Canvas, TBarDrawContext& Ctx);

}  // namespace barcd
