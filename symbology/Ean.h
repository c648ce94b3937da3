#pragma once
// EAN-13 (and UPC-A as EAN-13 with leading 0) and EAN-8, with human-readable digits.
#include <string>

#include "symbology/DrawContext.h"

namespace barcd {

void DrawEAN(std::string Text, TCanvas& Canvas, TBarDrawContext& Ctx);

}  // namespace barcd
