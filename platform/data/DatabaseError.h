#pragma once
// The one error type of data access: a single line naming the database or file and the cause
// (control characters from names and values are shown escaped).
#include <stdexcept>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/MessageText.h"
#include "platform/core/Api.h"

namespace barcd {

class BARCD_API EDatabaseError : public EError {
public:
    explicit EDatabaseError(const std::string& message) : EError(TErrorKind::Data, message) {}
};

}  // namespace barcd
