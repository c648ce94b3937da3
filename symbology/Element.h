#pragma once
// The one element painter every symbology draws through, the width-modulated painter built
// on it, and the does-not-fit mark.
#include <cstdint>

#include "symbology/DrawContext.h"
#include "platform/core/Api.h"

namespace barcd {

// Pen colour, then brush colour: every element is one solid rectangle of one colour.
BARCD_API void SetElementColor(TCanvas& Canvas, TColor color);

// A strip Width pixels wide at CursorX, from Top down to Bottom (exclusive), in one colour;
// CursorX then moves on by Width. The sums are taken in 64 bits and clamped, so an origin
// near the edge of the coordinate range cannot overflow.
BARCD_API void PaintStrip(TCanvas& Canvas, TBarDrawContext& Ctx, TColor Color, int Width,
                std::int64_t Top, std::int64_t Bottom);
// The same strip without moving on, for an element drawn in two parts.
BARCD_API void PaintStripAt(TCanvas& Canvas, TBarDrawContext& Ctx, TColor Color, int Width,
                  std::int64_t Top, std::int64_t Bottom);

// One bar or space of a width-modulated symbol, WideWidth or NarrowWidth wide and
// DrawHeight high.
BARCD_API void PaintElement(TCanvas& Canvas, TBarDrawContext& Ctx, bool IsBar, bool IsWide);
// Count narrow spaces: the quiet zones of Code 39 and Interleaved 2 of 5.
BARCD_API void PaintNarrowSpaces(TCanvas& Canvas, TBarDrawContext& Ctx, int Count);

// A frame in the bar colour round the whole control, on the owner's own canvas only.
BARCD_API void DrawDoesNotFitMark(TCanvas& Canvas, TBarDrawContext& Ctx);
// The mark, telling a host that charCount characters need more pixels than DrawWidth.
BARCD_API void DrawMarkTooNarrow(TCanvas& Canvas, TBarDrawContext& Ctx, int charCount, int needed);

}  // namespace barcd
