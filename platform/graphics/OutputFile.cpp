#include "platform/graphics/OutputFile.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace barcd {

namespace {
std::atomic<unsigned> Counter{0};
}

TAtomicOutput::TAtomicOutput(std::string path) : Final(std::move(path)) {
    // Same directory as the final file, so the rename never crosses file systems.
    Temp = Final + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(Counter++);
}

TAtomicOutput::~TAtomicOutput() {
    if (!Committed) std::remove(Temp.c_str());
}

bool TAtomicOutput::Commit(std::string* error) {
    if (std::rename(Temp.c_str(), Final.c_str()) != 0) {
        if (error) *error = "cannot write " + Final + ": " + std::strerror(errno);
        return false;
    }
    Committed = true;
    return true;
}

}  // namespace barcd
