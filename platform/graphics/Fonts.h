#pragma once
// Fonts: every requested name resolves to a face the project pins, so text comes out the same
// on every machine that has the project's font package.
#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/Pens.h"
#include "platform/core/Api.h"

namespace barcd {

struct BARCD_API TFontMetrics {
    double EmPixels = 0;      // the size the glyphs are drawn at, pixels
    int CellHeight = 0;       // height of the text cell, pixels
    int Ascent = 0;           // from the top of the cell to the baseline, pixels
};

// The family a requested name is pinned to ("Liberation Sans", ...).
BARCD_API std::string PinnedFamily(std::string_view requestedName);
// The font file a font resolves to; empty when the pinned face is not installed.
BARCD_API std::string ResolvedFontFile(const TFont& font);
// Why text in this font is not drawn in its pinned face; empty when it is.
BARCD_API std::string FontProblem(const TFont& font);

BARCD_API TFontMetrics GetFontMetrics(const TFont& font);
// Width of the text's (UTF-8) advance and height of its cell, in pixels, as drawn on an image.
BARCD_API TSize MeasureText(const TFont& font, std::string_view utf8);
// The first character of the text (UTF-8) that the font's face has no glyph for; none when
// it has them all. Control characters are not looked at.
BARCD_API std::optional<char32_t> MissingGlyph(const TFont& font, std::string_view utf8);

}  // namespace barcd
