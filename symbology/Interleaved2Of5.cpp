/*
 * Draws Interleaved 2 of 5 symbols, and ITF-14 symbols on top of them. DrawInterleaved2Of5 pads
 * the text to pairs, has ChooseElementWidths try width pairs through FitInterleavedPair, then
 * paints margin, start, digit pairs, stop and bearer bars from left to right. All steps share the
 * draw context: CharCount must be set before widths are tried, and the widths and MarginCount
 * before painting starts. DrawITF14 only completes the text and hands it over.
 */
#include "symbology/Interleaved2Of5.h"

#include <array>
#include <string>
#include <utility>

#include "platform/core/Rounding.h"
#include "symbology/CheckDigit.h"
#include "symbology/Element.h"
#include "symbology/WidthFitting.h"

namespace barcd {

namespace {

// ISO/IEC 16390, character encodation table: the five elements of each digit, '1' wide.
constexpr std::array<const char*, 10> DigitPatterns = {
    "00110", "10001", "01001", "11000", "00101",
    "10100", "01100", "00011", "10010", "01010",
};

// SymbolWidth charges each character two wide and three narrow elements, which holds only while
// each table entry has exactly two '1's. A mistyped entry stops the build here.
constexpr bool EveryDigitHasTwoWide() {
    for (const char* pattern : DigitPatterns) {
        int wide = 0;
        for (int i = 0; i < 5; ++i) wide += pattern[i] == '1';
        if (wide != 2) return false;
    }
    return true;
}
static_assert(EveryDigitHasTwoWide());

// Start and stop together take as much room as eight narrow elements.
int SymbolWidth(int charCount, int wide, int narrow) {
    // With 14 characters at 8 and 3 pixels this gives 14 * 25 + 24 = 374.
    return charCount * (2 * wide + 3 * narrow) + 8 * narrow;
}

// Laid over the top and bottom edges of the bars, from the start pattern to the stop's end.
void DrawBearerBars(TCanvas& Canvas, TBarDrawContext& Ctx) {
    const int N = Ctx.NarrowWidth;
    const int width = SymbolWidth(Ctx.CharCount, Ctx.WideWidth, N);
    const std::int64_t top = Ctx.OriginTop;
    const std::int64_t bottom = top + Ctx.BarHeight;
    const int cursor = Ctx.CursorX;
    // The strips are placed from CursorX, so it goes back to where the start pattern began, just
    // after the left margin, and is restored once both strips are painted.
    Ctx.CursorX = Ctx.MarginCount * N;
    PaintStripAt(Canvas, Ctx, Ctx.BarColor(), width, top, top + 2 * N);
    PaintStripAt(Canvas, Ctx, Ctx.BarColor(), width, bottom - 2 * N, bottom);
    Ctx.CursorX = cursor;
}

}  // namespace

bool FitInterleavedPair(int Wide, int Narrow, TBarDrawContext& Ctx) {
    int reserve = 0;  // room for the quiet zones, in narrow elements
    if (Ctx.Owner.GetClearZone()) reserve = Wide >= 4 ? 21 : 20;
    // The widths are stored only on success, so a refused pair leaves the context as it was. For
    // 14 characters at 6 and 2 with a clear zone: 268 + 21 * 2 = 310 pixels.
    const int needed = SymbolWidth(Ctx.CharCount, Wide, Narrow) + reserve * Narrow;
    if (needed > Ctx.DrawWidth) return false;
    Ctx.WideWidth = Wide;
    Ctx.NarrowWidth = Narrow;
    return true;
}

void LoadInterleavedPattern(char Ch, TBarDrawContext& Ctx) {
    TElementPattern& pattern = Ctx.ElementPattern();
    // Clearing first matters because the loop below only sets wide elements; those of the previous
    // character would otherwise remain. Indexes run from 1: '4' ("00101") sets elements 3 and 5.
    pattern = Ctx.BlankPattern();
    if (Ch < '0' || Ch > '9') return;  // anything else is five narrow elements
    const char* wide = DigitPatterns[Ch - '0'];
    for (int i = 0; i < 5; ++i)
        if (wide[i] == '1') pattern[i + 1] = true;
}

void DrawInterleavedPair(char First, char Second, TCanvas& Canvas, TBarDrawContext& Ctx) {
    // Both characters load into the one pattern of the context, so the second is copied out before
    // the first replaces it. First goes into the bars and Second into the spaces: "12" starts with
    // a wide bar, a narrow space, a narrow bar and a wide space.
    LoadInterleavedPattern(Second, Ctx);
    std::array<bool, 6> spaceWide{};
    for (int k = 1; k <= 5; ++k) spaceWide[k] = Ctx.ElementPattern()[k];
    LoadInterleavedPattern(First, Ctx);
    for (int k = 1; k <= 5; ++k) {
        PaintElement(Canvas, Ctx, true, Ctx.ElementPattern()[k]);
        PaintElement(Canvas, Ctx, false, spaceWide[k]);
    }
}

void DrawInterleaved2Of5(std::string Text, TCanvas& Canvas, TBarDrawContext& Ctx) {
    if (Text.empty()) {
        Ctx.Refuse(TDrawProblem::NothingToDraw, "the text is empty");
        return;
    }
    // "123" becomes "0123". The zero is added before the length is counted and the text is noted,
    // so both include it.
    if (Text.size() % 2 == 1) Text = "0" + Text;  // characters go in pairs
    const int n = static_cast<int>(Text.size());
    Ctx.CharCount = n;
    Ctx.NoteEncoded(Text);

    // This check comes first because ChooseElementWidths ends with 2 and 1 without testing that
    // they fit. At those widths a character takes 7 pixels, so 14 characters need an area of at
    // least 114.
    const int smallest = 7 * n + 16;
    if (smallest > Ctx.DrawWidth) {
        DrawMarkTooNarrow(Canvas, Ctx, n, smallest);
        return;
    }

    ChooseElementWidths(Ctx, FitInterleavedPair,
                        75 * (n + 2) + 9 * (Ctx.Owner.GetClearZone() ? 8 : 29));
    const int W = Ctx.WideWidth;
    const int N = Ctx.NarrowWidth;
    // Half of the leftover width, in whole narrow elements; adding N rounds to the nearest. With
    // 400 pixels, 14 characters and widths 8 and 3: (400 - 374 + 3) div 6 = 4, a left margin of 12
    // pixels.
    Ctx.MarginCount = Div(Ctx.DrawWidth - SymbolWidth(n, W, N) + N, 2 * N);
    Ctx.BarHeight = Ctx.DrawHeight;
    Ctx.CursorX = 0;

    if (Ctx.MarginCount > 0) PaintNarrowSpaces(Canvas, Ctx, Ctx.MarginCount);
    PaintElement(Canvas, Ctx, true, false);  // start
    PaintElement(Canvas, Ctx, false, false);
    PaintElement(Canvas, Ctx, true, false);
    PaintElement(Canvas, Ctx, false, false);
    for (int i = 0; i + 1 < n; i += 2) DrawInterleavedPair(Text[i], Text[i + 1], Canvas, Ctx);
    PaintElement(Canvas, Ctx, true, true);  // stop
    PaintElement(Canvas, Ctx, false, false);
    PaintElement(Canvas, Ctx, true, false);
    if (Ctx.MarginCount > 1) PaintNarrowSpaces(Canvas, Ctx, Ctx.MarginCount - 1);

    DrawBearerBars(Canvas, Ctx);
}

void DrawITF14(std::string Text, TCanvas& Canvas, TBarDrawContext& Ctx) {
    const int length = static_cast<int>(Text.size());
    if (length < 12) {
        DrawDoesNotFitMark(Canvas, Ctx);
        Ctx.Refuse(TDrawProblem::WrongLength,
                   "an ITF-14 symbol needs at least 12 characters, the text has " +
                       std::to_string(length));
        return;
    }
    // A check character above '9' (from characters other than digits) encodes as all narrow.
    if (length == 12) Text += Mod10CheckCharacter(Text, 1, 3);
    // Twelve characters have become 13 above and get their zero here too. A text of 13 is taken to
    // end in its check digit already, and 14 or more pass unchanged.
    if (Text.size() == 13) Text = "0" + Text;
    DrawInterleaved2Of5(std::move(Text), Canvas, Ctx);
}

}  // namespace barcd
