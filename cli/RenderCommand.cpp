// barcd render and barcd explain: one symbol, from a text or a record of data.
#include <iostream>
#include <memory>

#include "cli/Command.h"
#include "cli/DataOptions.h"
#include "cli/Drawing.h"
#include "cli/Explain.h"
#include "cli/LookOptions.h"
#include "cli/Output.h"
#include "cli/Preflight.h"
#include "cli/SymbolOptions.h"
#include "cli/Usage.h"
#include "platform/controls/Screen.h"
#include "platform/core/Latin1.h"

namespace barcd::cli {

namespace {

TDrawing Draw(TPrintBarcode& bc, const TSymbolOptions& o, int dpi) {
    return o.OwnCanvas ? PaintOnOwnCanvas(bc) : DrawOnCanvas(bc, dpi);
}

struct TRenderRun {
    TSymbolOptions Symbol;
    TDataOptions Data;
    TLookOptions Look;
    std::string Output;
    std::string Format;
    bool Strict = false;
    bool Verbose = false;

    int Render() {
        Symbol.Resolve();
        Screen.SetPixelsPerInch(Symbol.ScreenDpi);  // once per run
        auto format = Format.empty() ? FormatOfPath(Output) : FormatOfPath("." + Format);
        if (!format)
            throw EUsage("cannot tell the format of " + Output +
                         ": the name must end in .png, .svg or .pdf, or give --format");
        Look.Check(*format);
        const int dpi = Symbol.DpiFor(*format != TOutputFormat::Png);
        TPreparedBarcode prepared = PrepareBarcode(Symbol, Data);
        TPrintBarcode& bc = *prepared.Control;
        const std::string caption = Look.CaptionFor(prepared.Data.get());

        std::vector<std::string> warnings =
            IgnoredOptionWarnings(Symbol, prepared.Type, bc, Symbol.OwnCanvas ? Symbol.ScreenDpi : dpi);
        if (!prepared.HostProblem.empty()) throw EFailed("no symbol drawn: " + prepared.HostProblem);
        TDrawing d = Draw(bc, Symbol, dpi);
        const TPreflight check = Preflight(prepared.Type, prepared.Given, bc.GetText(), d);
        if (Verbose && !d.Report.EncodedText.empty())
            std::cerr << "barcd: encoded: " << Shown(d.Report.EncodedText) << "\n";
        // On its own canvas the control may show the does-not-fit mark, which is what a
        // form shows; a control that drew nothing at all has nothing to show.
        const bool showsMark = Symbol.OwnCanvas && !d.ControlOps.empty() && !d.Report.Drawn();
        if (d.Crop.IsEmpty() || d.ControlOps.empty() || (!d.Report.Drawn() && !showsMark)) {
            std::string why = check.Problem.empty() ? "nothing was drawn" : check.Problem;
            if (d.Report.Problem == TDrawProblem::DoesNotFit)
                why += " (give it more room with --width)";
            throw EFailed("no symbol drawn: " + why);
        }
        warnings.insert(warnings.end(), check.Warnings.begin(), check.Warnings.end());
        if (showsMark) {
            const std::string mark = "the control shows the does-not-fit mark: " + check.Problem;
            if (Strict) warnings.push_back(mark);
            else std::cerr << "barcd: " << mark << "\n";
        }
        if (Strict && !warnings.empty()) {
            // Each warning is an error: all are said, the last as the failure.
            for (std::size_t i = 0; i + 1 < warnings.size(); ++i)
                std::cerr << "barcd: --strict: " << warnings[i] << "\n";
            throw EFailed("--strict: " + warnings.back());
        }
        for (const auto& w : warnings) std::cerr << "barcd: warning: " << w << "\n";

        d.FillBackground = !Look.Transparent;
        AddCaption(d, caption, bc.GetBarColor());
        WriteDrawing(d, Output, *format);
        return ExitDone;
    }

    int Explain() {
        Symbol.Resolve();
        Screen.SetPixelsPerInch(Symbol.ScreenDpi);
        TPreparedBarcode prepared = PrepareBarcode(Symbol, Data);
        TDrawing d = Draw(*prepared.Control, Symbol, Symbol.Dpi);
        std::cout << ExplainJson(*prepared.Control, d) << "\n";
        return ExitDone;
    }
};

void ExcludeData(TDataOptions& data, CLI::Option* option) {
    data.DatabaseOpt->excludes(option);
    data.CSVOpt->excludes(option);
}

}  // namespace

TCommand AddRenderCommand(CLI::App& app) {
    auto run = std::make_shared<TRenderRun>();
    CLI::App* c = app.add_subcommand(
        "render", "Draw one symbol to a PNG, SVG or PDF file at true size for --dpi");
    run->Symbol.AddTo(*c);
    run->Data.AddTo(*c, run->Symbol.TextOpt);
    ExcludeData(run->Data, run->Symbol.Gs1Opt);
    c->add_option("-o,--output", run->Output,
                  "Output file: .png, .svg or .pdf; - for standard output")
        ->required();
    c->add_option("--format", run->Format, "png, svg or pdf, whatever the file's name")
        ->check(CLI::IsMember({"png", "svg", "pdf"}, CLI::ignore_case));
    run->Look.AddTo(*c);
    c->add_flag("--strict", run->Strict,
                "Every warning is an error: exit 1 and write no file");
    c->add_flag("-v,--verbose", run->Verbose,
                "Also print the text as encoded (check digits and padding included)");
    c->footer(
        "Examples:\n"
        "  barcd render --type EAN13 --text 400638133393 --dpi 300 -o ean.png\n"
        "  barcd render --gs1 '[01]09501101530003[17]250101' -o label.pdf\n"
        "  barcd render --db shop.db --sql 'SELECT code FROM products WHERE id = :id' \\\n"
        "               --param id=6 --field code --type EAN13 -o product.svg");
    return {c, [run] { return run->Render(); }};
}

TCommand AddExplainCommand(CLI::App& app) {
    auto run = std::make_shared<TRenderRun>();
    CLI::App* c = app.add_subcommand(
        "explain", "Print, as JSON, every canvas operation the symbol is drawn with");
    run->Symbol.AddTo(*c);
    run->Data.AddTo(*c, run->Symbol.TextOpt);
    ExcludeData(run->Data, run->Symbol.Gs1Opt);
    c->footer(
        "Example:\n"
        "  barcd explain --type Code39 --text 1234 --width 1000 --height 50 --no-auto-sizing");
    return {c, [run] { return run->Explain(); }};
}

}  // namespace barcd::cli
