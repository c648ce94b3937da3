/*
 * Paints symbols as solid rectangles placed at the origin plus a running cursor. PaintStrip moves
 * CursorX on, so the order of calls is the layout from left to right, and a caller resets CursorX
 * before a new symbol.
 */
#include "symbology/Element.h"

#include <string>

#include "platform/core/Rounding.h"

namespace barcd {

void SetElementColor(TCanvas& Canvas, TColor color) {
    Canvas.Pen.Color = color;
    Canvas.Brush.Color = color;
}

void PaintStripAt(TCanvas& Canvas, TBarDrawContext& Ctx, TColor Color, int Width,
                  std::int64_t Top, std::int64_t Bottom) {
    SetElementColor(Canvas, Color);
    const std::int64_t x = std::int64_t{Ctx.OriginLeft} + Ctx.CursorX;
    // The right edge comes from the unclamped x. With origin 10, cursor 6 and width 3 the strip
    // runs from 16 to 19, where the next one starts.
    Canvas.Rectangle(ClampToInt32(x), ClampToInt32(Top), ClampedAdd(x, Width),
                     ClampToInt32(Bottom));
}

void PaintStrip(TCanvas& Canvas, TBarDrawContext& Ctx, TColor Color, int Width,
                std::int64_t Top, std::int64_t Bottom) {
    PaintStripAt(Canvas, Ctx, Color, Width, Top, Bottom);
    Ctx.CursorX = ClampedAdd(Ctx.CursorX, Width);
}

void PaintElement(TCanvas& Canvas, TBarDrawContext& Ctx, bool IsBar, bool IsWide) {
    PaintStrip(Canvas, Ctx, Ctx.ElementColor(IsBar), IsWide ? Ctx.WideWidth : Ctx.NarrowWidth,
               Ctx.OriginTop, std::int64_t{Ctx.OriginTop} + Ctx.DrawHeight);
}

// A Count of zero or less paints nothing and leaves CursorX alone.
void PaintNarrowSpaces(TCanvas& Canvas, TBarDrawContext& Ctx, int Count) {
    for (int i = 0; i < Count; ++i) PaintElement(Canvas, Ctx, false, false);
}

void DrawDoesNotFitMark(TCanvas& Canvas, TBarDrawContext& Ctx) {
    // Another canvas may hold other content, so there the refusal shows only in the report.
    if (!Ctx.IsOwnCanvas(Canvas)) return;
    Canvas.Pen.Color = Ctx.BarColor();
    const TControl& control = Ctx.Owner.OwnerControl();
    Canvas.Rectangle(0, 0, control.GetWidth(), control.GetHeight());
}

void DrawMarkTooNarrow(TCanvas& Canvas, TBarDrawContext& Ctx, int charCount, int needed) {
    DrawDoesNotFitMark(Canvas, Ctx);
    // Without a report this does nothing, and the mark is the only sign.
    Ctx.Refuse(TDrawProblem::DoesNotFit,
               "the text does not fit: " + std::to_string(charCount) + " characters need " +
                   std::to_string(needed) + " pixels, the drawing area is " +
                   std::to_string(Ctx.DrawWidth) + " pixels wide");
}

}  // namespace barcd
