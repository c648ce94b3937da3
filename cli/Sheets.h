#pragma once
// Label sheets: the sheets barcd knows by name, and custom sheets from a description.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace barcd::cli {

// Label4x6 is the 4 x 6 inch label of parcel label printers, a page each; OneLabel a page of
// the label's own size.
enum class TSheetPaper { A4, Letter, Label4x6, OneLabel };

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

std::string PaperName(TSheetPaper paper);  // "A4", "Letter", "4x6in"
// "a4", "letter" or "4x6", any case.
std::optional<TSheetPaper> ParsePaper(std::string_view text);

// The presets, each placed as the real sheet has its labels.
const std::vector<TSheetLayout>& SheetPresets();

// A preset's name (any case), or custom:COLSxROWS:WxH:MARGINS in millimetres, MARGINS one
// number for all four or top,right,bottom,left; the labels are spread evenly between the
// margins. A custom sheet is on the paper given (A4 when none); a preset is on its own and
// a paper given that differs is refused. EUsage naming --sheet (or --paper) for what cannot
// be, and for a sheet that does not fit its paper, naming what is too large.
TSheetLayout ParseSheet(const std::string& text, std::optional<TSheetPaper> paper);

// One label of WxH millimetres, the page its own size (check --label-size). EUsage naming
// --label-size for what is not a size.
TSheetLayout LabelOfSize(const std::string& text);

// One line for barcd sheets: name, paper, columns x rows, label size, margins, gaps.
std::string SheetLine(const TSheetLayout& sheet);

}  // namespace barcd::cli
