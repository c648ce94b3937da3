// barcd types: the types barcd draws and the texts each takes.
#include <iostream>

#include "cli/Command.h"
#include "cli/TypeNames.h"

namespace barcd::cli {

TCommand AddTypesCommand(CLI::App& app) {
    auto namesOnly = std::make_shared<bool>(false);
    CLI::App* c = app.add_subcommand("types", "List the types with the texts each accepts");
    c->add_flag("--names", *namesOnly, "Only the names, one a line");
    c->footer("Example:\n  barcd types");
    return {c, [namesOnly] {
                for (const TTypeChoice& type : AllTypeChoices()) {
                    if (*namesOnly) {
                        std::cout << type.Name() << "\n";
                        continue;
                    }
                    std::string name = type.Name();
                    name.resize(17, ' ');
                    std::cout << name << AcceptedTexts(type) << "\n";
                }
                return ExitDone;
            }};
}

}  // namespace barcd::cli
