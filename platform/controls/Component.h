#pragma once
// TComponent: ownership (an owner frees what it owns) and notification when a component
// goes away, so references to it can be cleared.
#include <string>
#include <vector>

#include "platform/core/Object.h"

namespace barcd {

enum class TOperation { opInsert, opRemove };

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    TComponent* GetOwner() const { return Owner; }
    const std::vector<TComponent*>& GetComponents() const { return Components; }
    const std::string& GetName() const { return Name; }
    void SetName(std::string value) { Name = std::move(value); }

    // Asks that other be told (Notification with opRemove) when this component is destroyed.
    void FreeNotification(TComponent* other);
    void RemoveFreeNotification(TComponent* other);

protected:
    virtual void Notification(TComponent* AComponent, TOperation Operation);

private:
    void RemoveComponent(TComponent* child);

    TComponent* Owner;
    std::vector<TComponent*> Components;      // owned, freed with this component
    std::vector<TComponent*> FreeNotifies;    // told when this component goes away
    std::string Name;
};

}  // namespace barcd
