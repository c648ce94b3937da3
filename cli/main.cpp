// barcd: draw barcodes from the command line with the barcode components.
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/Command.h"
#include "cli/Usage.h"
#include "platform/core/Error.h"
#include "platform/graphics/OutputFile.h"

using namespace barcd;
using namespace barcd::cli;

int main(int argc, char** argv) {
    InstallOutputCleanupOnSignals();
    CLI::App app{"barcd: draws linear barcodes (Code 39, Interleaved 2 of 5, ITF-14, Code 128, "
                 "EAN-128, POSTNET, EAN/UPC, FIM) exactly as the barcode components do.",
                 "barcd"};
    app.set_version_flag("--version", "barcd " BARCD_VERSION);
    app.require_subcommand(1);
    app.footer(
        "Examples:\n"
        "  barcd render --type EAN13 --text 400638133393 --dpi 300 -o ean.png\n"
        "  barcd batch --db shop.db --table products --field code --type EAN13 \\\n"
        "              --out-dir labels --name '{id}.png'\n"
        "  barcd batch --db shop.db --table products --field code --type EAN13 \\\n"
        "              --pdf labels.pdf --sheet a4-3x8\n"
        "  barcd check --csv products.csv --field code --type EAN13\n"
        "  barcd types\n"
        "Run 'barcd COMMAND --help' for a command's options and an example.\n"
        "Exit codes: 0 done, 1 failed (nothing could be drawn, read or written; the reason\n"
        "is printed on one line), 2 usage (the command line cannot be carried out).");
    std::vector<TCommand> commands = {AddRenderCommand(app), AddExplainCommand(app),
                                      AddFormCommand(app),    AddDesignCommand(app),
                                      AddReportCommand(app),  AddBatchCommand(app),
                                      AddCheckCommand(app),   AddTypesCommand(app),
                                      AddSheetsCommand(app),  AddPackageCommand(app)};

    auto fail = [](const std::string& why, int code) {
        std::cerr << "barcd: " << why << "\n";
        return code;
    };
    try {
        app.parse(argc, argv);
        for (auto& command : commands)
            if (command.App->parsed()) return command.Run();
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
        std::string where = "barcd";
        for (auto& command : commands)
            if (command.App->parsed()) where += " " + command.App->get_name();
        return fail(std::string(e.what()) + " (see '" + where + " --help')", ExitUsage);
    } catch (const EError& e) {
        // A value that cannot be used is the command line's fault; anything else failed the run.
        const bool usage = e.Kind() == TErrorKind::Usage || e.Kind() == TErrorKind::Property;
        return fail(e.what(), usage ? ExitUsage : ExitFailed);
    } catch (const std::exception& e) {
        // Out of memory, a system call that failed in a library: still one line, never terminate.
        return fail(OneLine(std::string("internal error: ") + e.what()), ExitFailed);
    }
    return ExitUsage;
}
