#include "platform/controls/Component.h"

#include <algorithm>

namespace barcd {

namespace {
void Erase(std::vector<TComponent*>& list, TComponent* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
}  // namespace

TComponent::TComponent(TComponent* AOwner) : Owner(AOwner) {
    if (Owner) Owner->Components.push_back(this);
}

TComponent::~TComponent() {
    // Tell those that hold a reference, then free what this component owns.
    auto notifies = FreeNotifies;
    for (TComponent* other : notifies) {
        Erase(other->FreeNotifies, this);
        other->Notification(this, TOperation::opRemove);
    }
    while (!Components.empty()) delete Components.back();  // each removes itself
    if (Owner) {
        Owner->RemoveComponent(this);
        Owner->Notification(this, TOperation::opRemove);
    }
}

void TComponent::RemoveComponent(TComponent* child) { Erase(Components, child); }

void TComponent::FreeNotification(TComponent* other) {
    if (!other || other == this) return;
    if (std::find(FreeNotifies.begin(), FreeNotifies.end(), other) == FreeNotifies.end())
        FreeNotifies.push_back(other);
    // Both directions, so whichever goes first unhooks the other.
    if (std::find(other->FreeNotifies.begin(), other->FreeNotifies.end(), this) ==
        other->FreeNotifies.end())
        other->FreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* other) {
    if (!other) return;
    Erase(FreeNotifies, other);
    Erase(other->FreeNotifies, this);
}

void TComponent::Notification(TComponent*, TOperation) {}

}  // namespace barcd
