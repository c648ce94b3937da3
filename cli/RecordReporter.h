#pragma once
// How a run over records tells people about them: each record's outcome and its lines,
// counted and printed in record order above the progress bar, and how a record is named in
// messages ("record 3: 4006381333932: ...").
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/Progress.h"

namespace barcd::cli {

enum class TOutcome { Written, Skipped, Failed, Clean };

struct TResult {
    TResult(TOutcome outcome = TOutcome::Failed, std::vector<std::string> lines = {},
            bool toOutput = false)
        : Outcome(outcome), Lines(std::move(lines)), ToOutput(toOutput) {}

    TOutcome Outcome = TOutcome::Failed;
    std::vector<std::string> Lines;  // for people, in the order they are to appear
    bool ToOutput = false;           // on standard output (a report), not standard error
    // Warnings of the run rather than of the record: each said once, the first time.
    std::vector<std::string> Once;
};

// "record 3: " and, with a text that is not empty, "record 3: TEXT: ", the text shown as
// Shown does.
std::string RecordName(long record, const std::string* text);
// A record that failed, on one line: "barcd: record 3: TEXT: why".
TResult RecordFailure(long record, const std::string* text, const std::string& why);
// A record written, with a line for each warning.
TResult RecordWritten(long record, const std::string& text,
                      const std::vector<std::string>& warnings);
// "1 record", "3 records".
std::string Records(long count);

// check's lines, on standard output: "3: 4006381333932: why", the text "?" when the record
// could not be read.
TResult CheckFailure(long record, const std::string* text, const std::string& why);
// A record check finds drawable, with a line "3: TEXT: warning: ..." for each warning.
TResult CheckDrawable(long record, const std::string& text,
                      const std::vector<std::string>& warnings);

class TRecordReporter {
public:
    TRecordReporter(long total, bool quiet);

    // Counts the record's outcome and prints its lines; called in record order, from one
    // thread at a time.
    void Report(const TResult& result);
    void Step() { Bar->Step(); }
    void Print(const std::string& line, bool toOutput) { Bar->Print(line, toOutput); }
    // Clears the bar and prints the summary with the time taken.
    void Finish(const std::string& summary) { Bar->Finish(summary); }

    long Total() const { return TotalCount; }
    long Count(TOutcome outcome) const { return Counts[static_cast<int>(outcome)]; }
    long Reported() const;

private:
    const long TotalCount;
    long Counts[4] = {};
    std::set<std::string> Said;
    std::unique_ptr<TProgress> Bar;
};

// check's summary on standard output, then its last line; the exit code.
int FinishCheck(TRecordReporter& reporter);

}  // namespace barcd::cli
