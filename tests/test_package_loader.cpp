// Loading and unloading the package: registration as a development environment does it, twice
// in one process, a copy of the file as a module of its own, a form file read only through
// the classes the package registered, and files that are no package refused with the reason.
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>

#include "Barcd4/Placement.h"
#include "Barcd4/PrintBarcode.h"
#include "Barqr4/QRBarcode.h"
#include "Barqr4/Register.h"
#include "platform/controls/Controls.h"
#include "platform/package/Package.h"
#include "platform/streaming/ComponentFile.h"
#include "support/TestSupport.h"
#include "tests/support/PaletteNames.h"

using namespace barcd;
using namespace barcd::test;
namespace fs = std::filesystem;

namespace {

// The pages in the order in which they are first registered. The package makes four registration
// calls but fills three pages, because the second call for QReport brings a class that page
// already has.
const TPages PackagePages = {{"Additional", {"TPrintBarcode"}},
                             {"QReport", {"TQRBarcode"}},
                             {"Data Access", {"TPrintBarcode"}}};

// Tells whether the file is mapped into this process by looking for a line of /proc/self/maps that
// ends in its path. The kernel lists resolved paths, so symbolic links are resolved first.
// fs::canonical throws if the file does not exist, so this can only be asked about a file still on
// disk.
bool Mapped(const std::string& file) {
    const std::string real = fs::canonical(file).string();
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.size() >= real.size() && line.compare(line.size() - real.size(), real.size(), real) == 0)
            return true;
    return false;
}

// An existing file of the same name is overwritten, so a test may ask for the same copy again and
// get it unpatched.
std::string CopyOfPackage(const std::string& dir, const std::string& name = "copy.so") {
    const std::string copy = dir + "/" + name;
    fs::copy_file(BARCD_PACKAGE, copy, fs::copy_options::overwrite_existing);
    return copy;
}

std::string Fake(const std::string& name) {
    return std::string(BARCD_FAKE_PACKAGE_DIR) + "/libfake_package_" + name + ".so";
}

// The state expected before a load and after an unload or a refusal: no palette pages, neither
// class findable by name, and no package in the list. A package left loaded by an earlier test in
// the same process would also show up here.
void ExpectNothingRegistered() {
    EXPECT_TRUE(PalettePages().empty());
    EXPECT_EQ(FindClass("TPrintBarcode"), nullptr);
    EXPECT_EQ(FindClass("TQRBarcode"), nullptr);
    EXPECT_TRUE(LoadedPackages().empty());
}

}  // namespace

TEST(PackageLoader, LoadsRegistersAndUnloadsTheLinkedPackageTwice) {
    // The second round finds whatever the first unload failed to take back, such as a class name
    // still registered or a page still filled.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ExpectNothingRegistered();
        TPackage& package = LoadPackage(BARCD_PACKAGE);
        EXPECT_EQ(package.GetFileName(), BARCD_PACKAGE);
        EXPECT_TRUE(package.IsRegistered());
        // Every unit's routine ran, in the package's unit order: four calls, one class each.
        std::vector<std::string> calls;
        // Lists the calls as they were made, before they are merged into pages. The size is
        // asserted first because the next line reads Classes[0].
        for (const TRegistrationCall& c : package.GetRegistrationCalls()) {
            ASSERT_EQ(c.Classes.size(), 1u);
            calls.push_back(c.Page + " " + std::string(c.Classes[0]->ClassName));
        }
        EXPECT_EQ(calls, (std::vector<std::string>{"Additional TPrintBarcode", "QReport TQRBarcode",
                                                   "Data Access TPrintBarcode", "QReport TQRBarcode"}));
        // Here the four calls have become three pages. The process-wide palette and the package's
        // own list must agree, since this is the only package loaded.
        EXPECT_EQ(Names(PalettePages()), PackagePages);
        EXPECT_EQ(Names(package.GetPalettePages()), PackagePages);
        // The linked program and the loaded package share one copy of the classes.
        EXPECT_EQ(FindClass("TPrintBarcode"), &TPrintBarcode::ClassInfo());
        // The addresses of the class descriptions are compared, not their names, so a second copy
        // of the class with the same name would fail.
        EXPECT_EQ(FindClass("TQRBarcode"), &TQRBarcode::ClassInfo());
        // Created without an owner, so the test has to delete it, and does so while the package is
        // still registered. Getting through this line shows that the registered class can really
        // be instantiated.
        delete CreateComponent("TPrintBarcode", nullptr);
        EXPECT_EQ(LoadedPackages(), std::vector<TPackage*>{&package});
        UnloadPackage(package);
        ExpectNothingRegistered();
        EXPECT_TRUE(Mapped(BARCD_PACKAGE));  // still linked
    }
}

TEST(PackageLoader, TheUnitsAndRequiredPackagesAreThoseThePackageLists) {
    // The pointer unloads the package when it leaves its scope, also when an assertion ends the
    // test early. Passing false loads the package without registering its classes, which is enough
    // to read its lists.
    TPackagePtr package(&LoadPackage(BARCD_PACKAGE, false));
    std::vector<std::string> units;
    // Each unit becomes one string, its name followed by the flags that are set in a fixed order,
    // so a single comparison covers names, flags and unit order. Barreg4 with the explicit flag
    // and a Register routine gives "Barreg4 explicit Register".
    for (const TPackageUnit& u : package->GetUnits())
        units.push_back(u.Name + (u.Flags & BARCD_UNIT_EXPLICIT ? " explicit" : "") +
                        (u.Flags & BARCD_UNIT_IMPLICIT ? " implicit" : "") +
                        (u.Flags & BARCD_UNIT_STARTUP ? " startup" : "") +
                        (u.HasRegister ? " Register" : ""));
    EXPECT_EQ(units, (std::vector<std::string>{"PackageInit startup", "Barcd4 implicit Register",
                                               "Barqr4 implicit Register",
                                               "Barreg4 explicit Register"}));
    EXPECT_EQ(package->GetRequires(), (std::vector<std::string>{"vcl40", "Vcldb40", "Qrpt40"}));
}

TEST(PackageLoader, LoadingWithoutRegisteringRegistersNothing) {
    TPackage& package = LoadPackage(BARCD_PACKAGE, false);
    EXPECT_FALSE(package.IsRegistered());
    EXPECT_TRUE(PalettePages().empty());
    EXPECT_EQ(FindClass("TPrintBarcode"), nullptr);
    EXPECT_EQ(FindClass("TQRBarcode"), nullptr);
    // Unloading must also work for a package that never registered anything, and must still take
    // it off the list of loaded packages.
    UnloadPackage(package);
    ExpectNothingRegistered();
}

TEST(PackageLoader, ACopyOfTheFileIsLoadedAndUnloadedForRealTwice) {
    const std::string dir = TempDir("package_copy");
    const std::string copy = CopyOfPackage(dir);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Unlike the linked package, the copy is held by nothing but the loader, so it must be
        // gone from the process at the start of both rounds. In the second round this also shows
        // that the first unload really unmapped it.
        EXPECT_FALSE(Mapped(copy));
        TPackage& package = LoadPackage(copy);
        EXPECT_TRUE(Mapped(copy));
        EXPECT_EQ(Names(PalettePages()), PackagePages);
        // In a process that has the package already, the copy's names resolve to it.
        EXPECT_EQ(FindClass("TPrintBarcode"), &TPrintBarcode::ClassInfo());
        UnloadPackage(package);
        EXPECT_FALSE(Mapped(copy));
        ExpectNothingRegistered();
    }
}

// The same file is asked for by its own path and through a symbolic link. Comparing path strings
// would miss the second, so the loader has to recognise the module itself.
TEST(PackageLoader, TheSameModuleIsNotLoadedTwice) {
    const std::string dir = TempDir("package_twice");
    const std::string link = dir + "/other-name.so";
    fs::create_symlink(BARCD_PACKAGE, link);
    TPackagePtr package(&LoadPackage(BARCD_PACKAGE));
    for (const std::string& again : {std::string(BARCD_PACKAGE), link}) {
        try {
            LoadPackage(again);
            ADD_FAILURE() << again << " was loaded twice";
        } catch (const EPackageError& e) {
            // The name it was first loaded under is added only when it differs from the one asked
            // for: the link's message ends in "(as ...)" with the package's path, the package's
            // own path gets no addition.
            const std::string expected =
                again + ": is loaded already" +
                (again == BARCD_PACKAGE ? "" : " (as " + std::string(BARCD_PACKAGE) + ")");
            EXPECT_EQ(e.what(), expected);
        }
    }
    // The two refusals must leave the first load as it was, with one package listed and its pages
    // unchanged.
    EXPECT_EQ(LoadedPackages().size(), 1u);
    EXPECT_EQ(Names(PalettePages()), PackagePages);
}

TEST(PackageLoader, AFormFileIsReadOnlyThroughTheClassesThePackageRegistered) {
    // TForm is a class of the program's controls and not of the package. With the controls
    // registered, the only class the reader can miss in this form is TPrintBarcode, the one the
    // expected message names.
    RegisterControlClasses();
    const std::string dir = TempDir("package_form");
    const std::string form = dir + "/label.json";
    std::ofstream(form) << R"({"barcd": "form", "version": 1, "object": {
        "class": "TForm", "name": "Label", "properties": {"Width": 300, "Height": 120},
        "children": [{"class": "TPrintBarcode", "name": "Code",
                      "properties": {"Left": 8, "Top": 8, "Text": "400638133393",
                                     "BarCodeType": "EAN13"}}]}})";
    // The file is read anew on each call, so the outcome depends only on which classes are
    // registered at that moment.
    auto read = [&] { return ReadComponentFile(form, FormFileKind, TForm::ClassInfo()); };
    // Expects the read to fail for the unknown class and not for some other reason, so the message
    // is searched for the class name. The argument only tells the two uses apart in a failure
    // message.
    auto refused = [&](const char* when) {
        try {
            read();
            ADD_FAILURE() << "read " << when;
        } catch (const EFileError& e) {
            EXPECT_NE(std::string(e.what()).find("unknown class \"TPrintBarcode\""), std::string::npos)
                << e.what();
        }
    };
    refused("before the package was loaded");
    {
        TPackagePtr package(&LoadPackage(BARCD_PACKAGE));
        // Declared after the package pointer and so destroyed before it: the components are
        // deleted while the package that registered their class is still loaded. Swapping the two
        // declarations would unload the package first.
        std::unique_ptr<TComponent> root = read();
        // The cast to the program's own TPrintBarcode works because the linked program and the
        // loaded package share one copy of the class.
        auto* code = dynamic_cast<TPrintBarcode*>(root->FindComponent("Code"));
        ASSERT_NE(code, nullptr);
        // The property keeps the 12 digits as the file has them; no check digit is added to the
        // stored text.
        EXPECT_EQ(code->GetText(), "400638133393");
        EXPECT_EQ(code->GetBarCodeType(), TBarCodeType::EAN13);
    }
    refused("after the package was unloaded");
}

TEST(PackageLoader, RefusesFilesThatAreNoPackageSayingWhy) {
    const std::string dir = TempDir("package_refused");
    const std::string text = dir + "/notes.txt";
    std::ofstream(text) << "These notes are text, long enough to be taken for a library's header "
                           "and refused for what it holds.\n";
    // A FIFO nobody writes to must not hold the loader.
    const std::string fifo = dir + "/pipe.so";
    // Opening a FIFO for reading normally blocks until a writer appears, so the kind of file has
    // to be checked before its contents are read.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The package with its header saying it is an object file, or for another machine.
    auto patched = [&](const std::string& name, auto patch) {
        const std::string file = CopyOfPackage(dir, name);
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        ElfW(Ehdr) header{};
        f.read(reinterpret_cast<char*>(&header), sizeof header);
        patch(header);
        // A file stream has one position for reading and writing. The seek brings it back to the
        // header and is also required when turning from reading to writing.
        f.seekp(0);
        f.write(reinterpret_cast<const char*>(&header), sizeof header);
        return file;
    };
    const std::string object = patched("object.so", [](auto& h) { h.e_type = ET_REL; });
    // Picks a machine other than the one the package was built for. On x86-64 the header becomes
    // AArch64, which is the pair the expected message names.
    const std::string foreign = patched("foreign.so", [](auto& h) {
        h.e_machine = h.e_machine == EM_AARCH64 ? EM_X86_64 : EM_AARCH64;
    });
    // Each file is paired with its full message, path first. The cases reach different depths:
    // some are refused for the kind of file, some for their ELF header, some for their exports or
    // package information, and failed_start only after its Initialize has been called.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {dir + "/missing.so", dir + "/missing.so: no such file"},
        {dir, dir + ": is a folder, not a package"},
        {text, text + ": not a package: it is not an ELF file"},
        {fifo, fifo + ": not a package: it is not a regular file"},
        {"/dev/zero", "/dev/zero: not a package: it is not a regular file"},
        {object, object + ": not a package: it is an ELF object file, not a shared object"},
        {foreign, foreign + ": not a package: it is built for AArch64; this machine is x86-64"},
        {BARCD_HOST_LIBRARY, std::string(BARCD_HOST_LIBRARY) +
                                 ": not a package: it exports no Initialize, Finalize and "
                                 "GetPackageInfoTable"},
        {Fake("wrong_version"),
         Fake("wrong_version") + ": its package information is version 3; this host reads versions 1 to 2"},
        {Fake("unknown_require"),
         Fake("unknown_require") + ": needs the package Imaginary50, which this host does not provide"},
        {Fake("failed_start"), Fake("failed_start") + ": its start-up failed (Initialize returned 3)"},
        {Fake("resources_past_limit"),
         Fake("resources_past_limit") + ": malformed package information: no resource list"},
    };
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(file);
        try {
            LoadPackage(file);
            ADD_FAILURE() << "loaded";
        } catch (const EPackageError& e) {
            EXPECT_EQ(e.what(), message);
        }
        // Checked after each refusal, so a file that got part of the way through loading cannot
        // leave a class, page or list entry for the next case.
        ExpectNothingRegistered();
        // Mapped resolves the path and would throw for missing.so, so it is asked only about the
        // fake packages. These are real libraries, and a refusal must not leave them mapped.
        if (file.find("fake_package") != std::string::npos) {
            EXPECT_FALSE(Mapped(file));
        }
    }
}

// A package cut short anywhere (the issue's sizes, every segment's boundaries, the headers') is
// refused before it is mapped, naming what lies past the end; cut after its last loadable
// segment, it holds all the dynamic linker maps and loads.
TEST(PackageLoader, ATruncatedPackageIsRefusedBeforeItIsMapped) {
    const std::string dir = TempDir("package_truncated");
    std::ifstream in(BARCD_PACKAGE, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), {});
    ElfW(Ehdr) header{};
    // The header is copied out because the bytes of a string give no promise of the alignment the
    // structure needs. The program headers below are copied for the same reason.
    std::memcpy(&header, whole.data(), sizeof header);
    std::vector<ElfW(Phdr)> loads;
    for (int i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) ph{};
        std::memcpy(&ph, whole.data() + header.e_phoff + i * sizeof ph, sizeof ph);
        // Only loadable segments are kept, in table order, since they are the parts of the file
        // that get mapped. Their position in this list gives the segment number in the expected
        // message.
        if (ph.p_type == PT_LOAD) loads.push_back(ph);
    }
    ASSERT_GE(loads.size(), 2u);
    // The first byte after the program header table. With the table at byte 64 and ten entries of
    // 56 bytes it would be 64 + 560 = 624.
    const std::size_t tableEnd = header.e_phoff + header.e_phnum * sizeof(ElfW(Phdr));
    // The small sizes lie on both sides of the limits the reasons below depend on: 16 bytes of ELF
    // identification, 64 bytes for a whole 64-bit header, and the end of the program header table.
    std::vector<std::size_t> sizes = {0,     4,     16,     63,     64,    tableEnd - 1, tableEnd,
                                      4096,  10000, 100000, 185952, whole.size() / 2};
    // Each segment adds four lengths: the file ending where the segment begins, one byte into it,
    // one byte short of its end, and exactly at its end. Only the last leaves that segment whole.
    // Lengths may repeat; the file is then simply written again.
    for (const auto& ph : loads)
        for (const std::size_t at : {ph.p_offset, ph.p_offset + 1, ph.p_offset + ph.p_filesz - 1,
                                     ph.p_offset + ph.p_filesz})
            sizes.push_back(at);
    for (const std::size_t size : sizes) {
        // A file cannot be cut to more than it has, so fixed sizes beyond a small build of the
        // package are passed over.
        if (size > whole.size()) continue;
        const std::string file = dir + "/cut-" + std::to_string(size) + ".so";
        std::ofstream(file, std::ios::binary).write(whole.data(), static_cast<std::streamsize>(size));
        SCOPED_TRACE(file);
        std::string reason;
        // Works out the expected reason in the order in which the parts are needed:
        // identification, header, program header table, segments. A cut at 4 bytes still has the
        // ELF magic but counts as no ELF file, while 16 and 63 bytes give a header cut short.
        if (size < EI_NIDENT) {
            reason = "it is not an ELF file";
        } else if (size < sizeof header) {
            reason = "its ELF header is cut short: the file is " + std::to_string(size) + " bytes";
        } else if (size < tableEnd) {
            reason = "its program headers (" + std::to_string(tableEnd - header.e_phoff) +
                     " bytes at byte " + std::to_string(header.e_phoff) +
                     ") end past the end of the file (" + std::to_string(size) + " bytes)";
        } else {
            // The first segment in table order that ends past the cut is the one named, counted
            // from 1. The size in the file is used and not the size in memory, because a
            // zero-filled tail takes no bytes in the file.
            for (std::size_t k = 0; k < loads.size() && reason.empty(); ++k)
                if (loads[k].p_offset + loads[k].p_filesz > size)
                    reason = "its loadable segment " + std::to_string(k + 1) + " (" +
                             std::to_string(loads[k].p_filesz) + " bytes at byte " +
                             std::to_string(loads[k].p_offset) + ") ends past the end of the file (" +
                             std::to_string(size) + " bytes)";
        }
        // No reason means that every loadable segment is complete, so the cut file has to load and
        // register like the whole one. The list holds at least one such length, the end of the
        // segment that reaches furthest.
        if (reason.empty()) {
            TPackage& package = LoadPackage(file);
            EXPECT_EQ(Names(PalettePages()), PackagePages);
            UnloadPackage(package);
        } else {
            try {
                LoadPackage(file);
                ADD_FAILURE() << "loaded";
            } catch (const EPackageError& e) {
                EXPECT_EQ(e.what(), file + ": not a package: " + reason);
            }
            // The refusal has to come from reading the file alone, so the truncated file must not
            // be mapped afterwards. Touching a mapped page beyond the end of its file would raise
            // a signal instead of an error.
            EXPECT_FALSE(Mapped(file));
        }
        ExpectNothingRegistered();
    }
}

// A package's resource list may be as long as the loader's bound and no longer (that one is in
// the refusals above).
// The units' variables are exported by name: TempPaintBox of Barcd4 and of Barqr4, each found
// by its unit and name and by the symbol it is exported under, and each the variable the
// program linked with the package sees.
TEST(PackageLoader, EachComponentUnitExportsItsOwnTempPaintBoxByName) {
    TPackagePtr package(&LoadPackage(BARCD_PACKAGE, false));
    const std::vector<TPackageVariable>& variables = package->GetVariables();
    ASSERT_EQ(variables.size(), 2u);
    // Pairs each unit with the address of the variable as the linked program sees it. Addresses
    // are compared below, because two different variables may hold equal pointers.
    const std::pair<const char*, TPaintBox**> units[] = {{"Barcd4", &Barcd4::TempPaintBox},
                                                         {"Barqr4", &Barqr4::TempPaintBox}};
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& [unit, linked] = units[i];
        EXPECT_EQ(variables[i].Unit, unit);
        EXPECT_EQ(variables[i].Name, "TempPaintBox");
        EXPECT_EQ(variables[i].Type, "TPaintBox*");
        // The name is asked for with a small t although it is exported as TempPaintBox, so this
        // also checks that the lookup does not depend on case.
        EXPECT_EQ(FindPackageVariable(*package, unit, "tempPaintBox"), linked) << unit;
        // RTLD_DEFAULT searches the process in its normal symbol order, so the listed symbol must
        // lead to the same variable the program was linked to.
        EXPECT_EQ(dlsym(RTLD_DEFAULT, variables[i].Symbol.c_str()), linked) << variables[i].Symbol;
    }
    // The two variables share a name but not their storage; each unit has its own.
    EXPECT_NE(static_cast<void*>(&Barcd4::TempPaintBox), static_cast<void*>(&Barqr4::TempPaintBox));
    // A unit without such a variable and a name the unit does not have both give nullptr instead
    // of an error.
    EXPECT_EQ(FindPackageVariable(*package, "Barreg4", "TempPaintBox"), nullptr);
    EXPECT_EQ(FindPackageVariable(*package, "Barcd4", "SomethingElse"), nullptr);
}

// In a host that links no package the variables found by name are the ones the package's code
// uses: a drag of a TPrintBarcode made by name sets Barcd4's overlay and clears it on release;
// Barqr4's, whose element is not placed with the mouse, stays nullptr.
TEST(PackageLoader, AHostFindsTheOverlayVariablesByNameAndSeesTheDrag) {
    const std::string dir = TempDir("package_host_variables");
    const std::string a = CopyOfPackage(dir, "a.so");
    // Runs in a separate program, since this test program is linked with the package and would
    // find its own variables. The words after the program name are steps carried out in order:
    // load the copy, drag the component, unload the copy.
    const TCommandResult r = RunCommand(ShellQuote(BARCD_PACKAGE_HOST) + " load " + a +
                                        " drag TPrintBarcode unload " + a);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // The whole output is compared, so the order counts: the overlay is set during the drag, back
    // to nullptr after it, and both are read before the package is unloaded.
    EXPECT_EQ(r.Out, "loaded " + a + "\n"
                     "Barcd4.TempPaintBox during the drag: set\n"
                     "Barqr4.TempPaintBox during the drag: nullptr\n"
                     "Barcd4.TempPaintBox after it: nullptr\n"
                     "Barqr4.TempPaintBox after it: nullptr\n"
                     "unloaded " + a + "\n");
}

TEST(PackageLoader, AsManyResourcesAsTheBoundAllowsAreTaken) {
    // The accepted side of the bound: 4096 resources load, while the file resources_past_limit is
    // refused as malformed.
    TPackagePtr package(&LoadPackage(Fake("resources_at_limit")));
    EXPECT_EQ(package->GetResources().size(), 4096u);
}

// A host that links no package: each loaded file is a module with classes of its own, and a
// second file whose classes have names the first registered is refused.
TEST(PackageLoader, InAHostLinkingNoPackageEachFileBringsItsOwnClasses) {
    const std::string dir = TempDir("package_host");
    const std::string a = CopyOfPackage(dir, "a.so");
    const std::string b = CopyOfPackage(dir, "b.so");
    // While a is loaded, b is refused because its classes have the same names. Once a is unloaded
    // b loads and serves the same names, and after b is gone a can be loaded again. That makes 17
    // steps; palette prints three lines and the others one each, hence the 19 lines expected
    // below.
    const std::string steps = "load " + a + " class TPrintBarcode draw TPrintBarcode load " + b +
                              " mapped " + b + " unload " + a + " mapped " + a + " load " + b +
                              " class TPrintBarcode draw TPrintBarcode palette unload " + b +
                              " mapped " + b + " load " + a + " unload " + a +
                              " class TPrintBarcode mapped " + a;
    const TCommandResult r = RunCommand(ShellQuote(BARCD_PACKAGE_HOST) + " " + steps);
    // The refused load of b is reported as a line of output and does not end the run, so the exit
    // code is still 0.
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    std::istringstream out(r.Out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 19u) << r.Out;
    EXPECT_EQ(lines[0], "loaded " + a);
    EXPECT_EQ(lines[1], "TPrintBarcode from " + a);
    // The message names the unit whose registration failed, the class name in conflict and the
    // file that holds it. The next line shows that the refused file was unmapped again.
    EXPECT_EQ(lines[3], "refused: " + b + ": Barcd4 cannot register its components: another class "
                                          "is already registered as TPrintBarcode (by " + a + ")");
    EXPECT_EQ(lines[4], b + " not mapped");
    EXPECT_EQ(lines[5], "unloaded " + a);
    EXPECT_EQ(lines[6], a + " not mapped");
    EXPECT_EQ(lines[7], "loaded " + b);
    // The same class name now leads to the other file, so no reference to the unloaded module was
    // kept under it.
    EXPECT_EQ(lines[8], "TPrintBarcode from " + b);
    EXPECT_EQ(lines[10], "Additional: TPrintBarcode");
    EXPECT_EQ(lines[11], "QReport: TQRBarcode");
    EXPECT_EQ(lines[12], "Data Access: TPrintBarcode");
    EXPECT_EQ(lines[13], "unloaded " + b);
    EXPECT_EQ(lines[14], b + " not mapped");
    EXPECT_EQ(lines[15], "loaded " + a);
    EXPECT_EQ(lines[16], "unloaded " + a);
    EXPECT_EQ(lines[17], "TPrintBarcode not registered");
    EXPECT_EQ(lines[18], a + " not mapped");
    // Both modules' TPrintBarcode drew the same symbol.
    EXPECT_EQ(lines[2].rfind("TPrintBarcode drew ", 0), 0u);
    EXPECT_EQ(lines[9], lines[2]);
    // Two empty drawings would also be equal, so the count of dark pixels must not be 0 for the
    // comparison above to mean anything.
    EXPECT_NE(lines[2], "TPrintBarcode drew 0 dark pixels");
}
