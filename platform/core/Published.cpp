/*
 * Flattens a class and its ancestors into one property list, root class first, and searches that
 * list by name.
 */
#include "platform/core/Published.h"

namespace barcd {

std::vector<const TPropertyInfo*> TClassInfo::AllProperties() const {
    std::vector<const TPropertyInfo*> all = Parent ? Parent->AllProperties()
                                                   : std::vector<const TPropertyInfo*>{};
    for (const auto& p : Published) all.push_back(&p);
    return all;
}

const TPropertyInfo* TClassInfo::Find(std::string_view name) const {
    // Case matters, and an ancestor's property is found before a descendant's of the same name.
    for (const auto* p : AllProperties())
        if (p->Name == name) return p;
    return nullptr;
}

}  // namespace barcd
