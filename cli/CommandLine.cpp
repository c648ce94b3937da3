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

std::string ErrorLine(std::string_view message) {
    // Word by word, each shown as a value is: a value that no quoting cut (one that a
    // library echoes) is cut here. A little room is left past the cut length, for the
    // punctuation around values cut already.
    std::string line;
    for (std::size_t at = 0; at <= message.size();) {
        std::size_t space = message.find(' ', at);
        if (space == std::string_view::npos) space = message.size();
        const std::string_view word = message.substr(at, space - at);
        line += word.size() > MaxEchoedCharacters + 8 ? Echoed(word) : OneLine(word);
        if (space < message.size()) line += ' ';
        at = space + 1;
    }
    if (line.size() > MaxLineCharacters) {
        // Many words: the beginning says what, the end why.
        constexpr std::size_t Tail = MaxLineCharacters / 4;
        std::size_t head = MaxLineCharacters - Tail;
        std::size_t tail = line.size() - Tail;
        while (head > 0 && (static_cast<unsigned char>(line[head]) & 0xC0) == 0x80) --head;
        while (tail < line.size() && (static_cast<unsigned char>(line[tail]) & 0xC0) == 0x80) ++tail;
        line = line.substr(0, head) + " ... " + line.substr(tail);
    }
    return "barcd: " + line;
}

void AddForceOption(CLI::App& command) {
    command.add_flag_callback(
        "--force", [] { ReplaceReadOnlyOutputs(true); },
        "Replace output files that are read-only (without it they are kept and the run fails)");
}

int RunCommandLine(CLI::App& app, const std::vector<TCommand>& commands, int argc,
                   const char* const* argv, std::ostream& err) {
    auto fail = [&err](const std::string& why, int code) {
        err << ErrorLine(why) << "\n";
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
