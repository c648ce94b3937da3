// barcd: draw barcodes from the command line with the barcode components.
#include <cstdio>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/DataOptions.h"
#include "cli/Drawing.h"
#include "cli/Explain.h"
#include "cli/Output.h"
#include "cli/SymbolOptions.h"
#include "cli/Usage.h"
#include "platform/controls/Screen.h"
#include "platform/graphics/OutputFile.h"

namespace {

using namespace barcd;
using namespace barcd::cli;

constexpr int ExitNothingDrawn = 1;
constexpr int ExitUsage = 2;

TDrawing Draw(TPrintBarcode& bc, const TSymbolOptions& o) {
    return o.OwnCanvas ? PaintOnOwnCanvas(bc) : DrawOnCanvas(bc, o.Dpi);
}

std::string WhyNothing(const TDrawing& d) {
    if (d.Report.Drawn()) return "nothing was drawn";
    if (d.Report.Problem == TDrawProblem::DoesNotFit)
        return d.Report.ProblemText + " (give it more room with --width)";
    return d.Report.ProblemText;
}

int Render(const TSymbolOptions& o, const TDataOptions& data, const std::string& path,
           const std::string& formatName) {
    auto format = formatName.empty() ? FormatOfPath(path) : FormatOfPath("." + formatName);
    if (!format) {
        std::cerr << "barcd: cannot tell the format of " << path
                  << ": the name must end in .png, .svg or .pdf, or give --format\n";
        return ExitUsage;
    }
    TPreparedBarcode prepared = PrepareBarcode(o, data);
    TDrawing d = Draw(*prepared.Control, o);
    // On its own canvas the control may show the does-not-fit mark, which is what a form
    // shows; a control that drew nothing at all has nothing to show.
    const bool showsMark = o.OwnCanvas && !d.ControlOps.empty() && !d.Report.Drawn();
    if (d.Crop.IsEmpty() || d.ControlOps.empty() || (!d.Report.Drawn() && !showsMark)) {
        std::cerr << "barcd: no symbol drawn: " << WhyNothing(d) << "\n";
        return ExitNothingDrawn;
    }
    for (const auto& w : d.Report.Warnings) std::cerr << "barcd: warning: " << w.Text << "\n";
    if (showsMark)
        std::cerr << "barcd: the control shows the does-not-fit mark: " << d.Report.ProblemText
                  << "\n";
    std::string error;
    if (!WriteDrawing(d, path, *format, &error)) {
        std::cerr << "barcd: " << error << "\n";
        return ExitNothingDrawn;
    }
    return 0;
}

int Explain(const TSymbolOptions& o, const TDataOptions& data) {
    TPreparedBarcode prepared = PrepareBarcode(o, data);
    TDrawing d = Draw(*prepared.Control, o);
    std::cout << ExplainJson(*prepared.Control, d) << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    InstallOutputCleanupOnSignals();
    CLI::App app{"barcd: draws linear barcodes (Code 39, Interleaved 2 of 5, ITF-14, Code 128, "
                 "EAN-128, POSTNET, EAN/UPC, FIM) exactly as the barcode components do."};
    app.require_subcommand(1);

    TSymbolOptions renderOptions;
    std::string output;
    CLI::App* render = app.add_subcommand(
        "render", "Draw one symbol to a PNG, SVG or PDF file at true size for --dpi");
    renderOptions.AddTo(*render);
    TDataOptions renderData;
    renderData.AddTo(*render, renderOptions.TextOpt);
    std::string format;
    render->add_option("-o,--output", output,
                       "Output file: .png, .svg or .pdf; - for standard output")
        ->required();
    render->add_option("--format", format, "png, svg or pdf, whatever the file's name")
        ->check(CLI::IsMember({"png", "svg", "pdf"}, CLI::ignore_case));

    TSymbolOptions explainOptions;
    CLI::App* explain = app.add_subcommand(
        "explain", "Print, as JSON, every canvas operation the symbol is drawn with");
    explainOptions.AddTo(*explain);
    TDataOptions explainData;
    explainData.AddTo(*explain, explainOptions.TextOpt);

    try {
        app.parse(argc, argv);
        TSymbolOptions& o = render->parsed() ? renderOptions : explainOptions;
        o.Resolve();
        // Once per run: every control of the run sits on the same screen.
        Screen.SetPixelsPerInch(o.ScreenDpi);
        if (render->parsed()) return Render(o, renderData, output, format);
        if (explain->parsed()) return Explain(o, explainData);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);  // --help
        std::cerr << "barcd: " << e.what() << "\n";
        std::cerr << "Run 'barcd --help' or 'barcd <command> --help' for usage.\n";
        return ExitUsage;
    } catch (const EUsage& e) {
        std::cerr << "barcd: " << e.what() << "\n";
        return ExitUsage;
    } catch (const EPropertyError& e) {
        std::cerr << "barcd: " << e.what() << "\n";
        return ExitUsage;
    } catch (const EDatabaseError& e) {
        std::cerr << "barcd: " << e.what() << "\n";
        return ExitNothingDrawn;
    }
    return ExitUsage;
}
