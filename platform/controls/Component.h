#pragma once
// TComponent: ownership (an owner frees what it owns), names unique among an owner's
// components, the component's state, and notification when a component goes away, so
// references to it can be cleared. The class registry creates components by class name.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/controls/OrderedSet.h"
#include "platform/core/Error.h"
#include "platform/core/Object.h"
#include "platform/controls/Published.h"
#include "platform/core/Api.h"

namespace barcd {

enum class TOperation { opInsert, opRemove };

enum TComponentStateFlag : unsigned { csLoading = 1u, csDesigning = 2u, csDestroying = 4u };
using TComponentState = unsigned;  // a set of TComponentStateFlag bits

// A component name that is not an identifier, or taken by another component of the owner.
class BARCD_API EComponentError : public EError {
public:
    explicit EComponentError(const std::string& message) : EError(TErrorKind::Component, message) {}
};

class BARCD_API TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& ClassType() const override { return ClassInfo(); }

    TComponent* GetOwner() const { return Owner; }
    // What it owns, in the order they were made.
    const TOrderedSet<TComponent>& GetComponents() const;
    const std::string& GetName() const { return Name; }
    // Empty, or an identifier no other component of the owner has (compared without case).
    void SetName(std::string value);
    // The owned component of that name (without regard to case), or nullptr.
    TComponent* FindComponent(std::string_view name) const;

    TComponentState GetComponentState() const { return State; }
    bool IsLoading() const { return State & csLoading; }
    bool IsDesigning() const { return State & csDesigning; }
    bool IsDestroying() const { return State & csDestroying; }
    // Design mode for this component and everything it owns.
    void SetDesigning(bool value);
    // Called by the streaming before its properties are read, and Loaded once the whole file
    // is read and its data sets are open. While loading, setters store what they are given
    // and draw nothing.
    void Loading() { State |= csLoading; }
    virtual void Loaded();

    // Where the component sits for files: a control's parent; none for others. Files nest
    // a component under its parent component, and place it there again when read.
    virtual TComponent* GetParentComponent() const { return nullptr; }
    // EComponentError when the component cannot sit on that parent (one that is not a
    // control sits on its owner only).
    virtual void SetParentComponent(TComponent* parent);

    // Asks that other be told (Notification with opRemove) when this component is destroyed.
    void FreeNotification(TComponent* other);
    void RemoveFreeNotification(TComponent* other);

protected:
    virtual void Notification(TComponent* AComponent, TOperation Operation);

private:
    struct TOwned;
    BARCD_LOCAL void RemoveComponent(TComponent* child);
    BARCD_LOCAL TOrderedSet<TComponent>& Notifies();

    TComponent* Owner;
    // Made with the first component owned or the first free notification, so that the many
    // components that own nothing carry two pointers.
    std::unique_ptr<TOwned> Owned;                          // freed with this component
    std::unique_ptr<TOrderedSet<TComponent>> FreeNotifies;  // told when it goes away
    std::string Name;
    TComponentState State = 0;
};

BARCD_API bool IsValidIdent(std::string_view name);

// ---- the class registry: component classes that files can create by name

// Registers a class with a factory once; registering it again does nothing. Another class
// under a registered name is an EComponentError.
BARCD_API void RegisterClass(const TClassInfo& info);
BARCD_API void UnregisterClass(const TClassInfo& info);
// The registered class of that name (without regard to case), or nullptr.
BARCD_API const TClassInfo* FindClass(std::string_view className);
BARCD_API std::vector<const TClassInfo*> RegisteredClasses();
// A new component of a registered class, owned by AOwner; EComponentError when unknown.
BARCD_API TComponent* CreateComponent(std::string_view className, TComponent* AOwner);

}  // namespace barcd
