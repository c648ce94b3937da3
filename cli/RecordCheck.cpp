/*
 * Judges every record by drawing it in memory and reporting the verdict. RunCheck settles the
 * options, reads all records once into a plan, then has workers draw them while the reporter
 * prints the results. The plan is finished before the first worker starts and is only read from
 * then on. The exit code comes from the reporter's count of failures.
 */
#include "cli/RecordCheck.h"

#include "cli/Command.h"
#include "cli/RecordSymbol.h"
#include "cli/RecordWorkers.h"
#include "cli/Usage.h"

namespace barcd::cli {

namespace {

// Holds its own TBoundData, so moving to a record does not disturb another worker's cursor. Data
// is declared before Symbols because Symbols is constructed from it.
class TCheckWorker : public TRecordWorker {
public:
    TCheckWorker(const TRecordRunOptions& o, const TRecordPlan& plan, int dpi,
                 std::optional<TOutputFormat> format, const std::string& caption)
        : Plan(plan), Data(o.Data), Symbols(o, Data, dpi, format, caption) {}

    TResult Record(long k) override {
        // A record the plan already refused is reported with the plan's reason and is not drawn.
        // Its text has not been read here, so null is passed and the line shows "?".
        if (const std::string& error = Plan.Error(k); !error.empty())
            return CheckFailure(k, nullptr, error);
        try {
            MoveToRecord(Data.Data(), k);
        } catch (const EDatabaseError& e) {
            return CheckFailure(k, nullptr, e.what());
        }
        const TRecordSymbol s = Symbols.Draw(Plan.Type(k));
        if (!s.Decision.Failure.empty()) return CheckFailure(k, s.Shown(), s.Decision.Failure);
        TResult r = CheckDrawable(k, s.Symbol.Given, s.Decision.Warnings);
        r.Once = s.Symbol.Sizing.Warnings;
        return r;
    }

private:
    const TRecordPlan& Plan;
    TBoundData Data;
    TRecordSymbols Symbols;
};

}  // namespace

int RunCheck(TRecordRunOptions& o) {
    o.Resolve();
    std::optional<TNamePattern> names;
    std::optional<TOutputFormat> format;
    if (o.NameGiven()) {
        names.emplace(o.Name);
        format = o.NameFormat();
    }
    const int dpi = o.Symbol.DpiFor(format && *format != TOutputFormat::Png);
    const std::string caption = o.FixedCaption();
    // The plan reads through a TBoundData of its own, which is destroyed when the lambda returns,
    // before the workers make theirs.
    const TRecordPlan plan = [&] {
        TBoundData data(o.Data);
        return TRecordPlan({o.Symbol.TypeChoice, o.TypeField, o.Look.CaptionField,
                            names ? &*names : nullptr, o.OutDir},
                           data);
    }();
    if (plan.Size() == 0) throw EFailed(plan.NoRecords() + ": there is nothing to check");
    TellIgnoredOptions(o, plan, dpi, false);

    TRecordReporter reporter(plan.Size(), o.Quiet);
    TWorkerRun run;
    run.Count = plan.Size();
    run.Threads = o.Jobs();
    // Captures by reference: o, plan and caption must outlive the workers, which they do because
    // RunRecordWorkers is called in this same scope.
    run.MakeWorker = [&] { return std::make_unique<TCheckWorker>(o, plan, dpi, format, caption); };
    run.Emit = [&reporter](long, const TResult& r) { reporter.Report(r); };
    run.Step = [&reporter] { reporter.Step(); };
    RunRecordWorkers(run);
    return FinishCheck(reporter);
}

}  // namespace barcd::cli
