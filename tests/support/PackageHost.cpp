// package_host: a program linking only the host layer that loads packages at run time, as a
// development environment does, and says what it finds. The tests run it with a list of
// steps and read its lines:
//   load FILE       "loaded FILE" or "refused: <why>"
//   unload FILE     "unloaded FILE"
//   class NAME      "NAME from FILE" (the module holding the registered class) or
//                   "NAME not registered"
//   draw NAME       a component of that class made by name on a form, given the text
//                   12345670 and painted: "NAME drew N dark pixels"
//   drag NAME       a component of that class made by name on a form and pressed, then
//                   released: for each overlay variable of the loaded packages (found by its
//                   unit and name), "UNIT.VAR during the drag: set|nullptr" and
//                   "UNIT.VAR after it: set|nullptr"
//   palette         "PAGE: CLASS ..." for each page
//   mapped FILE     "FILE mapped" or "FILE not mapped" (in /proc/self/maps)
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls/Controls.h"
#include "platform/controls/Palette.h"
#include "platform/graphics/ImageDevice.h"
#include "platform/package/Package.h"

using namespace barcd;

namespace {

TPackage* Find(const std::string& file) {
    for (TPackage* p : LoadedPackages())
        if (p->GetFileName() == file) return p;
    return nullptr;
}

bool Mapped(const std::string& file) {
    const std::string real = std::filesystem::canonical(file).string();
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.size() >= real.size() && line.compare(line.size() - real.size(), real.size(), real) == 0)
            return true;
    return false;
}

int Draw(const std::string& className) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 400, 200);
    TComponent* c = CreateComponent(className, &form);
    auto* control = dynamic_cast<TControl*>(c);
    if (!control) throw EComponentError(className + " is not a control");
    control->SetParent(&form);
    control->SetBounds(10, 10, 300, 120);
    if (const TPropertyInfo* text = c->ClassType().Find("Text")) text->Set(*c, std::string("12345670"));
    form.PaintSettled();
    auto* image = dynamic_cast<TImageDevice*>(&form.GetSurface());
    int dark = 0;
    for (int y = 0; image && y < 200; ++y)
        for (int x = 0; x < 400; ++x) dark += image->PixelAt(x, y) == clBlack;
    return dark;
}

// The unit variables of type TPaintBox* of every loaded package, by their names.
std::vector<std::pair<std::string, TPaintBox**>> OverlayVariables() {
    std::vector<std::pair<std::string, TPaintBox**>> found;
    for (const TPackage* p : LoadedPackages())
        for (const TPackageVariable& v : p->GetVariables())
            if (v.Type == "TPaintBox*")
                found.emplace_back(v.Unit + "." + v.Name, static_cast<TPaintBox**>(
                                                              FindPackageVariable(*p, v.Unit, v.Name)));
    return found;
}

void Drag(const std::string& className) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 400, 200);
    auto* control = dynamic_cast<TControl*>(CreateComponent(className, &form));
    if (!control) throw EComponentError(className + " is not a control");
    control->SetParent(&form);
    control->SetBounds(10, 10, 300, 120);
    auto show = [](const char* when) {
        for (const auto& [name, variable] : OverlayVariables())
            std::cout << name << " " << when << ": " << (*variable ? "set" : "nullptr") << "\n";
    };
    form.MouseDownAt(TMouseButton::mbLeft, ssLeft, 100, 50);
    show("during the drag");
    form.MouseUpAt(TMouseButton::mbLeft, 0, 100, 50);
    show("after it");
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string step = argv[i];
        const std::string arg = step == "palette" || i + 1 >= argc ? "" : argv[++i];
        try {
            if (step == "load") {
                LoadPackage(arg);
                std::cout << "loaded " << arg << "\n";
            } else if (step == "unload") {
                TPackage* p = Find(arg);
                if (!p) throw EPackageError(arg + ": not loaded here");
                UnloadPackage(*p);
                std::cout << "unloaded " << arg << "\n";
            } else if (step == "class") {
                const TClassInfo* c = FindClass(arg);
                if (c) std::cout << arg << " from " << ModuleFileName(c) << "\n";
                else std::cout << arg << " not registered\n";
            } else if (step == "draw") {
                std::cout << arg << " drew " << Draw(arg) << " dark pixels\n";
            } else if (step == "drag") {
                Drag(arg);
            } else if (step == "palette") {
                for (const TPalettePage& page : PalettePages()) {
                    std::cout << page.Name << ":";
                    for (const TClassInfo* c : page.Classes) std::cout << " " << c->ClassName;
                    std::cout << "\n";
                }
            } else if (step == "mapped") {
                std::cout << arg << (Mapped(arg) ? " mapped\n" : " not mapped\n");
            } else {
                std::cerr << "package_host: unknown step " << step << "\n";
                return 2;
            }
        } catch (const std::exception& e) {
            std::cout << "refused: " << e.what() << "\n";
        }
    }
    return 0;
}
