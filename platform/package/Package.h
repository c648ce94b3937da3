#pragma once
// Packages: shared libraries holding components, loaded by a host at run time. LoadPackage
// opens the module, reads its package information, starts it and, as a development
// environment does, runs its units' registration routines, which put their classes on the
// palette and make them creatable by name; UnloadPackage takes all of that back.
//
// A module that the program links already (barcd links the package it is built with) is not
// loaded twice: the loader's handle counts one more use of it, and its start-up and
// registration run as for a fresh load. A copy of a package that is loaded into a process
// holding the package already resolves its names to the code there, as the dynamic linker
// does; in a host that links no package each loaded file brings its own classes, and a second
// file whose classes carry names another one registered is refused.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/controls/Palette.h"
#include "platform/package/PackageError.h"
#include "platform/package/PackageInfo.h"
#include "platform/core/Api.h"

namespace barcd {

struct BARCD_API TPackageUnit {
    std::string Name;
    std::uint32_t Flags = 0;  // BARCD_UNIT_*
    bool HasRegister = false;
};

struct BARCD_API TPackageResource {
    std::string Type;
    std::string Name;
    std::span<const std::uint8_t> Data;  // the module's; valid while it is loaded
};

// A unit variable the package exports (TPackageVariableEntry).
struct BARCD_API TPackageVariable {
    std::string Unit;
    std::string Name;
    std::string Type;
    std::string Symbol;
    void* Address = nullptr;  // the module's; valid while it is loaded
};

// The platform packages this host provides, and which of its libraries each stands for.
struct BARCD_API THostPackage {
    std::string_view Name;
    std::string_view StandsFor;
};
BARCD_API std::span<const THostPackage> HostPackages();

class BARCD_API TPackage {
public:
    TPackage(const TPackage&) = delete;
    TPackage& operator=(const TPackage&) = delete;

    const std::string& GetFileName() const { return FileName; }
    const std::string& GetDescription() const { return Description; }
    const std::vector<TPackageUnit>& GetUnits() const { return Units; }
    const std::vector<std::string>& GetRequires() const { return Requires; }
    const std::vector<TPackageResource>& GetResources() const { return Resources; }
    const std::vector<TPackageVariable>& GetVariables() const { return Variables; }
    // What its registration routines put on the palette.
    std::vector<TPalettePage> GetPalettePages() const { return PalettePages(this); }
    // The RegisterComponents calls its routines made, in order.
    const std::vector<TRegistrationCall>& GetRegistrationCalls() const { return Calls; }
    bool IsRegistered() const { return Registered; }

private:
    friend TPackage& LoadPackage(const std::string&, bool);
    friend void UnloadPackage(TPackage&);
    TPackage() = default;

    std::string FileName;
    std::string Description;
    std::vector<TPackageUnit> Units;
    std::vector<std::string> Requires;
    std::vector<TPackageResource> Resources;
    std::vector<TPackageVariable> Variables;
    std::vector<TPackageRegisterProc> RegisterProcs;  // by unit
    std::vector<TRegistrationCall> Calls;
    void* Handle = nullptr;
    TPackageFinalizeProc Finalize = nullptr;
    bool Registered = false;
};

// Loads the package in fileName (a path; a bare name is taken in the current folder). With
// registerComponents (as a development environment loads it) each unit's Register runs, in
// the package's unit order; without, the classes are left to the program (run-time use).
// EPackageError names the file and why it was refused: it cannot be loaded, it is no
// package (no entry points), its package information is of another version or malformed, it
// needs a platform package the host lacks, a variable it lists is not exported by name, it is loaded already, its start-up failed, or a
// registration failed (then nothing of it stays registered).
BARCD_API TPackage& LoadPackage(const std::string& fileName, bool registerComponents = true);
// Takes its classes off the palette and out of the class registry, finalizes it and closes
// the module. Components of its classes must be freed first.
BARCD_API void UnloadPackage(TPackage& package);
BARCD_API std::vector<TPackage*> LoadedPackages();

// Unloads when it goes; a module that the system then fails to close stays loaded.
struct BARCD_API TPackageUnloader {
    void operator()(TPackage* package) const noexcept {
        try {
            if (package) UnloadPackage(*package);
        } catch (const EPackageError&) {
        }
    }
};
using TPackagePtr = std::unique_ptr<TPackage, TPackageUnloader>;

// A resource by type and name (each without regard to case), or none.
BARCD_API std::optional<std::span<const std::uint8_t>> FindPackageResource(const TPackage& package,
                                                                 std::string_view type,
                                                                 std::string_view name);

// The variable a unit of the package exports under that name (each without regard to case),
// or nullptr.
BARCD_API void* FindPackageVariable(const TPackage& package, std::string_view unit, std::string_view name);

// The file of the loaded module that holds address (code or data), or "" when none does.
BARCD_API std::string ModuleFileName(const void* address);

}  // namespace barcd
