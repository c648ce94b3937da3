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

// A file being written. The content goes to a file without a name in the target's folder
// (O_TMPFILE) and gets a name only on Commit: a new file is linked under its name, an existing
// one is replaced by a rename, keeping its permission bits. Whatever kills the process
// before, nothing is left. Where the file system makes no unnamed files, the content goes to
// a temporary ".barcd-PID-XXXXXX" beside the target, locked while its writer lives; the first
// such file a process makes in a folder removes those there of processes that are gone.
//
// An existing file the user has no write permission for is not replaced ("is read-only"),
// unless ReplaceReadOnlyOutputs says so; a file with other hard links is written in place
// on Commit, from the whole content, so every link sees it. Through a symbolic link the
// link's target is written, not the link. A FIFO, a terminal or another device, and "-" for
// standard output, are written directly.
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
    BARCD_LOCAL void OpenTemporary();
    BARCD_LOCAL void NameUnnamed();
    BARCD_LOCAL void CopyInPlace();

    std::string Final;    // as the caller named it, for messages
    std::string Target;   // the file written: Final, or a symbolic link's target
    std::string Writing;  // the temporary file, or Target when written directly
    int Fd = -1;
    bool Direct = false;
    bool Committed = false;
    bool Unnamed = false;   // written without a name (O_TMPFILE), named on Commit
    bool Replacing = false; // the target is there: renamed over, keeping its mode
    bool InPlace = false;   // the target has other links: copied into on Commit
    unsigned Mode = 0;      // the replaced file's permission bits
    int Slot = -1;          // among the unfinished outputs
    std::string Problem;
};

// Writes a whole buffer to a path through TOutputFile.
BARCD_API void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Whether outputs the user may not write are replaced all the same (barcd's --force); off
// at the start.
BARCD_API void ReplaceReadOnlyOutputs(bool replace);

// Removes the temporaries ".barcd-PID-XXXXXX" in folder whose writers are gone (their process
// ended and their lock is free), holding the folder's lock meanwhile, so that no writer makes
// one as they are looked at; how many. A live writer's temporary, another process's or this
// one's, is never touched.
BARCD_API int RemoveStaleTemporaries(const std::string& folder);

// Files an unfinished job makes that go again if it is interrupted (the pages of a print
// job): registered before the file is written, forgotten when the job is done; a file that
// was there at registering is left alone until another one takes its name. Temporaries of
// outputs being written are registered by TOutputFile itself. Returns the entry, or -1 when
// none could be made (the file is then left if the run is interrupted).
BARCD_API int RemoveIfInterrupted(const std::string& path);
BARCD_API void KeepIfInterrupted(int entry);

// Removes every registered file and temporary. Safe in a signal handler (it reads plain
// memory and calls unlink only), for a host's own handler of SIGINT and SIGTERM.
BARCD_API void RemoveUnfinishedOutputs() noexcept;
// SIGINT and SIGTERM remove the unfinished outputs, then end the process as the signal
// would. Call once, early, from a program's main.
BARCD_API void InstallOutputCleanupOnSignals();

// Named temporaries only, as on a file system without unnamed files (tests and diagnosis).
BARCD_API void UseUnnamedTemporaries(bool use);

}  // namespace barcd
