// barcd batch: a file per record of a query, a table or a CSV file.
#include <memory>

#include "cli/Command.h"
#include "cli/FileBatch.h"
#include "cli/SheetBatch.h"

namespace barcd::cli {

// Registers the subcommand and pairs it with the function that runs it. Nothing is read or drawn
// here: the options hold their defaults until RunCommandLine has parsed the command line and
// called Run on the command that was given.
TCommand AddBatchCommand(CLI::App& app) {
    // Shared because parsing and running both happen after this function has returned. The lambda
    // below keeps its own copy of the pointer, so the options live as long as the returned
    // command; a local object would be gone by then.
    auto options = std::make_shared<TRecordRunOptions>();
    CLI::App* c = app.add_subcommand(
        "batch", "Draw one symbol per record of --db or --csv into a file each in --out-dir, or "
                 "print them on label sheets (--pdf, --sheet)");
    options->AddTo(*c);
    options->AddBatchOptions(*c);
    c->footer(
        "Each record goes through a control bound to --field, as a form shows it: EAN13,\n"
        "ITF14 and EAN8 values get their leading zeros. Files are written under a temporary\n"
        "name and renamed once whole; names from the data are made safe (see the README).\n"
        "With --pdf and --sheet the records are printed instead on label sheets, one label\n"
        "each, across and then down, through the report component at --dpi (default 600);\n"
        "barcd sheets lists the sheets. A record that fails (a wrong check digit, characters\n"
        "its type cannot carry, a length it does not take, ...) is named and skipped, or\n"
        "leaves its label without a symbol; --lenient draws it anyway. With --strict,\n"
        "--max-failures or --stop-on-error a failed record writes no sheet.\n"
        "Exit: 0 every record written, 1 a record failed (each is reported), 2 usage.\n"
        "Examples:\n"
        "  barcd batch --db shop.db --table products --field code \\\n"
        "              --type-field barcode_type --dpi 300 --out-dir labels \\\n"
        "              --name '{id}-{code}.png'\n"
        "  barcd batch --csv parcels.csv --field itf14 --type ITF14 --module 0.5 \\\n"
        "              --out-dir out --name 'parcel-{#}.pdf' --resume\n"
        "  barcd batch --db shop.db --table products --field code \\\n"
        "              --type-field barcode_type --caption-field name \\\n"
        "              --pdf labels.pdf --sheet a4-3x8\n"
        "  barcd batch --db shop.db --table parcels --field itf14 --type ITF14 \\\n"
        "              --sheet parcel-4x6 --printer ipp://labels.local:631/ipp/print\n"
        "  printf '400638133393\\n590123412345\\n' | \\\n"
        "      barcd batch --lines - --type EAN13 --out-dir labels");
    // The subcommand pointer is not owned by the result: app keeps the subcommand, so app must
    // outlive the returned command.
    return {c, [options] {
                // Asked inside the lambda, since only after parsing do the options tell whether
                // sheets are wanted. Either function's result becomes the exit code.
                return options->SheetsAsked() ? RunSheetBatch(*options) : RunFileBatch(*options);
            }};
}

}  // namespace barcd::cli
