#pragma once
// The component palette: the classes a development environment offers, by page. Packages put
// their classes here through their registration routines (RegisterComponents), and each class
// is made creatable by name (RegisterClass) too. What a package's registration added goes
// again when the package is unloaded.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/controls/Component.h"
#include "platform/core/Api.h"

namespace barcd {

struct BARCD_API TPalettePage {
    std::string Name;
    std::vector<const TClassInfo*> Classes;  // in registration order
};

// Puts the classes on the page (made when first named; pages keep the order of their first
// registration), each once: a class already on the page keeps its place. Each class is also
// registered by name; a different class under a registered name is an EComponentError naming
// who registered it, and nothing of that call is kept.
BARCD_API void RegisterComponents(std::string_view page, std::span<const TClassInfo* const> classes);
BARCD_API void RegisterComponents(std::string_view page, std::initializer_list<const TClassInfo*> classes);

// The whole palette, or the part one registrant put there.
BARCD_API std::vector<TPalettePage> PalettePages();

// Who a registration belongs to: a loaded package, or nullptr for the program itself.
using TPaletteOwner = const void*;
BARCD_API std::vector<TPalettePage> PalettePages(TPaletteOwner owner);

// One RegisterComponents call, as it was made.
struct BARCD_API TRegistrationCall {
    std::string Page;
    std::vector<const TClassInfo*> Classes;
};

// While one exists on a thread, what RegisterComponents does on that thread belongs to owner,
// named in messages as ownerName (a package's file), and the calls made are kept, refused
// ones too.
class BARCD_API TRegistrationScope {
public:
    TRegistrationScope(TPaletteOwner owner, std::string ownerName);
    ~TRegistrationScope();
    TRegistrationScope(const TRegistrationScope&) = delete;
    TRegistrationScope& operator=(const TRegistrationScope&) = delete;

    const std::vector<TRegistrationCall>& Calls() const { return Made; }

private:
    friend void RegisterComponents(std::string_view, std::span<const TClassInfo* const>);
    TPaletteOwner Owner;
    TRegistrationScope* Previous;
    std::vector<TRegistrationCall> Made;
};

// Takes off the palette what owner registered (a class stays where another registrant put it
// too), and unregisters the classes whose registration by name came from the palette and
// that no registrant keeps any more.
BARCD_API void UnregisterComponents(TPaletteOwner owner);

}  // namespace barcd
