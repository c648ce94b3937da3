/*
 * Declares the command-line options for runs over records and turns their raw text into checked
 * values. The Add methods bind options to the fields of this struct, so the struct must stay in
 * place until parsing is done. After parsing, Resolve comes first: it rejects bad combinations and
 * numbers before any record is read. Jobs, MaxFailures and NameFormat work their value out from
 * the stored text at each call, so they can be asked repeatedly.
 */
#include "cli/RecordOptions.h"

#include <algorithm>
#include <iostream>
#include <thread>

#include "render/Drawing.h"
#include "cli/Numbers.h"
#include "cli/Usage.h"
#include "platform/controls/Screen.h"

namespace barcd::cli {

namespace {
// One output file at a time per thread; the signal handler's table holds 64.
constexpr int MaxJobs = 64;
// Files into one folder take its lock in turn: past about 8 threads they wait more than
// they draw (a folder for each thousand records, --name '{n/1000}/{id}.png', lets more help).
constexpr int DefaultMaxJobs = 8;
}  // namespace

void TRecordRunOptions::AddTo(CLI::App& c) {
    Symbol.AddTo(c, false);
    Data.AddTo(c, nullptr, false);
    c.add_option("--type-field", TypeField,
                 "The field naming each record's type (EAN13, Code128, ITF14, ...) instead "
                 "of --type");
    Look.AddTo(c);
    // The number is kept as text so that an empty string can mean "not given", which Jobs needs in
    // order to pick its default. --max-failures is stored the same way.
    c.add_option("--jobs,-j", JobsText,
                 "Records drawn side by side on this many threads (1-64; default: the "
                 "number of cores, at most 8)");
    c.add_flag("--quiet,-q", Quiet, "No progress bar and no summary on standard error");
}

// SheetOpt must be set before --label-size is added, since excludes takes the option itself: a
// sheet and a single label cannot be asked for together. NameOpt is kept because Name starts as
// "{#}.png", so its text alone cannot tell whether the user gave a name; NameGiven counts the
// option instead.
void TRecordRunOptions::AddCheckNames(CLI::App& c) {
    SheetOpt = c.add_option("--sheet", Sheet,
                            "Judge the records on the labels of this sheet, as batch --pdf "
                            "--sheet prints them (see barcd sheets)");
    c.add_option("--paper", Paper, "With a custom --sheet: its paper, a4 (default) or letter");
    c.add_option("--label-size", LabelSize,
                 "Judge the records on a label of WxH millimetres, e.g. 100x50")
        ->excludes(SheetOpt);
    c.add_option("--out-dir", OutDir, "With --name: the folder the files would go into");
    NameOpt = c.add_option("--name", Name,
                           "File name pattern: fields in braces, {#} the record number, {n/1000} "
                           "it divided by 1000, \"/\" a folder (made as needed), the extension "
                           "choosing PNG, SVG or PDF (e.g. '{id}-{code}.png', "
                           "'{n/1000}/{id}.png')");
}

void TRecordRunOptions::AddBatchOptions(CLI::App& c) {
    c.add_option("--out-dir", OutDir, "The folder the files go into (made if missing)");
    NameOpt = c.add_option("--name", Name,
                           "File name pattern: fields in braces, {#} the record number, {n/1000} "
                           "it divided by 1000, \"/\" a folder (made as needed), the extension "
                           "choosing PNG, SVG or PDF (e.g. '{id}-{code}.png', "
                           "'{n/1000}/{id}.png')")
                  ->capture_default_str();
    PdfOpt = c.add_option("--pdf", Pdf,
                          "Print the records on label sheets into this PDF instead of a file "
                          "each: one label per record, across and then down, at --dpi "
                          "(default 600); with --sheet");
    SheetOpt = c.add_option("--sheet", Sheet,
                            "With --pdf: the sheet, a preset (see barcd sheets) or "
                            "custom:COLSxROWS:WxH:MARGINS in mm, MARGINS one number or "
                            "top,right,bottom,left");
    c.add_option("--paper", Paper,
                 "With a custom --sheet: its paper, a4 (default), letter or 4x6 (inches)");
    Printer.AddTo(c);
    // Replaces the description the option got in Printer.AddTo, so it has to follow that call,
    // which is what sets PrinterOpt.
    Printer.PrinterOpt->description("With --sheet: print the label sheets on this printer, on "
                                    "its media of the sheet's paper, instead of into --pdf: a "
                                    "CUPS printer's name or an IPP address");
    c.add_flag("--resume", Resume,
               "Skip records whose file is there already, and remove the unfinished "
               "files a killed run left");
    // Kept in a local so that --max-failures can exclude it: both set the same limit, and the
    // parser refuses the two together.
    auto* stop = c.add_flag("--stop-on-error", StopOnError,
                            "Stop at the first record that cannot be drawn or written "
                            "(--max-failures 1)");
    c.add_option("--max-failures", MaxFailuresText,
                 "Stop once this many records failed (default: never; each failed record "
                 "is named and skipped)")
        ->excludes(stop);
    Symbol.AddVerdictTo(c, "the record is named and writes no file");
}

void TRecordRunOptions::AddCheckVerdict(CLI::App& c) {
    Symbol.AddVerdictTo(c, "the record is counted as one that cannot be drawn, as batch "
                           "would count it");
}

// 0 stands for no limit, which is why an explicit --max-failures starts at 1 and cannot be given
// as 0.
long TRecordRunOptions::MaxFailures() const {
    if (StopOnError) return 1;
    if (MaxFailuresText.empty()) return 0;
    return static_cast<long>(IntegerOption("--max-failures", MaxFailuresText, 1, 1'000'000'000'000));
}

// hardware_concurrency may return 0 when the count is unknown, and the clamp turns that into 1
// thread. By default 4 cores give 4 threads and 16 give 8; an explicit --jobs may go up to 64
// whatever the number of cores.
int TRecordRunOptions::Jobs() const {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return JobsText.empty() ? std::clamp(cores, 1, DefaultMaxJobs)
                            : static_cast<int>(IntegerOption("--jobs", JobsText, 1, MaxJobs));
}

// Looks at Name even when it still holds its default, so a caller for whom the name is optional
// asks NameGiven first, as RunCheck does.
TOutputFormat TRecordRunOptions::NameFormat() const {
    const auto format = FormatOfPath(Name);
    if (!format) throw EUsage("--name: \"" + Name + "\" must end in .png, .svg or .pdf");
    Look.Check(*format);
    return *format;
}

// Writes its warning straight to standard error, not through the progress bar. RunCheck therefore
// calls it once, before the reporter exists, and hands the resulting string to all workers.
std::string TRecordRunOptions::FixedCaption() const {
    if (!Look.CaptionField.empty()) return {};
    std::string caption = Look.CaptionFor(nullptr);
    if (std::string glyph = CaptionGlyphWarning(caption); !glyph.empty())
        std::cerr << ErrorLine("warning: " + glyph) << "\n";
    return caption;
}

void TRecordRunOptions::Resolve() {
    Symbol.Resolve(TypeField.empty());
    if (!Data.Given())
        throw EUsage("give the records: --db FILE with --sql or --table, --csv FILE or --lines FILE");
    Data.Check();
    // TRecordPlan depends on this: it allocates its per-record types only when no fixed type is
    // set, but stores a type for each record whenever TypeField is set. With both given it would
    // write into an empty vector.
    if (!TypeField.empty() && Symbol.TypeChoice)
        throw EUsage("--type-field: give --type or --type-field, not both");
    // The results of these two calls are dropped. They run here so that a bad number stops the
    // command now and not after a long pass over the data.
    Jobs();
    MaxFailures();
    Printer.Check();
    // Screen is shared by the whole process, so its resolution is set here, while no worker thread
    // is running yet.
    Screen.SetPixelsPerInch(Symbol.ScreenDpi);
}

}  // namespace barcd::cli
