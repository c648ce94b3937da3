#pragma once
// One symbol as barcd draws it for a file: the control drawn at the output's resolution (or
// painted on its own canvas), and its verdict. render, explain, batch and check draw
// through this one place, so what they say of a text is the same.
#include <memory>
#include <string>

#include "Barcd4/PrintBarcode.h"
#include "platform/core/Api.h"
#include "render/Drawing.h"
#include "render/Preflight.h"
#include "render/Sizing.h"
#include "render/SymbolRequest.h"

namespace barcd {

struct BARCD_API TSymbolDrawing {
    std::string Given;  // the text as it came, Latin-1
    std::string Text;   // the control's text as drawn, as people write it
    TDrawing Drawing;
    TVerdict Verdict;
    TSizing Sizing;  // the module it got, and a warning when that is below the standard's
    // Something of the symbol is drawn: the symbol, or on its own canvas the mark that
    // says it does not fit.
    bool Drawn() const;
};

// A control configured for the request through its property description, inherited
// properties first, then its own in declaration order, as a form file is read; with a data
// source its DataField and DataSource are set instead of its Text. The screen resolution
// must already be set.
BARCD_API std::unique_ptr<TPrintBarcode> MakeBarcode(const TSymbolRequest& o, TTypeChoice type,
                                                     const std::string& latin1Text,
                                                     TDataSource* dataSource = nullptr,
                                                     const std::string& dataField = {});

// bc is configured from o with its text given, or bound and moved to its record; given is
// that text as it came. Sized for its module where o gives no size, then drawn at dpi (pixels
// per inch), or on its own canvas.
BARCD_API TSymbolDrawing DrawSymbol(TPrintBarcode& bc, const TTypeChoice& type,
                                    const std::string& given, const TSymbolRequest& o,
                                    int dpi);

}  // namespace barcd
