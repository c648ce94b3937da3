#pragma once
// The common painter of width-modulated elements and the does-not-fit mark.
#include "symbology/DrawContext.h"

namespace barcd {

// Pen colour, then brush colour: every element is one solid rectangle of one colour.
void SetElementColor(TCanvas& Canvas, TColor color);

// One bar or space, WideWidth or NarrowWidth wide and DrawHeight high, at CursorX.
void PaintElement(TCanvas& Canvas, TBarDrawContext& Ctx, bool IsBar, bool IsWide);

// A frame in the bar colour round the whole control, on the owner's own canvas only.
void DrawDoesNotFitMark(TCanvas& Canvas, TBarDrawContext& Ctx);
// The mark, telling a host that charCount characters need more pixels than DrawWidth.
void DrawMarkTooNarrow(TCanvas& Canvas, TBarDrawContext& Ctx, int charCount, int needed);

}  // namespace barcd
