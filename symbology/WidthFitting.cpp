#include "symbology/WidthFitting.h"

#include <array>
#include <utility>

#include "platform/core/Rounding.h"

namespace barcd {

namespace {

// Pairs tried in turn when the widest, scaled pair does not fit.
constexpr std::array<std::pair<int, int>, 8> FallbackPairs = {
    {{20, 8}, {16, 6}, {13, 5}, {10, 4}, {8, 3}, {6, 2}, {5, 2}, {3, 1}}};

}  // namespace

void ChooseElementWidths(TBarDrawContext& Ctx, TFitPair Fit, int UnitDivisor) {
    if (Fit(24, 9, Ctx)) {
        Ctx.UnitWidth = Div(Ctx.DrawWidth, UnitDivisor);
        // A unit of 0 would make every element 0 wide; the pair that fitted stays instead.
        if (Ctx.UnitWidth > 0) {
            Ctx.WideWidth = 8 * Ctx.UnitWidth;
            Ctx.NarrowWidth = 3 * Ctx.UnitWidth;
        }
        return;
    }
    for (auto [wide, narrow] : FallbackPairs)
        if (Fit(wide, narrow, Ctx)) return;
    Ctx.WideWidth = 2;
    Ctx.NarrowWidth = 1;
}

}  // namespace barcd
