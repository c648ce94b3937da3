/*
 * Writes one output file per record. RunFileBatch checks the options, plans the records in a first
 * pass over the data, then hands the run to workers that move to a record, draw it and write its
 * file. The workers share the plan, folder and options through a TFileBatch of references, while
 * data set and symbols belong to each worker. Their results come back through Emit to one
 * reporter, whose counts give the summary and the exit code.
 */
#include "cli/FileBatch.h"

#include "cli/Command.h"
#include "cli/Interrupt.h"
#include "cli/OutputFolder.h"
#include "cli/RecordSymbol.h"
#include "cli/RecordWorkers.h"
#include "cli/Usage.h"

namespace barcd::cli {

namespace {

// What the threads share, none of it changed once they run.
struct TFileBatch {
    // References into RunFileBatch's frame: what they name has to outlive the workers.
    const TRecordRunOptions& O;
    const TNamePattern& Names;
    const TOutputFormat Format;
    const int Dpi;
    const std::string Caption;
    const TRecordPlan& Plan;
    const TOutputFolder& Folder;
};

class TFileWorker : public TRecordWorker {
public:
    // Symbols is built from Data, so Data must stay declared before it: members are initialised in
    // declaration order.
    explicit TFileWorker(const TFileBatch& batch)
        : B(batch), Data(batch.O.Data), Symbols(batch.O, Data, batch.Dpi, batch.Format, batch.Caption) {}

    // The cheap ways out come first: a planning error needs no data access, and a file already
    // there is skipped before anything is drawn. Failures caught here become results, so the run
    // can go on to other records.
    TResult Record(long k) override {
        if (const std::string& error = B.Plan.Error(k); !error.empty())
            return RecordFailure(k, nullptr, error);
        try {
            MoveToRecord(Data.Data(), k);
        } catch (const EDatabaseError& e) {
            return RecordFailure(k, nullptr, e.what());
        }
        const std::string name = B.Plan.NameOf(k, Data.Data());
        if (B.Folder.AlreadyWritten(name)) return {TOutcome::Skipped, {}};
        const TRecordSymbol s = Symbols.Draw(B.Plan.Type(k));
        const std::string& text = s.Symbol.Given;
        if (!s.Decision.Failure.empty()) return RecordFailure(k, s.Shown(), s.Decision.Failure);
        // Made before the write so that a failed write keeps the record's warnings: the failure's
        // lines are added after them and the outcome is turned to Failed.
        TResult r = RecordWritten(k, text, s.Decision.Warnings);
        r.Once = s.Symbol.Sizing.Warnings;
        try {
            WriteDrawing(s.Symbol.Drawing, B.Folder.MadePathOf(name, MadeFolder), B.Format);
        } catch (const EDeviceError& e) {
            const TResult failed = RecordFailure(k, &text, e.what());
            r.Lines.insert(r.Lines.end(), failed.Lines.begin(), failed.Lines.end());
            r.Outcome = TOutcome::Failed;
        }
        return r;
    }

private:
    const TFileBatch& B;
    TBoundData Data;
    TRecordSymbols Symbols;
    std::string MadeFolder;  // the last folder of a name made here
};

// The counts cover reported records. With 10 planned and 8 reported, the text ends in "2 not
// started" and the option that stopped the run.
std::string Summary(const TRecordReporter& reporter, const std::string& stopOption) {
    const long count = reporter.Total();
    std::string summary = Records(count) + ": " +
                          std::to_string(reporter.Count(TOutcome::Written)) + " written, " +
                          std::to_string(reporter.Count(TOutcome::Failed)) + " failed";
    if (const long there = reporter.Count(TOutcome::Skipped))
        summary += ", " + std::to_string(there) + " there already";
    if (const long done = reporter.Reported(); done < count)
        summary += ", " + std::to_string(count - done) + " not started (" + stopOption + ")";
    return summary;
}

}  // namespace

int RunFileBatch(TRecordRunOptions& o) {
    o.Resolve();
    if (!o.Paper.empty()) throw EUsage("--paper: give it with a custom --sheet");
    if (o.OutDir.empty())
        throw EUsage("--out-dir: name the folder the files go into (or print label sheets "
                     "with --pdf and --sheet)");
    const TNamePattern names(o.Name);
    const TOutputFormat format = o.NameFormat();
    const int dpi = o.Symbol.DpiFor(format != TOutputFormat::Png);
    const std::string caption = o.FixedCaption();
    // A signal from here on stops the run after the records in hand (none while planning).
    const TInterruptScope interruptible;
    // The planning data set lives inside the lambda, so it is destroyed before the workers open
    // theirs.
    const TRecordPlan plan = [&] {
        TBoundData data(o.Data);
        return TRecordPlan({o.Symbol.TypeChoice, o.TypeField, o.Look.CaptionField, &names, o.OutDir},
                           data);
    }();
    if (plan.Size() == 0) throw EFailed(plan.NoRecords() + ": nothing was written");
    // The last argument tells whether the pattern itself makes folders.
    const TOutputFolder folder(o.OutDir, o.Resume, o.Quiet,
                               o.Name.find('/') != std::string::npos);
    TellIgnoredOptions(o, plan, dpi, o.Symbol.Strict);

    const TFileBatch batch{o, names, format, dpi, caption, plan, folder};
    TRecordReporter reporter(plan.Size(), o.Quiet);
    TWorkerRun run;
    run.Count = plan.Size();
    run.Threads = o.Jobs();
    run.MaxFailures = o.MaxFailures();
    run.MakeWorker = [&batch] { return std::make_unique<TFileWorker>(batch); };
    run.Emit = [&reporter](long, const TResult& r) { reporter.Report(r); };
    run.Step = [&reporter] { reporter.Step(); };
    RunRecordWorkers(run);
    // Tested before Finish, so an interrupted run ends with its own message in place of the
    // summary.
    if (Interrupted())
        throw EInterrupted(InterruptedAfter(reporter.Reported(), plan.Size()) +
                           "; run the same command with --resume to go on");
    reporter.Finish(Summary(reporter, o.StopOnError ? "--stop-on-error"
                                                    : "--max-failures " + o.MaxFailuresText));
    // Skipped records do not count as failures.
    return reporter.Count(TOutcome::Failed) > 0 ? ExitFailed : ExitDone;
}

}  // namespace barcd::cli
