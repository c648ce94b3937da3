// barcd: draw barcodes from the command line with the barcode components.
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/Command.h"
#include "cli/Usage.h"
#include "platform/controls/Component.h"
#include "platform/data/DatabaseError.h"
#include "platform/graphics/CairoDevice.h"
#include "platform/graphics/OutputFile.h"
#include "platform/package/PackageError.h"
#include "platform/streaming/ComponentFile.h"

using namespace barcd;
using namespace barcd::cli;

int main(int argc, char** argv) {
    InstallOutputCleanupOnSignals();
    CLI::App app{"barcd: draws linear barcodes (Code 39, Interleaved 2 of 5, ITF-14, Code 128, "
                 "EAN-128, POSTNET, EAN/UPC, FIM) exactly as the barcode components do."};
    app.require_subcommand(1);
    std::vector<TCommand> commands = {AddRenderCommand(app), AddExplainCommand(app),
                                      AddFormCommand(app), AddDesignCommand(app),
                                      AddReportCommand(app), AddPackageCommand(app)};

    auto fail = [](const std::string& why, int code) {
        std::cerr << "barcd: " << why << "\n";
        return code;
    };
    try {
        app.parse(argc, argv);
        for (auto& command : commands)
            if (command.App->parsed()) return command.Run();
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);  // --help
        std::cerr << "barcd: " << e.what() << "\n";
        std::cerr << "Run 'barcd --help' or 'barcd <command> --help' for usage.\n";
        return ExitUsage;
    } catch (const EUsage& e) {
        return fail(e.what(), ExitUsage);
    } catch (const EPropertyError& e) {
        return fail(e.what(), ExitUsage);
    } catch (const EDatabaseError& e) {
        return fail(e.what(), ExitFailed);
    } catch (const EFileError& e) {
        return fail(e.what(), ExitFailed);
    } catch (const EComponentError& e) {
        return fail(e.what(), ExitFailed);
    } catch (const EDeviceError& e) {
        return fail(e.what(), ExitFailed);
    } catch (const EPackageError& e) {
        return fail(e.what(), ExitFailed);
    }
    return ExitUsage;
}
