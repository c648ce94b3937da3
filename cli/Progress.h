#pragma once
// Progress of a run over many records on standard error: a bar that redraws itself when
// standard error is a terminal (records done of all, records per second, time left), one
// final summary line otherwise; nothing with --quiet. Lines printed through it (a record's
// failure) appear above the bar. Safe to call from several threads.
#include <chrono>
#include <mutex>
#include <string>

namespace barcd::cli {

class TProgress {
public:
    TProgress(long total, bool quiet);
    ~TProgress();
    TProgress(const TProgress&) = delete;
    TProgress& operator=(const TProgress&) = delete;

    // One more record done.
    void Step();
    // A line for people (without its newline), printed above the bar: on standard error,
    // or on standard output (a report) when toOutput.
    void Print(const std::string& line, bool toOutput = false);
    // Clears the bar and, unless quiet, prints the summary (without its newline) with the
    // time taken and the rate.
    void Finish(const std::string& summary);

    double Seconds() const;

private:
    void DrawBar(bool force);  // with Lock held
    void ClearBar();           // with Lock held

    std::mutex Lock;
    const long Total;
    long Done = 0;
    const bool Quiet;
    const bool Terminal;
    bool BarShown = false;
    bool Finished = false;
    std::chrono::steady_clock::time_point Start;
    std::chrono::steady_clock::time_point LastDrawn;
};

}  // namespace barcd::cli
