#pragma once
// Inside the host layer only: the Cairo face of a font, for the Cairo backends.
#include <cairo.h>

#include "platform/graphics/Fonts.h"

namespace barcd {

struct TCairoFont {
    cairo_font_face_t* Face = nullptr;  // owned by the font cache, never freed by callers
    TFontMetrics Metrics;
};

TCairoFont ResolveCairoFont(const TFont& font);
// Hinted, grayscale-antialiased options: crisp small digits on image surfaces.
cairo_font_options_t* ImageFontOptions();

}  // namespace barcd
