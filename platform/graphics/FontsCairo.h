#pragma once
// Inside the host layer only: the Cairo face of a font, for the Cairo backends.
#include <cairo.h>

#include "platform/graphics/Fonts.h"

namespace barcd {

// Glyphs past this size are beyond what the font rasteriser takes: Cairo cannot make a scaled
// font much larger (and loses the memory of one it fails to make).
inline constexpr double MaxFontPixels = 16384;

struct TCairoFont {
    cairo_font_face_t* Face = nullptr;  // owned by the font cache, never freed by callers
    TFontMetrics Metrics;
};

TCairoFont ResolveCairoFont(const TFont& font);
// Hinted, grayscale-antialiased options: crisp small digits on image surfaces.
cairo_font_options_t* ImageFontOptions();

}  // namespace barcd
