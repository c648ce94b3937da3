#pragma once
// The fifteen symbologies, in the order their one-byte values give them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "platform/core/Api.h"

namespace barcd {

enum class TBarCodeType : std::uint8_t {
    Code39 = 0,
    Interleaved2Of5 = 1,
    Code128 = 2,
    PostNet = 3,
    PostnetZip = 4,
    PostNetZipPlus4 = 5,
    Postnet11 = 6,
    EAN = 7,
    EAN8 = 8,
    EAN13 = 9,
    ITF14 = 10,
    FIMA = 11,
    FIMB = 12,
    FIMC = 13,
    EAN128 = 14,
};

inline constexpr int BarCodeTypeCount = 15;

// The value's name ("Code39", ...); empty for a value above 14.
BARCD_API std::string_view BarCodeTypeName(TBarCodeType type);
// The fifteen names by value, as property descriptions list them.
BARCD_API std::vector<std::string_view> BarCodeTypeNames();
// Case-insensitive lookup of a name.
BARCD_API std::optional<TBarCodeType> ParseBarCodeType(std::string_view name);

}  // namespace barcd
