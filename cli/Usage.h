#pragma once
// A command line that cannot be carried out as given: barcd says why and exits with 2.
// A run that failed as a whole (names that collide, a folder that cannot be made): barcd
// says why and exits with 1.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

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

// Every line barcd says on standard error, an error or a warning, is made here: "barcd: "
// and the message on one line a terminal prints as text (see OneLine). Values in messages
// are cut where they are quoted (Echoed); a word longer than that all the same (a value a
// library echoed) is cut here, and a message longer than MaxLineCharacters loses its
// middle, so that no line runs on.
inline constexpr std::size_t MaxLineCharacters = 1000;
std::string ErrorLine(std::string_view message);

}  // namespace barcd::cli
