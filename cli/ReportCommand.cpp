// barcd report: a report file run against its data and printed to a PDF or to PNG pages, or
// its design view painted.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Barqr4/QRBarcode.h"
#include "cli/Command.h"
#include "cli/Numbers.h"
#include "render/Preflight.h"
#include "cli/PrinterOptions.h"
#include "cli/Interrupt.h"
#include "cli/Progress.h"
#include "cli/Usage.h"
#include "platform/controls/Screen.h"
#include "platform/core/Unicode.h"
#include "platform/graphics/Fonts.h"
#include "platform/printer/Printer.h"
#include "platform/report/Labels.h"
#include "platform/report/QuickRep.h"
#include "platform/streaming/ComponentFile.h"

namespace barcd::cli {

namespace {

constexpr std::size_t MaxWarningsShown = 10;

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The text an element was given: its field's value, or its own text.
std::string GivenText(const TQRBarcode& bc) {
    const TField* field = bc.GetBoundField();
    return field ? field->GetAsString() : bc.GetText();
}

// What the symbols of a run could not draw, said once the run is over; with --strict the
// first one stops the run, and nothing is written.
struct TSymbolWarnings {
    std::vector<std::string> Lines;
    std::size_t Count = 0;
    bool Strict = false;
    std::vector<const TQRBarcode*> Unbound;  // told once each: every record would repeat it
    std::vector<const TQRCustomLabel*> Boxes;  // labels told of a missing glyph, once each

    void Watch(TQuickRep& report) {
        for (TQRBand* band : report.Bands())
            band->AfterPrint = [this, &report](TQRBand* sender) {
                for (TQRPrintable* p : sender->Printables()) {
                    if (auto* bc = dynamic_cast<TQRBarcode*>(p)) Check(report, *bc);
                    if (auto* label = dynamic_cast<TQRCustomLabel*>(p)) CheckGlyphs(report, *label);
                }
            };
    }

    // A label's text takes any character the faces have; one they lack is drawn as a box.
    void CheckGlyphs(const TQuickRep& report, const TQRCustomLabel& label) {
        if (std::find(Boxes.begin(), Boxes.end(), &label) != Boxes.end()) return;
        const auto missing = MissingGlyph(label.GetFont().At(96), label.PrintText());
        if (!missing) return;
        Boxes.push_back(&label);
        Add("page " + std::to_string(report.GetPageNumber()) + ", record " +
            std::to_string(report.GetRecordNumber()) + ", " +
            (label.GetName().empty() ? std::string("a label") : label.GetName()) +
            ": the character " + DescribeCharacter(*missing) +
            " is in none of the fonts barcd draws with: it is drawn as an empty box");
    }

    void Check(const TQuickRep& report, const TQRBarcode& bc) {
        const TDrawReport& r = bc.GetPrintReport();
        const std::string when = "page " + std::to_string(report.GetPageNumber()) +
                                 ", record " + std::to_string(report.GetRecordNumber()) + ", ";
        const std::string where =
            when + (bc.GetName().empty() ? "a TQRBarcode" : bc.GetName()) + ": ";
        const TVerdict verdict = Judge(TTypeChoice(bc.GetBarCodeType()), GivenText(bc),
                                       bc.GetText(), r, 0);
        if (r.Problem == TDrawProblem::Clipped) Add(where + r.ProblemText);
        else if (!verdict.Drawable())
            Add(where + (r.Drawn() ? "" : "nothing drawn: ") + verdict.Why);
        for (const auto& w : verdict.Warnings)
            if (std::none_of(r.Warnings.begin(), r.Warnings.end(),
                             [&](const auto& c) { return c.Text == w; }))
                Add(where + w);
        for (const auto& w : r.Warnings) {
            // The verdict said these.
            if (w.Kind == TDrawWarning::OutsideCharacterSet ||
                w.Kind == TDrawWarning::StartStopCharacter)
                continue;
            if (w.Kind == TDrawWarning::FieldNotFound) {
                if (std::find(Unbound.begin(), Unbound.end(), &bc) != Unbound.end()) continue;
                Unbound.push_back(&bc);
                Add(when + w.Text);  // which names the element
                continue;
            }
            Add(where + w.Text);
        }
    }

    void Add(std::string line) {
        if (Strict) throw EFailed("--strict: " + line);
        if (Count++ < MaxWarningsShown) Lines.push_back(std::move(line));
    }

    void Tell() const {
        for (const auto& line : Lines) std::cerr << ErrorLine("warning: " + line) << "\n";
        if (Count > Lines.size())
            std::cerr << ErrorLine("warning: and " + std::to_string(Count - Lines.size()) +
                                   " more like these")
                      << "\n";
    }
};

// How many detail records a run prints: its data set's, opened for it if it is not (the
// run then finds it open and leaves it so), or one without a data set.
long RecordsToPrint(TQuickRep& report) {
    TDataSet* data = report.GetDataSet();
    if (!data) return 1;
    if (!data->GetActive()) data->Open();
    return data->GetRecordCount();
}

struct TReportRun {
    std::string File;
    std::string Output;
    std::string Format;
    std::string Design;
    std::string DpiText = "600";
    std::string ScreenDpiText = "96";
    std::string PackageFile;
    bool Quiet = false;
    bool Strict = false;
    TPrinterOptions Printer;
    CLI::Option* DpiOpt = nullptr;

    int Run() {
        CheckOptions();
        const int dpi = static_cast<int>(IntegerOption("--dpi", DpiText, 10, 4800));
        const TPackagePtr package = UseFileClasses(PackageFile);
        std::unique_ptr<TComponent> root =
            ReadComponentFile(File, ReportFileKind, TQuickRep::ClassInfo());
        auto& report = static_cast<TQuickRep&>(*root);
        // The printer is asked what it takes before anything is drawn.
        if (Printer.Given()) {
            TPrinter& printer = report.GetQRPrinter().GetPrinter();
            Printer.Apply(printer, std::filesystem::path(File).filename().string());
            const TQRPage& page = *report.GetPage();
            const std::string other = OtherMedia(printer, static_cast<double>(page.PaperWidthMM()),
                                                 static_cast<double>(page.PaperLengthMM()));
            if (!Printer.Media.empty() && !other.empty())
                std::cerr << ErrorLine("warning: the report prints as it is on other paper: " +
                                       other)
                          << "\n";
        }
        // The design view first: after a run the elements show the last values printed.
        if (!Design.empty()) report.SaveDesignToPng(Design);
        if (!Output.empty() || Printer.Given()) Print(report, dpi);
        return ExitDone;
    }

private:
    // EUsage for options that cannot go together; the screen's resolution set.
    void CheckOptions() {
        if (Output.empty() && Design.empty() && !Printer.Given())
            throw EUsage("report: give -o OUT.pdf (or -o 'page-%03d.png') to print the report, "
                         "--printer to print it on a printer, or --design OUT.png");
        Printer.Check();
        Printer.Refuse("-o", !Output.empty(), "print on the printer or write a file, not both");
        Printer.Refuse("--dpi", DpiOpt->count() > 0,
                       "the printer's resolution is the resolution (choose one of its own with "
                       "--printer-dpi)");
        Screen.SetPixelsPerInch(
            static_cast<int>(IntegerOption("--screen-dpi", ScreenDpiText, 5, 4800)));
        if (Output == "-" && Format != "pdf")
            throw EUsage("-o -: give --format pdf to write the report to standard output (PNG "
                         "pages go to files)");
        if (!Format.empty() && Output != "-")
            throw EUsage("--format: give it with -o - (a file's name says its format)");
        if (!Output.empty() && Output != "-" && !EndsWith(Output, ".pdf") && !EndsWith(Output, ".png"))
            throw EUsage("report: -o takes a .pdf file or PNG pages such as 'page-%03d.png', not " +
                         Output);
        if (EndsWith(Output, ".png")) {
            TPrinter names;
            names.SetOutputFile(Output);
            try {
                names.PageFileName(1);
            } catch (const EDeviceError& e) {
                throw EUsage(std::string("report: ") + e.what());
            }
        }
        if (!Design.empty() && !EndsWith(Design, ".png"))
            throw EUsage("report: --design takes a .png file, not " + Design);
    }

    void Print(TQuickRep& report, int dpi) {
        TQRPrinter& printer = report.GetQRPrinter();
        if (!Printer.Given()) {
            printer.SetResolution(dpi);
            printer.SetOutputFile(Output);
        }
        TSymbolWarnings warnings;
        warnings.Strict = Strict;
        warnings.Watch(report);
        {
            // Records done of all on a terminal, cleared before anything is said.
            const long records = RecordsToPrint(report);
            TProgress progress(records, Quiet);
            if (TQRBand* detail = report.BandOfType(TQRBandType::rbDetail))
                detail->AfterPrint = [&, check = detail->AfterPrint](TQRBand* b) {
                    if (check) check(b);
                    progress.Step();
                    if (Interrupted())
                        throw EInterrupted(InterruptedAfter(report.GetRecordNumber(), records) +
                                           ": nothing was written");
                };
            // Into files, a signal stops the run after the record in hand, leaving no
            // output; a print job is canceled by it at once, as ever.
            std::optional<TInterruptScope> interruptible;
            if (!Printer.Given()) interruptible.emplace();
            report.Print();
        }
        warnings.Tell();
        // Standard output may be the report itself: the line goes to standard error then.
        std::ostream& said = Output == "-" ? std::cerr : std::cout;
        if (!Quiet)
            said << (Printer.Given() ? PrintedLine(printer.GetPrinter())
                                     : Output == "-" ? std::string("standard output") : Output)
                 << ": " << report.GetPageNumber()
                 << (report.GetPageNumber() == 1 ? " page, " : " pages, ")
                 << report.GetRecordNumber()
                 << (report.GetRecordNumber() == 1 ? " record\n" : " records\n");
    }
};

}  // namespace

TCommand AddReportCommand(CLI::App& app) {
    auto run = std::make_shared<TReportRun>();
    CLI::App* c = app.add_subcommand(
        "report", "Run a report file against its data: print it to a PDF or PNG pages (-o) or on "
                  "a printer (--printer), or paint its design view (--design)");
    c->add_option("file", run->File, "The report file (JSON)")->required();
    c->add_option("-o,--output", run->Output,
                  "OUT.pdf, or PNG pages: 'page-%03d.png' (page-001.png, ...) or OUT.png "
                  "(OUT-1.png, ... numbered to the width of their count); - for standard "
                  "output, with --format pdf");
    c->add_option("--format", run->Format, "With -o -: pdf")
        ->check(CLI::IsMember({"pdf"}, CLI::ignore_case));
    run->DpiOpt = c->add_option("--dpi", run->DpiText, "Resolution of the pages written (10-4800)")
                      ->capture_default_str();
    run->Printer.AddTo(*c);
    c->add_option("--design", run->Design, "PNG of the report as its designer shows it");
    c->add_option("--screen-dpi", run->ScreenDpiText,
                  "Resolution of the screen, for --design (5-4800)")
        ->capture_default_str();
    AddPackageOption(*c, run->PackageFile);
    c->add_flag("--quiet,-q", run->Quiet,
                "No progress bar on standard error and no line saying what was printed");
    c->add_flag("--strict", run->Strict,
                "Make every warning an error: a symbol not drawn or drawn clipped, a field "
                "not in its data set; exit 1 and no output");
    c->footer(
        "Examples:\n"
        "  barcd report examples/labels-a4.json -o labels-a4.pdf\n"
        "  barcd report examples/parcels-letter.json --dpi 300 -o 'parcel-%03d.png'\n"
        "  barcd report examples/labels-a4.json --printer office --media A4\n"
        "  barcd report examples/labels-a4.json \\\n"
        "               --printer ipp://192.168.1.20:631/ipp/print --copies 2");
    return {c, [run] { return run->Run(); }};
}

}  // namespace barcd::cli
