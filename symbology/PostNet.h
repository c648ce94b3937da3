#pragma once
// POSTNET: full and half bars at the fixed physical pitch, with check digit.
#include <string>

#include "symbology/DrawContext.h"

namespace barcd {

void DrawPostNet(std::string Text, TCanvas& Canvas, int DigitCount, TBarDrawContext& Ctx);

}  // namespace barcd
