// The command line parsed, its command run, and every way it can fail turned into one line
// and an exit code.
#include <iostream>
#include <string>

#include "cli/Command.h"
#include "cli/Interrupt.h"
#include "cli/Suggest.h"
#include "cli/Usage.h"
#include "platform/core/Error.h"
#include "platform/graphics/OutputFile.h"

namespace barcd::cli {

void AddForceOption(CLI::App& command) {
    command.add_flag_callback(
        "--force", [] { ReplaceReadOnlyOutputs(true); },
        "Replace output files that are read-only (without it they are kept and the run fails)");
}

int RunCommandLine(CLI::App& app, const std::vector<TCommand>& commands, int argc,
                   const char* const* argv, std::ostream& err) {
    auto fail = [&err](const std::string& why, int code) {
        err << "barcd: " << OneLine(why) << "\n";
        return code;
    };
    try {
        app.parse(argc, argv);
        for (const auto& command : commands)
            if (command.App->parsed()) return command.Run();
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e, std::cout, err);  // --help, --version
        if (const std::string unknown = UnknownWordMessage(app, argc, argv); !unknown.empty())
            return fail(unknown, ExitUsage);
        std::string where = "barcd";
        for (const auto& command : commands)
            if (command.App->parsed()) where += " " + command.App->get_name();
        return fail(std::string(e.what()) + " (see '" + where + " --help')", ExitUsage);
    } catch (const EInterrupted& e) {
        return fail(e.what(), ExitInterrupted);
    } catch (const EError& e) {
        // A value that cannot be used is the command line's fault; anything else failed the run.
        const bool usage = e.Kind() == TErrorKind::Usage || e.Kind() == TErrorKind::Property;
        return fail(e.what(), usage ? ExitUsage : ExitFailed);
    } catch (const std::exception& e) {
        // Out of memory, a system call that failed in a library: still one line, never terminate.
        return fail(std::string("internal error: ") + e.what(), ExitFailed);
    } catch (...) {
        return fail("internal error: an exception of unknown type", ExitFailed);
    }
    return ExitUsage;
}

}  // namespace barcd::cli
