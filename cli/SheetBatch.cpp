/*
 * Prints or checks a run of label sheets: it settles the options, plans the records, then has
 * PrintSheet print them through callbacks. The data is read twice, first by PlanLabels and again
 * by PrintLabels, and the record number, counted from 1, ties the two readings together. The
 * callbacks built by JobFor give a record's type, judge its label once it is drawn or refused, and
 * stop the run by throwing. A TLabelTelling gives these shared steps the wording of batch or of
 * check, and the run's TRecordReporter keeps the counts its result is made from.
 */
#include "cli/SheetBatch.h"

#include <iostream>
#include <memory>
#include <optional>

#include "cli/Command.h"
#include "cli/Interrupt.h"
#include "cli/RecordPlan.h"
#include "cli/RecordReporter.h"
#include "cli/RecordSymbol.h"
#include "cli/SheetReport.h"
#include "cli/Usage.h"
#include "platform/report/Units.h"
#include "render/Output.h"
#include "render/Preflight.h"

namespace barcd::cli {

namespace {

// Label sheets print at a printer's resolution unless --dpi says otherwise. The report
// component fits ITF-14's elements from pairs of whole pixels of at most 8 for the narrow
// one in a label's width, which is GS1's 0.495 mm up to 410 dpi: sheets holding ITF-14
// print at 400.
constexpr int SheetDpi = 600;
constexpr int Itf14SheetDpi = 400;

// One resolution serves the whole job, so a single ITF-14 record among 500 brings every sheet down
// to 400 dpi. A record that failed planning gets no symbol and so has no say.
int DefaultSheetDpi(const TRecordPlan& plan) {
    for (long k = 1; k <= plan.Size(); ++k)
        if (plan.Error(k).empty() && plan.Type(k).Type() == TBarCodeType::ITF14)
            return Itf14SheetDpi;
    return SheetDpi;
}

void RefuseFileOptions(const TRecordRunOptions& o) {
    if (o.Printer.Given()) {
        o.Printer.Refuse("--pdf", !o.Pdf.empty(), "print on the printer or into a file, not both");
        o.Printer.Refuse("--dpi", o.Symbol.DpiGiven,
                         "the printer's resolution is the resolution (choose one of its own "
                         "with --printer-dpi)");
        if (o.Sheet.empty())
            throw EUsage("--printer: name the label sheet with --sheet (see barcd sheets)");
    } else if (o.Pdf.empty()) {
        throw EUsage("--sheet: give --pdf OUT.pdf, the file the label sheets are printed into, "
                     "or --printer");
    }
    // With a printer, a missing sheet was refused above, so this is reached without one only for
    // --pdf.
    if (o.Sheet.empty()) throw EUsage("--pdf: name the label sheet with --sheet (see barcd sheets)");
    if (!o.Pdf.empty() && FormatOfPath(o.Pdf) != TOutputFormat::Pdf)
        throw EUsage("--pdf: \"" + o.Pdf + "\" must end in .pdf");
    const std::string oneFile = "label sheets are one file (--pdf); without --pdf and "
                                "--sheet, batch writes a file per record";
    if (!o.OutDir.empty()) throw EUsage("--out-dir: " + oneFile);
    if (o.NameGiven()) throw EUsage("--name: " + oneFile);
    if (o.Resume) throw EUsage("--resume: label sheets are one file, written whole or not at all");
    if (o.Symbol.OwnCanvas)
        throw EUsage("--own-canvas: label sheets are printed through the report component, "
                     "not painted on a form");
    if (o.Look.Transparent) throw EUsage("--transparent: label sheets are printed on white pages");
}

// An absent --paper goes on to ParseSheet as an empty optional, while a name that is not a paper
// stops here: the two must not be confused, or a typing error would pass as no choice.
TSheetLayout SheetOf(const TRecordRunOptions& o) {
    std::optional<TSheetPaper> paper;
    if (!o.Paper.empty()) {
        paper = ParsePaper(o.Paper);
        if (!paper) throw EUsage("--paper: \"" + o.Paper + "\" is not a paper; a4, letter or 4x6");
    }
    return ParseSheet(o.Sheet, paper);
}

void WarnAboutSheetOptions(const TRecordRunOptions& o) {
    const std::string size = "on a label sheet the symbol takes its size from the label";
    const TSymbolOptions& s = o.Symbol;
    // The switches are looked up by their option's count, since the flag's value alone cannot tell
    // a given option from its default; the value only picks which spelling to name. The option
    // pointer may be null and is tested first.
    const std::pair<std::string, bool> ignored[] = {
        {"--width", !s.WidthText.empty()},
        {"--height", !s.HeightText.empty()},
        {"--width-in", !s.WidthInText.empty()},
        {"--height-in", !s.HeightInText.empty()},
        {s.AutoSizing ? "--auto-sizing" : "--no-auto-sizing", s.AutoSizingOpt && s.AutoSizingOpt->count()},
        {s.AutoPosition ? "--auto-position" : "--no-auto-position",
         s.AutoPositionOpt && s.AutoPositionOpt->count()},
    };
    std::vector<std::string> lines;
    for (const auto& [option, given] : ignored)
        if (given) lines.push_back(option + " is ignored: " + size);
    if (!s.MagnificationText.empty())
        lines.push_back("--magnification is ignored: on a label sheet the report component "
                        "fits the symbol into the label's width");
    if (!o.JobsText.empty())
        lines.push_back("--jobs is ignored: label sheets are printed by one report run");
    TellOptionWarnings(lines, o.Symbol.Strict);
}

// How a run over labels tells of a record: batch names a failed one on standard error,
// check writes a line for it on standard output.
struct TLabelTelling {
    // The pointer is the record's value, null where none is known, as for a record that could not
    // be read.
    std::function<TResult(long, const std::string*, const std::string&)> Failure;
    std::function<TResult(long, const std::string&, const std::vector<std::string>&)> Drawn;
    std::string Stopped;      // what a run that stops before the labels leaves undone
    std::string Empty;        // what a run over no records leaves undone
    std::string Interrupted;  // what a run stopped by a signal leaves undone
};

// The last text brings its own ": " because it is appended directly to the interruption message;
// the two before it follow a ": " their callers write. The job's callbacks keep a reference to
// this object, so it has to outlive the job.
const TLabelTelling BatchTelling{RecordFailure, RecordWritten, "no label sheet was written",
                                 "no label sheet was written", ": no label sheet was written"};
const TLabelTelling CheckTelling{CheckFailure, CheckDrawable,
                                 "batch would print no sheet, and no label was judged",
                                 "there is nothing to check", ""};

// The report reads every record in turn; one it cannot read would stop it part way.
void RefuseUnreadable(const TRecordPlan& plan, const TLabelTelling& tell) {
    // All unreadable records are told before the throw, so one run shows the whole list. The lines
    // go straight to the streams because the reporter is made only after planning. Records with
    // other errors pass here and fail later as labels, through TypeOf.
    long unreadable = 0;
    for (long k = 1; k <= plan.Size(); ++k) {
        if (!plan.Unreadable(k)) continue;
        ++unreadable;
        const TResult r = tell.Failure(k, nullptr, plan.Error(k));
        for (const std::string& line : r.Lines) (r.ToOutput ? std::cout : std::cerr) << line << "\n";
    }
    if (unreadable > 0)
        throw EFailed(std::to_string(unreadable) +
                      (unreadable == 1 ? " record cannot" : " records cannot") +
                      " be read, and a label sheet is printed from every record: " +
                      tell.Stopped);
}

// A label as a record: why it failed, or the warnings of one printed.
TResult Judge(const TLabelDrawn& label, TVerdictPolicy policy, const TLabelTelling& tell) {
    const long k = label.Record;
    // A label with a problem was never drawn, so it has no report to judge and must leave here.
    if (!label.Problem.empty())
        return tell.Failure(k, label.Given.empty() ? nullptr : &label.Given, label.Problem);
    const TVerdict verdict =
        Judge(label.Type, label.Given, label.Text, label.Report, label.AreaWidth);
    const TDecision decision = Decide(verdict, label.Report.Drawn(), policy);
    if (!decision.Failure.empty()) return tell.Failure(k, &label.Given, decision.Failure);
    TResult r = tell.Drawn(k, label.Given, decision.Warnings);
    // This warning comes from fitting the symbol to the label, not from the verdict; it names the
    // type instead of the record, so it can read the same for many records.
    if (!label.Warning.empty()) r.Once.push_back(label.Type.Name() + ": " + label.Warning);
    return r;
}

// The callbacks hold the options, plan, reporter and telling by reference, so these must live
// until PrintSheet returns. The sheet is copied. PrintSheet uses Output and Dpi only when
// UsePrinter is not set.
TSheetJob JobFor(const TRecordRunOptions& o, const TSheetLayout& sheet, const TRecordPlan& plan,
                 TRecordReporter& reporter, const TLabelTelling& tell) {
    TSheetJob job;
    job.Sheet = sheet;
    job.Output = o.Pdf;
    job.Dpi = o.Symbol.DpiGiven ? o.Symbol.Dpi : DefaultSheetDpi(plan);
    job.Field = o.Data.TextField();
    job.CaptionField = o.Look.CaptionField;
    job.Caption = o.FixedCaption();
    job.BarColor = *ParseHexColor(o.Symbol.BarColor);
    job.Color = *ParseHexColor(o.Symbol.Color);
    job.ClearZone = o.Symbol.ClearZone;
    if (o.Printer.Given())
        job.UsePrinter = [&o, sheet](TPrinter& printer) {
            o.Printer.Apply(printer, "barcd batch " + sheet.Name);
            UseSheetMedia(printer, o.Printer, sheet.Name, sheet.PaperWidth(), sheet.PaperLength());
        };
    // The second reading may find more records than were planned: with 10 planned, record 11 gets
    // a reason here and fails instead of being looked up outside the plan. For a planned record an
    // empty reason is the go-ahead to draw.
    job.TypeOf = [&plan](long k, std::string* why) -> TTypeChoice {
        if (k < 1 || k > plan.Size()) {
            *why = plan.DataName() + ": there was no record " + std::to_string(k) +
                   " when barcd first read it: the data changed while barcd read it";
            return {};
        }
        *why = plan.Error(k);
        return plan.Type(k);
    };
    // Asked before anything is drawn, so only the text is judged and the symbol is passed as
    // drawn. A non-empty answer becomes the label's problem and its symbol is left out.
    job.Refuses = [policy = o.Symbol.Policy()](const TLabelDrawn& label) {
        return Decide(JudgeText(label.Type, label.Given, label.Text), true, policy).Failure;
    };
    // A label's caption is printed after its symbol: its warning is a line of that record,
    // told as the record's other warnings are.
    auto given = std::make_shared<std::pair<long, std::string>>();
    // The pair is shared because both callbacks outlive this function: Printed stores the record's
    // number and value, and this one reads them. Lines go through Print, not Report, as the record
    // has already been reported.
    job.CaptionCut = [&reporter, &tell, given](long k, const std::string& caption,
                                               const std::string& printed) {
        const std::string why = "the caption " + Quoted(caption) +
                                " is too long for the label even at 6 points: it is cut to " +
                                Quoted(printed);
        const TResult r = tell.Drawn(k, given->first == k ? given->second : "", {why});
        for (const std::string& line : r.Lines) reporter.Print(line, r.ToOutput);
    };
    // Called for refused labels too. The record is reported before the stops are tested, so its
    // own line is out and its failure counted when the run ends.
    job.Printed = [&o, &reporter, &tell, given, max = o.MaxFailures()](const TLabelDrawn& label) {
        *given = {label.Record, label.Given};
        const TResult r = Judge(label, o.Symbol.Policy(), tell);
        reporter.Report(r);
        reporter.Step();
        if (Interrupted())
            throw EInterrupted(InterruptedAfter(reporter.Reported(), reporter.Total()) +
                               tell.Interrupted);
        // Zero means no limit. The count grows by at most one a label and is tested after each, so
        // equality is enough: with a limit of 3, the third failure throws.
        if (max > 0 && reporter.Count(TOutcome::Failed) == max)
            throw EFailed((o.StopOnError ? "--stop-on-error: record "
                                         : "--max-failures " + o.MaxFailuresText + ": record ") +
                          std::to_string(label.Record) + " failed: no label sheet was written");
    };
    // Runs after the last label and before the file is written, so throwing here leaves no sheet.
    // Without --strict the sheets are written despite failures, and batch returns ExitFailed.
    job.BeforeWrite = [&o, &reporter] {
        const long failed = reporter.Count(TOutcome::Failed);
        if (o.Symbol.Strict && failed > 0)
            throw EFailed("--strict: " + Records(failed) + " failed: no label sheet was written");
    };
    return job;
}

// The records planned; EFailed where no sheet can be printed from them.
TRecordPlan PlanLabels(const TRecordRunOptions& o, const TLabelTelling& tell) {
    // The data is bound only inside this lambda, so the planning pass has let go of it before
    // PrintLabels binds it again.
    TRecordPlan plan = [&] {
        TBoundData data(o.Data);
        return TRecordPlan({o.Symbol.TypeChoice, o.TypeField, o.Look.CaptionField, nullptr, ""},
                           data);
    }();
    WarnAboutSheetOptions(o);
    if (plan.Size() == 0) throw EFailed(plan.NoRecords() + ": " + tell.Empty);
    RefuseUnreadable(plan, tell);
    return plan;
}

TSheetOutcome PrintLabels(const TSheetJob& job, const TRecordRunOptions& o) {
    TBoundData data(o.Data);
    try {
        // Into a file, a signal stops the run after the label in hand; a print job is
        // canceled by it at once, as ever.
        std::optional<TInterruptScope> interruptible;
        if (!o.Printer.Given()) interruptible.emplace();
        return PrintSheet(job, data.Data());
    } catch (const EReportError& e) {
        // Gives the report component's error the type used for a run that fails, keeping its text.
        throw EFailed(e.what());
    }
}

}  // namespace

int RunSheetBatch(TRecordRunOptions& o) {
    o.Resolve();
    // Options and sheet are settled before any record is read, so a usage error costs no pass over
    // the data.
    RefuseFileOptions(o);
    const TSheetLayout sheet = SheetOf(o);
    const TRecordPlan plan = PlanLabels(o, BatchTelling);
    TRecordReporter reporter(plan.Size(), o.Quiet);
    const TSheetOutcome printed = PrintLabels(JobFor(o, sheet, plan, reporter, BatchTelling), o);
    const std::string name = sheet.Name == "custom" ? sheet.CustomSpec() : sheet.Name;
    const long failed = reporter.Count(TOutcome::Failed);
    reporter.Finish((o.Printer.Given() ? printed.Job : o.Pdf) + ": " + std::to_string(printed.Pages) +
                    (printed.Pages == 1 ? " page of " : " pages of ") + name + ", " +
                    Records(plan.Size()) + ": " +
                    std::to_string(reporter.Count(TOutcome::Written)) + " printed, " +
                    std::to_string(failed) + " failed");
    return failed > 0 ? ExitFailed : ExitDone;
}

int RunSheetCheck(TRecordRunOptions& o) {
    o.Resolve();
    // A --label-size takes the place of --sheet here, and --paper, which only SheetOf would read,
    // is then refused.
    const TSheetLayout sheet = o.LabelSize.empty() ? SheetOf(o) : LabelOfSize(o.LabelSize);
    if (!o.LabelSize.empty() && !o.Paper.empty())
        throw EUsage("--paper: a --label-size label is a page of its own size");
    const TRecordPlan plan = PlanLabels(o, CheckTelling);
    TRecordReporter reporter(plan.Size(), o.Quiet);
    TSheetJob job = JobFor(o, sheet, plan, reporter, CheckTelling);
    job.Output = "/dev/null";  // judged as printed; nothing is kept
    // Under --strict this callback would throw about an unwritten sheet before FinishCheck could
    // give the result.
    job.BeforeWrite = nullptr;
    PrintLabels(job, o);
    return FinishCheck(reporter);
}

}  // namespace barcd::cli
