/*
 * Builds the text lines for each record's outcome, then counts and prints them. The Record
 * functions make messages for standard error, and the Check functions make report lines marked for
 * standard output. Both return a TResult, which Report adds to the counts and passes line by line
 * to the progress bar. FinishCheck reads those counts, so it must come after the last Report.
 */
#include "cli/RecordReporter.h"

#include "cli/Usage.h"
#include "render/Preflight.h"

namespace barcd::cli {

std::string RecordName(long record, const std::string* text) {
    std::string name = "record " + std::to_string(record) + ": ";
    if (text && !text->empty()) name += Shown(*text) + ": ";
    return name;
}

TResult RecordFailure(long record, const std::string* text, const std::string& why) {
    return {TOutcome::Failed, {ErrorLine(RecordName(record, text) + why)}};
}

TResult RecordWritten(long record, const std::string& text,
                      const std::vector<std::string>& warnings) {
    TResult r{TOutcome::Written, {}};
    for (const auto& w : warnings)
        r.Lines.push_back(ErrorLine(RecordName(record, &text) + "warning: " + w));
    return r;
}

std::string Records(long count) {
    return std::to_string(count) + (count == 1 ? " record" : " records");
}

namespace {

// Keeps two cases apart: a null text, not read, shows as "?", while a text that was read and is
// empty shows as a pair of quotes. Record 3 with an empty text gives 3: "": why.
std::string CheckLine(long k, const std::string* text, const std::string& why) {
    return std::to_string(k) + ": " + (!text ? "?" : text->empty() ? "\"\"" : Shown(*text)) +
           ": " + why;
}

}  // namespace

TResult CheckFailure(long record, const std::string* text, const std::string& why) {
    return {TOutcome::Failed, {CheckLine(record, text, why)}, true};
}

TResult CheckDrawable(long record, const std::string& text,
                      const std::vector<std::string>& warnings) {
    TResult r(TOutcome::Clean, {}, true);
    for (const auto& w : warnings) r.Lines.push_back(CheckLine(record, &text, "warning: " + w));
    return r;
}

// The totals go through Print, which ignores quiet, so the report is complete even when Finish
// prints nothing. One failed record is enough for exit code 1; warnings leave it at 0.
int FinishCheck(TRecordReporter& reporter) {
    const long failed = reporter.Count(TOutcome::Failed);
    reporter.Print(Records(reporter.Total()) + ": " +
                       std::to_string(reporter.Count(TOutcome::Clean)) + " can be drawn, " +
                       std::to_string(failed) + " cannot",
                   true);
    reporter.Finish("checked " + Records(reporter.Total()));
    return failed > 0 ? 1 : 0;
}

TRecordReporter::TRecordReporter(long total, bool quiet)
    : TotalCount(total), Bar(std::make_unique<TProgress>(total, quiet)) {}

// Counts and Said have no lock of their own, hence one caller at a time. Step touches only the
// bar, which locks itself, so it may run alongside.
void TRecordReporter::Report(const TResult& result) {
    // The outcome's value is the index, so Counts needs one slot per TOutcome; a new outcome must
    // also be added to the sum in Reported.
    ++Counts[static_cast<int>(result.Outcome)];
    // insert tells whether the warning is new, so one shared by 500 records prints once, ahead of
    // the first record's own lines.
    for (const auto& line : result.Once)
        if (Said.insert(line).second) Bar->Print(ErrorLine("warning: " + line), false);
    for (const auto& line : result.Lines) Bar->Print(line, result.ToOutput);
}

long TRecordReporter::Reported() const { return Counts[0] + Counts[1] + Counts[2] + Counts[3]; }

}  // namespace barcd::cli
