#pragma once
// A command line that cannot be carried out as given: barcd says why and exits with 2.
#include <stdexcept>

namespace barcd::cli {

class EUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace barcd::cli
