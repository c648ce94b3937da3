#pragma once
#include "platform/core/Api.h"
// Root of every host-layer object that can be a drawing target, so targets can be told
// apart by their kind at run time; and of every object with published properties.

namespace barcd {

struct TClassInfo;

class BARCD_API TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// An object whose published properties can be stored and read back.
class BARCD_API TPersistent : public TObject {
public:
    // The description of the object's own class (its most derived one).
    virtual const TClassInfo& ClassType() const = 0;
};

}  // namespace barcd
