#pragma once
// One barcd command: its options on a CLI11 subcommand and what runs once they are parsed.
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "platform/package/Package.h"

namespace barcd::cli {

inline constexpr int ExitDone = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;

struct TCommand {
    CLI::App* App = nullptr;
    // Fails by throwing: EUsage or EPropertyError for a command line that cannot be carried
    // out, any other EError for a run that failed.
    std::function<int()> Run;
};

// Parses the command line for app and runs the one command given. Every failure becomes one
// line "barcd: ..." on err and an exit code: parse, usage and property errors 2, any other
// EError 1, and anything else (out of memory, a failed system call) 1 as an internal error.
// Nothing thrown by a command leaves it.
int RunCommandLine(CLI::App& app, const std::vector<TCommand>& commands, int argc,
                   const char* const* argv, std::ostream& err);

// Each adds its subcommand to app; the options live as long as the returned command.
TCommand AddRenderCommand(CLI::App& app);
TCommand AddExplainCommand(CLI::App& app);
TCommand AddFormCommand(CLI::App& app);
TCommand AddDesignCommand(CLI::App& app);
TCommand AddReportCommand(CLI::App& app);
TCommand AddBatchCommand(CLI::App& app);
TCommand AddCheckCommand(CLI::App& app);
TCommand AddTypesCommand(CLI::App& app);
TCommand AddPackageCommand(CLI::App& app);
TCommand AddSheetsCommand(CLI::App& app);
// barcd help [COMMAND]; app must outlive the command.
TCommand AddHelpCommand(CLI::App& app);
TCommand AddPrintersCommand(CLI::App& app);

// The host's classes files can create: controls, data sets, the report engine's.
void RegisterFileClasses();
// The file of the package barcd is linked with.
std::string LinkedPackageFile();
// The host's classes, and the components' through the package in packageFile (the linked one
// when empty), loaded and registered as a development environment does; unloaded when the
// result goes, so it must outlive every component made from the file.
TPackagePtr UseFileClasses(const std::string& packageFile);
// --package, for UseFileClasses.
void AddPackageOption(CLI::App& command, std::string& packageFile);
// --force on a command that writes files: outputs the user may not write are replaced too.
void AddForceOption(CLI::App& command);

}  // namespace barcd::cli
