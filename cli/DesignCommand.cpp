// barcd design: a form file opened in a window, its controls moved and resized with the
// mouse, and the new bounds written back to the file when the window closes.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>

#include "cli/Command.h"
#include "cli/Numbers.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Screen.h"
#include "platform/streaming/ComponentFile.h"
#include "platform/window/FormWindow.h"

namespace barcd::cli {

namespace {

namespace fs = std::filesystem;

// The file as it stands, copied to path.bak: under a temporary name first, so a .bak is
// always whole, with the file's permissions.
void KeepBackup(const std::string& path) {
    const fs::path backup = path + ".bak";
    const fs::path temporary = backup.parent_path() / ("." + backup.filename().string() + "." +
                                                       std::to_string(::getpid()) + ".tmp");
    std::error_code ec;
    fs::copy_file(path, temporary, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(temporary, backup, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw EFileError(path + ": cannot keep the old file as " + backup.string() + ": " +
                         ec.message() + "; the form file is left as it was");
    }
}

struct TDesignRun {
    std::string File;
    std::string Screenshot;
    std::string ScreenDpiText = "96";
    std::string PackageFile;

    int Run() {
        Screen.SetPixelsPerInch(static_cast<int>(IntegerOption("--screen-dpi", ScreenDpiText, 5, 4800)));
        const TPackagePtr package = UseFileClasses(PackageFile);
        // A form whose file or data cannot be read fails here, before any window opens.
        std::unique_ptr<TComponent> root = ReadComponentFile(File, FormFileKind, TForm::ClassInfo());
        auto& form = static_cast<TForm&>(*root);
        form.PaintSettled();
        // What the file would say before anything moved: controls that size themselves to
        // their symbol have done so, and that alone is no reason to rewrite the file.
        const std::string folder =
            fs::absolute(fs::path(File).parent_path().empty() ? fs::path(".")
                                                              : fs::path(File).parent_path())
                .lexically_normal()
                .string();
        const std::string before = ComponentFileText(form, FormFileKind, folder);

        {
            std::unique_ptr<TFormWindow> window;
            try {
                window = std::make_unique<TFormWindow>(
                    form, "barcd design: " + fs::path(File).filename().string());
            } catch (const EWindowError& e) {
                throw EWindowError(std::string("cannot open a window: ") + e.what());
            }
            try {
                window->Run();
            } catch (const EWindowError& e) {
                throw EWindowError(std::string(e.what()) + "; " + File + " is left as it was");
            }
        }

        if (ComponentFileText(form, FormFileKind, folder) == before) {
            std::cout << "Nothing moved; " << File << " is left as it was.\n";
        } else {
            KeepBackup(File);
            WriteComponentFile(File, form, FormFileKind);
            std::cout << "Saved " << File << "; the old file is " << File << ".bak.\n";
        }
        if (!Screenshot.empty()) form.SaveToPng(Screenshot);
        return ExitDone;
    }
};

}  // namespace

TCommand AddDesignCommand(CLI::App& app) {
    auto run = std::make_shared<TDesignRun>();
    CLI::App* c = app.add_subcommand(
        "design",
        "Open a form file in a window: drag its controls to move them, their edges to resize "
        "them; closing the window (or Escape) writes the new bounds back, the old file kept "
        "as FILE.bak");
    c->add_option("file", run->File, "The form file (JSON)")->required();
    c->add_option("--screenshot", run->Screenshot,
                  "Save the window's picture of the form, as it was at closing, to this PNG");
    c->add_option("--screen-dpi", run->ScreenDpiText, "Resolution of the screen (5-4800)")
        ->capture_default_str();
    AddPackageOption(*c, run->PackageFile);
    c->footer("Examples:\n"
              "  barcd design examples/label-form.json\n"
              "  barcd design examples/label-form.json --screenshot moved.png");
    return {c, [run] { return run->Run(); }};
}

}  // namespace barcd::cli
