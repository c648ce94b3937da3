#pragma once
#include <stdexcept>

#include "platform/core/Error.h"
#include "platform/core/Api.h"

namespace barcd {

// A package that cannot be loaded, unloaded or read: one line naming the file and why.
class BARCD_API EPackageError : public EError {
public:
    explicit EPackageError(const std::string& message) : EError(TErrorKind::Package, message) {}
};

}  // namespace barcd
