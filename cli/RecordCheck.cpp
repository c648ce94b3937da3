#include "cli/RecordCheck.h"

#include "cli/Command.h"
#include "cli/RecordSymbol.h"
#include "cli/RecordWorkers.h"
#include "cli/Usage.h"

namespace barcd::cli {

namespace {

// "3: 4006381333932: why": the record, its text ("?" when it could not be read).
std::string Line(long k, const std::string* text, const std::string& why) {
    return std::to_string(k) + ": " + (!text ? "?" : text->empty() ? "\"\"" : Shown(*text)) +
           ": " + why;
}

TResult Problem(long k, const std::string* text, const std::string& why) {
    return {TOutcome::Failed, {Line(k, text, why)}, true};
}

class TCheckWorker : public TRecordWorker {
public:
    TCheckWorker(const TRecordRunOptions& o, const TRecordPlan& plan, int dpi,
                 std::optional<TOutputFormat> format, const std::string& caption)
        : Plan(plan), Data(o.Data), Symbols(o, Data, dpi, format, caption) {}

    TResult Record(long k) override {
        if (const std::string& error = Plan.Error(k); !error.empty())
            return Problem(k, nullptr, error);
        try {
            MoveToRecord(Data.Data(), k);
        } catch (const EDatabaseError& e) {
            return Problem(k, nullptr, e.what());
        }
        const TRecordSymbol s = Symbols.Draw(Plan.Type(k));
        const std::string& text = s.Symbol.Given;
        if (!s.Decision.Failure.empty()) return Problem(k, s.Shown(), s.Decision.Failure);
        TResult r(TOutcome::Clean, {}, true);
        r.Once = s.Symbol.Sizing.Warnings;
        for (const auto& w : s.Decision.Warnings)
            r.Lines.push_back(Line(k, &text, "warning: " + w));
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
    run.MakeWorker = [&] { return std::make_unique<TCheckWorker>(o, plan, dpi, format, caption); };
    run.Emit = [&reporter](long, const TResult& r) { reporter.Report(r); };
    run.Step = [&reporter] { reporter.Step(); };
    RunRecordWorkers(run);
    const long failed = reporter.Count(TOutcome::Failed);
    reporter.Print(Records(plan.Size()) + ": " + std::to_string(reporter.Count(TOutcome::Clean)) +
                       " can be drawn, " + std::to_string(failed) + " cannot",
                   true);
    reporter.Finish("checked " + Records(plan.Size()));
    return failed > 0 ? ExitFailed : ExitDone;
}

}  // namespace barcd::cli
