#pragma once
// Facing identification marks FIM A, B and C.
#include <string>

#include "symbology/DrawContext.h"

namespace barcd {

void DrawFIM(const std::string& Text, TCanvas& Canvas, TBarDrawContext& Ctx);

}  // namespace barcd
