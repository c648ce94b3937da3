#pragma once
#include <stdexcept>

namespace barcd {

// A package that cannot be loaded, unloaded or read: one line naming the file and why.
class EPackageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace barcd
