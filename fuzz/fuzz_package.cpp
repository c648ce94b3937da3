// The package loader on damaged copies of the real package. The input is a list of damages,
// each of a kind the loader must see before the dynamic linker maps the file: the file cut
// anywhere; its identification, type, machine, version or program header size changed; its
// program header table emptied or moved past the end; a segment of it reaching past the end,
// or holding more in the file than in memory; loadable segments out of order; and its section
// headers, which the linker does not read, overwritten. A copy must load (and unload, leaving
// nothing registered) or be refused with one EPackageError of one line naming the file, never
// a signal. A file whose headers are well formed but say other things (segments at other
// addresses, another dynamic section) is a module linked otherwise: loading it runs it, as it
// runs its code, so no loader can refuse it and the harness does not make one.
#include <elf.h>
#include <link.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/controls/Palette.h"
#include "platform/package/ElfCheck.h"
#include "platform/package/Package.h"

using namespace barcd;
using barcd::fuzz::TFuzzInput;

namespace {

namespace fs = std::filesystem;

using TEhdr = ElfW(Ehdr);
using TPhdr = ElfW(Phdr);

const std::string& Original() {
    static const std::string bytes = [] {
        std::ifstream in(BARCD_PACKAGE, std::ios::binary);
        std::string b((std::istreambuf_iterator<char>(in)), {});
        if (b.size() < sizeof(TEhdr)) std::abort();
        return b;
    }();
    return bytes;
}

template <typename T>
T Get(const std::string& bytes, std::size_t at) {
    T v{};
    if (at + sizeof v <= bytes.size()) std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

template <typename T>
void Put(std::string& bytes, std::size_t at, const T& v) {
    if (at + sizeof v <= bytes.size()) std::memcpy(bytes.data() + at, &v, sizeof v);
}

struct TFolder {
    fs::path Path;
    TFolder() {
        Path = fs::temp_directory_path() / ("barcd-fuzz-package-" + std::to_string(::getpid()));
        fs::create_directories(Path);
    }
    ~TFolder() {
        std::error_code ec;
        fs::remove_all(Path, ec);
    }
};

std::string Changed(TFuzzInput& in) {
    std::string bytes = Original();
    const auto header = Get<TEhdr>(bytes, 0);
    const std::size_t phnum = header.e_phnum;
    const std::uint64_t size = bytes.size();
    std::string done;
    for (int n = 0; n < 8 && !in.Empty(); ++n) {
        const std::uint8_t op = in.Byte() % 12;
        const std::size_t at = header.e_phoff + in.Byte() % phnum * sizeof(TPhdr);
        auto p = Get<TPhdr>(bytes, at);
        done.append(done.empty() ? "" : ",").append(std::to_string(op));
        switch (op) {
            case 0:  // cut short
                bytes.resize(std::min<std::size_t>(bytes.size(), in.U32() % (size + 1)));
                break;
            case 1: {
                const std::size_t which = in.Byte() % EI_NIDENT;
                bytes[which] = static_cast<char>(in.Byte());
                break;
            }
            case 2:
                Put(bytes, offsetof(TEhdr, e_type), static_cast<std::uint16_t>(in.U32()));
                break;
            case 3:
                Put(bytes, offsetof(TEhdr, e_machine), static_cast<std::uint16_t>(in.U32()));
                break;
            case 4:
                Put(bytes, offsetof(TEhdr, e_version), in.U32());
                break;
            case 5:
                Put(bytes, offsetof(TEhdr, e_phentsize), static_cast<std::uint16_t>(in.U32()));
                break;
            case 6:  // no program headers, or more than the file holds
                Put(bytes, offsetof(TEhdr, e_phnum),
                    static_cast<std::uint16_t>(in.Bool() ? 0 : 0xFFFF - in.Byte()));
                break;
            case 7:  // the table moved to end past the end of the file
                Put(bytes, offsetof(TEhdr, e_phoff),
                    in.Bool() ? size - in.U32() % (phnum * sizeof(TPhdr))
                              : ~std::uint64_t{0} - in.Byte());
                break;
            case 8:  // a segment reaching past the end of the file
                p.p_filesz = size - std::min(size, std::uint64_t{p.p_offset}) + 1 + in.U32();
                p.p_memsz = std::max(p.p_memsz, p.p_filesz);
                Put(bytes, at, p);
                break;
            case 9:  // a segment starting past the end, or where its end wraps around
                p.p_offset = in.Bool() ? size + in.U32() : ~std::uint64_t{0} - in.U32();
                Put(bytes, at, p);
                break;
            case 10:  // more in the file than in memory
                if (p.p_filesz > 0) p.p_memsz = p.p_filesz - 1 - in.U32() % p.p_filesz;
                Put(bytes, at, p);
                break;
            case 11: {  // two headers swapped: loadable segments out of order
                const std::size_t other = header.e_phoff + in.Byte() % phnum * sizeof(TPhdr);
                const auto q = Get<TPhdr>(bytes, other);
                if (p.p_type == PT_LOAD && q.p_type == PT_LOAD) {
                    Put(bytes, at, q);
                    Put(bytes, other, p);
                }
                break;
            }
        }
    }
    // The section headers, which the dynamic linker never reads, overwritten at will.
    const std::string rest(in.Rest());
    const std::size_t table = std::size_t{header.e_shnum} * header.e_shentsize;
    for (std::size_t k = 0; k < rest.size() && k < table && header.e_shoff + k < bytes.size(); ++k)
        bytes[header.e_shoff + k] = rest[k];
    fuzz::Context() = "damages " + done + "; " + std::to_string(rest.size()) +
                      " bytes over the section headers";
    return bytes;
}

}  // namespace

// Each copy defines the package's classes again (vtables, type information), which the
// address sanitizer takes for one definition made twice: here, that is what is tested.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
    return "detect_odr_violation=0";
}

namespace {

// What loading and unloading a file came to: "" when both went through, else the refusal.
std::string LoadAndUnload(const std::string& file) {
    try {
        TPackage& package = LoadPackage(file);
        FUZZ_CHECK(package.IsRegistered(), "a package loaded to register did not");
        UnloadPackage(package);
    } catch (const EPackageError& e) {
        const std::string what = e.what();
        FUZZ_CHECK(!what.empty(), "a refusal says nothing");
        return what;
    }
    FUZZ_CHECK(LoadedPackages().empty() && PalettePages().empty(),
               "an unloaded package left something registered");
    return "";
}

#ifdef BARCD_LIBFUZZER
// libFuzzer keeps the coverage counters of every instrumented module it saw, and a copy of
// the package is one: unloaded, its counters would be gone under it. So under libFuzzer a
// child process loads and unloads, and tells its parent what came of it.
std::string LoadAndUnloadApart(const std::string& file) {
    int pipe[2];
    FUZZ_CHECK(::pipe(pipe) == 0, "no pipe");
    const pid_t child = ::fork();
    FUZZ_CHECK(child >= 0, "no child process");
    if (child == 0) {
        ::close(pipe[0]);
        const std::string what = LoadAndUnload(file);
        const char* p = what.data();
        for (std::size_t left = what.size(); left > 0;) {
            const ssize_t n = ::write(pipe[1], p, left);
            if (n <= 0) ::_exit(3);
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string what;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) != 0;)
        if (n > 0) what.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR) break;
    ::close(pipe[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    FUZZ_CHECK(!WIFSIGNALED(status),
               "loading the copy died of signal " + std::to_string(WTERMSIG(status)));
    FUZZ_CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0,
               "loading the copy failed otherwise: " + what);
    return what;
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TFolder folder;
    static unsigned long count = 0;
    TFuzzInput in(data, size);
    const std::string bytes = Changed(in);
    // A new name each time: a module the system could not close stays loaded under its name.
    const std::string file = (folder.Path / ("copy-" + std::to_string(++count) + ".so")).string();
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
#ifdef BARCD_LIBFUZZER
    const std::string refused = LoadAndUnloadApart(file);
#else
    const std::string refused = LoadAndUnload(file);
#endif
    if (!refused.empty()) {
        FUZZ_CHECK(refused.rfind(file + ": ", 0) == 0, "the error does not name the file: " + refused);
        FUZZ_CHECK(refused.find('\n') == std::string::npos, "the error is not one line: " + refused);
    }
    // What the frame check finds is what the loader says.
    const std::string problem = ElfSharedObjectProblem(file);
    if (!problem.empty())
        FUZZ_CHECK(refused == file + ": not a package: " + problem,
                   "the frame check says " + problem + ", the loader " + refused);
    std::error_code ec;
    fs::remove(file, ec);
    return 0;
}
