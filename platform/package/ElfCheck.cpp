/*
 * Decides whether a file can be handed to the dynamic linker and answers with a phrase a caller
 * can append to the file's name, or an empty string when nothing is wrong. ElfSharedObjectProblem
 * opens the file and works from the outside in: identification bytes, ELF header, program header
 * table, loadable segments, then the other segments. Each stage relies on the one before, so the
 * order matters: a size, count or offset is checked before it is used to read or allocate. The
 * expected class, byte order and machine come from the module this code runs in, and the small
 * helpers above word the messages or do the overflow-free range tests.
 */
#include "platform/package/ElfCheck.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <vector>

namespace barcd {

namespace {

using TEhdr = ElfW(Ehdr);
using TPhdr = ElfW(Phdr);

// More than any linker writes; a count past it is garbage.
constexpr std::size_t MaxProgramHeaders = 4096;

// Owns the descriptor so that each early return in ElfSharedObjectProblem closes it. -1 means
// nothing was opened and nothing is closed.
struct TFd {
    int Fd = -1;
    ~TFd() {
        if (Fd >= 0) ::close(Fd);
    }
};

// The ELF header of the module holding this code: its class, byte order and machine are the
// ones this process loads.
const TEhdr& OwnHeader() {
    // Looked up once, on first use. dladdr takes the address of a function in this module and
    // gives the module's load address, where its ELF header is mapped, so no file has to be read.
    static const TEhdr* header = [] {
        Dl_info info{};
        dladdr(reinterpret_cast<const void*>(&ElfSharedObjectProblem), &info);
        return static_cast<const TEhdr*>(info.dli_fbase);
    }();
    return *header;
}

// For messages only. A machine not listed is still reported by its number, for example "machine
// 9999", so a new case changes wording and not what is accepted.
std::string MachineName(unsigned machine) {
    switch (machine) {
        case EM_386: return "i386";
        case EM_X86_64: return "x86-64";
        case EM_ARM: return "ARM";
        case EM_AARCH64: return "AArch64";
        case EM_RISCV: return "RISC-V";
        case EM_PPC: return "PowerPC";
        case EM_PPC64: return "PowerPC 64";
        case EM_S390: return "S/390";
        case EM_MIPS: return "MIPS";
        default: return "machine " + std::to_string(machine);
    }
}

std::string SegmentName(std::uint32_t type) {
    switch (type) {
        case PT_DYNAMIC: return "dynamic section";
        case PT_INTERP: return "interpreter name";
        case PT_NOTE: return "note";
        case PT_PHDR: return "program header segment";
        case PT_TLS: return "thread-local data";
        case PT_GNU_EH_FRAME: return "unwind table";
        case PT_GNU_RELRO: return "read-only range";
        case PT_GNU_PROPERTY: return "property note";
        default: {
            // Room for the longest result: "0x", eight hex digits and the terminator are 11
            // characters.
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%x", type);
            return std::string("segment of type ") + hex;
        }
    }
}

// ET_DYN has no case because the caller asks only after finding that the type is something else.
std::string TypeName(unsigned type) {
    switch (type) {
        case ET_REL: return "an ELF object file";
        case ET_EXEC: return "an ELF executable";
        case ET_CORE: return "an ELF core file";
        default: return "an ELF file of type " + std::to_string(type);
    }
}

// Reads exactly size bytes at offset, or says why not.
bool ReadAt(int fd, void* to, std::size_t size, std::uint64_t offset) {
    // pread may return fewer bytes than asked for, so the loop moves the pointer and offset on
    // until size reaches 0. A read interrupted by a signal is repeated; end of file (0) counts as
    // failure, because a partly filled buffer is of no use to the callers.
    auto* p = static_cast<char*>(to);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

// [offset, offset + size) within [0, limit), without overflow.
bool Within(std::uint64_t offset, std::uint64_t size, std::uint64_t limit) {
    // The subtraction cannot wrap because offset <= limit is tested first, whereas offset + size
    // could wrap to a small number and pass. With offset 100, size 50 and limit 120, 50 is
    // compared with the 20 left and refused; size 20 just fits.
    return offset <= limit && size <= limit - offset;
}

std::string Bytes(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

}  // namespace

std::string ElfSharedObjectProblem(const std::string& fileName) {
    TFd file;
    // Not blocking: a FIFO must not hold the loader until someone writes to it.
    file.Fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file.Fd < 0) return std::string("it cannot be opened: ") + std::strerror(errno);
    struct stat st{};
    if (::fstat(file.Fd, &st) != 0) return std::string("it cannot be read: ") + std::strerror(errno);
    // Also turns away the FIFOs and devices that the non-blocking open let through. The checks
    // below depend on st_size, which gives the length of the contents for a regular file.
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    const auto size = static_cast<std::uint64_t>(st.st_size);

    const TEhdr& own = OwnHeader();
    // The identification bytes are laid out alike in 32-bit and 64-bit files. They are read alone
    // first, since the rest of the header can be read as a TEhdr only once the class and byte
    // order are known to match.
    unsigned char ident[EI_NIDENT] = {};
    if (size < EI_NIDENT || !ReadAt(file.Fd, ident, EI_NIDENT, 0) ||
        std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        return "it is not an ELF file";
    if (ident[EI_CLASS] != own.e_ident[EI_CLASS])
        return std::string("it is a ") + (ident[EI_CLASS] == ELFCLASS32 ? "32-bit" : "64-bit") +
               " ELF file; this machine loads " +
               (own.e_ident[EI_CLASS] == ELFCLASS32 ? "32-bit" : "64-bit") + " ones";
    if (ident[EI_DATA] != own.e_ident[EI_DATA])
        return "its byte order is not this machine's";
    if (ident[EI_VERSION] != EV_CURRENT)
        return "its ELF version is " + std::to_string(ident[EI_VERSION]);
    TEhdr header{};
    // A file can be long enough for the identification and still end inside the header: one of 40
    // bytes gets this far in a 64-bit process, where the header takes 64.
    if (size < sizeof header || !ReadAt(file.Fd, &header, sizeof header, 0))
        return "its ELF header is cut short: the file is " + Bytes(size);
    if (header.e_type != ET_DYN) return "it is " + TypeName(header.e_type) + ", not a shared object";
    if (header.e_machine != own.e_machine)
        return "it is built for " + MachineName(header.e_machine) + "; this machine is " +
               MachineName(own.e_machine);
    if (header.e_version != EV_CURRENT)
        return "its ELF version is " + std::to_string(header.e_version);
    // The table is read straight into an array of TPhdr below, so the file's entry size has to
    // equal the struct's or the entries after the first would be misread.
    if (header.e_phentsize != sizeof(TPhdr))
        return "its program headers are " + Bytes(header.e_phentsize) + " each, not " +
               std::to_string(sizeof(TPhdr));
    // The limit is applied before the vector is sized, so a garbage count cannot ask for a large
    // allocation. A count of zero is refused too, as there would be nothing to map.
    if (header.e_phnum == 0 || header.e_phnum > MaxProgramHeaders)
        return "it has " + std::to_string(header.e_phnum) + " program headers";
    // Nine 64-bit headers of 56 bytes make 504; starting at byte 64, they need a file of at least
    // 568 bytes.
    const std::uint64_t tableSize = std::uint64_t{header.e_phnum} * sizeof(TPhdr);
    if (!Within(header.e_phoff, tableSize, size))
        return "its program headers (" + Bytes(tableSize) + " at byte " +
               std::to_string(header.e_phoff) + ") end past the end of the file (" + Bytes(size) +
               ")";
    std::vector<TPhdr> headers(header.e_phnum);
    if (!ReadAt(file.Fd, headers.data(), tableSize, header.e_phoff))
        return "its program headers cannot be read";

    // The loadable segments: in the file, in ascending addresses that do not overlap (the
    // dynamic linker maps them all at the first one's place, by the distance between them).
    std::size_t loads = 0;
    // The address just past the previous loadable segment. It means something only once loads is
    // above 1, hence the test on loads beside its use.
    std::uint64_t end = 0;
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const TPhdr& ph = headers[i];
        if (ph.p_type != PT_LOAD) continue;
        // Messages number the loadable segments among themselves from 1, unlike the second loop,
        // which gives the position in the whole program header table.
        ++loads;
        const std::string which = "its loadable segment " + std::to_string(loads);
        if (!Within(ph.p_offset, ph.p_filesz, size))
            return which + " (" + Bytes(ph.p_filesz) + " at byte " + std::to_string(ph.p_offset) +
                   ") ends past the end of the file (" + Bytes(size) + ")";
        // The opposite is normal: memory beyond the file's bytes is zero-filled, as for
        // uninitialised data.
        if (ph.p_filesz > ph.p_memsz)
            return which + " holds more bytes in the file than in memory";
        // The Within test comes first so that the sum stored in end cannot wrap. After a segment
        // at 0x0 of 0x1000 bytes, end is 0x1000: a next one at 0x1000 touches it and passes, one
        // at 0xfff is refused.
        if (!Within(ph.p_vaddr, ph.p_memsz, UINT64_MAX) || (loads > 1 && ph.p_vaddr < end))
            return which + " overlaps the one before it or is out of order";
        end = ph.p_vaddr + ph.p_memsz;
    }
    if (loads == 0) return "it has no loadable segment";
    // Everything else the linker reads (the dynamic section, notes, thread-local data, the
    // unwind table, the range made read-only) is read where a loadable segment mapped it.
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const TPhdr& ph = headers[i];
        // These entries have no bytes to look for: loadable segments were checked above, the stack
        // entry matters for its flags, a null entry is unused, and an entry empty in both file and
        // memory covers nothing.
        if (ph.p_type == PT_LOAD || ph.p_type == PT_GNU_STACK || ph.p_type == PT_NULL ||
            (ph.p_filesz == 0 && ph.p_memsz == 0))
            continue;
        const std::string which = "its " + SegmentName(ph.p_type) + " (program header " +
                                  std::to_string(i + 1) + ")";
        if (!Within(ph.p_offset, ph.p_filesz, size))
            return which + " ends past the end of the file (" + Bytes(size) + ")";
        // Thread-local data past the file's bytes is made per thread, not mapped.
        const std::uint64_t inMemory =
            ph.p_type == PT_TLS ? ph.p_filesz : std::max(ph.p_filesz, ph.p_memsz);
        bool mapped = false;
        // One loadable segment has to cover the entry both in the file and in memory, at the same
        // distance from its start. Take a load at offset 0x1000, address 0x2000, with 0x500 bytes
        // in the file and 0x800 in memory. An entry of 0x100 bytes at offset 0x1200 and address
        // 0x2200 is 0x200 in on both counts and ends at 0x300, so it passes; at address 0x2300 the
        // distances differ and it is refused. The >= tests keep the subtractions from wrapping.
        for (const TPhdr& load : headers)
            mapped = mapped || (load.p_type == PT_LOAD && ph.p_offset >= load.p_offset &&
                                Within(ph.p_offset - load.p_offset, ph.p_filesz, load.p_filesz) &&
                                ph.p_vaddr >= load.p_vaddr &&
                                ph.p_vaddr - load.p_vaddr == ph.p_offset - load.p_offset &&
                                Within(ph.p_vaddr - load.p_vaddr, inMemory, load.p_memsz));
        if (!mapped) return which + " lies outside its loadable segments";
    }
    // Callers test for this empty string, so a new check has to return a non-empty reason to
    // refuse a file.
    return "";
}

}  // namespace barcd
