#include "symbology/PostNet.h"

#include <array>
#include <string>

#include "platform/core/Rounding.h"
#include "symbology/CheckDigit.h"
#include "symbology/Element.h"

namespace barcd {

namespace {

// The postal standard's POSTNET digit table: bars 1 to 5 weigh 7 4 2 1 0, '1' full.
constexpr std::array<const char*, 10> PostNetDigits = {
    "11000", "00011", "00101", "00110", "01001",
    "01010", "01100", "10001", "10010", "10100",
};

constexpr bool EveryDigitHasTwoFullBars() {
    for (const char* bars : PostNetDigits) {
        int full = 0;
        for (int i = 0; i < 5; ++i) full += bars[i] == '1';
        if (full != 2) return false;
    }
    return true;
}
static_assert(EveryDigitHasTwoFullBars());

// Sizes of one symbol, all from the resolution: pitch 1/22 inch, full bar 1/8, half bar 1/20.
struct TPostNetSizes {
    int Pitch = 0;
    int BarWidth = 0;
    int SpaceWidth = 0;
    int FullHeight = 0;
    int HalfHeight = 0;
};

TPostNetSizes PostNetSizes(const TBarDrawContext& Ctx) {
    // In 64 bits: a resolution near the top of the range must not overflow.
    TPostNetSizes s;
    s.Pitch = static_cast<int>(Div(std::int64_t{Ctx.PixelsPerInchX} + 11, 22));
    s.BarWidth = Div(s.Pitch, 2);
    s.SpaceWidth = s.Pitch - s.BarWidth;
    s.FullHeight = static_cast<int>(Div(std::int64_t{Ctx.PixelsPerInchY} + 4, 8));
    s.HalfHeight = static_cast<int>(Div(std::int64_t{Ctx.PixelsPerInchY} + 10, 20));
    return s;
}

void PaintPostNetElement(TCanvas& Canvas, TBarDrawContext& Ctx, const TPostNetSizes& Sizes,
                         bool IsBar, bool IsFull) {
    const int e = IsBar ? Sizes.BarWidth : Sizes.SpaceWidth;
    const std::int64_t top = Ctx.OriginTop;
    const std::int64_t baseline = top + Sizes.FullHeight;
    if (IsFull) {
        PaintStrip(Canvas, Ctx, Ctx.ElementColor(IsBar), e, top, baseline);
    } else {
        // A half bar stands on the baseline; above it the background is painted over.
        const std::int64_t halfTop = baseline - Sizes.HalfHeight;
        PaintStripAt(Canvas, Ctx, Ctx.ElementColor(IsBar), e, halfTop, baseline);
        PaintStrip(Canvas, Ctx, Ctx.SpaceColor(), e, top, halfTop);
    }
}

void PaintPostNetDigit(char Ch, TCanvas& Canvas, TBarDrawContext& Ctx,
                       const TPostNetSizes& Sizes) {
    TElementPattern& pattern = Ctx.ElementPattern();
    pattern = Ctx.BlankPattern();
    if (Ch >= '0' && Ch <= '9') {
        const char* bars = PostNetDigits[Ch - '0'];
        for (int i = 0; i < 5; ++i) pattern[i + 1] = bars[i] == '1';
    }
    for (int bar = 1; bar <= 5; ++bar) {
        PaintPostNetElement(Canvas, Ctx, Sizes, true, pattern[bar]);
        PaintPostNetElement(Canvas, Ctx, Sizes, false, true);
    }
}

}  // namespace

void DrawPostNet(std::string Text, TCanvas& Canvas, int DigitCount, TBarDrawContext& Ctx) {
    if (Text.empty()) {
        Ctx.Refuse(TDrawProblem::NothingToDraw, "the text is empty");
        return;
    }
    // Only a text longer than its digit count is taken to carry its check digit already.
    if (DigitCount >= static_cast<int>(Text.size())) Text += Mod10CheckCharacter(Text, 1, 1);
    Ctx.NoteEncoded(Text);

    const TPostNetSizes sizes = PostNetSizes(Ctx);
    Ctx.CursorX = 0;

    if (Ctx.IsScreenOwner() && Ctx.IsOwnCanvas(Canvas)) {
        const int n = static_cast<int>(Text.size());
        Ctx.Owner.OwnerControl().SetWidth(
            ClampedAdd(ClampedMul(5 * n + 2, sizes.Pitch), 4));
    }

    PaintPostNetElement(Canvas, Ctx, sizes, true, true);
    PaintPostNetElement(Canvas, Ctx, sizes, false, true);
    for (char ch : Text) PaintPostNetDigit(ch, Canvas, Ctx, sizes);
    PaintPostNetElement(Canvas, Ctx, sizes, true, true);
}

}  // namespace barcd
