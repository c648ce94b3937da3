// barcd render and barcd explain: one symbol, from a text or a record of data.
#include <algorithm>
#include <iostream>
#include <memory>

#include <barcd/Barcode.h>

#include "cli/Command.h"
#include "cli/DataOptions.h"
#include "cli/Explain.h"
#include "cli/LookOptions.h"
#include "cli/PrinterOptions.h"
#include "cli/SymbolOptions.h"
#include "cli/Usage.h"
#include "platform/controls/Screen.h"
#include "platform/core/Latin1.h"
#include "render/Drawing.h"
#include "render/Output.h"
#include "render/Preflight.h"
#include "render/SpecDrawing.h"
#include "render/SymbolDrawing.h"

namespace barcd::cli {

namespace {

// The spec barcd::Render draws: the symbol the options ask for, with the text as given or as
// the record holds it (Latin-1, written as UTF-8 for the spec) and the caption.
struct TRenderSpec {
    // Has to be spelled out: declaring the copy constructor below, even as deleted, removes the
    // implicit default one.
    TRenderSpec() = default;
    TRenderSpec(const TRenderSpec&) = delete;  // Spec points into the texts
    std::string Type, Text, Caption;
    // Holds raw pointers into Type, Text and Caption, so it is good only while this object lives
    // and those strings stay unchanged.
    SymbolSpec Spec;
};

// Packs the colour as 0xRRGGBB: red 0x12, green 0x34 and blue 0x56 give 0x123456. The result of
// the parse is dereferenced unchecked, so hex must already be a colour ParseHexColor accepts.
std::uint32_t Rgb(const std::string& hex) {
    const TColor c = *ParseHexColor(hex);
    return static_cast<std::uint32_t>(RedOf(c) << 16 | GreenOf(c) << 8 | BlueOf(c));
}

// Fills r in place, since it cannot be copied or returned from a local. The strings are stored
// first and the spec's pointers taken after; assigning to a string later could leave its pointer
// dangling.
void MakeSpec(TRenderSpec& r, const TSymbolOptions& o, const TLookOptions& look,
              const TPreparedBarcode& prepared, bool fromData, std::string caption, int dpi) {
    r.Type = prepared.Type.Name();
    r.Text = Latin1ToUtf8(prepared.Given);
    r.Caption = std::move(caption);
    SymbolSpec& s = r.Spec;
    s.Type = r.Type.c_str();
    s.Text = r.Text.c_str();
    // The size is that of the UTF-8 text, not of the Latin-1 one: a single é counts as two bytes.
    s.TextSize = r.Text.size();  // NULs included: the verdict says where the text would end
    s.FieldValue = fromData;
    s.Dpi = dpi;
    // An option not given becomes 0 in this and the next five fields, which the spec reads as
    // none.
    s.ModuleMm = o.ModuleMm.value_or(0);
    s.BarHeightMm = o.BarHeightMm.value_or(0);
    s.WidthInches = o.WidthInches.value_or(0);
    s.HeightInches = o.HeightInches.value_or(0);
    s.Width = o.Width.value_or(0);
    s.Height = o.Height.value_or(0);
    // The spec's 0 is none; --magnification 0 is clamped up as any value below the least.
    if (o.Magnification) s.Magnification = std::max(*o.Magnification, 1e-9);
    s.BarColor = Rgb(o.BarColor);
    s.Color = Rgb(o.Color);
    s.QuietZones = o.ClearZone;
    s.AutoSizing = o.AutoSizing;
    s.AutoPosition = o.AutoPosition;
    s.HumanReadable = o.HrtWanted();
    s.Caption = r.Caption.c_str();
    s.Transparent = look.Transparent;
    s.SvgOutlines = look.SvgText == "outline";
    s.OwnCanvas = o.OwnCanvas;
    s.Lenient = o.Lenient;
}

// The switch has no default, so a compiler that checks enum switches can point out a format added
// later. The return after it serves only a value outside the enumeration.
OutputFormat SpecFormat(TOutputFormat f) {
    switch (f) {
        case TOutputFormat::Png: return OutputFormat::Png;
        case TOutputFormat::Svg: return OutputFormat::Svg;
        case TOutputFormat::Pdf: return OutputFormat::Pdf;
    }
    return OutputFormat::ByName;
}

// The state behind both render and explain: the command line is parsed into these fields, then one
// of Render or Explain runs on them.
struct TRenderRun {
    TSymbolOptions Symbol;
    TDataOptions Data;
    TLookOptions Look;
    TPrinterOptions Printer;
    std::string Output;
    std::string Format;
    bool Verbose = false;

    // Checks the options, prepares the barcode, draws it through a spec, lets Tell judge the
    // result, and only then prints or writes. Refusals leave as exceptions, so a normal return
    // means the symbol went out.
    int Render() {
        Symbol.Resolve();
        Screen.SetPixelsPerInch(Symbol.ScreenDpi);  // once per run
        Printer.Check();
        TPrinter printer;
        // Stays empty when a printer is given; from here on, an empty format is what selects the
        // printer path.
        std::optional<TOutputFormat> format;
        if (Printer.Given()) UsePrinter(printer);
        else format = FileFormat();
        // DpiFor is told whether the format is other than PNG: false for PNG, true for SVG and
        // PDF. On the printer path the resolution is read after UsePrinter has applied the
        // options.
        const int dpi = format ? Symbol.DpiFor(*format != TOutputFormat::Png) : PrinterDpi(printer);
        const TPreparedBarcode prepared = PrepareBarcode(Symbol, Data);
        // The spec must stay in this scope until the drawing is done, as DrawSpec and RenderTo
        // read the texts through its pointers.
        TRenderSpec spec;
        MakeSpec(spec, Symbol, Look, prepared, Data.Given(), Look.CaptionFor(prepared.Data.get()),
                 dpi);
        // With --own-canvas the warnings are worked out at the screen's resolution instead of the
        // output's.
        std::vector<std::string> warnings = IgnoredOptionWarnings(
            Symbol, prepared.Type, *prepared.Control, Symbol.OwnCanvas ? Symbol.ScreenDpi : dpi);
        if (!format) {
            // At the printer's resolution, onto its page.
            const TSpecDrawing drawn = DrawSpec(spec.Spec, TOutputFormat::Pdf);
            // Tell comes before PrintDrawing because it throws on a refused symbol, or on a
            // warning under --strict, and nothing must reach the printer then.
            Tell(drawn.Result, std::move(warnings), prepared.Given);
            PrintDrawing(drawn.Drawing, printer);
            std::cout << PrintedLine(printer) << "\n";
            return ExitDone;
        }
        const RenderResult result = RenderTo(spec.Spec, SpecFormat(*format));
        Tell(result, std::move(warnings), prepared.Given);
        // Tell has already thrown for Invalid and Refused, so a failure to make the file is what
        // is left to catch here.
        if (result.Status() == RenderStatus::Failed) {
            // An image too large is said as it is; anything else names the file.
            const std::string why = result.Problem();
            // The size check is run again on the result's own width and height to tell an
            // oversized image from other failures.
            if (*format == TOutputFormat::Png &&
                !PngSizeProblem({0, 0, result.Width(), result.Height()}).empty())
                throw EDeviceError(why);
            throw EDeviceError("cannot write " + Output + ": " + why);
        }
        // The output is opened only now, so a symbol that was refused or failed never touches it.
        // Commit follows the complete write.
        auto out = TOutputFile::Open(Output);
        out->Write(result.Data(), result.Size());
        out->Commit();
        return ExitDone;
    }

    // What render says of its symbol: --verbose's lines, then EFailed naming the text when it
    // is refused, else its warnings, the options its type ignores first. With --strict every
    // warning fails, but for a module below the standard's, which is a warning in every mode.
    void Tell(const RenderResult& r, std::vector<std::string> lines,
              const std::string& given) const {
        // The dereference tests the first character, so an empty text prints no line.
        if (Verbose && *r.EncodedText())
            std::cerr << ErrorLine("encoded: " + Shown(Utf8ToLatin1Substituted(r.EncodedText())))
                      << "\n";
        if (Verbose && *r.Note()) std::cerr << ErrorLine(r.Note()) << "\n";
        // The prefix that names the text in messages; an empty text gets none, so no message
        // starts with a bare colon.
        const std::string named = given.empty() ? "" : Shown(given) + ": ";
        // Options that make no valid spec are a usage error and are told without the text, unlike
        // a refusal, which is about the text itself.
        if (r.Status() == RenderStatus::Invalid) throw EUsage(r.Problem());
        if (r.Status() == RenderStatus::Refused) {
            std::string why = r.Problem();
            // Wrapping in string_view compares the characters of the code, not the addresses of
            // two C strings.
            if (std::string_view(r.Verdict()) == VerdictCodeName(TVerdictCode::DoesNotFit))
                why += " (give it more room with --width, or no size to fit it)";
            throw EFailed(named + why);
        }
        // Module warnings are kept apart from lines so that the --strict test below does not count
        // them.
        std::vector<std::string> always;
        for (std::size_t i = 0; i < r.WarningCount(); ++i) {
            const RenderWarning w = r.Warning(i);
            // Text warnings alone get the prefix, as they concern the characters given.
            if (w.Kind == WarningKind::Module) always.push_back(w.Text);
            else lines.push_back((w.Kind == WarningKind::Text ? named : "") + w.Text);
        }
        // With three warnings, two are printed here and the third becomes the exception's message,
        // so none is printed twice.
        if (Symbol.Strict && !lines.empty()) {
            // Each warning is an error: all are said, the last as the failure.
            for (std::size_t i = 0; i + 1 < lines.size(); ++i)
                std::cerr << ErrorLine("--strict: " + lines[i]) << "\n";
            throw EFailed("--strict: " + lines.back());
        }
        // Reached when nothing failed; the module warnings come last, after the ignored options
        // and the symbol's other warnings.
        lines.insert(lines.end(), always.begin(), always.end());
        for (const auto& w : lines) std::cerr << ErrorLine("warning: " + w) << "\n";
    }

    // --format wins over the file's name. It is given a leading dot so that FormatOfPath can read
    // it like an extension: png becomes .png.
    TOutputFormat FileFormat() const {
        if (Output.empty()) throw EUsage("render: give -o OUT.png, .svg or .pdf, or --printer");
        auto format = Format.empty() ? FormatOfPath(Output) : FormatOfPath("." + Format);
        // Standard output has no name to read a format from, so this case is told apart before the
        // general message about endings.
        if (!format && Output == "-")
            throw EUsage("-o -: give --format png, svg or pdf to write to standard output");
        if (!format)
            throw EUsage("cannot tell the format of " + Output +
                         ": the name must end in .png, .svg or .pdf, or give --format");
        // The look options can be checked only once the format is known.
        Look.Check(*format);
        return *format;
    }

    // One label at true size on the printer, at its resolution.
    void UsePrinter(TPrinter& printer) const {
        // The options that make no sense on paper are gone through first and the printer is set up
        // last, by Apply.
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

    // Draws on the control directly rather than through a spec, so every canvas operation is at
    // hand for the JSON. The verdict is part of what is printed and does not change the exit code.
    int Explain() {
        Symbol.Resolve();
        Screen.SetPixelsPerInch(Symbol.ScreenDpi);
        TPreparedBarcode prepared = PrepareBarcode(Symbol, Data, false);
        TSymbolDrawing symbol =
            DrawSymbol(*prepared.Control, prepared.Type, prepared.Given, Symbol.Request(),
                       Symbol.Dpi);
        // Replaces the drawing's verdict after the fact: the operations are still listed, with the
        // host's problem as the reason.
        if (!prepared.HostProblem.empty())
            symbol.Verdict = {TVerdictCode::Length, prepared.HostProblem, {}};
        // Added before the JSON is made, so the caption's operations are listed too.
        AddCaption(symbol.Drawing, Look.CaptionFor(prepared.Data.get()),
                   prepared.Control->GetBarColor());
        std::cout << ExplainJson(*prepared.Control, symbol.Drawing, symbol.Verdict) << "\n";
        return ExitDone;
    }
};

// Makes CLI11 reject the option together with any of the three data sources. The data options must
// have been added first, since their pointers are used here.
void ExcludeData(TDataOptions& data, CLI::Option* option) {
    data.DatabaseOpt->excludes(option);
    data.CSVOpt->excludes(option);
    data.LinesOpt->excludes(option);
}

}  // namespace

TCommand AddRenderCommand(CLI::App& app) {
    // CLI11 keeps references to the fields of this object and fills them while parsing, so it must
    // outlive this function; the lambda returned at the end shares its ownership.
    auto run = std::make_shared<TRenderRun>();
    CLI::App* c = app.add_subcommand(
        "render", "Draw one symbol to a PNG, SVG or PDF file at true size for --dpi, or print it "
                  "at true size on a printer (--printer)");
    run->Symbol.AddTo(*c);
    // The symbol options go first: TextOpt here and Gs1Opt below are set by their AddTo.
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

// Uses the same run object as render but adds no output, format, printer or verbose option, so
// those fields keep their defaults and Explain does not read them.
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
    // Captures the shared pointer by value, which keeps the parsed options alive until the command
    // runs.
    return {c, [run] { return run->Explain(); }};
}

}  // namespace barcd::cli
