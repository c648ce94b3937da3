#include "symbology/Ean.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/core/Rounding.h"
#include "symbology/CheckDigit.h"
#include "platform/graphics/Fonts.h"
#include "symbology/Element.h"

namespace barcd {

namespace {

enum class TNumberSet : std::uint8_t { A, B, C };

// ISO/IEC 15420, table of the number sets A, B and C: seven modules per digit, '1' dark.
constexpr std::array<const char*, 10> NumberSetA = {
    "0001101", "0011001", "0010011", "0111101", "0100011",
    "0110001", "0101111", "0111011", "0110111", "0001011"};
constexpr std::array<const char*, 10> NumberSetB = {
    "0100111", "0110011", "0011011", "0100001", "0011101",
    "0111001", "0000101", "0010001", "0001001", "0010111"};
constexpr std::array<const char*, 10> NumberSetC = {
    "1110010", "1100110", "1101100", "1000010", "1011100",
    "1001110", "1010000", "1000100", "1001000", "1110100"};

// ISO/IEC 15420, table of number set combinations for the leading digit: digits 2 to 7.
constexpr std::array<const char*, 10> LeadingDigitSets = {
    "AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
    "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};

// The sets are related: C is A with dark and light swapped, B is C read backwards.
constexpr bool NumberSetsAreConsistent() {
    for (int d = 0; d < 10; ++d)
        for (int k = 0; k < 7; ++k) {
            if ((NumberSetA[d][k] == '1') == (NumberSetC[d][k] == '1')) return false;
            if (NumberSetB[d][k] != NumberSetC[d][6 - k]) return false;
        }
    return true;
}
static_assert(NumberSetsAreConsistent());

constexpr int Ean13Modules = 113;  // quiet zones included
constexpr int Ean8Modules = 81;

// Per-call values the painters share.
struct TEanDrawing {
    bool Ean13 = true;
    int NormalBarHeight = 0;
    std::array<TNumberSet, 14> NumberSets{};  // indexed by character position, 1 to 13
};

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Appends the check digit to a 12- or 7-character text; weights 3 and 1 from the right.
std::string WithCheckDigit(std::string Text) {
    const std::size_t n = Text.size();
    if (n == 12) Text += Mod10CheckCharacter(Text, 1, 3);
    if (n == 7) Text += Mod10CheckCharacter(Text, 3, 1);
    return Text;
}

void PaintEANModule(TCanvas& Canvas, TBarDrawContext& Ctx, const TEanDrawing& Ean, bool IsBar,
                    bool IsLong) {
    const int m = Ctx.WideWidth;
    const std::int64_t top = Ctx.OriginTop;
    PaintStrip(Canvas, Ctx, Ctx.ElementColor(IsBar), m, top,
               top + Ean.NormalBarHeight + (IsLong ? 5 * std::int64_t{m} : 0));
}

void SelectNumberSets(char LeadDigit, TEanDrawing& Ean) {
    // A first character that is not a digit has no entry; it takes the sets of 0.
    const char* sets = LeadingDigitSets[IsDigit(LeadDigit) ? LeadDigit - '0' : 0];
    for (int i = 0; i < 6; ++i)
        Ean.NumberSets[2 + i] = sets[i] == 'A' ? TNumberSet::A : TNumberSet::B;
    for (int i = 8; i <= 13; ++i) Ean.NumberSets[i] = TNumberSet::C;
}

void LoadEANPattern(char Ch, TNumberSet NumberSet, TBarDrawContext& Ctx) {
    TElementPattern& pattern = Ctx.ElementPattern();
    pattern = Ctx.BlankPattern();
    if (!IsDigit(Ch)) return;  // seven light modules
    const auto& table = NumberSet == TNumberSet::A   ? NumberSetA
                        : NumberSet == TNumberSet::B ? NumberSetB
                                                     : NumberSetC;
    const char* modules = table[Ch - '0'];
    for (int k = 0; k < 7; ++k) pattern[k + 1] = modules[k] == '1';
}

void DrawEANDigit(TCanvas& Canvas, TBarDrawContext& Ctx, const TEanDrawing& Ean, char Ch,
                  TNumberSet NumberSet) {
    Canvas.Brush.Color = Ctx.SpaceColor();
    // The cell starts one module above the foot of the bars, which then paint over its top.
    const std::int64_t top = std::int64_t{Ctx.OriginTop} + Ean.NormalBarHeight - Ctx.WideWidth;
    Canvas.TextOut(ClampedAdd(Ctx.OriginLeft, Ctx.CursorX), ClampToInt32(top), std::string(1, Ch));
    LoadEANPattern(Ch, NumberSet, Ctx);
    for (int k = 1; k <= 7; ++k) PaintEANModule(Canvas, Ctx, Ean, Ctx.ElementPattern()[k], false);
}

void PaintGuard(TCanvas& Canvas, TBarDrawContext& Ctx, const TEanDrawing& Ean,
                std::initializer_list<bool> modules) {
    for (bool isBar : modules) PaintEANModule(Canvas, Ctx, Ean, isBar, true);
}

void SetDigitFont(TCanvas& Canvas, TBarDrawContext& Ctx, int m) {
    Canvas.Font.Name = "Ariel";
    Canvas.Font.Height = ClampedMul(14, m);
    Canvas.Font.Style = fsBold;
    std::string problem = FontProblem(Canvas.Font);
    if (!problem.empty()) Ctx.Warn(TDrawWarning::FontSubstituted, std::move(problem));
}

// The human-readable leading digit, and the origin moved past the left quiet zone and down
// one module to the top of the bars.
void FinishFrame(TCanvas& Canvas, TBarDrawContext& Ctx, const TEanDrawing& Ean,
                 const std::string& Text, int L0, int T0) {
    const std::int64_t m = Ctx.WideWidth;
    if (Ean.Ean13) {
        Canvas.TextOut(ClampedAdd(L0, 5 * m), ClampedAdd(T0, Ean.NormalBarHeight),
                       std::string(1, Text[0]));
        Ctx.OriginLeft = ClampedAdd(Ctx.OriginLeft, 11 * m);
    } else {
        Ctx.OriginLeft = ClampedAdd(Ctx.OriginLeft, 7 * m);
    }
    Ctx.OriginTop = ClampedAdd(Ctx.OriginTop, m);
}

// Module width from the drawing area. False (with the mark) when not even one pixel fits.
bool FittedFrame(TCanvas& Canvas, TBarDrawContext& Ctx, TEanDrawing& Ean, const std::string& Text) {
    const int modules = Ean.Ean13 ? Ean13Modules : Ean8Modules;
    const int m = Div(Ctx.DrawWidth, modules);
    if (m < 1) {
        DrawDoesNotFitMark(Canvas, Ctx);
        Ctx.Refuse(TDrawProblem::DoesNotFit,
                   std::string("the symbol does not fit: an ") + (Ean.Ean13 ? "EAN-13" : "EAN-8") +
                   " symbol needs " + std::to_string(modules) + " pixels, the drawing area is " +
                   std::to_string(Ctx.DrawWidth) + " pixels wide");
        return false;
    }
    Ctx.WideWidth = m;
    const int L0 = Ctx.OriginLeft;
    const int T0 = Ctx.OriginTop;
    const TColor color = Ctx.SpaceColor();
    Ean.NormalBarHeight = ClampedAdd(Ctx.DrawHeight, -12 * std::int64_t{m});
    SetDigitFont(Canvas, Ctx, m);
    Canvas.Pen.Color = color;  // the brush stays as the canvas has it
    Canvas.Rectangle(L0, T0, ClampedAdd(L0, std::int64_t{modules} * m),
                     ClampToInt32(std::int64_t{T0} + Ean.NormalBarHeight + 11 * std::int64_t{m}));
    Canvas.Brush.Color = color;
    if (Ctx.IsOwnCanvas(Canvas)) {
        const TControl& control = Ctx.Owner.OwnerControl();
        Canvas.Pen.Color = color;
        Canvas.Rectangle(0, 0, control.GetWidth(), control.GetHeight());
    }
    FinishFrame(Canvas, Ctx, Ean, Text, L0, T0);
    return true;
}

// Module width from the resolution and Magnification, never below the floor that keeps the
// symbol at least 70% of its nominal size. Sizes the control to the symbol on its own canvas.
void ResolutionFrame(TCanvas& Canvas, TBarDrawContext& Ctx, TEanDrawing& Ean,
                     const std::string& Text) {
    const double ppi = Ctx.PixelsPerInchX;
    const double magnification = Ctx.Owner.GetMagnification();
    int floor;
    int m;
    int modules;
    if (Ean.Ean13) {
        floor = ClampedAdd(Trunc(ppi * 1.22 * 0.7 / 95), 1);
        m = RoundToInt(ppi * 1.23 * magnification / 95);
        modules = Ean13Modules;
    } else {
        floor = ClampedAdd(Trunc(ppi * 0.86 * 0.7 / 67), 1);
        m = RoundToInt(ppi * 0.87 * magnification / 67);
        modules = Ean8Modules;
    }
    if (m < floor) m = floor;
    Ctx.WideWidth = m;

    const bool own = Ctx.IsOwnCanvas(Canvas);
    TControl& control = Ctx.Owner.OwnerControl();
    if (own) control.SetWidth(ClampedMul(modules, m));
    Ean.NormalBarHeight = ClampedMul(55, m);
    if (own) control.SetHeight(ClampedMul(66, m));

    const int L0 = Ctx.OriginLeft;
    const int T0 = Ctx.OriginTop;
    const TColor color = control.GetColor();
    SetDigitFont(Canvas, Ctx, m);
    Canvas.Pen.Color = color;  // the brush stays as the canvas has it
    Canvas.Rectangle(L0, T0, ClampedAdd(L0, std::int64_t{modules} * m),
                     ClampedAdd(T0, 66 * std::int64_t{m}));
    Canvas.Brush.Color = color;
    FinishFrame(Canvas, Ctx, Ean, Text, L0, T0);
}

}  // namespace

void DrawEAN(std::string Text, TCanvas& Canvas, TBarDrawContext& Ctx) {
    const std::size_t length = Text.size();
    TEanDrawing ean;
    if (length == 12 || length == 13) {
        ean.Ean13 = true;
    } else if (length == 7 || length == 8) {
        ean.Ean13 = false;
    } else {
        DrawDoesNotFitMark(Canvas, Ctx);
        Ctx.Refuse(TDrawProblem::WrongLength,
                   "an EAN symbol needs 7, 8, 12 or 13 characters, the text has " +
                       std::to_string(length));
        return;
    }
    // Only the first character goes into the frame, so the check digit may come first.
    Text = WithCheckDigit(std::move(Text));

    if (Ctx.Owner.OwnerKind() == TOwnerKind::Screen && Ctx.Owner.GetAutoSizing()) {
        ResolutionFrame(Canvas, Ctx, ean, Text);
    } else if (!FittedFrame(Canvas, Ctx, ean, Text)) {
        return;
    }
    Ctx.NoteEncoded(Text);

    Ctx.CharCount = static_cast<int>(Text.size());
    Ctx.CursorX = 0;

    // Text[i - 1] is character i as the layout counts them.
    int first;  // first character of the left half
    int half;   // characters per half
    if (ean.Ean13) {
        SelectNumberSets(Text[0], ean);
        first = 2;
        half = 6;
    } else {
        for (int i = 1; i <= 4; ++i) ean.NumberSets[i] = TNumberSet::A;
        for (int i = 5; i <= 8; ++i) ean.NumberSets[i] = TNumberSet::C;
        first = 1;
        half = 4;
    }

    PaintGuard(Canvas, Ctx, ean, {true, false, true});
    for (int i = first; i < first + half; ++i)
        DrawEANDigit(Canvas, Ctx, ean, Text[i - 1], ean.NumberSets[i]);
    PaintGuard(Canvas, Ctx, ean, {false, true, false, true, false});
    for (int i = first + half; i < first + 2 * half; ++i)
        DrawEANDigit(Canvas, Ctx, ean, Text[i - 1], ean.NumberSets[i]);
    PaintGuard(Canvas, Ctx, ean, {true, false, true});
}

}  // namespace barcd
