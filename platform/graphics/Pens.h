#pragma once
// Pen, brush and font: the drawing attributes a canvas carries.
#include <string>

#include "platform/graphics/Types.h"
#include "platform/core/Api.h"

namespace barcd {

enum class TPenStyle { psSolid, psDash, psDot, psClear };
enum class TBrushStyle { bsSolid, bsClear };

struct BARCD_API TPen {
    TColor Color = clBlack;
    int Width = 1;  // pixels of the device drawn on
    TPenStyle Style = TPenStyle::psSolid;
};

struct BARCD_API TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
};

enum TFontStyle : unsigned { fsBold = 1u, fsItalic = 2u, fsUnderline = 4u, fsStrikeOut = 8u };
using TFontStyles = unsigned;  // a set of TFontStyle bits

class BARCD_API TFont {
public:
    std::string Name = "Liberation Sans";
    // Positive: height of the text cell in pixels. Negative: height of the characters (em),
    // in pixels too.
    int Height = -11;
    TFontStyles Style = 0;
    TColor Color = clBlack;

    void Assign(const TFont& source) { *this = source; }
    bool IsBold() const { return (Style & fsBold) != 0; }
    friend bool operator==(const TFont&, const TFont&) = default;
};

}  // namespace barcd
