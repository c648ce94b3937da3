#pragma once
// One symbol as barcd draws it for a file: the control drawn at the output's resolution (or
// painted on its own canvas), and its verdict. render, explain, batch and check draw
// through this one place, so what they say of a text is the same.
#include <string>

#include "Barcd4/PrintBarcode.h"
#include "cli/Drawing.h"
#include "cli/Preflight.h"
#include "cli/Sizing.h"
#include "cli/SymbolOptions.h"

namespace barcd::cli {

struct TSymbolDrawing {
    std::string Given;  // the text as it came, Latin-1
    std::string Text;   // the control's text as drawn, as people write it
    TDrawing Drawing;
    TVerdict Verdict;
    TSizing Sizing;  // the module it got, and a warning when that is below the standard's
    // Something of the symbol is drawn: the symbol, or on its own canvas the mark that
    // says it does not fit.
    bool Drawn() const;
};

// bc is configured from o with its text given, or bound and moved to its record; given is
// that text as it came. Sized for its module where o gives no size, then drawn at dpi, or
// on its own canvas with --own-canvas.
TSymbolDrawing DrawSymbol(TPrintBarcode& bc, const TTypeChoice& type, const std::string& given,
                          const TSymbolOptions& o, int dpi);

// Whether one symbol is written to its file: EFailed, on one line naming the text, when it is
// not; else the lines to say as warnings (optionWarnings, the options its type ignores,
// first). With --strict every warning fails, but for a module below the standard's, which
// is a warning in every mode.
std::vector<std::string> WarningsToWrite(const TSymbolDrawing& symbol,
                                         std::vector<std::string> optionWarnings,
                                         const TSymbolOptions& o);

}  // namespace barcd::cli
