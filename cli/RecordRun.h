#pragma once
// barcd batch and barcd check: one symbol per record of a query, a table or a CSV file,
// each record through a control bound to its field, the cursor moved record by record.
// batch writes a file per record, or with --pdf prints the records on label sheets through
// the report component; check draws each onto a recording and writes nothing.
#include <string>

#include <CLI/CLI.hpp>

#include "cli/DataOptions.h"
#include "cli/LookOptions.h"
#include "cli/SymbolOptions.h"

namespace barcd::cli {

struct TRecordRunOptions {
    TSymbolOptions Symbol;
    TDataOptions Data;
    TLookOptions Look;
    std::string TypeField;
    std::string OutDir;
    std::string Name = "{#}.png";
    std::string JobsText;
    bool Resume = false;
    bool StopOnError = false;
    bool Strict = false;
    bool Quiet = false;
    // Label sheets instead of a file per record.
    std::string Pdf;
    std::string Sheet;
    std::string Paper;

    CLI::Option* NameOpt = nullptr;
    CLI::Option* PdfOpt = nullptr;
    CLI::Option* SheetOpt = nullptr;

    void AddTo(CLI::App& command, bool batch);
};

// The exit code: 0 when every record was written (batch) or can be drawn as it says (check),
// 1 otherwise. EUsage and EFailed for what stops the run before any record is drawn.
int RunBatch(TRecordRunOptions& options);
int RunCheck(TRecordRunOptions& options);

// Removes the temporary files a killed run left in a folder (.barcd-XXXXXX); how many.
int RemoveLeftoverTemporaries(const std::string& folder);

}  // namespace barcd::cli
