/*
 * Turns SIGINT and SIGTERM into a flag that Interrupted() reads. A TInterruptScope clears the flag
 * and installs the handler, and its destructor restores the earlier actions. Those sit in one pair
 * of globals, so one scope must end before another starts.
 */
#include "cli/Interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace barcd::cli {

namespace {

std::atomic<bool> Signalled{false};
struct sigaction PreviousInt, PreviousTerm;

// A signal is blocked while its own handler runs, so the raise stays pending and is delivered
// under the restored action on return.
extern "C" void MarkInterrupted(int sig) {
    if (!Signalled.exchange(true)) return;
    // The second: as without the scope, after the line a progress bar may have left open.
    static const char newline = '\n';
    (void)!::write(STDERR_FILENO, &newline, 1);
    ::sigaction(sig, sig == SIGINT ? &PreviousInt : &PreviousTerm, nullptr);
    ::raise(sig);
}

}  // namespace

TInterruptScope::TInterruptScope() {
    Signalled = false;
    struct sigaction action {};
    action.sa_handler = MarkInterrupted;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &PreviousInt);
    ::sigaction(SIGTERM, &action, &PreviousTerm);
}

TInterruptScope::~TInterruptScope() {
    ::sigaction(SIGINT, &PreviousInt, nullptr);
    ::sigaction(SIGTERM, &PreviousTerm, nullptr);
}

bool Interrupted() { return Signalled.load(); }

std::string InterruptedAfter(long done, long total) {
    return "interrupted after " + std::to_string(done) + " of " + std::to_string(total) +
           (total == 1 ? " record" : " records");
}

}  // namespace barcd::cli
