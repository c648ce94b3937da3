#pragma once
// A command line that cannot be carried out as given: barcd says why and exits with 2.
// A run that failed as a whole (names that collide, a folder that cannot be made): barcd
// says why and exits with 1.
#include <stdexcept>

namespace barcd::cli {

class EUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace barcd::cli
