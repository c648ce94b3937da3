#include "platform/graphics/OutputFile.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace barcd {

namespace {

// Temporary names the signal handler removes: fixed storage, so the handler only reads
// plain memory and calls unlink.
constexpr int CleanupSlots = 64;
struct TCleanupSlot {
    std::atomic<bool> Used{false};
    char Path[PATH_MAX + 1] = {};
};
std::array<TCleanupSlot, CleanupSlots> Cleanup;

int Remember(const std::string& path) {
    if (path.size() > PATH_MAX) return -1;
    for (int i = 0; i < CleanupSlots; ++i) {
        bool expected = false;
        if (!Cleanup[i].Used.load() &&
            Cleanup[i].Used.compare_exchange_strong(expected, true)) {
            std::memcpy(Cleanup[i].Path, path.c_str(), path.size() + 1);
            return i;
        }
    }
    return -1;  // more outputs at once than slots: only the destructor cleans those up
}

void Forget(int slot) {
    if (slot >= 0) Cleanup[slot].Used.store(false);
}

extern "C" void RemoveTemporariesAndExit(int sig) {
    for (auto& slot : Cleanup)
        if (slot.Used.load()) ::unlink(slot.Path);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

std::string Reason(int err) { return std::strerror(err); }

std::string DirName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The permission bits a new file gets: 0666 less the process's umask.
mode_t NewFileMode() {
    static const mode_t mode = [] {
        std::ifstream status("/proc/self/status");
        std::string key;
        while (status >> key) {
            if (key == "Umask:") {
                std::string value;
                status >> value;
                return static_cast<mode_t>(0666 & ~std::strtol(value.c_str(), nullptr, 8));
            }
        }
        const mode_t mask = ::umask(022);  // read it the old way: set and put back
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

// The file a write to an existing regular file replaces: the file itself, or what symbolic
// links lead to. A dangling link is followed by hand to the file it names.
std::string ReplacedFile(const std::string& path, bool exists) {
    if (exists) {
        char resolved[PATH_MAX + 1];
        return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
    }
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        char buf[PATH_MAX + 1];
        const ssize_t n = ::readlink(current.c_str(), buf, PATH_MAX);
        if (n <= 0) return current;
        std::string target(buf, static_cast<std::size_t>(n));
        current = target.front() == '/' ? target : DirName(current) + "/" + target;
    }
    return current;
}

// Unnamed files get their name through /proc/self/fd; without /proc they are not made.
bool ProcFdAvailable() {
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

}  // namespace

void TMemorySink::Write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    Bytes.insert(Bytes.end(), bytes, bytes + size);
}

std::unique_ptr<TOutputFile> TOutputFile::Open(const std::string& path) {
    if (path.empty()) throw EDeviceError("no output file named");
    std::unique_ptr<TOutputFile> out(new TOutputFile());
    out->Final = path;
    if (path == "-") {
        out->Direct = true;
        out->Writing = out->Target = "standard output";
        out->Fd = ::dup(STDOUT_FILENO);
        if (out->Fd < 0) out->Fail(errno);
        return out;
    }
    // One look at the name in the common case (no link): lookups in a folder wait for the
    // threads creating files in it.
    struct stat st;
    bool exists = false;
    bool plain = false;  // nothing there, not even a link
    if (::lstat(path.c_str(), &st) == 0) {
        exists = S_ISLNK(st.st_mode) ? ::stat(path.c_str(), &st) == 0 : true;  // through links
    } else {
        plain = errno == ENOENT;
        exists = !plain && ::stat(path.c_str(), &st) == 0;
    }
    if (exists && S_ISDIR(st.st_mode)) out->Fail(EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {
        // A FIFO or a device (/dev/stdout among them) cannot be renamed over: write to it.
        out->Direct = true;
        out->Writing = out->Target = path;
        out->Fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (out->Fd < 0) out->Fail(errno);
        return out;
    }
    out->Target = plain ? path : ReplacedFile(path, exists);
    if (!exists && ProcFdAvailable()) {
        // A new file is written without a name and given one when whole: a killed run leaves
        // nothing, and the folder is changed once instead of twice (creating and renaming a
        // temporary), which is what threads writing into one folder wait for. The mode is the
        // one any new file gets.
        out->Fd = ::open(DirName(out->Target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (out->Fd >= 0) {
            out->Unnamed = true;
            out->Writing = "/proc/self/fd/" + std::to_string(out->Fd);
            return out;
        }
        // Not every file system makes unnamed files: a temporary name then.
    }
    // A short name, so any name the folder accepts for the real file works for this one.
    std::string temp = DirName(out->Target) + "/.barcd-XXXXXX";
    out->Fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out->Fd < 0) out->Fail(errno);
    out->Writing = temp;
    out->Slot = Remember(temp);
    const mode_t mode = exists ? (st.st_mode & 07777) : NewFileMode();
    if (::fchmod(out->Fd, mode) != 0) out->Fail(errno);
    return out;
}

TOutputFile::~TOutputFile() {
    if (Fd >= 0) ::close(Fd);
    if (!Committed && !Direct && !Unnamed && !Writing.empty()) ::unlink(Writing.c_str());
    Forget(Slot);
}

void TOutputFile::Fail(int err) {
    if (Problem.empty()) Problem = "cannot write " + Final + ": " + Reason(err);
    throw EDeviceError(Problem);
}

void TOutputFile::Write(const void* data, std::size_t size) {
    if (!Problem.empty()) throw EDeviceError(Problem);
    if (Fd < 0) throw EDeviceError("cannot write " + Final + ": the file is closed");
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(Fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(errno);
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

void TOutputFile::Commit() {
    if (Committed) return;
    if (!Problem.empty()) throw EDeviceError(Problem);
    if (Unnamed) {
        NameUnnamed();
    } else {
        if (Fd >= 0) {
            const int fd = Fd;
            Fd = -1;
            // A full disk may only show when the file is closed.
            if (::close(fd) != 0) Fail(errno);
        }
        if (!Direct && ::rename(Writing.c_str(), Target.c_str()) != 0) Fail(errno);
    }
    Committed = true;
    Forget(Slot);
    Slot = -1;
}

void TOutputFile::NameUnnamed() {
    // A full disk may only show when the file is closed: a copy of the descriptor is closed
    // first, so the file gets its name only once it is known to be whole.
    const int copy = ::dup(Fd);
    if (copy < 0 || ::close(copy) != 0) Fail(errno);
    const std::string self = "/proc/self/fd/" + std::to_string(Fd);
    bool named = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, Target.c_str(), AT_SYMLINK_FOLLOW) == 0;
    if (!named && errno == EEXIST) {
        // Made by someone else meanwhile: replaced, as an existing file is, through a
        // temporary name.
        for (int attempt = 0; attempt < 100 && !named; ++attempt) {
            std::string temp = DirName(Target) + "/.barcd-XXXXXX";
            const int probe = ::mkstemp(temp.data());
            if (probe < 0) break;
            ::close(probe);
            ::unlink(temp.c_str());
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                if (errno == EEXIST) continue;
                break;
            }
            if (::rename(temp.c_str(), Target.c_str()) != 0) {
                const int err = errno;
                ::unlink(temp.c_str());
                errno = err;
                break;
            }
            named = true;
        }
    }
    if (!named) Fail(errno);
    const int fd = Fd;
    Fd = -1;
    ::close(fd);
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    auto out = TOutputFile::Open(path);
    out->Write(bytes.data(), bytes.size());
    out->Commit();
}

void InstallOutputCleanupOnSignals() {
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndExit;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace barcd
