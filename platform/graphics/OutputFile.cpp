#include "platform/graphics/OutputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <shared_mutex>
#include <set>

#include "platform/core/MessageText.h"

namespace barcd {

namespace {

// ---- what an interruption removes

// Entries are made in normal code and never freed; the signal handler walks them reading
// only their state and path, so it needs no lock and no allocation.
struct TEntry {
    std::atomic<int> State{0};  // Free, Setting or Armed
    // The file that was there when the entry was made, which is not this run's to remove
    // (0 for none): a page registered before it is written leaves the old page alone.
    std::atomic<ino_t> Kept{0};
    std::atomic<dev_t> KeptDevice{0};
    char* Path = nullptr;
    std::size_t Capacity = 0;
    TEntry* Next = nullptr;  // set before the entry is published, never changed
};
constexpr int Free = 0, Setting = 1, Armed = 2;

std::atomic<TEntry*> Entries{nullptr};
std::mutex EntriesLock;
std::vector<TEntry*> ById;
std::vector<int> FreeIds;

int Arm(const std::string& path, bool keepWhatIsThere) {
    std::lock_guard hold(EntriesLock);
    int id = -1;
    if (!FreeIds.empty() && ById[static_cast<std::size_t>(FreeIds.back())]->Capacity > path.size()) {
        id = FreeIds.back();
        FreeIds.pop_back();
    } else {
        auto* entry = new (std::nothrow) TEntry;
        char* buffer = new (std::nothrow) char[path.size() + 1];
        if (!entry || !buffer) {
            delete entry;
            delete[] buffer;
            return -1;
        }
        entry->Path = buffer;
        entry->Capacity = path.size() + 1;
        entry->Next = Entries.load();
        Entries.store(entry);
        id = static_cast<int>(ById.size());
        ById.push_back(entry);
    }
    TEntry& entry = *ById[static_cast<std::size_t>(id)];
    entry.State.store(Setting);
    std::memcpy(entry.Path, path.c_str(), path.size() + 1);
    struct stat st;
    const bool there = keepWhatIsThere && ::stat(path.c_str(), &st) == 0;
    entry.Kept.store(there ? st.st_ino : 0);
    entry.KeptDevice.store(there ? st.st_dev : 0);
    entry.State.store(Armed);
    return id;
}

void Disarm(int id) {
    if (id < 0) return;
    std::lock_guard hold(EntriesLock);
    ById[static_cast<std::size_t>(id)]->State.store(Free);
    FreeIds.push_back(id);
}

extern "C" void RemoveUnfinishedAndExit(int sig) {
    RemoveUnfinishedOutputs();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// ---- names, modes, permissions

std::atomic<bool> ReplaceReadOnly{false};
std::atomic<bool> UnnamedAllowed{true};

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

// Whether the user may write the file: its permission bits (and access lists) for them. The
// superuser may write anything; a file without any write bit is read-only for them too.
bool UserMayWrite(const std::string& path, const struct stat& st) {
    if (::geteuid() == 0) return (st.st_mode & 0222) != 0;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || errno != EACCES;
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

// ".barcd-PID-" and six characters of mkstemp; the process id, or 0 for the older
// ".barcd-XXXXXX" that said none, or -1 when the name is no temporary of ours.
long TemporaryOwner(const char* name) {
    const std::size_t length = std::strlen(name);
    if (length < 13 || std::strncmp(name, ".barcd-", 7) != 0) return -1;
    if (length == 13) return 0;
    char* end = nullptr;
    const long pid = std::strtol(name + 7, &end, 10);
    if (end == name + 7 || *end != '-' || std::strlen(end + 1) != 6 || pid <= 0) return -1;
    return pid;
}

std::string TemporaryPattern(const std::string& folder) {
    return folder + "/.barcd-" + std::to_string(::getpid()) + "-XXXXXX";
}

// A name of that pattern without making the file: the name an unnamed file is linked under
// on its way over the real one, so that the two steps are all a kill can fall between.
std::string TemporaryName(const std::string& folder) {
    static constexpr char Letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t x = (static_cast<std::uint64_t>(::getpid()) << 32) ^
                      static_cast<std::uint64_t>(::time(nullptr)) ^
                      (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    std::string name = TemporaryPattern(folder);
    for (std::size_t i = name.size() - 6; i < name.size(); ++i) {
        x ^= x >> 29;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 32;
        name[i] = Letters[x % (sizeof Letters - 1)];
    }
    return name;
}

bool Alive(long pid) {
    if (pid == ::getpid()) return true;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// A folder's lock: taken shared while a temporary is made and locked, exclusive while stale
// ones are removed, so none is taken for stale between being made and being locked.
class TFolderLock {
public:
    TFolderLock(const std::string& folder, int how) {
        Fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (Fd < 0) return;  // a folder that cannot be read: its writers' own locks still hold
        while (::flock(Fd, how) != 0 && errno == EINTR) {
        }
    }
    ~TFolderLock() {
        if (Fd >= 0) ::close(Fd);  // closing lets go of the lock
    }
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;
    int Fd = -1;
};

// Once a process, in each folder it makes named temporaries in, those of gone writers go.
void SweepOnce(const std::string& folder) {
    static std::mutex lock;
    static std::set<std::string> swept;
    {
        std::lock_guard hold(lock);
        if (!swept.insert(folder).second) return;
    }
    RemoveStaleTemporaries(folder);
}

// Copies all of from (from its start) into to; errno on failure.
bool CopyAll(int from, int to) {
    if (::lseek(from, 0, SEEK_SET) != 0) return false;
    for (;;) {
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
        if (n > 0) continue;
        if (n == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
        break;  // not between these files: by hand, from where the copy stands
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += w;
        }
    }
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
    if (exists) {
        // Renaming over a file needs only the folder's permission: the file's own is asked.
        if (!ReplaceReadOnly.load() && !UserMayWrite(out->Target, st))
            throw EDeviceError(Echoed(path) + " is read-only (remove it first, or use --force)");
        out->Replacing = true;
        out->InPlace = st.st_nlink > 1;
        out->Mode = st.st_mode & 07777;
    }
    out->OpenTemporary();
    return out;
}

void TOutputFile::OpenTemporary() {
    const std::string folder = DirName(Target);
    if (UnnamedAllowed.load() && ProcFdAvailable()) {
        // Written without a name and given one when whole: a killed run leaves nothing, and a
        // new file changes the folder once instead of twice (creating and renaming a
        // temporary), which is what threads writing into one folder wait for.
        Fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (Fd >= 0) {
            // Locked, so that once it has a temporary name on its way to the real one, no
            // other run takes it for a killed run's.
            ::flock(Fd, LOCK_EX);
            Unnamed = true;
            Writing = "/proc/self/fd/" + std::to_string(Fd);
            return;
        }
        // Not every file system makes unnamed files: a temporary name then.
    }
    SweepOnce(folder);
    // A short name, so any name the folder accepts for the real file works for this one.
    std::string temp = TemporaryPattern(folder);
    {
        const TFolderLock shared(folder, LOCK_SH);
        Fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (Fd < 0) Fail(errno);
        ::flock(Fd, LOCK_EX);
    }
    Writing = temp;
    Slot = Arm(temp, false);
    if (::fchmod(Fd, Replacing ? Mode : NewFileMode()) != 0) Fail(errno);
}

TOutputFile::~TOutputFile() {
    if (Fd >= 0) ::close(Fd);
    if (!Committed && !Direct && !Unnamed && !Writing.empty()) ::unlink(Writing.c_str());
    Disarm(Slot);
}

void TOutputFile::Fail(int err) {
    if (Problem.empty()) Problem = "cannot write " + Echoed(Final) + ": " + Reason(err);
    throw EDeviceError(Problem);
}

void TOutputFile::Write(const void* data, std::size_t size) {
    if (!Problem.empty()) throw EDeviceError(Problem);
    if (Fd < 0) throw EDeviceError("cannot write " + Echoed(Final) + ": the file is closed");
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
    if (!Direct) {
        // A full disk may only show when the file is closed: a copy of the descriptor is
        // closed first, so the file gets its name only once it is known to be whole.
        const int copy = ::dup(Fd);
        if (copy < 0 || ::close(copy) != 0) Fail(errno);
    }
    if (InPlace) {
        CopyInPlace();
    } else if (Unnamed) {
        if (Replacing) {
            if (::fchmod(Fd, Mode) != 0) Fail(errno);
            // Renaming over a file makes some file systems (ext4) put the new file's data on
            // its way first; started here, that is not done between the link and the rename.
            ::sync_file_range(Fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        }
        NameUnnamed();
    } else if (!Direct && ::rename(Writing.c_str(), Target.c_str()) != 0) {
        Fail(errno);
    }
    const int fd = Fd;
    Fd = -1;
    if (fd >= 0 && ::close(fd) != 0 && Direct) Fail(errno);
    if (InPlace && !Unnamed) ::unlink(Writing.c_str());
    Committed = true;
    Disarm(Slot);
    Slot = -1;
}

void TOutputFile::CopyInPlace() {
    // As cp does: the file keeps its inode, so every link to it sees the new content. The
    // content is whole before the file is touched.
    const int to = ::open(Target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (to < 0) {
        if (errno != EACCES || !ReplaceReadOnly.load()) Fail(errno);
        // Forced, and not writable in place: replaced, as cp -f does, leaving the links.
        InPlace = false;
        if (Unnamed) {
            if (::fchmod(Fd, Mode) != 0) Fail(errno);
            NameUnnamed();
        } else if (::rename(Writing.c_str(), Target.c_str()) != 0) {
            Fail(errno);
        }
        return;
    }
    const off_t size = ::lseek(Fd, 0, SEEK_END);
    const bool copied = size >= 0 && CopyAll(Fd, to) && ::ftruncate(to, size) == 0;
    const int err = errno;
    if (::close(to) != 0 && copied) Fail(errno);
    if (!copied) Fail(err);
}

void TOutputFile::NameUnnamed() {
    const std::string self = "/proc/self/fd/" + std::to_string(Fd);
    // New files take their names side by side: the kernel orders them in the folder, and
    // threads queueing on one lock of ours as well spent a quarter of an 8-job batch
    // sleeping and waking for it. A file replaced has a temporary name from its link to its
    // rename, and those two steps should not wait between them behind this process's other
    // threads: it is named alone.
    static std::shared_mutex naming;
    bool named = false;
    if (!Replacing) {
        int linkError = 0;
        {
            std::shared_lock hold(naming);
            named = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, Target.c_str(), AT_SYMLINK_FOLLOW) == 0;
            linkError = errno;
        }
        errno = linkError;  // as the link left it, whatever letting go of the lock did
    }
    if (!named && (Replacing || errno == EEXIST)) {
        std::lock_guard hold(naming);
        SweepOnce(DirName(Target));
        // A name cannot be given over another file: a temporary one first, then renamed
        // over it in one step. The old file is held open meanwhile, so that freeing it
        // happens after the rename, not inside it.
        const int old = ::open(Target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        for (int attempt = 0; attempt < 100 && !named; ++attempt) {
            const std::string temp = TemporaryName(DirName(Target));
            const int entry = Arm(temp, false);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                const int err = errno;
                Disarm(entry);
                errno = err;
                if (err == EEXIST) continue;
                break;
            }
            if (::rename(temp.c_str(), Target.c_str()) != 0) {
                const int err = errno;
                ::unlink(temp.c_str());
                Disarm(entry);
                errno = err;
                break;
            }
            Disarm(entry);
            named = true;
        }
        const int err = errno;
        if (old >= 0) ::close(old);
        errno = err;
    }
    if (!named) Fail(errno);
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    auto out = TOutputFile::Open(path);
    out->Write(bytes.data(), bytes.size());
    out->Commit();
}

void ReplaceReadOnlyOutputs(bool replace) { ReplaceReadOnly.store(replace); }

void UseUnnamedTemporaries(bool use) { UnnamedAllowed.store(use); }

int RemoveStaleTemporaries(const std::string& folder) {
    const TFolderLock exclusive(folder, LOCK_EX);
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return 0;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    int removed = 0;
    while (const dirent* e = ::readdir(dir)) {
        const long pid = TemporaryOwner(e->d_name);
        if (pid < 0 || (pid > 0 && Alive(pid))) continue;
        const int fd = ::openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened, named;
        // Its writer's lock goes with the writer: a lock that is free is a writer gone.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dirFd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_ino == opened.st_ino && named.st_dev == opened.st_dev &&
            ::unlinkat(dirFd, e->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

int RemoveIfInterrupted(const std::string& path) { return Arm(path, true); }

void KeepIfInterrupted(int entry) { Disarm(entry); }

void RemoveUnfinishedOutputs() noexcept {
    for (TEntry* e = Entries.load(); e; e = e->Next) {
        if (e->State.load() != Armed) continue;
        struct stat st;
        if (e->Kept.load() != 0 && ::stat(e->Path, &st) == 0 && st.st_ino == e->Kept.load() &&
            st.st_dev == e->KeptDevice.load())
            continue;  // still the file that was there before: not this run's
        ::unlink(e->Path);
    }
}

void InstallOutputCleanupOnSignals() {
    struct sigaction action {};
    action.sa_handler = RemoveUnfinishedAndExit;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace barcd
