/*
 * Keeps one shared palette of pages and the classes on them, recording for each class which
 * registrants put it there. RegisterComponents checks a whole call, then adds to the page list and
 * to a separate class list that tracks registration by name. The registrant is taken from the
 * scope object alive on the calling thread, or is null when there is none. PalettePages copies out
 * the pages, whole or for one registrant, and UnregisterComponents takes a registrant out of both
 * lists, dropping what nobody holds any more. One mutex guards all of this shared state.
 */
#include "platform/controls/Palette.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace barcd {

namespace {

struct TEntry {
    const TClassInfo* Class;
    std::vector<TPaletteOwner> Owners;  // each registrant once
};

struct TPage {
    std::string Name;
    std::vector<TEntry> Entries;
};

// A class the palette knows, with who registered it and whether its registration by name
// was the palette's doing (then it goes when its last registrant does).
struct TKnownClass {
    // Tracked apart from the page entries because one class may stand on several pages but has a
    // single registration by name.
    const TClassInfo* Class;
    std::vector<TPaletteOwner> Owners;
    bool RegisteredHere = false;
};

struct TPalette {
    // Guards the other members. The helpers that take a TPalette don't lock, so their callers must
    // already hold it; it isn't recursive, so code holding it must not call the public functions
    // here.
    std::mutex Mutex;
    std::vector<TPage> Pages;
    std::vector<TKnownClass> Classes;
    std::map<TPaletteOwner, std::string> OwnerNames;
};

TPalette& Palette() {
    // Built on first use, so registrations made while other files' static objects are being
    // constructed already find it ready.
    static TPalette palette;
    return palette;
}

// The innermost live scope of this thread. Being per thread, it is read and changed without
// needing the mutex.
thread_local TRegistrationScope* CurrentScope = nullptr;

template <class T>
void AddOnce(std::vector<T>& v, const T& x) {
    if (std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
}

template <class T>
bool Remove(std::vector<T>& v, const T& x) {
    auto it = std::find(v.begin(), v.end(), x);
    if (it == v.end()) return false;
    v.erase(it);
    return true;
}

std::string OwnerName(const TPalette& p, TPaletteOwner owner) {
    auto it = p.OwnerNames.find(owner);
    // The null owner is never given a name, so it is reported as the program.
    return it == p.OwnerNames.end() ? std::string("the program") : it->second;
}

// When all is true, owner is ignored. Otherwise entries are filtered: with A held by registrant 1
// and B by 1 and 2, asking for 2 gives a page with B alone. A page left with no classes is
// omitted.
std::vector<TPalettePage> Pages(const TPalette& p, bool all, TPaletteOwner owner) {
    std::vector<TPalettePage> pages;
    for (const TPage& page : p.Pages) {
        TPalettePage out{page.Name, {}};
        for (const TEntry& e : page.Entries)
            if (all || std::find(e.Owners.begin(), e.Owners.end(), owner) != e.Owners.end())
                out.Classes.push_back(e.Class);
        if (!out.Classes.empty()) pages.push_back(std::move(out));
    }
    return pages;
}

}  // namespace

void RegisterComponents(std::string_view page, std::span<const TClassInfo* const> classes) {
    // Recorded ahead of every check below, since any of them may throw and the scope must still
    // show the call.
    if (CurrentScope)
        CurrentScope->Made.push_back({std::string(page), {classes.begin(), classes.end()}});
    if (page.empty()) throw EComponentError("components need a palette page name");
    TPalette& p = Palette();
    std::lock_guard lock(p.Mutex);
    // Everything is checked before anything changes, so a refused call leaves no trace.
    for (const TClassInfo* c : classes) {
        if (!c) throw EComponentError("no class given for the palette page " + std::string(page));
        if (!c->Factory)
            throw EComponentError(std::string(c->ClassName) + " cannot be created by name");
        // Finding the very same class is fine: it may be on another page or come from another
        // registrant. Only a different class under that name is a conflict.
        const TClassInfo* known = FindClass(c->ClassName);
        if (known && known != c) {
            std::string by = "the program";
            // A class registered by name without the palette isn't in this list, so the message
            // then falls back to the program.
            for (const TKnownClass& k : p.Classes)
                if (k.Class == known && !k.Owners.empty()) by = OwnerName(p, k.Owners.front());
            throw EComponentError("another class is already registered as " +
                                  std::string(c->ClassName) + " (by " + by + ")");
        }
    }
    // Null counts as a registrant like any other, so the program's own classes are held by an
    // entry in Owners too.
    const TPaletteOwner owner = CurrentScope ? CurrentScope->Owner : nullptr;
    auto pageIt = std::find_if(p.Pages.begin(), p.Pages.end(),
                               [&](const TPage& pg) { return pg.Name == page; });
    // pageIt stays valid through the loop below because no page is added there; the iterators into
    // Classes and Entries are looked up afresh for each class, as an insertion may move those
    // vectors.
    if (pageIt == p.Pages.end()) pageIt = p.Pages.insert(p.Pages.end(), TPage{std::string(page), {}});
    for (const TClassInfo* c : classes) {
        auto known = std::find_if(p.Classes.begin(), p.Classes.end(),
                                  [&](const TKnownClass& k) { return k.Class == c; });
        if (known == p.Classes.end()) {
            // Must be asked before RegisterClass, after which the name would be found in any case.
            // The answer decides whether unregistering may later remove the name.
            const bool wasRegistered = FindClass(c->ClassName) != nullptr;
            RegisterClass(*c);
            known = p.Classes.insert(p.Classes.end(), TKnownClass{c, {}, !wasRegistered});
        }
        AddOnce(known->Owners, owner);
        auto entry = std::find_if(pageIt->Entries.begin(), pageIt->Entries.end(),
                                  [&](const TEntry& e) { return e.Class == c; });
        if (entry == pageIt->Entries.end())
            entry = pageIt->Entries.insert(pageIt->Entries.end(), TEntry{c, {}});
        AddOnce(entry->Owners, owner);
    }
}

void RegisterComponents(std::string_view page, std::initializer_list<const TClassInfo*> classes) {
    RegisterComponents(page, std::span<const TClassInfo* const>(classes.begin(), classes.size()));
}

std::vector<TPalettePage> PalettePages() {
    TPalette& p = Palette();
    std::lock_guard lock(p.Mutex);
    return Pages(p, true, nullptr);
}

std::vector<TPalettePage> PalettePages(TPaletteOwner owner) {
    TPalette& p = Palette();
    std::lock_guard lock(p.Mutex);
    return Pages(p, false, owner);
}

TRegistrationScope::TRegistrationScope(TPaletteOwner owner, std::string ownerName)
    : Owner(owner), Previous(CurrentScope) {
    TPalette& p = Palette();
    std::lock_guard lock(p.Mutex);
    // The name outlives the scope, so a later conflict can still say who registered the class; it
    // is dropped in UnregisterComponents. Reusing an owner replaces its name.
    if (owner) p.OwnerNames[owner] = std::move(ownerName);
    CurrentScope = this;
}

// Scopes nest like a stack: each must end on the thread that made it, in reverse order of
// creation, or CurrentScope would point to the wrong one.
TRegistrationScope::~TRegistrationScope() { CurrentScope = Previous; }

void UnregisterComponents(TPaletteOwner owner) {
    TPalette& p = Palette();
    std::lock_guard lock(p.Mutex);
    for (TPage& page : p.Pages) {
        for (TEntry& e : page.Entries) Remove(e.Owners, owner);
        std::erase_if(page.Entries, [](const TEntry& e) { return e.Owners.empty(); });
    }
    std::erase_if(p.Pages, [](const TPage& page) { return page.Entries.empty(); });
    // Runs before the emptied records are erased, because RegisteredHere is needed here. If
    // registrants 1 and 2 both hold a class, removing 1 leaves it registered, and removing 2 then
    // unregisters it, unless it had its name before the palette saw it.
    for (TKnownClass& k : p.Classes)
        if (Remove(k.Owners, owner) && k.Owners.empty() && k.RegisteredHere)
            UnregisterClass(*k.Class);
    std::erase_if(p.Classes, [](const TKnownClass& k) { return k.Owners.empty(); });
    p.OwnerNames.erase(owner);
}

}  // namespace barcd
