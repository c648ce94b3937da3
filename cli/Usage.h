#pragma once
// A command line that cannot be carried out as given: barcd says why and exits with 2.
// A run that failed as a whole (names that collide, a folder that cannot be made): barcd
// says why and exits with 1.
#include <stdexcept>

#include "platform/core/Error.h"

namespace barcd::cli {

class EUsage : public EError {
public:
    explicit EUsage(const std::string& message) : EError(TErrorKind::Usage, message) {}
};

class EFailed : public EError {
public:
    explicit EFailed(const std::string& message) : EError(TErrorKind::Failed, message) {}
};

}  // namespace barcd::cli
