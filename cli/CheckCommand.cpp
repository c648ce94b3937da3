// barcd check: the records of a batch looked at before it runs; nothing is written.
#include <memory>

#include "cli/Command.h"
#include "cli/RecordCheck.h"
#include "cli/SheetBatch.h"

namespace barcd::cli {

TCommand AddCheckCommand(CLI::App& app) {
    // Held by the lambda as well as by this function, so that the options are still there when the
    // command line is parsed and the check runs.
    auto options = std::make_shared<TRecordRunOptions>();
    CLI::App* c = app.add_subcommand(
        "check", "Tell which records of --db or --csv cannot be drawn as they say; write nothing");
    options->AddTo(*c);
    // Names and verdict options are added here in place of the batch options, on top of the record
    // options both commands share.
    options->AddCheckNames(*c);
    options->AddCheckVerdict(*c);
    c->footer(
        "Prints one line per record with a problem (record: text: reason), then a summary.\n"
        "A text drawn other than it says (a wrong check digit, a character drawn as a\n"
        "fallback, a text cut short) is a problem too. With --name the file names are\n"
        "checked as batch would make them. With --sheet (or --label-size WxH) the records are\n"
        "judged on that sheet's labels, as batch --pdf --sheet prints them.\n"
        "Exit: 0 no record has a problem, 1 some have, 2 usage.\n"
        "Example:\n"
        "  barcd check --csv products.csv --field code --type EAN13 --dpi 300");
    return {c, [options] {
                // Chosen at run time, once the options are filled, by the same test batch uses, so
                // one set of options leads both commands down the matching path.
                return options->SheetsAsked() ? RunSheetCheck(*options) : RunCheck(*options);
            }};
}

}  // namespace barcd::cli
