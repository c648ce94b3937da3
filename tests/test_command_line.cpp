// barcd's dispatch: whatever a command throws becomes one line and an exit code, and nothing
// leaves it to end the process in terminate.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <sstream>
#include <system_error>

#include <CLI/CLI.hpp>

#include "cli/Command.h"
#include "cli/Usage.h"
#include "platform/controls/Published.h"
#include "platform/graphics/DeviceError.h"

using namespace barcd;
using namespace barcd::cli;

namespace {

struct TOutcome {
    // Starts at a code that no test expects, so a result that was never filled in cannot pass.
    int Code = -1;
    std::string Err;
};

// Runs "barcd run" with a command that does what it is given, and "barcd other".
TOutcome RunBarcdWith(std::function<int()> body, std::vector<const char*> args = {"barcd", "run"}) {
    CLI::App app{"test", "barcd"};
    // Exactly one command is required, which makes a bare "barcd" a parse error.
    app.require_subcommand(1);
    std::vector<TCommand> commands = {{app.add_subcommand("run", "the command under test"), body},
                                      {app.add_subcommand("other", "another"), [] { return 0; }}};
    // Messages go to this stream instead of the real error output, so a test can compare them word
    // for word.
    std::ostringstream err;
    TOutcome out;
    out.Code = RunCommandLine(app, commands, static_cast<int>(args.size()), args.data(), err);
    out.Err = err.str();
    return out;
}

TEST(CommandLineTest, EveryFailureOfACommandIsOneLineAndAnExitCode) {
    struct TCase {
        const char* Name;
        std::function<int()> Body;
        int Code;
        std::string Err;
    };
    // Code 2 means that the input was wrong, 1 that the work failed. Exceptions other than the
    // program's own kinds also get "internal error:". A line break inside a message is written as
    // a backslash and an n, which keeps the output to one line. The lambdas that only throw name
    // their return type, since a deduced void would not convert to function<int()>.
    const TCase cases[] = {
        {"done", [] { return 0; }, 0, ""},
        {"out of memory", []() -> int { throw std::bad_alloc(); }, 1,
         "barcd: internal error: std::bad_alloc\n"},
        {"a failed system call",
         []() -> int {
             // what() joins the given text, a colon and the system's description of the code.
             throw std::system_error(std::make_error_code(std::errc::permission_denied),
                                     "cannot open /x");
         },
         1, "barcd: internal error: cannot open /x: Permission denied\n"},
        {"not even an exception", []() -> int { throw 42; }, 1,
         "barcd: internal error: an exception of unknown type\n"},
        {"usage", []() -> int { throw EUsage("give -o"); }, 2, "barcd: give -o\n"},
        {"a property's value", []() -> int { throw EPropertyError("Width: not -1"); }, 2,
         "barcd: Width: not -1\n"},
        {"a run that failed", []() -> int { throw EFailed("no symbol drawn"); }, 1,
         "barcd: no symbol drawn\n"},
        {"a device, its message of two lines",
         []() -> int { throw EDeviceError("cannot write a\nb.png: No space left on device"); }, 1,
         "barcd: cannot write a\\nb.png: No space left on device\n"},
        {"a standard exception with a line break",
         []() -> int { throw std::runtime_error("first\nsecond"); }, 1,
         "barcd: internal error: first\\nsecond\n"},
    };
    for (const TCase& c : cases) {
        const TOutcome out = RunBarcdWith(c.Body);
        EXPECT_EQ(out.Code, c.Code) << c.Name;
        EXPECT_EQ(out.Err, c.Err) << c.Name;
        // At most one, not exactly one, because a successful command prints nothing.
        EXPECT_LE(std::count(out.Err.begin(), out.Err.end(), '\n'), 1) << c.Name;
    }
}

TEST(CommandLineTest, OnlyTheCommandGivenRunsAndABadCommandLineIsAUsageError) {
    int runs = 0;
    // The comma expression counts the call and returns 0, so runs shows whether the body of "run"
    // was entered.
    EXPECT_EQ(RunBarcdWith([&] { return ++runs, 0; }, {"barcd", "other"}).Code, 0);
    EXPECT_EQ(runs, 0);

    // The unknown option has to be refused before the command's body starts, so runs stays 0.
    const TOutcome unknown = RunBarcdWith([&] { return ++runs, 0; }, {"barcd", "run", "--nothing"});
    EXPECT_EQ(unknown.Code, 2);
    EXPECT_EQ(runs, 0);
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(unknown.Err.rfind("barcd: ", 0), 0u) << unknown.Err;
    EXPECT_NE(unknown.Err.find("(see 'barcd run --help')"), std::string::npos) << unknown.Err;
    EXPECT_EQ(std::count(unknown.Err.begin(), unknown.Err.end(), '\n'), 1) << unknown.Err;

    EXPECT_EQ(RunBarcdWith([] { return 0; }, {"barcd"}).Code, 2);  // no command at all
}

}  // namespace
