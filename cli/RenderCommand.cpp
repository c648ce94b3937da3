// barcd render and barcd explain: one symbol, from a text or a record of data.
#include <iostream>
#include <memory>

#include "cli/Command.h"
#include "cli/DataOptions.h"
#include "cli/Drawing.h"
#include "cli/Explain.h"
#include "cli/Output.h"
#include "cli/SymbolOptions.h"
#include "platform/controls/Screen.h"

namespace barcd::cli {

namespace {

TDrawing Draw(TPrintBarcode& bc, const TSymbolOptions& o) {
    return o.OwnCanvas ? PaintOnOwnCanvas(bc) : DrawOnCanvas(bc, o.Dpi);
}

std::string WhyNothing(const TDrawing& d) {
    if (d.Report.Drawn()) return "nothing was drawn";
    if (d.Report.Problem == TDrawProblem::DoesNotFit)
        return d.Report.ProblemText + " (give it more room with --width)";
    return d.Report.ProblemText;
}

struct TRenderRun {
    TSymbolOptions Symbol;
    TDataOptions Data;
    std::string Output;
    std::string Format;

    int Render() {
        Symbol.Resolve();
        Screen.SetPixelsPerInch(Symbol.ScreenDpi);  // once per run
        auto format = Format.empty() ? FormatOfPath(Output) : FormatOfPath("." + Format);
        if (!format) {
            std::cerr << "barcd: cannot tell the format of " << Output
                      << ": the name must end in .png, .svg or .pdf, or give --format\n";
            return ExitUsage;
        }
        TPreparedBarcode prepared = PrepareBarcode(Symbol, Data);
        TDrawing d = Draw(*prepared.Control, Symbol);
        // On its own canvas the control may show the does-not-fit mark, which is what a
        // form shows; a control that drew nothing at all has nothing to show.
        const bool showsMark = Symbol.OwnCanvas && !d.ControlOps.empty() && !d.Report.Drawn();
        if (d.Crop.IsEmpty() || d.ControlOps.empty() || (!d.Report.Drawn() && !showsMark)) {
            std::cerr << "barcd: no symbol drawn: " << WhyNothing(d) << "\n";
            return ExitFailed;
        }
        for (const auto& w : d.Report.Warnings) std::cerr << "barcd: warning: " << w.Text << "\n";
        if (showsMark)
            std::cerr << "barcd: the control shows the does-not-fit mark: " << d.Report.ProblemText
                      << "\n";
        std::string error;
        if (!WriteDrawing(d, Output, *format, &error)) {
            std::cerr << "barcd: " << error << "\n";
            return ExitFailed;
        }
        return ExitDone;
    }

    int Explain() {
        Symbol.Resolve();
        Screen.SetPixelsPerInch(Symbol.ScreenDpi);
        TPreparedBarcode prepared = PrepareBarcode(Symbol, Data);
        TDrawing d = Draw(*prepared.Control, Symbol);
        std::cout << ExplainJson(*prepared.Control, d) << "\n";
        return ExitDone;
    }
};

}  // namespace

TCommand AddRenderCommand(CLI::App& app) {
    auto run = std::make_shared<TRenderRun>();
    CLI::App* c = app.add_subcommand(
        "render", "Draw one symbol to a PNG, SVG or PDF file at true size for --dpi");
    run->Symbol.AddTo(*c);
    run->Data.AddTo(*c, run->Symbol.TextOpt);
    c->add_option("-o,--output", run->Output,
                  "Output file: .png, .svg or .pdf; - for standard output")
        ->required();
    c->add_option("--format", run->Format, "png, svg or pdf, whatever the file's name")
        ->check(CLI::IsMember({"png", "svg", "pdf"}, CLI::ignore_case));
    return {c, [run] { return run->Render(); }};
}

TCommand AddExplainCommand(CLI::App& app) {
    auto run = std::make_shared<TRenderRun>();
    CLI::App* c = app.add_subcommand(
        "explain", "Print, as JSON, every canvas operation the symbol is drawn with");
    run->Symbol.AddTo(*c);
    run->Data.AddTo(*c, run->Symbol.TextOpt);
    return {c, [run] { return run->Explain(); }};
}

}  // namespace barcd::cli
