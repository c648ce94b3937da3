#pragma once
// A long run stopped by SIGINT or SIGTERM after the work in hand: while a TInterruptScope
// lives, the first such signal only marks the run interrupted, so each thread finishes the
// record it is drawing and takes no other; a second one ends the process at once, as
// without the scope (unfinished outputs removed, print jobs canceled).
#include <string>

#include "platform/core/Error.h"

namespace barcd::cli {

inline constexpr int ExitInterrupted = 130;

class TInterruptScope {
public:
    TInterruptScope();
    ~TInterruptScope();
    TInterruptScope(const TInterruptScope&) = delete;
    TInterruptScope& operator=(const TInterruptScope&) = delete;
};

// A signal came while a scope lived.
bool Interrupted();

// A run that stopped at a signal: barcd says why on one line and exits with 130.
class EInterrupted : public EError {
public:
    explicit EInterrupted(const std::string& message) : EError(TErrorKind::Failed, message) {}
};

// "interrupted after 17391 of 50000 records".
std::string InterruptedAfter(long done, long total);

}  // namespace barcd::cli
