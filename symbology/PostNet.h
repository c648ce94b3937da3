#pragma once
// POSTNET: full and half bars at the fixed physical pitch, with check digit.
#include <string>

#include "symbology/DrawContext.h"
#include "platform/core/Api.h"

namespace barcd {

BARCD_API void DrawPostNet(std::string Text, TCanvas& Canvas, int DigitCount, TBarDrawContext& Ctx);

}  // namespace barcd
