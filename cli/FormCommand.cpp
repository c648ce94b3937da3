// barcd form: a form file read, its data moved to a record, painted as a person sees it, or
// written back.
#include <iostream>
#include <memory>

#include "cli/Command.h"
#include "cli/Numbers.h"
#include "cli/Usage.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Screen.h"
#include "platform/data/DataSet.h"
#include "platform/streaming/ComponentFile.h"

namespace barcd::cli {

namespace {

// Holds the option texts as typed. Numbers stay text until Run, where IntegerOption checks them
// against their range under the option's name.
struct TFormRun {
    std::string File;
    std::string Output;
    std::string Save;
    std::string RecordText = "1";
    std::string ScreenDpiText = "96";
    std::string PackageFile;

    int Run() {
        if (Output.empty() && Save.empty())
            throw EUsage("form: give -o OUT.png to paint the form, or --save OUT.json");
        const long record =
            static_cast<long>(IntegerOption("--record", RecordText, 1, 1'000'000'000'000));
        // Screen is shared state, so its resolution is set before the form is read or painted.
        Screen.SetPixelsPerInch(static_cast<int>(IntegerOption("--screen-dpi", ScreenDpiText, 5, 4800)));
        // Declared before root and so destroyed after it: the form's components may be of classes
        // that the package provides.
        const TPackagePtr package = UseFileClasses(PackageFile);
        std::unique_ptr<TComponent> root = ReadComponentFile(File, FormFileKind, TForm::ClassInfo());
        auto& form = static_cast<TForm&>(*root);
        // Record 1 leaves the data sets where reading the form left them; record 3 moves them on
        // by 2.
        if (record > 1) {
            for (TComponent* c : form.GetComponents()) {
                auto* data = dynamic_cast<TDataSet*>(c);
                if (!data || !data->GetActive()) continue;
                // A return other than the distance asked for means that the data set ended first.
                // One such set stops the command before anything is saved or painted.
                if (data->MoveBy(record - 1) != record - 1) {
                    const long count = data->GetRecordCount();
                    throw EDatabaseError(File + ": " + data->GetName() + " (" + data->Describe() +
                                         ") has no record " + std::to_string(record) + ", only " +
                                         std::to_string(count));
                }
            }
        }
        // Saved after the move but before painting, because painting may resize controls and those
        // sizes would end up in the file.
        if (!Save.empty()) WriteComponentFile(Save, form, FormFileKind);
        if (!Output.empty()) {
            form.PaintSettled();
            form.SaveToPng(Output);
        }
        return ExitDone;
    }
};

}  // namespace

// CLI11 keeps references to the fields and fills them when it parses, after this function has
// returned. The returned lambda's shared pointer keeps them alive until then.
TCommand AddFormCommand(CLI::App& app) {
    auto run = std::make_shared<TFormRun>();
    CLI::App* c = app.add_subcommand(
        "form", "Read a form file: paint it as the screen shows it (-o), or write it back (--save)");
    c->add_option("file", run->File, "The form file (JSON)")->required();
    c->add_option("-o,--output", run->Output,
                  "PNG of the form with its controls; - for standard output");
    c->add_option("--save", run->Save, "Write the form read back to this file");
    c->add_option("--record", run->RecordText,
                  "Move the form's open data sets to this record (from 1) first")
        ->capture_default_str();
    c->add_option("--screen-dpi", run->ScreenDpiText, "Resolution of the screen (5-4800)")
        ->capture_default_str();
    c->footer("Example:\n  barcd form examples/label-form.json --record 3 -o label.png");
    AddPackageOption(*c, run->PackageFile);
    return {c, [run] { return run->Run(); }};
}

}  // namespace barcd::cli
