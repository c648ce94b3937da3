#pragma once
// Label sheets: the sheets barcd knows by name, custom sheets from a description, and the
// report that prints one label per record on them through the report component.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/TypeNames.h"
#include "platform/data/DataSet.h"
#include "platform/graphics/Types.h"
#include "symbology/DrawContext.h"

namespace barcd::cli {

enum class TSheetPaper { A4, Letter };

// One sheet of labels. Lengths in millimetres; the margins run from the paper's edges to
// the labels, the gaps lie between neighbouring labels.
struct TSheetLayout {
    std::string Name;  // a preset's name, or "custom"
    TSheetPaper Paper = TSheetPaper::A4;
    int Columns = 1;
    int Rows = 1;
    double LabelWidth = 0;
    double LabelHeight = 0;
    double TopMargin = 0;
    double RightMargin = 0;
    double BottomMargin = 0;
    double LeftMargin = 0;
    double ColumnGap = 0;
    double RowGap = 0;

    int PerSheet() const { return Columns * Rows; }
    double PaperWidth() const;
    double PaperLength() const;
    // The top left corner of a label (from 0), from the paper's top left.
    double LabelLeft(int column) const { return LeftMargin + column * (LabelWidth + ColumnGap); }
    double LabelTop(int row) const { return TopMargin + row * (LabelHeight + RowGap); }
    // The same sheet as --sheet custom:... describes it.
    std::string CustomSpec() const;
};

std::string PaperName(TSheetPaper paper);  // "A4", "Letter"
// "a4" or "letter", any case.
std::optional<TSheetPaper> ParsePaper(std::string_view text);

// The presets, each placed as the real sheet has its labels.
const std::vector<TSheetLayout>& SheetPresets();

// A preset's name (any case), or custom:COLSxROWS:WxH:MARGINS in millimetres, MARGINS one
// number for all four or top,right,bottom,left; the labels are spread evenly between the
// margins. A custom sheet is on the paper given (A4 when none); a preset is on its own and
// a paper given that differs is refused. EUsage naming --sheet (or --paper) for what cannot
// be, and for a sheet that does not fit its paper, naming what is too large.
TSheetLayout ParseSheet(const std::string& text, std::optional<TSheetPaper> paper);

// One line for barcd sheets: name, paper, columns x rows, label size, margins, gaps.
std::string SheetLine(const TSheetLayout& sheet);

// What one label's symbol was: enough for the host's checks of it.
struct TLabelDrawn {
    long Record = 0;
    TTypeChoice Type;
    std::string Given;    // the field's value, Latin-1
    std::string Text;     // the text drawn (padded; UPC-A as its EAN-13)
    std::string Problem;  // why barcd drew no symbol on the label; empty when it did
    TDrawReport Report;   // what the drawing did
    int AreaWidth = 0;    // the symbol's box, printer pixels
    int PixelsPerInch = 0;
};

struct TSheetJob {
    TSheetLayout Sheet;
    std::string Output;  // the PDF file
    int Dpi = 600;
    std::string Field;         // the symbol's text
    std::string CaptionField;  // the line under it, or none
    std::string Caption;       // a fixed line under it (Latin-1), when there is no field
    TColor BarColor = clBlack;
    TColor Color = clWhite;
    bool ClearZone = true;
    // The type of a record (from 1), or why it is not drawn (in why).
    std::function<TTypeChoice(long record, std::string* why)> TypeOf;
    // After each label, in record order. May throw: the run stops and writes nothing.
    std::function<void(const TLabelDrawn&)> Printed;
    // After the last label, before the file is written. May throw to write nothing.
    std::function<void()> BeforeWrite;
};

struct TSheetOutcome {
    int Pages = 0;
    long Records = 0;
};

// Prints every record of the data set on a label on the job's sheets, across and then
// down, page by page: a report built for the sheet and run against the data set on its
// printer at the job's resolution. EReportError or EDatabaseError when the run fails (no
// file is left then), or what a callback threw.
TSheetOutcome PrintSheet(const TSheetJob& job, TDataSet& data);

}  // namespace barcd::cli
