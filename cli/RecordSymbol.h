#pragma once
// One record's symbol as batch and check see it: drawn through a control bound to the
// text's field (one control per type on each thread, so moving the cursor gives each its
// text, padded as its type wants), with its caption, judged, and what a run does with it.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "render/Output.h"
#include "cli/RecordOptions.h"
#include "cli/RecordPlan.h"
#include "render/SymbolDrawing.h"

namespace barcd::cli {

struct TRecordSymbol {
    TSymbolDrawing Symbol;
    std::string FileProblem;  // why its file cannot be made, whatever the verdict
    // Why the record is not written (empty when it is), and the warnings to say then.
    TDecision Decision;
    bool Unread = false;  // the value cannot be a symbol's text: there is none to show
    // The text for messages; none when the value could not be read as one.
    const std::string* Shown() const { return Unread ? nullptr : &Symbol.Given; }
};

class TRecordSymbols {
public:
    // format: the file each record becomes, when there is one (its size is judged too);
    // caption: the fixed caption (UTF-8) when there is no --caption-field.
    TRecordSymbols(const TRecordRunOptions& options, TBoundData& data, int dpi,
                   std::optional<TOutputFormat> format, std::string caption);
    ~TRecordSymbols();
    // Draws the record the cursor is on, as type.
    TRecordSymbol Draw(const TTypeChoice& type);

private:
    const TRecordRunOptions& O;
    TBoundData& Data;
    const int Dpi;
    const std::optional<TOutputFormat> Format;
    const std::string FixedCaption;
    std::map<std::string, std::unique_ptr<TPrintBarcode>> Controls;
};

// The options the records' types ignore, each one line on standard error as a warning; with
// strict, EFailed once they are all said.
void TellIgnoredOptions(const TRecordRunOptions& options, const TRecordPlan& plan, int dpi,
                        bool strict);
// Lines on standard error as warnings; with strict, as errors and then EFailed.
void TellOptionWarnings(const std::vector<std::string>& lines, bool strict);

}  // namespace barcd::cli
