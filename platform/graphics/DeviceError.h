#pragma once
// A canvas device, an image or an output file that failed: the device cannot be made, its
// drawing could not be completed, or its bytes could not be encoded or written.
#include <string>

#include "platform/core/Error.h"
#include "platform/core/Api.h"

namespace barcd {

class BARCD_API EDeviceError : public EError {
public:
    explicit EDeviceError(const std::string& message) : EError(TErrorKind::Device, message) {}
};

}  // namespace barcd
