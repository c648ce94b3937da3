// barcd types: the types barcd draws, their other names and the texts each takes.
#include <iostream>

#include "cli/Command.h"
#include "cli/TypeNames.h"

namespace barcd::cli {

namespace {

void PrintType(const TTypeChoice& type) {
    std::string name = type.Name();
    name.resize(17, ' ');
    std::cout << name << AcceptedTexts(type) << "\n";
    const std::string aliases = AliasList(type);
    if (!aliases.empty()) std::cout << std::string(17, ' ') << "also: " << aliases << "\n";
}

}  // namespace

TCommand AddTypesCommand(CLI::App& app) {
    auto namesOnly = std::make_shared<bool>(false);
    CLI::App* c = app.add_subcommand("types", "List the types with the texts each accepts");
    c->add_flag("--names", *namesOnly,
                "Only the names, one a line: each type's, then the other names barcd takes");
    c->footer("Names are taken in any case; -, _ and spaces in them do not count.\n"
              "Example:\n  barcd types");
    return {c, [namesOnly] {
                for (const TTypeChoice& type : AllTypeChoices()) {
                    if (!*namesOnly) PrintType(type);
                    else std::cout << type.Name() << "\n";
                }
                if (*namesOnly)
                    for (const TTypeChoice& type : AllTypeChoices())
                        for (std::string_view alias : type.Traits().Aliases)
                            if (!alias.empty()) std::cout << alias << "\n";
                return ExitDone;
            }};
}

}  // namespace barcd::cli
