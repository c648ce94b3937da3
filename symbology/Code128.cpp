/*
 * Draws a Code 128 or EAN-128 symbol in three stages: the text is encoded into symbol values, the
 * module width and bar height are settled, then the elements are painted from left to right. The
 * two owners size in opposite directions: a screen component's module follows from Magnification
 * and its control is resized to the symbol, while a report element keeps its area and takes the
 * module that fits. A text that cannot be encoded is refused before any element is painted.
 */
#include "symbology/Code128.h"

#include "platform/core/Rounding.h"
#include "symbology/Code128Encoder.h"
#include "symbology/Element.h"

namespace barcd {

namespace {

// Each value is 11 modules wide, the stop character 13.
int SymbolModules(int valueCount) { return 11 * valueCount + 13; }

// Module width and bar height of the screen component: a physical size at the target's
// resolution, Magnification millimetres per module.
void ScreenSizes(bool Ean128, TBarDrawContext& Ctx, int& m, int& H) {
    const long double ppi = Ctx.PixelsPerInchX;
    // 0.03937 is inches per millimetre: at 300 pixels per inch and 0.33 mm a module, 3.898 rounds
    // to 4 pixels and H becomes 128.
    m = RoundToInt(ppi * 0.03937L * Ctx.Owner.GetMagnification());
    // A coarse target could round the module to 0, which would leave every element without width.
    if (m < 1) m = 1;
    H = ClampedMul(32, m);
    // EAN-128 bars are at least 20 mm high.
    const long double minimum = ppi * 0.7874L;
    if (Ean128 && minimum > H) H = RoundToInt(minimum);
}

void RefuseUnencoded(const TCode128Values& values, const std::string& Text, TBarDrawContext& Ctx) {
    if (values.Problem == TCode128Problem::UnencodableCharacter) {
        // BadPosition counts from 1, the string from 0.
        const auto code = static_cast<unsigned char>(Text[values.BadPosition - 1]);
        Ctx.Refuse(TDrawProblem::CannotEncode,
                   "character " + std::to_string(values.BadPosition) + " (code " +
                       std::to_string(code) + ") cannot be encoded in Code 128",
                   values.BadPosition);
        return;
    }
    Ctx.Refuse(TDrawProblem::TooManyValues, "the text needs more than " +
                                               std::to_string(Code128Capacity) +
                                               " Code 128 symbol values");
}

}  // namespace

void DrawCode128Element(TCanvas& Canvas, TBarDrawContext& Ctx, bool IsBar, int k, int H) {
    PaintStrip(Canvas, Ctx, Ctx.ElementColor(IsBar), ClampedMul(k, Ctx.WideWidth), Ctx.OriginTop,
               std::int64_t{Ctx.OriginTop} + H);
}

void DrawCode128Value(TCanvas& Canvas, TBarDrawContext& Ctx, int Value, int H) {
    const auto& widths = Code128Pattern(Value);
    for (std::size_t i = 0; i < widths.size(); ++i)
        DrawCode128Element(Canvas, Ctx, i % 2 == 0, widths[i], H);
}

void DrawCode128(const std::string& Text, TCanvas& Canvas, bool Ean128, TBarDrawContext& Ctx) {
    const bool screen = Ctx.IsScreenOwner();
    int m = 0;
    int H = 0;
    if (screen)
        ScreenSizes(Ean128, Ctx, m, H);
    else
        H = Ctx.DrawHeight;

    TCode128Values values;
    EncodeCode128(Text, Ean128, values);
    if (values.Problem != TCode128Problem::None) {
        if (screen) DrawDoesNotFitMark(Canvas, Ctx);
        RefuseUnencoded(values, Text, Ctx);
        return;
    }
    const int n = values.Count;
    Ctx.NoteEncoded(Text);
    if (Ctx.Report) Ctx.Report->Values.assign(values.Values.begin(), values.Values.begin() + n);

    // n includes the start and check values but not the stop character, so "1234" with its 4
    // values needs 11 * 4 + 13 = 57 modules.
    const int modules = SymbolModules(n);
    if (screen) {
        Ctx.MarginCount = Ctx.Owner.GetClearZone() ? 10 : 0;
        // Only drawing on the component's own canvas resizes the control; another canvas leaves
        // its bounds alone.
        if (Ctx.IsOwnCanvas(Canvas)) {
            TControl& control = Ctx.Owner.OwnerControl();
            control.SetWidth(ClampedMul(m, modules + 2 * Ctx.MarginCount));
            control.SetHeight(H);
        }
    } else {
        // The report element fits the largest whole module into its width.
        m = Div(Ctx.DrawWidth, modules);
        if (m < 1) {
            Ctx.Refuse(TDrawProblem::DoesNotFit,
                       "the text does not fit: " + std::to_string(n) +
                       " Code 128 symbol values need " + std::to_string(modules) +
                       " pixels, the drawing area is " + std::to_string(Ctx.DrawWidth) +
                       " pixels wide");
            return;
        }
        // What is left over becomes equal quiet zones, so the symbol sits in the middle.
        const int left = Ctx.DrawWidth - m * modules;
        // With 57 modules in 200 pixels m is 3, 29 pixels are left over and each side gets 29 / 6
        // = 4 modules.
        Ctx.MarginCount = Div(left, 2 * m);
    }
    // Set before painting, since DrawCode128Element multiplies its module counts by it.
    Ctx.WideWidth = m;

    Ctx.CursorX = 0;
    DrawCode128Element(Canvas, Ctx, false, Ctx.MarginCount, H);
    for (int i = 0; i < n; ++i) DrawCode128Value(Canvas, Ctx, values.Values[i], H);
    // Seven elements, so the symbol ends in a bar.
    for (std::size_t i = 0; i < Code128StopPattern.size(); ++i)
        DrawCode128Element(Canvas, Ctx, i % 2 == 0, Code128StopPattern[i], H);
    DrawCode128Element(Canvas, Ctx, false, Ctx.MarginCount, H);
}

}  // namespace barcd
