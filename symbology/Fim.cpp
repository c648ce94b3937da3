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
    PaintStrip(Canvas, Ctx, Ctx.ElementColor(IsBar), Sizes.BarWidth, Ctx.OriginTop,
               std::int64_t{Ctx.OriginTop} + Sizes.Height);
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
        Ctx.Refuse(TDrawProblem::NothingToDraw, "the text is empty");
        return;
    }
    const TFimMark* mark = FindMark(Text.front());
    if (!mark) {
        Ctx.Refuse(TDrawProblem::CannotEncode,
                   "a FIM needs the letter A, B or C, the text starts with \"" +
                       Text.substr(0, 1) + "\"",
                   1);
        return;
    }
    Ctx.NoteEncoded(std::string(1, mark->Letter));

    // In 64 bits: a resolution near the top of the range must not overflow.
    const TFimSizes sizes{static_cast<int>(Div(std::int64_t{Ctx.PixelsPerInchX} + 16, 32)),
                          static_cast<int>(Div(5 * std::int64_t{Ctx.PixelsPerInchY} + 4, 8))};
    Ctx.CursorX = 0;

    if (Ctx.IsScreenOwner()) {
        TControl& control = Ctx.Owner.OwnerControl();
        if (!Ctx.IsOwnCanvas(Canvas)) {
            // Near the top right corner of the area drawn on, two inches in from its edge.
            if (Ctx.Owner.GetAutoPosition()) {
                Ctx.OriginTop = 1;
                Ctx.OriginLeft = ClampToInt32(std::int64_t{Canvas.GetClipRect().Right} -
                                              2 * std::int64_t{Ctx.PixelsPerInchX} -
                                              18 * std::int64_t{sizes.BarWidth} - 2);
            }
        } else {
            control.SetWidth(ClampedAdd(Div(Ctx.PixelsPerInchX, 2), std::int64_t{sizes.BarWidth} + 2));
            control.SetHeight(sizes.Height);
        }
    }

    PaintFIMPattern(*mark, Canvas, Ctx, sizes);
}

}  // namespace barcd
