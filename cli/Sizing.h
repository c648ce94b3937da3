#pragma once
// How big barcd draws a symbol when its control's size is not given: sized as people size
// barcodes, by the narrow element (the module, --module) and the bars' height (--bar-height),
// or each type's defaults. Code 128, EAN-128 and EAN/UPC get the Magnification that gives
// the module; Code 39, Interleaved 2 of 5 and ITF-14, whose element widths the component
// fits to its area, get the area whose fitting picks the narrow width nearest the module in
// whole device pixels. The control then holds the symbol with its quiet zones.
#include <string>
#include <vector>

#include "Barcd4/PrintBarcode.h"
#include "cli/TypeNames.h"

namespace barcd::cli {

struct TSymbolOptions;

// The module barcd draws a type at when none is given (mm), 0 where the type's size is fixed.
double DefaultModuleMm(const TTypeChoice& type);
// "0.33 mm", "100 % (0.33 mm)", "fixed by the resolution", for barcd types.
std::string DefaultModuleText(const TTypeChoice& type);

struct TSizing {
    int NarrowPixels = 0;                 // the narrow element drawn, 0 when none was
    std::string Note;                     // what it got, for --verbose
    std::vector<std::string> Warnings;    // a module below the standard's minimum
};

// Sizes bc (configured from o, with its text) for drawing at dpi, in the dimensions o does
// not give; drawing at dpi then shows the module it got.
TSizing SizeToModule(TPrintBarcode& bc, const TTypeChoice& type, const TSymbolOptions& o, int dpi);

}  // namespace barcd::cli
