/*
 * Loads component packages into the process, keeps the list of those loaded and takes them out
 * again. LoadPackage checks the file, opens it, finds its three entry points, copies its
 * information table into a TPackage, starts it and, if asked, runs the units' registration
 * routines; the package joins the list only after all that has succeeded. UnloadPackage goes back
 * in the opposite order: registrations, Finalize, then the module. The list and both operations
 * are guarded by one mutex, while the Find functions read just the package passed to them.
 * Resource bytes and variable addresses still point into the module, so they last no longer than
 * it does.
 */
#include "platform/package/Package.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/core/MessageText.h"
#include "platform/core/SameText.h"
#include "platform/package/ElfCheck.h"

namespace barcd {

namespace {

namespace fs = std::filesystem;

// More than any real package holds: a table past these is taken as garbage.
constexpr std::uint32_t MaxUnits = 1024;
constexpr std::uint32_t MaxRequires = 256;
// Like the other limits, compared with the table's count before the array is walked, so a garbage
// count cannot send the loop far past the real entries.
constexpr std::uint32_t MaxResources = 4096;
constexpr std::uint32_t MaxVariables = 4096;
// A version 1 table ends before the variables.
constexpr std::size_t Version1TableSize = offsetof(TPackageInfoTable, Variables);

// vcl40 is the class library: graphics, controls, forms, the printer; Vcldb40 its data
// access; Qrpt40 the report pack.
constexpr std::array<THostPackage, 3> Hosted = {{
    {"vcl40", "graphics, controls, forms, printer: barcd_graphics, barcd_platform"},
    {"Vcldb40", "data access: barcd_data"},
    {"Qrpt40", "the band report engine: barcd_report"},
}};

// Held while the package's own Initialize, Register and Finalize routines run. The mutex is not
// recursive, so those routines must not call LoadPackage, UnloadPackage or LoadedPackages.
std::mutex LoaderMutex;                 // one load or unload at a time
std::vector<TPackage*> Loaded;          // owned; in loading order

// dlerror hands out its message once and then clears it, so call this straight after the failure
// and keep the string.
std::string DlError() {
    const char* e = dlerror();
    return e ? e : "unknown error";
}

// The module closed again when a load is refused.
struct TModule {
    // Null once a TPackage has taken the handle over; the destructor then leaves the module open.
    void* Handle = nullptr;
    ~TModule() {
        if (Handle) dlclose(Handle);
    }
};

// The link map entry identifies a loaded module, which lets OwnSymbol compare the module that
// defines a symbol with the one that was opened.
link_map* MapOf(void* handle) {
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0) return nullptr;
    return map;
}

// The entry point of this very module: dlsym also searches the libraries it depends on,
// and a library using a package would otherwise pass for one.
void* OwnSymbol(void* handle, const char* name) {
    void* symbol = dlsym(handle, name);
    if (!symbol) return nullptr;
    // dladdr1 fills map with the entry of the module that contains the symbol's address. If that
    // is a dependency, the entry differs from the handle's and the symbol counts as missing.
    Dl_info info;
    link_map* map = nullptr;
    if (!dladdr1(symbol, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP)) return nullptr;
    return map == MapOf(handle) ? symbol : nullptr;
}

// Constructing a std::string from a null pointer is undefined, so optional text in the table goes
// through here.
std::string Text(const char* s) { return s ? s : ""; }

// Copies what the host keeps of the table, refusing one it cannot trust.
void ReadTable(const TPackageInfoTable* t, const std::string& fileName,
               std::string& description, std::vector<TPackageUnit>& units,
               std::vector<std::string>& required, std::vector<TPackageResource>& resources,
               std::vector<TPackageRegisterProc>& procs) {
    auto bad = [&](const std::string& why) {
        return EPackageError(Echoed(fileName) + ": malformed package information: " + why);
    };
    if (!t) throw bad("GetPackageInfoTable gave none");
    // The version is settled before the size because it decides how many bytes the table must
    // have. A version 1 table is complete without the variable fields and would fail a test
    // against the full struct.
    if (t->Version < 1 || t->Version > BARCD_PACKAGE_INFO_VERSION)
        throw EPackageError(Echoed(fileName) + ": its package information is version " +
                            std::to_string(t->Version) + "; this host reads versions 1 to " +
                            std::to_string(BARCD_PACKAGE_INFO_VERSION));
    const std::size_t size = t->Version == 1 ? Version1TableSize : sizeof(TPackageInfoTable);
    // A larger size is accepted; a smaller one would mean reading fields that are not there.
    if (t->Size < size)
        throw bad("the table is " + std::to_string(t->Size) + " bytes, not " +
                  std::to_string(size));
    // A null array is fine as long as its count is 0; the same rule holds for the other lists.
    if (t->UnitCount > MaxUnits || (t->UnitCount && !t->Units)) throw bad("no unit list");
    if (t->RequireCount > MaxRequires || (t->RequireCount && !t->Requires))
        throw bad("no list of required packages");
    if (t->ResourceCount > MaxResources || (t->ResourceCount && !t->Resources))
        throw bad("no resource list");
    description = Text(t->Description);
    for (std::uint32_t i = 0; i < t->UnitCount; ++i) {
        const TPackageUnitEntry& u = t->Units[i];
        if (!u.Name || !*u.Name) throw bad("unit " + std::to_string(i + 1) + " has no name");
        units.push_back({u.Name, u.Flags, u.Register != nullptr});
        // Pushed even when null, so that procs and units stay the same length and LoadPackage can
        // use one index for both.
        procs.push_back(u.Register);
    }
    for (std::uint32_t i = 0; i < t->RequireCount; ++i) {
        if (!t->Requires[i] || !*t->Requires[i])
            throw bad("required package " + std::to_string(i + 1) + " has no name");
        required.emplace_back(t->Requires[i]);
    }
    for (std::uint32_t i = 0; i < t->ResourceCount; ++i) {
        const TPackageResourceEntry& r = t->Resources[i];
        // An empty resource may have a null data pointer; one with a size may not.
        if (!r.Type || !r.Name || (r.Size && !r.Data))
            throw bad("resource " + std::to_string(i + 1) + " has no type, name or bytes");
        // The type and name are copied, but the bytes are not: the span refers to the module's
        // memory.
        resources.push_back({r.Type, r.Name, {r.Data, r.Size}});
    }
}

// The unit variables of a version 2 table, each checked to be exported under its symbol.
std::vector<TPackageVariable> ReadVariables(const TPackageInfoTable* t, void* handle,
                                            const std::string& fileName) {
    std::vector<TPackageVariable> variables;
    // A version 1 table ends before VariableCount and Variables, so neither may be touched.
    if (t->Version < 2) return variables;
    auto bad = [&](const std::string& why) {
        return EPackageError(Echoed(fileName) + ": malformed package information: " + why);
    };
    if (t->VariableCount > MaxVariables || (t->VariableCount && !t->Variables))
        throw bad("no variable list");
    for (std::uint32_t i = 0; i < t->VariableCount; ++i) {
        const TPackageVariableEntry& v = t->Variables[i];
        if (!v.Unit || !*v.Unit || !v.Name || !*v.Name || !v.Symbol || !*v.Symbol || !v.Address)
            throw bad("variable " + std::to_string(i + 1) + " has no unit, name, symbol or address");
        // The address is the one the package's code uses; a copy of a package in a process
        // that links the package uses the first one's, so only the name is checked here.
        if (!dlsym(handle, v.Symbol))
            throw bad(std::string(v.Unit) + "." + v.Name + " is not exported as " + v.Symbol);
        // The type is the one optional text here and becomes empty when null. The address comes
        // from the table entry, not from the dlsym result above.
        variables.push_back({v.Unit, v.Name, Text(v.Type), v.Symbol, v.Address});
    }
    return variables;
}

}  // namespace

std::span<const THostPackage> HostPackages() { return Hosted; }

// Until the handle is passed on near the end, a throw closes the module through TModule. The
// package is declared after the module and so destroyed before it, which keeps its pointers into
// the module from outliving the mapping.
TPackage& LoadPackage(const std::string& fileName, bool registerComponents) {
    std::lock_guard lock(LoaderMutex);
    std::error_code ec;
    const fs::file_status status = fs::status(fileName, ec);
    if (!fs::exists(status)) throw EPackageError(Echoed(fileName) + ": no such file");
    if (fs::is_directory(status)) throw EPackageError(Echoed(fileName) + ": is a folder, not a package");
    // Has to come before dlopen, which maps the file and runs its static constructors.
    if (const std::string why = ElfSharedObjectProblem(fileName); !why.empty())
        throw EPackageError(Echoed(fileName) + ": not a package: " + why);

    // A name without a slash would be looked for along the library path.
    const std::string path = fileName.find('/') == std::string::npos ? "./" + fileName : fileName;
    TModule module;
    // Clears any older message, so that DlError reports on this dlopen.
    dlerror();
    // RTLD_NOW makes an unresolved function fail here, where it can be reported, and not at its
    // first call. RTLD_LOCAL keeps the package's symbols from being used to resolve modules loaded
    // later.
    module.Handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module.Handle) {
        std::string why = DlError();
        // Removes the path the linker may put in front, as the message already names the file.
        // With path "./a.so", 6 + 2 characters go and "./a.so: file too short" becomes "file too
        // short".
        if (why.rfind(path + ": ", 0) == 0) why.erase(0, path.size() + 2);
        throw EPackageError(Echoed(fileName) + ": cannot be loaded: " + why);
    }
    // dlopen gives the same handle for a module that is already open, so this catches the same
    // file under another path as well. The throw gives back the extra use that dlopen counted. A
    // module the program links itself is not in Loaded and passes.
    for (const TPackage* p : Loaded)
        if (p->Handle == module.Handle)
            throw EPackageError(Echoed(fileName) + ": is loaded already" +
                                (p->FileName == fileName ? "" : " (as " + p->FileName + ")"));

    auto* initialize = reinterpret_cast<TPackageInitializeProc>(OwnSymbol(module.Handle, "Initialize"));
    auto* finalize = reinterpret_cast<TPackageFinalizeProc>(OwnSymbol(module.Handle, "Finalize"));
    auto* getInfo =
        reinterpret_cast<TGetPackageInfoTableProc>(OwnSymbol(module.Handle, "GetPackageInfoTable"));
    if (!initialize || !finalize || !getInfo) {
        std::vector<std::string> missing;
        if (!initialize) missing.push_back("Initialize");
        if (!finalize) missing.push_back("Finalize");
        if (!getInfo) missing.push_back("GetPackageInfoTable");
        // Joins the names as a sentence would: two give "Initialize and Finalize", three give
        // "Initialize, Finalize and GetPackageInfoTable".
        std::string list = missing[0];
        for (std::size_t i = 1; i < missing.size(); ++i)
            list += (i + 1 == missing.size() ? " and " : ", ") + missing[i];
        throw EPackageError(Echoed(fileName) + ": not a package: it exports no " + list);
    }

    // std::make_unique cannot be used: the constructor is private and open to LoadPackage as a
    // friend.
    std::unique_ptr<TPackage> package(new TPackage());
    package->FileName = fileName;
    // Asked for before Initialize runs, so a package has to be able to give its table without
    // having been started.
    const TPackageInfoTable* table = getInfo();
    ReadTable(table, fileName, package->Description, package->Units,
              package->Requires, package->Resources, package->RegisterProcs);
    package->Variables = ReadVariables(table, module.Handle, fileName);
    // Checked before start-up, so a package refused for a missing requirement has run neither
    // Initialize nor Register and needs no Finalize.
    for (const std::string& name : package->Requires)
        if (std::none_of(Hosted.begin(), Hosted.end(),
                         [&](const THostPackage& h) { return SameText(h.Name, name); }))
            throw EPackageError(Echoed(fileName) + ": needs the package " + name +
                                ", which this host does not provide");

    // Zero means success. After any other result, or an exception caught here, Finalize is not
    // called; the module is just closed.
    int started = 0;
    try {
        started = initialize();
    } catch (const std::exception& e) {
        throw EPackageError(Echoed(fileName) + ": its start-up failed: " + e.what());
    }
    if (started != 0)
        throw EPackageError(Echoed(fileName) + ": its start-up failed (Initialize returned " +
                            std::to_string(started) + ")");
    package->Handle = module.Handle;
    package->Finalize = finalize;
    if (registerComponents) {
        // Registrations are tied to the package's address, which UnregisterComponents and
        // GetPalettePages use later. The object therefore must not be moved or copied to another
        // place.
        TRegistrationScope scope(package.get(), fileName);
        for (std::size_t i = 0; i < package->Units.size(); ++i) {
            if (!package->RegisterProcs[i]) continue;
            try {
                package->RegisterProcs[i]();
            } catch (const std::exception& e) {
                // Removes what earlier units registered too, not just the failing one's. It comes
                // before finalize, and both come before the throw closes the module, because the
                // registered classes and finalize itself live in the module's code.
                UnregisterComponents(package.get());
                finalize();
                throw EPackageError(Echoed(fileName) + ": " + package->Units[i].Name +
                                    " cannot register its components: " + e.what());
            }
        }
        package->Calls = scope.Calls();
        package->Registered = true;
    }
    // From here UnloadPackage is responsible for closing the handle.
    module.Handle = nullptr;  // the package's now
    Loaded.push_back(package.get());
    return *package.release();
}

// Everything that calls or refers to the module's code has to happen before dlclose, which may
// unmap it: first the registrations go, then Finalize runs.
void UnloadPackage(TPackage& package) {
    std::lock_guard lock(LoaderMutex);
    auto it = std::find(Loaded.begin(), Loaded.end(), &package);
    if (it == Loaded.end()) throw EPackageError(package.FileName + ": is not loaded");
    Loaded.erase(it);
    // Takes back the ownership that LoadPackage released into the list. The object lives until the
    // function ends, so the error message below can still read its FileName; after that the
    // caller's reference is dead, even when closing failed.
    std::unique_ptr<TPackage> owned(&package);
    UnregisterComponents(&package);
    package.Finalize();
    if (dlclose(package.Handle) != 0)
        throw EPackageError(package.FileName + ": cannot be unloaded: " + DlError());
}

// Returns a copy of the list, so the caller can go through it without the lock. The pointers in it
// are good only until their package is unloaded.
std::vector<TPackage*> LoadedPackages() {
    std::lock_guard lock(LoaderMutex);
    return Loaded;
}

// The first match in table order wins. An empty resource comes back as an empty span, which is
// different from no result.
std::optional<std::span<const std::uint8_t>> FindPackageResource(const TPackage& package,
                                                                 std::string_view type,
                                                                 std::string_view name) {
    for (const TPackageResource& r : package.GetResources())
        if (SameText(r.Type, type) && SameText(r.Name, name)) return r.Data;
    return std::nullopt;
}

// A null result can only mean that nothing matched, because ReadVariables refuses an entry without
// an address.
void* FindPackageVariable(const TPackage& package, std::string_view unit, std::string_view name) {
    for (const TPackageVariable& v : package.GetVariables())
        if (SameText(v.Unit, unit) && SameText(v.Name, name)) return v.Address;
    return nullptr;
}

// The loader may have recorded a relative name, which is completed from the current folder as it
// is now and tidied as text, without following symbolic links: "./lib/../a.so" in /opt gives
// "/opt/a.so". If the absolute path cannot be formed, the recorded name is returned as it is.
std::string ModuleFileName(const void* address) {
    Dl_info info;
    if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname) return "";
    std::error_code ec;
    fs::path file = fs::absolute(info.dli_fname, ec);
    return ec ? std::string(info.dli_fname) : file.lexically_normal().string();
}

}  // namespace barcd
