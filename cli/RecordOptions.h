#pragma once
// The options of barcd batch and barcd check: one symbol per record of a query, a table or
// a CSV file, each record through a control bound to its field.
#include <string>

#include <CLI/CLI.hpp>

#include "cli/DataOptions.h"
#include "cli/LookOptions.h"
#include "cli/PrinterOptions.h"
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
    std::string MaxFailuresText;
    bool Quiet = false;
    // Label sheets instead of a file per record.
    std::string Pdf;
    std::string Sheet;
    std::string Paper;
    std::string LabelSize;  // check: one label of WxH mm
    TPrinterOptions Printer;  // label sheets on a printer instead of into --pdf

    CLI::Option* NameOpt = nullptr;
    CLI::Option* PdfOpt = nullptr;
    CLI::Option* SheetOpt = nullptr;

    // The options batch and check share.
    void AddTo(CLI::App& command);
    // Check's --out-dir and --name, which only say what batch would write.
    void AddCheckNames(CLI::App& command);
    // Batch's own: where the files go, label sheets, and what stops or skips a record.
    void AddBatchOptions(CLI::App& command);
    // Check's --lenient and --strict, which judge each record as batch's would.
    void AddCheckVerdict(CLI::App& command);

    bool NameGiven() const { return NameOpt && NameOpt->count() > 0; }
    bool SheetsAsked() const {
        return (PdfOpt && PdfOpt->count() > 0) || (SheetOpt && SheetOpt->count() > 0) ||
               Printer.Given() || !LabelSize.empty();
    }
    // --jobs, or the number of cores; EUsage outside 1 to 64.
    int Jobs() const;
    // How many failed records stop the run: --max-failures, 1 with --stop-on-error, else 0
    // (none do).
    long MaxFailures() const;
    // The format --name's extension chooses, checked against the look; EUsage when it is
    // none of PNG, SVG and PDF.
    TOutputFormat NameFormat() const;
    // The caption (UTF-8) when it is fixed, empty with --caption-field; a character no face
    // has is said once, as a warning.
    std::string FixedCaption() const;
    // What every run checks first: the records given, --type or --type-field, the data
    // options; then the screen's resolution set once, before any thread draws.
    void Resolve();
};

}  // namespace barcd::cli
