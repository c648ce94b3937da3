// barcd's command line: the real commands set up on a CLI11 app, given the input's lines as
// arguments, parsed, and the parsed command run as barcd runs it. An argument error or any of
// barcd's own errors (EError: usage, data, files, devices, a failed run) is an answer; any
// other exception, a crash or a hang is a fault.
//
// The run happens in a folder of its own holding a sample database, CSV file and form file.
// No argument reaches outside it: an argument naming a path keeps only its last part, and
// every file written (-o, --output, --save) is out.<extension> there.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/Command.h"
#include "cli/Usage.h"
#include "fuzz/FuzzSupport.h"
#include "platform/controls/Component.h"
#include "platform/controls/Screen.h"
#include "platform/data/DatabaseError.h"
#include "platform/data/SQLiteScript.h"
#include "platform/streaming/ComponentFile.h"

using namespace barcd;
using namespace barcd::cli;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t MaxArguments = 64;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Takes whatever is written and keeps nothing.
class TDiscard : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

struct TSandbox {
    fs::path Dir;
    TDiscard Discard;
    std::streambuf* Out = nullptr;
    std::streambuf* Err = nullptr;

    TSandbox() {
        Dir = fs::temp_directory_path() / ("barcd-fuzz-options-" + std::to_string(::getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        const fs::path examples = fs::path(BARCD_SOURCE_DIR) / "examples";
        CreateDatabaseFromScript((Dir / "sample.db").string(), ReadAll(examples / "sample.sql"),
                                 "sample.sql");
        fs::copy_file(examples / "sample.csv", Dir / "sample.csv");
        std::string form = ReadAll(examples / "label-form.json");
        const std::string from = "../out/sample.db";
        form.replace(form.find(from), from.size(), "sample.db");
        std::ofstream(Dir / "form.json") << form;
        fs::current_path(Dir);
        // barcd's messages and its JSON say nothing the checks need.
        Out = std::cout.rdbuf(&Discard);
        Err = std::cerr.rdbuf(&Discard);
    }
    ~TSandbox() {
        std::cout.rdbuf(Out);
        std::cerr.rdbuf(Err);
        std::error_code ec;
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(Dir, ec);
    }
};

// An output's name in the sandbox, keeping a format barcd knows it by.
std::string OutputName(const std::string& given) {
    if (given == "-") return given;
    for (const char* ext : {".png", ".svg", ".pdf", ".json", ".PNG", ".Svg"})
        if (given.size() >= std::strlen(ext) &&
            given.compare(given.size() - std::strlen(ext), std::strlen(ext), ext) == 0)
            return std::string("out") + ext;
    return "out";
}

// The input's lines as arguments, each cut at a NUL as a C string is, kept inside the sandbox.
std::vector<std::string> Arguments(std::string_view text) {
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start <= text.size() && args.size() < MaxArguments) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string arg(text.substr(start, end - start));
        arg = arg.substr(0, arg.find('\0'));
        if (const auto slash = arg.find_last_of('/'); slash != std::string::npos)
            arg = arg.substr(slash + 1);
        args.push_back(std::move(arg));
        start = end + 1;
    }
    if (!args.empty() && args.back().empty() && text.ends_with('\n')) args.pop_back();
    // Whatever names a file to write, also inside a cluster of short options ("-o", "-xo").
    bool nextIsOutput = false;
    for (std::string& arg : args) {
        if (nextIsOutput) {
            arg = OutputName(arg);
            nextIsOutput = false;
            continue;
        }
        for (const char* name : {"--output", "--save"}) {
            const std::string option = name;
            if (arg == option)
                nextIsOutput = true;
            else if (arg.rfind(option + "=", 0) == 0)
                arg = option + "=" + OutputName(arg.substr(option.size() + 1));
        }
        if (arg.size() >= 2 && arg[0] == '-' && arg[1] != '-') {
            const auto o = arg.find('o', 1);
            if (o == std::string::npos) continue;
            if (o + 1 == arg.size())
                nextIsOutput = true;
            else
                arg = arg.substr(0, o + 1) + OutputName(arg.substr(o + 1));
        }
    }
    return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TSandbox sandbox;
    Screen.SetPixelsPerInch(96);
    std::vector<std::string> args =
        Arguments(std::string_view(reinterpret_cast<const char*>(data), size));

    CLI::App app{"barcd"};
    app.require_subcommand(1);
    std::vector<TCommand> commands = {AddRenderCommand(app), AddExplainCommand(app),
                                      AddFormCommand(app)};
    try {
        std::vector<std::string> reversed(args.rbegin(), args.rend());  // as CLI11 takes them
        app.parse(reversed);
        for (auto& command : commands)
            if (command.App->parsed()) {
                const int code = command.Run();
                FUZZ_CHECK(code == ExitDone || code == ExitFailed || code == ExitUsage,
                           "exit code " + std::to_string(code));
                break;
            }
    } catch (const CLI::ParseError&) {
    } catch (const EError&) {
    }
    // Anything else is what barcd's main calls an internal error: the fuzzer reports it.
    Screen.SetPixelsPerInch(96);
    return 0;
}
