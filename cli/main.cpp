// barcd: draw barcodes from the command line with the barcode components.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/Command.h"
#include "cli/HelpFormat.h"
#include "platform/core/Version.h"
#include "platform/graphics/OutputFile.h"
#include "platform/printer/PrintJob.h"

using namespace barcd;
using namespace barcd::cli;

int main(int argc, char** argv) {
    InstallOutputCleanupOnSignals();
    // As on a file system without unnamed files: outputs go through named temporaries.
    if (const char* named = std::getenv("BARCD_NAMED_TEMPORARIES"); named && *named == '1')
        UseUnnamedTemporaries(false);
    InstallJobCancelOnSignals();
    CLI::App app{"barcd: draws linear barcodes (Code 39, Interleaved 2 of 5, ITF-14, Code 128, "
                 "EAN-128, POSTNET, EAN/UPC, FIM) exactly as the barcode components do.",
                 "barcd"};
    UseBarcdHelp(app);
    app.set_version_flag("--version", std::string("barcd ") + Version(), "Show the version and exit");
    app.require_subcommand(1);
    // Named first, as it is at work, a command is the only one built: the others' hundreds
    // of options were a third of drawing one symbol. Anything else (help, a misspelt command,
    // options first) gets them all.
    static constexpr struct {
        const char* Name;
        TCommand (*Add)(CLI::App&);
    } Commands[] = {{"render", AddRenderCommand},   {"explain", AddExplainCommand},
                    {"form", AddFormCommand},       {"design", AddDesignCommand},
                    {"report", AddReportCommand},   {"batch", AddBatchCommand},
                    {"check", AddCheckCommand},     {"types", AddTypesCommand},
                    {"sheets", AddSheetsCommand},   {"package", AddPackageCommand},
                    {"printers", AddPrintersCommand}, {"help", AddHelpCommand}};
    const std::string first = argc > 1 ? argv[1] : "";
    const bool one = first != "help" && std::any_of(std::begin(Commands), std::end(Commands),
                                                    [&](const auto& c) { return first == c.Name; });
    std::vector<TCommand> commands;
    for (const auto& command : Commands)
        if (!one || first == command.Name) commands.push_back(command.Add(app));
    // Set after the commands, which would take it as theirs: each has its own examples.
    app.footer(
        "Examples:\n"
        "  barcd render --type EAN13 --text 400638133393 --dpi 300 -o ean.png\n"
        "  barcd batch --db shop.db --table products --field code --type EAN13 \\\n"
        "              --out-dir labels --name '{id}.png'\n"
        "  barcd batch --db shop.db --table products --field code --type EAN13 \\\n"
        "              --pdf labels.pdf --sheet a4-3x8\n"
        "  barcd check --csv products.csv --field code --type EAN13\n"
        "  barcd types\n"
        "Run 'barcd help COMMAND' for a command's options and examples.\n"
        "Exit codes: 0 done, 1 failed (nothing could be drawn, read or written; the reason\n"
        "is printed on one line), 2 usage (the command line cannot be carried out), 130\n"
        "interrupted (SIGINT or SIGTERM).");
    for (const std::string writes : {"render", "form", "design", "report", "batch", "package"})
        for (CLI::App* command :
             app.get_subcommands([&](CLI::App* c) { return c->get_name() == writes; }))
            AddForceOption(*command);

    return RunCommandLine(app, commands, argc, argv, std::cerr);
}
