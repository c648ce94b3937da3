#pragma once
// Inside the host layer only: the Cairo face of a font, for the Cairo backends.
#include <cairo.h>

#include <string>
#include <string_view>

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

// The key of a text set in a face at a size, for the per-thread caches of what it measures
// and inks.
inline std::string SizedTextKey(const TCairoFont& resolved, std::string_view text) {
    std::string key(reinterpret_cast<const char*>(&resolved.Face), sizeof resolved.Face);
    key.append(reinterpret_cast<const char*>(&resolved.Metrics.EmPixels), sizeof(double));
    key.append(text);
    return key;
}

}  // namespace barcd
