#pragma once
// Inside the host layer only: what the Cairo devices share when they draw.
#include <cairo.h>

#include <string>

#include "platform/graphics/FontsCairo.h"
#include "platform/graphics/Types.h"

namespace barcd {

// Why text in this font cannot be set at the size it resolves to; empty when it can.
std::string TextSizeProblem(const TFont& font, const TCairoFont& resolved);
// Where the outlines of text lie from its cell's top left corner, in the whole pixels they
// touch, as a vector page gets them (not hinted: the outlines are where they are drawn).
TRect VectorTextInk(const std::string& utf8, const TCairoFont& resolved);
// The colour as cr's source.
void SetCairoColor(cairo_t* cr, TColor color);
// Sets the glyphs of text in its face on cr, the baseline's start at (x, y), in the source:
// on an image hinted, with grey edges or (bilevel) none; elsewhere as outlines.
void ShowCairoGlyphs(cairo_t* cr, double x, double y, const std::string& utf8,
                     const TCairoFont& resolved, bool image, bool bilevel);

}  // namespace barcd
