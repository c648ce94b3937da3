/*
 * Keeps one line at the bottom of the terminal up to date by rewriting it in place, and lets other
 * lines pass above it. Step, Print and Finish hold Lock from start to end, so the count, the bar's
 * state and what is on screen change together. Print wipes the bar, writes its line and draws the
 * bar again. Once Finish has run, DrawBar draws nothing more.
 */
#include "cli/Progress.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace barcd::cli {

namespace {

// Rounds to the nearest second before splitting: 59.6 becomes 60 and gives "1:00", and 3725 gives
// "1:02:05".
std::string Duration(double seconds) {
    const long s = static_cast<long>(seconds + 0.5);
    char buf[32];
    if (s >= 3600) std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

}  // namespace

TProgress::TProgress(long total, bool quiet)
    : Total(total), Quiet(quiet), Terminal(::isatty(STDERR_FILENO) == 1),
      Start(std::chrono::steady_clock::now()), LastDrawn(Start) {}

TProgress::~TProgress() {
    std::lock_guard guard(Lock);
    ClearBar();
}

// Takes no lock, so Finish can call it while holding Lock, which is not recursive.
double TProgress::Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

void TProgress::Step() {
    std::lock_guard guard(Lock);
    ++Done;
    DrawBar(false);
}

void TProgress::Print(const std::string& line, bool toOutput) {
    std::lock_guard guard(Lock);
    ClearBar();
    if (toOutput) std::cout << line << "\n" << std::flush;
    else std::cerr << line << "\n";
    DrawBar(true);
}

void TProgress::Finish(const std::string& summary) {
    std::lock_guard guard(Lock);
    ClearBar();
    Finished = true;
    if (Quiet) return;
    const double seconds = Seconds();
    char rate[64];
    if (seconds > 0 && Done > 0)
        std::snprintf(rate, sizeof rate, " in %.1f s, %.0f records/s", seconds, Done / seconds);
    else
        std::snprintf(rate, sizeof rate, " in %.1f s", seconds);
    std::cerr << summary << rate << "\n" << std::flush;
}

void TProgress::DrawBar(bool force) {
    if (Quiet || !Terminal || Finished) return;
    const auto now = std::chrono::steady_clock::now();
    // Limits redraws to one per 100 ms, but the first bar, the last record and a redraw after
    // Print go through at once.
    if (!force && BarShown && Done < Total && now - LastDrawn < std::chrono::milliseconds(100))
        return;
    LastDrawn = now;
    const double seconds = std::chrono::duration<double>(now - Start).count();
    const double rate = seconds > 0 ? Done / seconds : 0;
    constexpr int Width = 30;
    // Multiplies before dividing to keep the fraction: 45 of 100 gives 30 * 45 / 100 = 13 marks. A
    // Total of 0 gives a full bar.
    const int filled = Total > 0 ? static_cast<int>(Width * Done / Total) : Width;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(Width, '.');
    char line[160];
    std::snprintf(line, sizeof line, "\r[%s] %ld/%ld records  %.0f/s", bar.c_str(), Done, Total,
                  rate);
    std::string text = line;
    // With 200 of 1000 done in 10 s the rate is 20/s, so the 800 remaining show as "0:40 left".
    if (rate > 0 && Done < Total) text += "  " + Duration((Total - Done) / rate) + " left";
    // The escape erases to the end of the line, or the tail of a longer earlier text would stay
    // visible.
    std::cerr << text << "\033[K" << std::flush;
    BarShown = true;
}

void TProgress::ClearBar() {
    if (!BarShown) return;
    std::cerr << "\r\033[K" << std::flush;
    BarShown = false;
}

}  // namespace barcd::cli
