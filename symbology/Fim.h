#pragma once
// Facing identification marks FIM A, B and C.
#include <string>

#include "symbology/DrawContext.h"
#include "platform/core/Api.h"

namespace barcd {

BARCD_API void DrawFIM(const std::string& Text, TCanvas& Canvas, TBarDrawContext& Ctx);

}  // namespace barcd
