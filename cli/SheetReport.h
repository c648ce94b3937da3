#pragma once
// The report that prints one label per record on a sheet through the report component: a
// row placer, the label's TQRBarcode and its caption on a detail band, run against the data
// set on the report's printer.
#include <functional>
#include <string>

#include "cli/Sheets.h"
#include "render/TypeNames.h"
#include "platform/data/DataSet.h"
#include "platform/graphics/Types.h"
#include "platform/printer/Printer.h"
#include "symbology/DrawContext.h"

namespace barcd::cli {

// What one label's symbol was: enough for the host's checks of it.
struct TLabelDrawn {
    long Record = 0;
    TTypeChoice Type;
    std::string Given;    // the field's value, Latin-1
    std::string Text;     // the text drawn (padded, with its type's prefix)
    std::string Problem;  // why barcd drew no symbol on the label; empty when it did
    std::string Warning;  // the label is too narrow for the module the type's standard asks
    TDrawReport Report;   // what the drawing did
    int AreaWidth = 0;    // the symbol's box, printer pixels
    int PixelsPerInch = 0;
};

struct TSheetJob {
    TSheetLayout Sheet;
    std::string Output;  // the PDF file
    int Dpi = 600;
    // Sets up the printer for a print queue instead of the file and its resolution.
    std::function<void(TPrinter&)> UsePrinter;
    std::string Field;         // the symbol's text
    std::string CaptionField;  // the line under it, or none
    std::string Caption;       // a fixed line under it (Latin-1), when there is no field
    TColor BarColor = clBlack;
    TColor Color = clWhite;
    bool ClearZone = true;
    // The type of a record (from 1), or why it is not drawn (in why).
    std::function<TTypeChoice(long record, std::string* why)> TypeOf;
    // Before a label is drawn, its type, field value and text known: why it is left empty
    // instead, or nothing. May be none.
    std::function<std::string(const TLabelDrawn&)> Refuses;
    // A caption too long for its line even at 6 points, and the start of it printed.
    std::function<void(long record, const std::string& caption, const std::string& printed)>
        CaptionCut;
    // After each label, in record order. May throw: the run stops and writes nothing.
    std::function<void(const TLabelDrawn&)> Printed;
    // After the last label, before the file is written. May throw to write nothing.
    std::function<void()> BeforeWrite;
};

struct TSheetOutcome {
    int Pages = 0;
    long Records = 0;
    std::string Job;  // on a print queue: the printer and how its job ended
};

// Prints every record of the data set on a label on the job's sheets, across and then
// down, page by page: a report built for the sheet and run against the data set on its
// printer at the job's resolution. EReportError or EDatabaseError when the run fails (no
// file is left then), or what a callback threw.
TSheetOutcome PrintSheet(const TSheetJob& job, TDataSet& data);

}  // namespace barcd::cli
