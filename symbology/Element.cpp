#include "symbology/Element.h"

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

}  // namespace barcd
