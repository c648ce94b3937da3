#pragma once
// Code 128 and EAN-128 drawn from the encoder's symbol values.
#include <string>

#include "symbology/DrawContext.h"
#include "platform/core/Api.h"

namespace barcd {

BARCD_API void DrawCode128(const std::string& Text, TCanvas& Canvas, bool Ean128, TBarDrawContext& Ctx);

// One element k modules (WideWidth pixels each) wide and H pixels high at CursorX; k may
// be 0.
BARCD_API void DrawCode128Element(TCanvas& Canvas, TBarDrawContext& Ctx, bool IsBar, int k, int H);
// The six elements of one symbol value, bar first.
BARCD_API void DrawCode128Value(TCanvas& Canvas, TBarDrawContext& Ctx, int Value, int H);

}  // namespace barcd
