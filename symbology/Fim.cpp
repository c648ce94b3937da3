#include "symbology/Fim.h"

#include <array>
#include <string>

#include "platform/core/Rounding.h"
#include "symbology/Element.h"

namespace barcd {

namespace {

struct TFimMark {
    char Letter;
    const char* Bars;  // positions 1 to 9, leftmost first: '1' a bar, '0' a gap
};

// The postal standard's facing identification marks: the patterns of FIM A, B and C.
constexpr std::array<TFimMark, 3> FimMarks = {{
    {'A', "110010011"},
    {'B', "101101101"},
    {'C', "110101011"},
}};

const TFimMark* FindMark(char letter) {
    for (const auto& mark : FimMarks)
        if (mark.Letter == letter) return &mark;
    return nullptr;
}

// Bar width 1/32 inch and height 5/8 inch, from the resolution.
struct TFimSizes {
    int BarWidth = 0;
    int Height = 0;
};

void PaintFIMElement(TCanvas& Canvas, TBarDrawContext& Ctx, const TFimSizes& Sizes, bool IsBar) {
    SetElementColor(Canvas, IsBar ? Ctx.Owner.GetBarColor() : Ctx.Owner.OwnerControl().GetColor());
    const int x = Ctx.OriginLeft + Ctx.CursorX;
    Canvas.Rectangle(x, Ctx.OriginTop, x + Sizes.BarWidth, Ctx.OriginTop + Sizes.Height);
    Ctx.CursorX += Sizes.BarWidth;
}

void PaintFIMPattern(const TFimMark& Mark, TCanvas& Canvas, TBarDrawContext& Ctx,
                     const TFimSizes& Sizes) {
    TElementPattern& pattern = Ctx.ElementPattern();
    pattern = Ctx.BlankPattern();
    for (int i = 0; i < 9; ++i) pattern[i + 1] = Mark.Bars[i] == '1';
    for (int position = 1; position <= 9; ++position) {
        PaintFIMElement(Canvas, Ctx, Sizes, pattern[position]);
        PaintFIMElement(Canvas, Ctx, Sizes, false);
    }
}

}  // namespace

void DrawFIM(const std::string& Text, TCanvas& Canvas, TBarDrawContext& Ctx) {
    if (Text.empty()) {
        Ctx.Refuse("the text is empty");
        return;
    }
    const TFimMark* mark = FindMark(Text.front());
    if (!mark) {
        Ctx.Refuse("a FIM needs the letter A, B or C, the text starts with \"" +
                   Text.substr(0, 1) + "\"");
        return;
    }
    Ctx.NoteEncoded(std::string(1, mark->Letter));

    const TFimSizes sizes{Div(Ctx.PixelsPerInchX + 16, 32), Div(5 * Ctx.PixelsPerInchY + 4, 8)};
    Ctx.CursorX = 0;

    if (Ctx.IsScreenOwner()) {
        TControl& control = Ctx.Owner.OwnerControl();
        if (!Ctx.IsOwnCanvas(Canvas)) {
            // Near the top right corner of the area drawn on, two inches in from its edge.
            if (Ctx.Owner.GetAutoPosition()) {
                Ctx.OriginTop = 1;
                Ctx.OriginLeft = Canvas.GetClipRect().Right - 2 * Ctx.PixelsPerInchX -
                                 18 * sizes.BarWidth - 2;
            }
        } else {
            control.SetWidth(Div(Ctx.PixelsPerInchX, 2) + sizes.BarWidth + 2);
            control.SetHeight(sizes.Height);
        }
    }

    PaintFIMPattern(*mark, Canvas, Ctx, sizes);
}

}  // namespace barcd
