// barcd render and barcd explain: one symbol, from a text or a record of data.
#include <iostream>
#include <memory>

#include "cli/Command.h"
#include "cli/DataOptions.h"
#include "render/Drawing.h"
#include "cli/Explain.h"
#include "cli/LookOptions.h"
#include "render/Output.h"
#include "render/Preflight.h"
#include "cli/PrinterOptions.h"
#include "render/SymbolDrawing.h"
#include "cli/SymbolOptions.h"
#include "cli/Usage.h"
#include "platform/controls/Screen.h"
#include "platform/core/Latin1.h"

namespace barcd::cli {

namespace {

// Whether one symbol is written to its file: EFailed, on one line naming the text, when it is
// not; else the lines to say as warnings (optionWarnings, the options its type ignores,
// first). With --strict every warning fails, but for a module below the standard's, which
// is a warning in every mode.
std::vector<std::string> WarningsToWrite(const TSymbolDrawing& s,
                                         std::vector<std::string> optionWarnings,
                                         const TSymbolOptions& o) {
    const std::string named = s.Given.empty() ? "" : Shown(s.Given) + ": ";
    TDecision decision = Decide(s.Verdict, s.Drawn(), {o.Lenient, false});
    if (!decision.Failure.empty()) {
        std::string why = decision.Failure;
        if (s.Verdict.Code == TVerdictCode::DoesNotFit)
            why += " (give it more room with --width, or no size to fit it)";
        throw EFailed(named + why);
    }
    // On its own canvas the control may show the does-not-fit mark, which is what a form
    // shows.
    if (!s.Drawing.Report.Drawn())
        for (std::string& w : decision.Warnings)
            if (w == s.Verdict.Why) w = "the control shows the does-not-fit mark: " + w;
    std::vector<std::string> lines = std::move(optionWarnings);
    for (auto& w : decision.Warnings) lines.push_back(named + w);
    if (o.Strict && !lines.empty()) {
        // Each warning is an error: all are said, the last as the failure.
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            std::cerr << ErrorLine("--strict: " + lines[i]) << "\n";
        throw EFailed("--strict: " + lines.back());
    }
    // A module below the standard's is a warning in every mode.
    lines.insert(lines.end(), s.Sizing.Warnings.begin(), s.Sizing.Warnings.end());
    return lines;
}

struct TRenderRun {
    TSymbolOptions Symbol;
    TDataOptions Data;
    TLookOptions Look;
    TPrinterOptions Printer;
    std::string Output;
    std::string Format;
    bool Verbose = false;

    int Render() {
        Symbol.Resolve();
        Screen.SetPixelsPerInch(Symbol.ScreenDpi);  // once per run
        Printer.Check();
        TPrinter printer;
        std::optional<TOutputFormat> format;
        if (Printer.Given()) UsePrinter(printer);
        else format = FileFormat();
        const int dpi = format ? Symbol.DpiFor(*format != TOutputFormat::Png) : PrinterDpi(printer);
        TPreparedBarcode prepared = PrepareBarcode(Symbol, Data);
        TPrintBarcode& bc = *prepared.Control;
        const std::string caption = Look.CaptionFor(prepared.Data.get());

        std::vector<std::string> warnings =
            IgnoredOptionWarnings(Symbol, prepared.Type, bc, Symbol.OwnCanvas ? Symbol.ScreenDpi : dpi);
        if (std::string glyph = CaptionGlyphWarning(caption); !glyph.empty())
            warnings.push_back(std::move(glyph));
        if (!prepared.HostProblem.empty())
            throw EFailed(Shown(prepared.Given) + ": " + prepared.HostProblem);
        TSymbolDrawing symbol = DrawSymbol(bc, prepared.Type, prepared.Given, Symbol.Request(), dpi);
        TDrawing& d = symbol.Drawing;
        if (Verbose && !d.Report.EncodedText.empty())
            std::cerr << ErrorLine("encoded: " + Shown(d.Report.EncodedText)) << "\n";
        if (Verbose && !symbol.Sizing.Note.empty())
            std::cerr << ErrorLine(symbol.Sizing.Note) << "\n";
        for (const auto& w : WarningsToWrite(symbol, std::move(warnings), Symbol))
            std::cerr << ErrorLine("warning: " + w) << "\n";

        Look.ApplyTo(d);
        AddCaption(d, caption, bc.GetBarColor());
        if (!format) {
            PrintDrawing(d, printer);
            std::cout << PrintedLine(printer) << "\n";
            return ExitDone;
        }
        WriteDrawing(d, Output, *format);
        return ExitDone;
    }

    TOutputFormat FileFormat() const {
        if (Output.empty()) throw EUsage("render: give -o OUT.png, .svg or .pdf, or --printer");
        auto format = Format.empty() ? FormatOfPath(Output) : FormatOfPath("." + Format);
        if (!format && Output == "-")
            throw EUsage("-o -: give --format png, svg or pdf to write to standard output");
        if (!format)
            throw EUsage("cannot tell the format of " + Output +
                         ": the name must end in .png, .svg or .pdf, or give --format");
        Look.Check(*format);
        return *format;
    }

    // One label at true size on the printer, at its resolution.
    void UsePrinter(TPrinter& printer) const {
        const std::string onPaper = "the printer prints at its own resolution, on paper";
        Printer.Refuse("-o", !Output.empty(), "print on the printer or write a file, not both");
        Printer.Refuse("--format", !Format.empty(), onPaper);
        Printer.Refuse("--dpi", Symbol.DpiGiven,
                       onPaper + " (choose one of its resolutions with --printer-dpi)");
        Printer.Refuse("--own-canvas", Symbol.OwnCanvas,
                       "a form's canvas is at the screen's resolution");
        Printer.Refuse("--transparent", Look.Transparent, onPaper);
        Printer.Apply(printer, "barcd render");
    }

    int Explain() {
        Symbol.Resolve();
        Screen.SetPixelsPerInch(Symbol.ScreenDpi);
        TPreparedBarcode prepared = PrepareBarcode(Symbol, Data, false);
        TSymbolDrawing symbol =
            DrawSymbol(*prepared.Control, prepared.Type, prepared.Given, Symbol.Request(),
                       Symbol.Dpi);
        if (!prepared.HostProblem.empty())
            symbol.Verdict = {TVerdictCode::Length, prepared.HostProblem, {}};
        AddCaption(symbol.Drawing, Look.CaptionFor(prepared.Data.get()),
                   prepared.Control->GetBarColor());
        std::cout << ExplainJson(*prepared.Control, symbol.Drawing, symbol.Verdict) << "\n";
        return ExitDone;
    }
};

void ExcludeData(TDataOptions& data, CLI::Option* option) {
    data.DatabaseOpt->excludes(option);
    data.CSVOpt->excludes(option);
    data.LinesOpt->excludes(option);
}

}  // namespace

TCommand AddRenderCommand(CLI::App& app) {
    auto run = std::make_shared<TRenderRun>();
    CLI::App* c = app.add_subcommand(
        "render", "Draw one symbol to a PNG, SVG or PDF file at true size for --dpi, or print it "
                  "at true size on a printer (--printer)");
    run->Symbol.AddTo(*c);
    run->Data.AddTo(*c, run->Symbol.TextOpt);
    ExcludeData(run->Data, run->Symbol.Gs1Opt);
    c->add_option("-o,--output", run->Output,
                  "Output file: .png, .svg or .pdf; - for standard output");
    c->add_option("--format", run->Format, "png, svg or pdf, whatever the file's name")
        ->check(CLI::IsMember({"png", "svg", "pdf"}, CLI::ignore_case));
    run->Look.AddTo(*c);
    run->Printer.AddTo(*c);
    run->Symbol.AddVerdictTo(*c, "barcd exits 1 and writes no file");
    c->add_flag("-v,--verbose", run->Verbose,
                "Also print the text as encoded (check digits and padding included)");
    c->footer(
        "Examples:\n"
        "  barcd render --type EAN13 --text 400638133393 --dpi 300 -o ean.png\n"
        "  barcd render --gs1 '[01]09501101530003[17]250101' -o label.pdf\n"
        "  barcd render --db shop.db --sql 'SELECT code FROM products WHERE id = :id' \\\n"
        "               --param id=6 --field code --type EAN13 -o product.svg\n"
        "  barcd render --type ITF14 --text 1540014128875 --width-in 4 --height-in 1.5 \\\n"
        "               --printer ipp://labels.local:631/ipp/print");
    return {c, [run] { return run->Render(); }};
}

TCommand AddExplainCommand(CLI::App& app) {
    auto run = std::make_shared<TRenderRun>();
    CLI::App* c = app.add_subcommand(
        "explain", "Print, as JSON, every canvas operation the symbol is drawn with");
    run->Symbol.AddTo(*c);
    run->Data.AddTo(*c, run->Symbol.TextOpt);
    ExcludeData(run->Data, run->Symbol.Gs1Opt);
    run->Look.AddTo(*c);
    c->footer(
        "Example:\n"
        "  barcd explain --type Code39 --text 1234 --width 1000 --height 50 \\\n"
        "                --no-auto-sizing\n"
        "  barcd explain --type EAN13 --text 400638133393 --caption '2 \xE2\x82\xAC'");
    return {c, [run] { return run->Explain(); }};
}

}  // namespace barcd::cli
