/*
 * Gives access by offset to an input that may be a regular file, a pipe, a device or standard
 * input. TInputFile::Open uses a regular file directly and has Spool copy anything else whole into
 * a temporary file, because such a source cannot be reread. Those copies stay in one map shared by
 * the process and guarded by SpoolLock. TInputReader works on top, refilling its buffer block by
 * block through TInputFile::Read.
 */
#include "platform/data/TextInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/data/DatabaseError.h"

namespace barcd {

namespace {

std::string SystemError(int error) { return std::strerror(error); }

// An unnamed file in the temporary folder; -1 with errno set when none can be made.
int UnnamedTemporary() {
    const char* folder = std::getenv("TMPDIR");
    const std::string dir = folder && *folder ? folder : "/tmp";
    // The file never has a name, so nothing is left behind if the process dies. Where this fails,
    // a named file is made and unlinked at once, and its data lives until the descriptor closes.
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string path = dir + "/.barcd-input-XXXXXX";
    fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(path.c_str());
    return fd;
}

// Copies all of source into an unnamed temporary file; -1 and the reason on failure.
int Spool(int source, std::string& error) {
    const int fd = UnnamedTemporary();
    if (fd < 0) {
        error = "cannot make a temporary file to keep it in: " + SystemError(errno);
        return -1;
    }
    char buffer[1 << 16];
    while (true) {
        const ssize_t n = ::read(source, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            // The message is built before the close, which may change errno.
            error = "cannot be read: " + SystemError(errno);
            ::close(fd);
            return -1;
        }
        // A write may take only part of the block: if 40960 of 65536 bytes go out, the next turn
        // writes the remaining 24576.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(fd, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                error = "cannot be kept in a temporary file: " + SystemError(errno);
                ::close(fd);
                return -1;
            }
            done += w;
        }
    }
    return fd;
}

// What was read from standard input, a pipe or a device, by name, for the life of the process.
std::mutex SpoolLock;
// Callers hold SpoolLock. Entries are not erased, so their descriptors stay open.
std::map<std::string, std::shared_ptr<const TInputFile>>& Spooled() {
    static std::map<std::string, std::shared_ptr<const TInputFile>> files;
    return files;
}

}  // namespace

bool IsStandardInputName(const std::string& name) { return name == "-"; }

TInputFile::~TInputFile() { ::close(Fd); }

// Returns null with the reason in error, which leaves out the name.
std::shared_ptr<const TInputFile> TInputFile::Open(const std::string& name, std::string& error) {
    const bool standard = IsStandardInputName(name);
    if (!standard) {
        struct stat st {};
        if (::stat(name.c_str(), &st) != 0) {
            error = errno == ENOENT ? "no such file" : "cannot be read: " + SystemError(errno);
            return nullptr;
        }
        if (S_ISDIR(st.st_mode)) {
            error = "is a directory, not a file";
            return nullptr;
        }
        // Regular files are not kept in the map, so each call opens whatever the path names at
        // that time.
        if (S_ISREG(st.st_mode)) {
            const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                error = "cannot be read: " + SystemError(errno);
                return nullptr;
            }
            return std::shared_ptr<const TInputFile>(new TInputFile(fd, name));
        }
    }
    // Held during the copy too, so two threads opening the same pipe cannot each drain a part of
    // it; the second waits and gets the finished copy.
    std::lock_guard guard(SpoolLock);
    auto& spooled = Spooled();
    if (auto it = spooled.find(name); it != spooled.end()) return it->second;
    int source = 0;
    // Closed, its descriptor would go to the temporary file, which would then read as empty.
    if (standard && ::fcntl(source, F_GETFD) < 0) {
        error = "cannot be read: " + SystemError(errno);
        return nullptr;
    }
    if (!standard) {
        source = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (source < 0) {
            error = "cannot be read: " + SystemError(errno);
            return nullptr;
        }
    }
    const int fd = Spool(source, error);
    // Descriptor 0 belongs to the process and stays open.
    if (!standard) ::close(source);
    if (fd < 0) return nullptr;
    std::shared_ptr<const TInputFile> file(new TInputFile(fd, standard ? "standard input" : name));
    spooled.emplace(name, file);
    return file;
}

// pread leaves the descriptor's position alone, so readers can share one file. The result may be
// less than size, and is 0 at the end.
std::size_t TInputFile::Read(std::uint64_t offset, char* buffer, std::size_t size) const {
    while (true) {
        const ssize_t n = ::pread(Fd, buffer, size, static_cast<off_t>(offset));
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throw EDatabaseError(Name + ": cannot be read: " + SystemError(errno));
    }
}

// Must run at the start of the input, as a mismatch goes back to offset 0. With EF BB 41, two
// bytes are taken before the third differs, and both are then read again as text.
void TInputReader::SkipByteOrderMark() {
    for (const int b : {0xEF, 0xBB, 0xBF}) {
        if (Peek() != b) {
            Seek(0);
            return;
        }
        Take();
    }
}

// Replaces the whole buffer, including bytes not yet taken. With Start 0 and Filled 4096, the next
// block is read from 4096.
bool TInputReader::Fill() {
    Start += Filled;
    // Emptied before the read, so if that throws, a later call does not advance Start twice.
    At = Filled = 0;
    Filled = File->Read(Start, Buffer.get(), BufferSize);
    return Filled > 0;
}

}  // namespace barcd
