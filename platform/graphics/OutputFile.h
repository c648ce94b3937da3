#pragma once
// Output written under a temporary name and renamed into place, so a failure never leaves a
// partial file where the real one should be.
#include <string>

namespace barcd {

class TAtomicOutput {
public:
    explicit TAtomicOutput(std::string path);
    ~TAtomicOutput();  // removes the temporary file unless committed
    TAtomicOutput(const TAtomicOutput&) = delete;
    TAtomicOutput& operator=(const TAtomicOutput&) = delete;

    const std::string& TempPath() const { return Temp; }
    const std::string& FinalPath() const { return Final; }
    bool Commit(std::string* error);

private:
    std::string Final;
    std::string Temp;
    bool Committed = false;
};

}  // namespace barcd
