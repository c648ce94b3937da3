/*
 * Draws a Code 39 symbol: the text framed by a start and a stop "*", nine elements a character
 * with a narrow gap after each. DrawCode39 records the character count, warns about the first
 * doubtful character, has ChooseElementWidths settle the wide and narrow widths through FitPair,
 * then paints from the left with the leftover width as quiet zones. Characters share one element
 * pattern in the context, so LoadPattern must run before each is painted.
 */
#include "symbology/Code39.h"

#include <array>
#include <string>

#include "symbology/Element.h"
#include "symbology/WidthFitting.h"

namespace barcd {

namespace {

struct TCode39Char {
    char Ch;
    const char* Wide;  // nine elements, bar first: '1' wide, '0' narrow
};

// ISO/IEC 16388, table of character encodation: the 43 data characters and the start/stop "*".
constexpr std::array<TCode39Char, 44> Code39Table = {{
    {'0', "000110100"}, {'1', "100100001"}, {'2', "001100001"}, {'3', "101100000"},
    {'4', "000110001"}, {'5', "100110000"}, {'6', "001110000"}, {'7', "000100101"},
    {'8', "100100100"}, {'9', "001100100"}, {'A', "100001001"}, {'B', "001001001"},
    {'C', "101001000"}, {'D', "000011001"}, {'E', "100011000"}, {'F', "001011000"},
    {'G', "000001101"}, {'H', "100001100"}, {'I', "001001100"}, {'J', "000011100"},
    {'K', "100000011"}, {'L', "001000011"}, {'M', "101000010"}, {'N', "000010011"},
    {'O', "100010010"}, {'P', "001010010"}, {'Q', "000000111"}, {'R', "100000110"},
    {'S', "001000110"}, {'T', "000010110"}, {'U', "110000001"}, {'V', "011000001"},
    {'W', "111000000"}, {'X', "010010001"}, {'Y', "110010000"}, {'Z', "011010000"},
    {'-', "010000101"}, {'.', "110000100"}, {' ', "011000100"}, {'*', "010010100"},
    {'$', "010101000"}, {'/', "010100010"}, {'+', "010001010"}, {'%', "000101010"},
}};

// Three wide and six narrow elements plus the gap make every character 3W + 7N wide, the figure
// FitPair and the margin rely on; a table entry with another count stops the build.
constexpr bool EveryCharacterHasThreeWide() {
    for (const auto& c : Code39Table) {
        int wide = 0;
        for (int i = 0; i < 9; ++i) wide += c.Wide[i] == '1';
        if (wide != 3) return false;
    }
    return true;
}
static_assert(EveryCharacterHasThreeWide());

bool InCode39Set(char ch) {
    for (const auto& c : Code39Table)
        if (c.Ch == ch) return true;
    return false;
}

void LoadPattern(char ch, TBarDrawContext& Ctx) {
    TElementPattern& pattern = Ctx.ElementPattern();
    // A character missing from the table keeps the blank pattern instead of the previous
    // character's.
    pattern = Ctx.BlankPattern();
    for (const auto& c : Code39Table) {
        if (c.Ch != ch) continue;
        for (int i = 0; i < 9; ++i) pattern[i + 1] = c.Wide[i] == '1';
        return;
    }
}

void DrawCharacter(char ch, TCanvas& Canvas, TBarDrawContext& Ctx) {
    LoadPattern(ch, Ctx);
    for (int element = 1; element <= 9; ++element)
        PaintElement(Canvas, Ctx, element % 2 == 1, Ctx.ElementPattern()[element]);
    PaintElement(Canvas, Ctx, false, false);  // intercharacter gap
}

}  // namespace

// The test handed to ChooseElementWidths, storing the pair only when it fits. For 4 characters,
// widths 3 and 1 need (9 + 7) * 6 = 96 pixels, or 112 with quiet zones.
bool FitPair(int Wide, int Narrow, TBarDrawContext& Ctx) {
    int reserve = 0;  // room for the quiet zones, in narrow elements
    if (Ctx.Owner.GetClearZone()) reserve = Wide > 3 ? 20 : 16;
    const int needed = (3 * Wide + 7 * Narrow) * (Ctx.CharCount + 2) + reserve * Narrow;
    if (needed > Ctx.DrawWidth) return false;
    Ctx.WideWidth = Wide;
    Ctx.NarrowWidth = Narrow;
    return true;
}

void DrawCode39(const std::string& Text, TCanvas& Canvas, TBarDrawContext& Ctx) {
    if (Text.empty()) {
        Ctx.Refuse(TDrawProblem::NothingToDraw, "the text is empty");
        return;
    }
    const int n = static_cast<int>(Text.size());
    // FitPair reads CharCount, so it is set before the widths are chosen.
    Ctx.CharCount = n;
    Ctx.NoteEncoded(Text);
    for (int i = 0; i < n; ++i) {
        if (Text[i] == '*') {
            Ctx.Warn(TDrawWarning::StartStopCharacter,
                     "character " + std::to_string(i + 1) +
                         " is \"*\", drawn as the start/stop character: readers stop there",
                     i + 1);
            break;
        }
        if (!InCode39Set(Text[i])) {
            Ctx.Warn(TDrawWarning::OutsideCharacterSet,
                     "character " + std::to_string(i + 1) +
                         " is not in the Code 39 set and is drawn as nine narrow elements",
                     i + 1);
            break;
        }
    }

    // At 13 pixels a character, the width for W = 2 and N = 1, a text of 4 needs 13 * 6 + 18 = 96
    // pixels.
    const int smallest = 13 * (n + 2) + 18;
    if (smallest > Ctx.DrawWidth) {
        DrawMarkTooNarrow(Canvas, Ctx, n, smallest);
        return;
    }

    ChooseElementWidths(Ctx, FitPair, 145 * (n + 2) + (Ctx.Owner.GetClearZone() ? 0 : 171));

    const int W = Ctx.WideWidth;
    const int N = Ctx.NarrowWidth;
    // The added N counts the gap after the stop character as part of the right quiet zone. For 4
    // characters at 3 and 1 in 120 pixels, (120 - 96 + 1) / 2 gives 12.
    Ctx.MarginCount = (Ctx.DrawWidth - (3 * W + 7 * N) * (n + 2) + N) / (2 * N);

    Ctx.CursorX = 0;
    if (Ctx.MarginCount > 0) PaintNarrowSpaces(Canvas, Ctx, Ctx.MarginCount);
    DrawCharacter('*', Canvas, Ctx);
    for (char ch : Text) DrawCharacter(ch, Canvas, Ctx);
    DrawCharacter('*', Canvas, Ctx);
    // One fewer, since that gap has already been painted.
    if (Ctx.MarginCount > 1) PaintNarrowSpaces(Canvas, Ctx, Ctx.MarginCount - 1);
}

}  // namespace barcd
