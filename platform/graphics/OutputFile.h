#pragma once
// Where encoded bytes go: files written so that a failure or an interruption never leaves a
// partial file under the real name, and memory. Failures throw EDeviceError naming the path
// and the system's reason.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/DeviceError.h"
#include "platform/core/Api.h"

namespace barcd {

class BARCD_API TByteSink {
public:
    TByteSink() = default;
    TByteSink(const TByteSink&) = delete;
    TByteSink& operator=(const TByteSink&) = delete;
    virtual ~TByteSink() = default;
    // EDeviceError when the bytes cannot be written; once a write has failed, every later
    // one fails the same way.
    virtual void Write(const void* data, std::size_t size) = 0;
};

class BARCD_API TMemorySink : public TByteSink {
public:
    void Write(const void* data, std::size_t size) override;
    std::vector<std::uint8_t> Bytes;
};

// A file being written. A new file is written without a name (where the file system makes
// unnamed files) and linked under its name on Commit; an existing one under a short
// temporary name in the same folder and renamed over the real one, keeping its permission
// bits; through a symbolic link the link's target is replaced, not the link. A FIFO, a terminal or another device, and "-" for standard output, are written
// directly. Until Commit nothing appears under the real name; destroying an uncommitted file
// removes its temporary file, and so do SIGINT and SIGTERM once
// InstallOutputCleanupOnSignals has run.
class BARCD_API TOutputFile : public TByteSink {
public:
    // EDeviceError (path and errno) when the file cannot be created; never null.
    static std::unique_ptr<TOutputFile> Open(const std::string& path);
    ~TOutputFile() override;

    void Write(const void* data, std::size_t size) override;
    // The file under its name; EDeviceError, and nothing under the name, when it cannot be
    // completed (a failed write, a full disk at closing). Once done, done: again is nothing.
    void Commit();

    const std::string& Path() const { return Final; }
    // The name written to until Commit (/proc/self/fd/N for an unnamed file); the final path
    // itself when written directly.
    const std::string& WritingPath() const { return Writing; }
    bool IsDirect() const { return Direct; }

private:
    TOutputFile() = default;
    // Keeps the first failure and throws it.
    [[noreturn]] BARCD_LOCAL void Fail(int err);
    BARCD_LOCAL void NameUnnamed();

    std::string Final;    // as the caller named it, for messages
    std::string Target;   // the file replaced: Final, or a symbolic link's target
    std::string Writing;  // the temporary file, or Target when written directly
    int Fd = -1;
    bool Direct = false;
    bool Committed = false;
    bool Unnamed = false; // a new file written without a name (O_TMPFILE), named on Commit
    int Slot = -1;        // in the table the signal handler cleans up
    std::string Problem;
};

// Writes a whole buffer to a path through TOutputFile.
BARCD_API void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// SIGINT and SIGTERM remove the temporary files of unfinished outputs, then end the process
// as the signal would. Call once, early, from a program's main.
BARCD_API void InstallOutputCleanupOnSignals();

}  // namespace barcd
