#pragma once
// Code 128 text to symbol values: start, FNC1 for EAN-128, data in sets A, B and C, check.
#include <array>
#include <cstdint>
#include <string_view>
#include "platform/core/Api.h"

namespace barcd {

inline constexpr int Code128Capacity = 400;

enum class TCode128Problem : std::uint8_t {
    None,
    UnencodableCharacter,  // a character code 128 to 255: no code set holds it
    TooLong,               // the text needs more values than the list holds
};

struct BARCD_API TCode128Values {
    std::array<std::uint8_t, Code128Capacity> Values{};
    int Count = 0;
    TCode128Problem Problem = TCode128Problem::None;
    int BadPosition = 0;  // 1-based position of the unencodable character
};

// Fills the list without allocating. On a problem the list is not to be drawn.
BARCD_API void EncodeCode128(std::string_view Text, bool Ean128, TCode128Values& Result);

// Six module widths (bar, space, bar, space, bar, space) of a value 0 to 105.
BARCD_API const std::array<std::uint8_t, 6>& Code128Pattern(int value);
// The stop character, bar first, 13 modules.
inline constexpr std::array<std::uint8_t, 7> Code128StopPattern = {2, 3, 3, 1, 1, 1, 2};

// Helpers of the set selection, positions 1-based as the rules count them.
BARCD_API int CharValue(unsigned char c);
BARCD_API bool FourDigitsAt(std::string_view Text, int p);
BARCD_API int NextDigitRun(std::string_view Text, int p);
BARCD_API bool PrefersCodeB(std::string_view Text, int p);

}  // namespace barcd
