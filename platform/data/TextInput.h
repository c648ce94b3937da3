#pragma once
// Inside the data layer: the bytes of a text file, read from any place in it. A regular file
// is read where it lies. Standard input ("-"), a pipe or a device is copied once into an
// unnamed temporary file as it is first opened, and every later opening in the process reads
// that copy: a data set goes back to its first record, and each thread of a run opens its own.
#include <cstdint>
#include <memory>
#include <string>
#include "platform/core/Api.h"

namespace barcd {

class BARCD_API TInputFile {
public:
    ~TInputFile();
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    // None when it cannot be opened, the reason in error ("no such file", ...).
    static std::shared_ptr<const TInputFile> Open(const std::string& name, std::string& error);
    // Bytes at offset, at most size; 0 at the end. Safe from several threads. EDatabaseError
    // naming the file when reading fails.
    std::size_t Read(std::uint64_t offset, char* buffer, std::size_t size) const;

private:
    TInputFile(int fd, std::string name) : Fd(fd), Name(std::move(name)) {}
    int Fd;
    std::string Name;
};

// "-" for standard input, shown as "standard input" in messages.
BARCD_API bool IsStandardInputName(const std::string& name);

// Reads a file a byte at a time through a buffer of its own.
class BARCD_API TInputReader {
public:
    static constexpr int End = -1;

    explicit TInputReader(std::shared_ptr<const TInputFile> file) : File(std::move(file)) {}
    int Peek() {
        if (At == Filled && !Fill()) return End;
        return static_cast<unsigned char>(Buffer[At]);
    }
    int Take() {
        const int c = Peek();
        if (c != End) ++At;
        return c;
    }
    std::uint64_t Position() const { return Start + At; }
    // At the start of a file: past a UTF-8 byte order mark, if there is one.
    void SkipByteOrderMark();
    void Seek(std::uint64_t position) {
        Start = position;
        At = Filled = 0;
    }

private:
    BARCD_LOCAL bool Fill();

    std::shared_ptr<const TInputFile> File;
    std::unique_ptr<char[]> Buffer = std::make_unique<char[]>(BufferSize);
    static constexpr std::size_t BufferSize = 1 << 16;
    std::uint64_t Start = 0;  // file offset of Buffer[0]
    std::size_t At = 0;
    std::size_t Filled = 0;
};

}  // namespace barcd
