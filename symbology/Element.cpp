#include "symbology/Element.h"

#include <string>

namespace barcd {

void SetElementColor(TCanvas& Canvas, TColor color) {
    Canvas.Pen.Color = color;
    Canvas.Brush.Color = color;
}

void PaintElement(TCanvas& Canvas, TBarDrawContext& Ctx, bool IsBar, bool IsWide) {
    SetElementColor(Canvas, IsBar ? Ctx.Owner.GetBarColor() : Ctx.Owner.OwnerControl().GetColor());
    const int w = IsWide ? Ctx.WideWidth : Ctx.NarrowWidth;
    const int x = Ctx.OriginLeft + Ctx.CursorX;
    Canvas.Rectangle(x, Ctx.OriginTop, x + w, Ctx.OriginTop + Ctx.DrawHeight);
    Ctx.CursorX += w;
}

void DrawDoesNotFitMark(TCanvas& Canvas, TBarDrawContext& Ctx) {
    if (!Ctx.IsOwnCanvas(Canvas)) return;
    Canvas.Pen.Color = Ctx.Owner.GetBarColor();
    const TControl& control = Ctx.Owner.OwnerControl();
    Canvas.Rectangle(0, 0, control.GetWidth(), control.GetHeight());
}

void DrawMarkTooNarrow(TCanvas& Canvas, TBarDrawContext& Ctx, int charCount, int needed) {
    DrawDoesNotFitMark(Canvas, Ctx);
    Ctx.Refuse("the text does not fit: " + std::to_string(charCount) + " characters need " +
               std::to_string(needed) + " pixels, the drawing area is " +
               std::to_string(Ctx.DrawWidth) + " pixels wide");
}

}  // namespace barcd
