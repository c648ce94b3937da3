#pragma once
// One barcd command: its options on a CLI11 subcommand and what runs once they are parsed.
#include <functional>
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
    std::function<int()> Run;  // may throw EUsage, EFailed, EPropertyError, EDatabaseError,
                               // EFileError
};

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

}  // namespace barcd::cli
