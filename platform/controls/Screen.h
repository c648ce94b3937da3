#pragma once
// The screen: its resolution, which the host may set.
#include <atomic>
#include "platform/core/Api.h"

namespace barcd {

class BARCD_API TScreen {
public:
    int GetPixelsPerInch() const { return PixelsPerInch.load(std::memory_order_relaxed); }
    void SetPixelsPerInch(int value) { PixelsPerInch.store(value, std::memory_order_relaxed); }

private:
    std::atomic<int> PixelsPerInch{96};
};

BARCD_API extern TScreen Screen;

}  // namespace barcd
