// barcd help [COMMAND]: the help of barcd, or of one of its commands, as --help shows it.
#include <iostream>

#include "cli/Command.h"
#include "cli/Suggest.h"
#include "cli/Usage.h"

namespace barcd::cli {

// The string is shared with the returned lambda because parsing fills it after this function has
// returned. The lambda holds app by reference, so app must outlive the command.
TCommand AddHelpCommand(CLI::App& app) {
    auto command = std::make_shared<std::string>();
    CLI::App* c = app.add_subcommand("help", "Show the help of barcd, or of one of its commands");
    c->add_option("COMMAND", *command, "The command whose options and examples to show");
    c->footer("Examples:\n"
              "  barcd help\n"
              "  barcd help batch");
    return {c, [&app, command] {
                // Through the formatter: App::help would show this command's own help.
                if (command->empty()) {
                    std::cout << app.get_formatter()->make_help(&app, "barcd", CLI::AppFormatMode::Normal);
                    return ExitDone;
                }
                // The empty filter makes CLI11 list the commands that exist; without an argument
                // it would list those parsed from the command line. The name must match exactly,
                // case included.
                for (const CLI::App* sub : app.get_subcommands({}))
                    if (sub->get_name() == *command) {
                        // The second argument is the name shown in the usage line, hence the
                        // "barcd " before the command.
                        std::cout << sub->get_formatter()->make_help(sub, "barcd " + *command,
                                                                     CLI::AppFormatMode::Normal);
                        return ExitDone;
                    }
                // Reached when no command matched; without a near name the plain error below is
                // thrown.
                std::vector<std::string> names;
                for (const CLI::App* sub : app.get_subcommands({})) names.push_back(sub->get_name());
                if (auto near = NearestName(*command, names))
                    throw EUsage("help: unknown command '" + *command + "'; did you mean '" + *near +
                                 "'?");
                throw EUsage("help: unknown command '" + *command + "' (see 'barcd help')");
            }};
}

}  // namespace barcd::cli
