#pragma once
// Code 128 and EAN-128 drawn from the encoder's symbol values.
#include <string>

#include "symbology/DrawContext.h"

namespace barcd {

void DrawCode128(const std::string& Text, TCanvas& Canvas, bool Ean128, TBarDrawContext& Ctx);

}  // namespace barcd
