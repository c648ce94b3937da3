#pragma once
// EAN-13 (and UPC-A as EAN-13 with leading 0) and EAN-8, with human-readable digits.
#include <string>

#include "symbology/DrawContext.h"
#include "platform/core/Api.h"

namespace barcd {

BARCD_API void DrawEAN(std::string Text, TCanvas& Canvas, TBarDrawContext& Ctx);

}  // namespace barcd
