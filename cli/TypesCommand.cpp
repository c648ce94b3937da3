// barcd types: the types barcd draws, their other names and the texts each takes.
#include <cstdio>
#include <iostream>

#include "cli/Command.h"
#include "render/Sizing.h"
#include "render/TypeNames.h"

namespace barcd::cli {

namespace {

void PrintType(const TTypeChoice& type) {
    std::string name = type.Name();
    // Pads to the width of indent below, so that the text beside the name and the lines under it
    // start in the same column. A name of 17 characters would touch its text, and a longer one
    // would lose its end.
    name.resize(17, ' ');
    std::cout << name << AcceptedTexts(type) << "\n";
    const std::string indent(17, ' ');
    const std::string aliases = AliasList(type);
    if (!aliases.empty()) std::cout << indent << "also: " << aliases << "\n";
    std::cout << indent << "module: " << DefaultModuleText(type)
              << (DefaultModuleMm(type) > 0 ? " by default" : "");
    const TBarCodeTraits& row = type.Traits();
    // A row with a minimum of 0 sets none, and the line then ends after the default module.
    if (row.MinModuleMm > 0) {
        char minimum[32];
        std::snprintf(minimum, sizeof minimum, "%g", row.MinModuleMm);
        std::cout << ", at least " << minimum << " mm"
                  << (row.MinModuleUse.empty() ? "" : " " + std::string(row.MinModuleUse));
    }
    std::cout << "\n";
}

}  // namespace

TCommand AddTypesCommand(CLI::App& app) {
    // CLI11 keeps a reference to the flag and writes it while parsing, after this function has
    // returned. The shared pointer captured by the returned callback keeps the flag alive until
    // the command runs.
    auto namesOnly = std::make_shared<bool>(false);
    CLI::App* c = app.add_subcommand("types", "List the types with the texts each accepts");
    c->add_flag("--names", *namesOnly,
                "Only the names, one a line: each type's, then the other names barcd takes");
    c->footer("Names are taken in any case; -, _ and spaces in them do not count. The module\n"
              "is the narrow element barcd draws a type at when no size is given (--module\n"
              "sets it), never under 2 device pixels, and the least GS1 sets for it where it\n"
              "sets one.\n"
              "Example:\n  barcd types");
    return {c, [namesOnly] {
                for (const TTypeChoice& type : AllTypeChoices()) {
                    if (!*namesOnly) PrintType(type);
                    else std::cout << type.Name() << "\n";
                }
                // A second pass puts the other names after the whole block of type names instead
                // of each beside its type. Empty entries are skipped, since they would print as
                // blank lines.
                if (*namesOnly)
                    for (const TTypeChoice& type : AllTypeChoices())
                        for (std::string_view alias : type.Traits().Aliases)
                            if (!alias.empty()) std::cout << alias << "\n";
                return ExitDone;
            }};
}

}  // namespace barcd::cli
