#pragma once
// Root of every host-layer object that can be a drawing target, so targets can be told
// apart by their kind at run time.

namespace barcd {

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

}  // namespace barcd
