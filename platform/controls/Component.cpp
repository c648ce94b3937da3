/*
 * Ties components into ownership trees and creates them by class name. A constructor enters the
 * component in its owner's list, SetName keeps the owner's name index in step, and the destructor
 * tells the components linked by FreeNotification, frees what it owns and then leaves its owner.
 * The class registry is one table behind a mutex, where CreateComponent looks up a class and calls
 * its factory.
 */
#include "platform/controls/Component.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <unordered_map>

#include "platform/core/SameText.h"

namespace barcd {

// List holds every owned component, Names just the named ones, so a destroyed component has to
// leave both.
struct TComponent::TOwned {
    TOrderedSet<TComponent> List;
    std::unordered_map<std::string, TComponent*> Names;  // by SameTextKey
};

bool IsValidIdent(std::string_view name) {
    if (name.empty()) return false;
    auto first = static_cast<unsigned char>(name[0]);
    if (!(std::isalpha(first) || first == '_')) return false;
    // Tests the first character again, so a non-ASCII letter that the locale's isalpha accepts is
    // still refused.
    return std::all_of(name.begin(), name.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u < 0x80 && (std::isalnum(u) || u == '_');
    });
}

TComponent::TComponent(TComponent* AOwner) : Owner(AOwner) {
    if (!Owner) return;
    if (!Owner->Owned) Owner->Owned = std::make_unique<TOwned>();
    Owner->Owned->List.Insert(this);
}

TComponent::~TComponent() {
    State |= csDestroying;
    // Tell those that hold a reference, then free what this component owns.
    if (FreeNotifies) {
        for (TComponent* other : FreeNotifies->ToVector()) {
            // The link back is cut before the call, so other's destructor will not reach a
            // component that is gone.
            if (other->FreeNotifies) other->FreeNotifies->Erase(this);
            other->Notification(this, TOperation::opRemove);
        }
    }
    while (Owned && !Owned->List.empty()) delete Owned->List.back();  // each removes itself
    if (Owner) {
        // The derived parts are already destroyed here, so the owner can compare the pointer it is
        // given but not use it as the derived class.
        Owner->RemoveComponent(this);
        Owner->Notification(this, TOperation::opRemove);
    }
}

const TClassInfo& TComponent::ClassInfo() {
    static const TClassInfo info{"TComponent", nullptr, {}};
    return info;
}

// The checks come first, so a refused name leaves the old one in place. Changing "Bar" to "BAR"
// finds the component itself and is allowed.
void TComponent::SetName(std::string value) {
    if (value == Name) return;
    if (!value.empty() && !IsValidIdent(value))
        throw EComponentError(Quoted(value) + " is not a valid component name");
    if (Owner) {
        if (!value.empty()) {
            TComponent* other = Owner->FindComponent(value);
            if (other && other != this)
                throw EComponentError("a component named " + Echoed(value) + " already exists");
        }
        auto& names = Owner->Owned->Names;
        // Erase before insert: when just the case changes, both names have the same key, and the
        // reverse order would drop the new entry.
        if (!Name.empty()) names.erase(SameTextKey(Name));
        if (!value.empty()) names[SameTextKey(value)] = this;
    }
    Name = std::move(value);
}

const TOrderedSet<TComponent>& TComponent::GetComponents() const {
    static const TOrderedSet<TComponent> none;
    return Owned ? Owned->List : none;
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    if (name.empty() || !Owned) return nullptr;
    const auto it = Owned->Names.find(SameTextKey(name));
    return it == Owned->Names.end() ? nullptr : it->second;
}

void TComponent::SetDesigning(bool value) {
    if (value) State |= csDesigning;
    else State &= ~csDesigning;
    for (TComponent* c : GetComponents()) c->SetDesigning(value);
}

void TComponent::Loaded() { State &= ~csLoading; }

void TComponent::SetParentComponent(TComponent* parent) {
    // A component that is not a control sits on its owner.
    if (parent && parent != Owner)
        throw EComponentError(std::string(ClassType().ClassName) + " cannot be placed on a " +
                              std::string(parent->ClassType().ClassName));
}

void TComponent::RemoveComponent(TComponent* child) {
    Owned->List.Erase(child);
    if (!child->Name.empty()) Owned->Names.erase(SameTextKey(child->Name));
}

TOrderedSet<TComponent>& TComponent::Notifies() {
    if (!FreeNotifies) FreeNotifies = std::make_unique<TOrderedSet<TComponent>>();
    return *FreeNotifies;
}

// As the link goes both ways, this component is also told when other is destroyed.
void TComponent::FreeNotification(TComponent* other) {
    if (!other || other == this) return;
    // Both directions, so whichever goes first unhooks the other.
    Notifies().Insert(other);
    other->Notifies().Insert(this);
}

// Cuts the link both ways, so a request made by other ends too.
void TComponent::RemoveFreeNotification(TComponent* other) {
    if (!other) return;
    if (FreeNotifies) FreeNotifies->Erase(other);
    if (other->FreeNotifies) other->FreeNotifies->Erase(this);
}

void TComponent::Notification(TComponent*, TOperation) {}

// ---- class registry

namespace {

struct TRegistry {
    std::mutex Mutex;
    std::vector<const TClassInfo*> Classes;  // in registration order
};

// Built at first use, so a class may register while other static objects are still being set up.
TRegistry& Registry() {
    static TRegistry registry;
    return registry;
}

// The caller must hold Mutex.
const TClassInfo* FindLocked(TRegistry& r, std::string_view className) {
    for (const TClassInfo* c : r.Classes)
        if (SameText(c->ClassName, className)) return c;
    return nullptr;
}

}  // namespace

void RegisterClass(const TClassInfo& info) {
    if (!info.Factory)
        throw EComponentError(std::string(info.ClassName) + " cannot be created by name");
    TRegistry& r = Registry();
    std::lock_guard lock(r.Mutex);
    // A class is known by the address of its info, so a second info with the same name is refused
    // even if its contents match.
    if (const TClassInfo* known = FindLocked(r, info.ClassName)) {
        if (known == &info) return;
        throw EComponentError("another class is already registered as " +
                              std::string(info.ClassName));
    }
    r.Classes.push_back(&info);
}

void UnregisterClass(const TClassInfo& info) {
    TRegistry& r = Registry();
    std::lock_guard lock(r.Mutex);
    r.Classes.erase(std::remove(r.Classes.begin(), r.Classes.end(), &info), r.Classes.end());
}

const TClassInfo* FindClass(std::string_view className) {
    TRegistry& r = Registry();
    std::lock_guard lock(r.Mutex);
    return FindLocked(r, className);
}

std::vector<const TClassInfo*> RegisteredClasses() {
    TRegistry& r = Registry();
    std::lock_guard lock(r.Mutex);
    return r.Classes;
}

// FindClass has released the mutex before the factory runs, so a factory may use the registry
// itself.
TComponent* CreateComponent(std::string_view className, TComponent* AOwner) {
    const TClassInfo* info = FindClass(className);
    if (!info) throw EComponentError("class " + std::string(className) + " is not registered");
    return info->Factory(AOwner);
}

}  // namespace barcd
