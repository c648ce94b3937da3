#pragma once
// The one error type of data access: a single line naming the database or file and the cause.
#include <stdexcept>
#include <string>

namespace barcd {

class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace barcd
