// barcd package: a package loaded as a development environment loads it, and what it holds
// shown: description, version, units, required packages, resources and palette pages; its
// palette bitmap enlarged into a PNG. Also where form and report files get their component
// classes from.
#include <dlfcn.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Barreg4/Package.h"
#include "cli/Command.h"
#include "cli/Numbers.h"
#include "cli/Usage.h"
#include "platform/controls/Controls.h"
#include "platform/data/DataClasses.h"
#include "platform/graphics/ImageDevice.h"
#include "platform/graphics/Canvas.h"
#include "platform/package/Resources.h"
#include "platform/report/ReportClasses.h"

namespace barcd::cli {

namespace {

// Whether the package's code is part of this very module (barcd holds its own copy, or the
// libraries are static), rather than a shared library it links.
bool PackageLinkedIn() {
    // dladdr reports the base address of the module an address lies in. Equal bases mean the
    // package's table and this function were loaded as one file. A failed lookup gives false, as
    // if the package were a separate library.
    Dl_info package{}, here{};
    return dladdr(reinterpret_cast<const void*>(&GetPackageInfoTable), &package) &&
           dladdr(reinterpret_cast<const void*>(&PackageLinkedIn), &here) &&
           package.dli_fbase == here.dli_fbase;
}

// The shared package barcd is built with: installed beside barcd's libraries, or else where
// the build made it; "" when neither is there (libraries built static).
std::string SharedPackageFile() {
    namespace fs = std::filesystem;
    if (std::string_view(BARCD_BUILT_PACKAGE).empty()) return "";
    std::error_code ec;
    // The link leads to the running binary whatever the working directory or the name it was
    // started by, so the installed package is found relative to the program, even in a tree that
    // has been moved.
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path installed =
            program.parent_path() / BARCD_PROGRAM_TO_PACKAGE / BARCD_PACKAGE_FILE_NAME;
        // Normalising folds the ".." steps out of the path shown to the user: /usr/bin/../lib/x
        // becomes /usr/lib/x. A failed existence check counts as absent and falls through to the
        // build's own path.
        if (fs::exists(installed, ec)) return installed.lexically_normal().string();
    }
    if (fs::exists(BARCD_BUILT_PACKAGE, ec)) return BARCD_BUILT_PACKAGE;
    return "";
}

}  // namespace

// The result may be empty when the package is linked in and no shared copy is found.
// TPackageRun::Run tests for that before it loads anything.
std::string LinkedPackageFile() {
    if (PackageLinkedIn()) return SharedPackageFile();
    return ModuleFileName(reinterpret_cast<const void*>(&GetPackageInfoTable));
}

void RegisterFileClasses() {
    RegisterControlClasses();
    RegisterDataClasses();
    RegisterReportClasses();
}

// An empty packageFile means barcd's own package. The platform's classes are registered first in
// either case. A null result is not a failure: it says the package is part of barcd and there was
// no module to load.
TPackagePtr UseFileClasses(const std::string& packageFile) {
    RegisterFileClasses();
    // Linked into barcd itself, the package is no module to load: its units register as a
    // loader would have them, for the rest of the run.
    if (packageFile.empty() && PackageLinkedIn()) {
        const TPackageInfoTable* table = GetPackageInfoTable();
        // A unit without a Register function has nothing to register and is passed over.
        for (std::uint32_t i = 0; i < table->UnitCount; ++i)
            if (table->Units[i].Register) table->Units[i].Register();
        return nullptr;
    }
    return TPackagePtr(&LoadPackage(packageFile.empty() ? LinkedPackageFile() : packageFile));
}

// packageFile is bound by reference and must outlive the parsing. Left empty when the option is
// absent, it makes UseFileClasses choose barcd's own package.
void AddPackageOption(CLI::App& command, std::string& packageFile) {
    command.add_option("--package", packageFile,
                       "The package whose component classes the file may use (default: the one "
                       "barcd is built with)");
}

namespace {

// A unit's name with its flags in words: one with the start-up flag and a Register function reads
// "Name (start-up unit, has Register)", and one with neither these nor other flags is the bare
// name.
std::string UnitText(const TPackageUnit& u) {
    std::string flags;
    auto add = [&](const char* what) { flags += (flags.empty() ? "" : ", ") + std::string(what); };
    if (u.Flags & BARCD_UNIT_STARTUP) add("start-up unit");
    if (u.Flags & BARCD_UNIT_EXPLICIT) add("registration unit, listed explicitly");
    if (u.Flags & BARCD_UNIT_IMPLICIT) add("brought in through another unit");
    if (u.HasRegister) add("has Register");
    return u.Name + (flags.empty() ? "" : " (" + flags + ")");
}

// Starts as an array so that a unit without flags prints [] and not null, and readers of the JSON
// can loop over it unconditionally.
nlohmann::ordered_json UnitFlags(std::uint32_t flags) {
    auto out = nlohmann::ordered_json::array();
    if (flags & BARCD_UNIT_EXPLICIT) out.push_back("explicit");
    if (flags & BARCD_UNIT_IMPLICIT) out.push_back("implicit");
    if (flags & BARCD_UNIT_STARTUP) out.push_back("startup");
    return out;
}

// Empty for a package that is not among the host packages. The JSON keeps that empty string, while
// the text output leaves the parentheses out.
std::string StandsFor(const std::string& name) {
    for (const THostPackage& h : HostPackages())
        if (h.Name == name) return std::string(h.StandsFor);
    return "";
}

// Only this one language has a name here; for others VersionLines shows just the number.
std::string LanguageName(std::uint16_t language) {
    return language == 0x0409 ? "US English" : "";
}

// The mask keeps four hex digits at most, so the text is six characters plus the terminator and
// fits the buffer: 1033 gives 0x0409.
std::string Hex4(unsigned n) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", n & 0xFFFF);
    return text;
}

// The palette bitmap of a class: the BITMAP resource named as the class, in capitals.
std::string BitmapName(std::string_view className) {
    std::string name(className);
    // Only a to z are changed, by hand, so the result does not depend on the locale: "TEdit"
    // becomes "TEDIT".
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return name;
}

// What barcd package says of a package, read once.
struct TPackageFacts {
    std::string File;
    // Pages below holds pointers to class records, so the package travels with them. Members are
    // destroyed in reverse order, which makes this one outlast the pages and bitmaps read from it.
    TPackagePtr Package;
    std::string Description;
    // Empty when the package has no version resource. The JSON then has no "version" key, and the
    // text says "none".
    std::optional<TVersionResource> Version;
    std::vector<TPalettePage> Pages;
    // The palette bitmaps its classes have, in palette order.
    std::vector<std::pair<std::string, TResourceBitmap>> Bitmaps;
};

// The command's options and the work done with them. The parser fills the public fields, then Run
// reads the package once into a TPackageFacts, which the printing and the bitmap writing share.
struct TPackageRun {
    std::string File;
    std::string Bitmap;
    // Kept as text so that IntegerOption reads it by the same strict rules as barcd's other
    // numbers.
    std::string ScaleText = "8";
    bool Json = false;

    int Run() {
        // Checked before the package is loaded, and even without --bitmap, so a bad value stops
        // the command before it has printed anything.
        const int scale = static_cast<int>(IntegerOption("--scale", ScaleText, 1, 64));
        if (File.empty() && LinkedPackageFile().empty())
            throw EUsage("package: this barcd holds its package linked in, not as a file to "
                         "load; give a package file (libbarcd-package.so)");
        const TPackageFacts facts = Read();
        if (Json) PrintJson(facts);
        else PrintText(facts);
        // Comes after the listing, so a package without a palette bitmap is still described before
        // the error is raised.
        if (!Bitmap.empty()) WriteBitmap(facts, scale);
        return ExitDone;
    }

private:
    // Gathers everything that is shown. The package goes into the facts first, since the later
    // steps read from it through p.
    TPackageFacts Read() const {
        TPackageFacts f;
        const std::string file = File.empty() ? LinkedPackageFile() : File;
        f.File = file;
        f.Package.reset(&LoadPackage(file));
        const TPackage& p = *f.Package;
        // The package's own description is the fallback; a DESCRIPTION resource, when there is
        // one, replaces it.
        f.Description = p.GetDescription();
        if (auto text = FindPackageResource(p, BARCD_RESOURCE_RCDATA, "DESCRIPTION"))
            f.Description = Utf16ResourceText(*text);
        if (auto bytes = FindPackageResource(p, BARCD_RESOURCE_VERSION, "1"))
            f.Version = ReadVersionResource(*bytes);
        f.Pages = p.GetPalettePages();
        for (const TPalettePage& page : f.Pages)
            for (const TClassInfo* c : page.Classes) {
                const std::string name = BitmapName(c->ClassName);
                // A class may stand on several pages, and two names may differ only in case. Each
                // capitalised name is taken once, at its first place in the palette, so that order
                // also decides which bitmap --bitmap writes. Classes without a bitmap are left
                // out.
                bool seen = false;
                for (const auto& b : f.Bitmaps) seen = seen || b.first == name;
                if (seen) continue;
                if (auto bytes = FindPackageResource(p, BARCD_RESOURCE_BITMAP, name))
                    f.Bitmaps.emplace_back(name, ReadBitmapResource(*bytes));
            }
        return f;
    }

    // Builds the whole document before printing, so an exception on the way leaves no half-written
    // JSON on standard output. ordered_json keeps the keys in the order they are added here, and
    // lists without entries are set to arrays first so that they print as [].
    static void PrintJson(const TPackageFacts& f) {
        const TPackage& p = *f.Package;
        const std::string& file = f.File;
        const std::string& description = f.Description;
        const auto& version = f.Version;
        const auto& bitmaps = f.Bitmaps;
        const auto& pages = f.Pages;

        nlohmann::ordered_json j;
        j["file"] = file;
        j["description"] = description;
        if (version) {
            nlohmann::ordered_json v;
            v["fileVersion"] = VersionText(version->FileVersion);
            v["productVersion"] = VersionText(version->ProductVersion);
            v["language"] = version->Language;
            v["codePage"] = version->CodePage;
            // Made an object at once, so a version without strings prints {} and not null.
            v["strings"] = nlohmann::ordered_json::object();
            for (const auto& [key, value] : version->Strings) v["strings"][key] = value;
            j["version"] = v;
        }
        j["units"] = nlohmann::ordered_json::array();
        for (const TPackageUnit& u : p.GetUnits())
            j["units"].push_back(
                {{"name", u.Name}, {"flags", UnitFlags(u.Flags)}, {"register", u.HasRegister}});
        j["requires"] = nlohmann::ordered_json::array();
        for (const std::string& r : p.GetRequires())
            j["requires"].push_back({{"name", r}, {"standsFor", StandsFor(r)}});
        j["resources"] = nlohmann::ordered_json::array();
        for (const TPackageResource& r : p.GetResources())
            j["resources"].push_back({{"type", r.Type}, {"name", r.Name}, {"size", r.Data.size()}});
        j["variables"] = nlohmann::ordered_json::array();
        for (const TPackageVariable& v : p.GetVariables())
            j["variables"].push_back(
                {{"unit", v.Unit}, {"name", v.Name}, {"type", v.Type}, {"symbol", v.Symbol}});
        j["bitmaps"] = nlohmann::ordered_json::array();
        for (const auto& [name, b] : bitmaps)
            j["bitmaps"].push_back({{"name", name},
                                    {"width", b.Width},
                                    {"height", b.Height},
                                    {"colours", b.Colours.size()},
                                    {"bitsPerPixel", b.BitCount}});
        j["palette"] = nlohmann::ordered_json::array();
        for (const TPalettePage& page : pages) {
            auto classes = nlohmann::ordered_json::array();
            for (const TClassInfo* c : page.Classes) classes.push_back(c->ClassName);
            j["palette"].push_back({{"page", page.Name}, {"classes", classes}});
        }
        std::cout << j.dump(2) << "\n";
    }

    // The first line joins the numbers, for example "language 0x0409 (US English)" within it; each
    // remaining string gets a line of its own.
    static std::vector<std::string> VersionLines(const TVersionResource& version) {
        std::string line = "file " + VersionText(version.FileVersion) + ", product " +
                           VersionText(version.ProductVersion) + ", language " +
                           Hex4(version.Language);
        if (!LanguageName(version.Language).empty())
            line += " (" + LanguageName(version.Language) + ")";
        line += ", code page " + std::to_string(version.CodePage);
        std::vector<std::string> lines = {line};
        // Empty strings say nothing, and the two version strings would repeat what the first line
        // already gives from the numeric fields.
        for (const auto& [key, value] : version.Strings)
            if (!value.empty() && key != "FileVersion" && key != "ProductVersion")
                lines.push_back(key + ": " + value);
        return lines;
    }

    static void PrintText(const TPackageFacts& f) {
        const TPackage& p = *f.Package;
        const auto& bitmaps = f.Bitmaps;
        // Prints a title with the first entry beside it and the others below. The indent is 13
        // spaces, the width of each title with its padding, so a new title must be padded to 13 as
        // well or its entries will not line up.
        auto list = [](const char* title, const std::vector<std::string>& lines) {
            std::cout << title;
            if (lines.empty()) std::cout << "none\n";
            for (std::size_t i = 0; i < lines.size(); ++i)
                std::cout << (i ? "             " : "") << lines[i] << "\n";
        };
        std::cout << "Package:     " << f.File << "\n";
        std::cout << "Description: " << f.Description << "\n";
        if (f.Version) list("Version:     ", VersionLines(*f.Version));
        else std::cout << "Version:     none\n";
        std::vector<std::string> units, required, resources, variables, palette;
        for (const TPackageUnit& u : p.GetUnits()) units.push_back(UnitText(u));
        for (const std::string& r : p.GetRequires()) {
            const std::string what = StandsFor(r);
            required.push_back(r + (what.empty() ? "" : " (" + what + ")"));
        }
        for (const TPackageResource& r : p.GetResources()) {
            std::string line = r.Type + " " + r.Name + ", " + std::to_string(r.Data.size()) + " bytes";
            // Adds size and colours to a resource that was read as a class's bitmap. Type and name
            // must both match, because resources of different types may share a name. A bitmap
            // that belongs to no palette class shows only its bytes.
            for (const auto& [name, b] : bitmaps)
                if (name == r.Name && r.Type == BARCD_RESOURCE_BITMAP)
                    line += ": " + std::to_string(b.Width) + " x " + std::to_string(b.Height) +
                            ", " + std::to_string(b.Colours.size()) + " colours, " +
                            std::to_string(b.BitCount) + " bits per pixel";
            resources.push_back(line);
        }
        for (const TPackageVariable& v : p.GetVariables())
            variables.push_back(v.Unit + "." + v.Name + ": " + v.Type + ", exported as " + v.Symbol);
        for (const TPalettePage& page : f.Pages) {
            std::string line = page.Name + ":";
            for (const TClassInfo* c : page.Classes) line.append(" ").append(c->ClassName);
            palette.push_back(line);
        }
        list("Units:       ", units);
        list("Requires:    ", required);
        list("Resources:   ", resources);
        list("Variables:   ", variables);
        list("Palette:     ", palette);
    }

    // Writes the first bitmap in palette order, each pixel drawn as a square of scale by scale. A
    // package whose classes have none is an EPackageError, so front() below is reached only with a
    // bitmap present.
    void WriteBitmap(const TPackageFacts& f, int scale) const {
        if (f.Bitmaps.empty()) throw EPackageError(f.File + ": no class on its palette has a bitmap");
        const TResourceBitmap& b = f.Bitmaps.front().second;
        // A bitmap of 24 x 24 at the default scale of 8 gives an image of 192 x 192.
        TImageDevice image(b.Width * scale, b.Height * scale, 96, 96);
        TCanvas canvas(&image);
        for (int y = 0; y < b.Height; ++y)
            for (int x = 0; x < b.Width; ++x) {
                // Pen and brush take the same colour, since a rectangle is outlined with one and
                // filled with the other; otherwise each square would get a border. At scale 8 the
                // pixel at x 2, y 1 spans 16 to 24 across and 8 to 16 down.
                canvas.Pen.Color = canvas.Brush.Color = b.PixelAt(x, y);
                canvas.Rectangle(x * scale, y * scale, (x + 1) * scale, (y + 1) * scale);
            }
        image.SavePng(Bitmap);
    }
};

}  // namespace

TCommand AddPackageCommand(CLI::App& app) {
    // The options below hold references into this object and are filled in only when the command
    // line is parsed, after this function has returned. The returned lambda shares ownership,
    // which keeps the object alive until the command has run.
    auto run = std::make_shared<TPackageRun>();
    CLI::App* c = app.add_subcommand(
        "package", "Load a package as a development environment does and show what it holds: "
                   "description, version, units, required packages, resources, exported variables, "
                   "palette pages");
    // Without leading dashes the name makes a positional argument. Left out, File stays empty and
    // Read takes barcd's own package.
    c->add_option("file", run->File, "The package (default: the one barcd is built with)");
    c->add_flag("--json", run->Json, "Print the same as JSON");
    c->add_option("--bitmap", run->Bitmap, "Write the palette bitmap, enlarged, to this PNG");
    // The default shown in the help is taken from ScaleText as it stands at this call, so the two
    // cannot differ.
    c->add_option("--scale", run->ScaleText, "How many times --bitmap enlarges it (1-64)")
        ->capture_default_str();
    c->footer("Examples:\n"
              "  barcd package\n"
              "  barcd package --json\n"
              "  barcd package --bitmap palette.png --scale 8");
    return {c, [run] { return run->Run(); }};
}

}  // namespace barcd::cli
