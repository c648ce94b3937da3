#pragma once
// How big barcd draws a symbol when its control's size is not given: sized as people size
// barcodes, by the narrow element (the module, --module) and the bars' height (--bar-height),
// or each type's defaults. Code 128, EAN-128 and EAN/UPC get the Magnification that gives
// the module; Code 39, Interleaved 2 of 5 and ITF-14, whose element widths the component
// fits to its area, get the area whose fitting picks the narrow width nearest the module in
// whole device pixels. The control then holds the symbol with its quiet zones.
#include <functional>
#include <string>
#include <vector>

#include "Barcd4/PrintBarcode.h"
#include "platform/core/Api.h"
#include "render/TypeNames.h"

namespace barcd {

struct TSymbolRequest;

// The module barcd draws a type at when none is given (mm), 0 where the type's size is fixed.
BARCD_API double DefaultModuleMm(const TTypeChoice& type);
// The module barcd draws a type at when none is given at dpi (mm): the type's, or 2 device
// pixels where that is more; 0 where the type's size is fixed.
BARCD_API double DefaultModuleAt(const TTypeChoice& type, int dpi);
// "0.33 mm", "100 % (0.33 mm)", "fixed by the resolution", for barcd types.
BARCD_API std::string DefaultModuleText(const TTypeChoice& type);

// The width whose drawing has the narrow element nearest target (device pixels), the least
// such width, so the quiet zones are what the component reserves; no more than most, 0 when
// nothing draws. narrowAt draws at a width and gives its narrow element, 0 when nothing is
// drawn. The element widths of Code 39 and Interleaved 2 of 5 come from pairs that fit the
// area and, past the widest pair, from a unit of the area's width, so the narrow width drops
// once where the pairs end and then only grows: widths are walked in steps of step pixels or
// an eighth of the least width that draws, whichever is more, closer than any two changes,
// and each change is found exactly. With atLeast, a
// narrow width of at least that many pixels is chosen where there is one.
BARCD_API int WidthForNarrow(const std::function<int(int)>& narrowAt, double target, int step,
                             int most, double atLeast = 0);

// What a drawing at a width shows: its narrowest bar and the span of its bars, device
// pixels; 0 when nothing is drawn.
struct TSymbolMeasure {
    int Narrow = 0;
    int Span = 0;
};

// A symbol's box on a label, in device pixels, and a warning when the label is too narrow
// for the module the type's standard asks.
struct TLabelSymbol {
    int Width = 0;
    int Height = 0;
    std::string Warning;
};

// The box a symbol of the type gets on a label of width × height device pixels at dpi, by
// drawing it through drawAt (the report component at a box's width): EAN and UPC as the
// components draw them, at up to 150 % of their size; the others at their type's default
// module, at least the standard's where the label is wide enough, as narrow as that makes
// them; ITF-14 32 mm high where the label allows, else no taller than 30 % of its width; the
// others no taller than 30 % of their width or 15 mm, whichever is more. ean8: the text makes
// an EAN-8.
BARCD_API TLabelSymbol SizeOnLabel(const TTypeChoice& type, bool ean8, int dpi, int width,
                                   int height,
                                   const std::function<TSymbolMeasure(int width)>& drawAt);

struct TSizing {
    int NarrowPixels = 0;                 // the narrow element drawn, 0 when none was
    std::string Note;                     // what it got, for --verbose
    std::vector<std::string> Warnings;    // a module below the standard's minimum
};

// Sizes bc (configured from o, with its text) for drawing at dpi, in the dimensions o does
// not give; drawing at dpi then shows the module it got.
BARCD_API TSizing SizeToModule(TPrintBarcode& bc, const TTypeChoice& type,
                               const TSymbolRequest& o, int dpi);

}  // namespace barcd
