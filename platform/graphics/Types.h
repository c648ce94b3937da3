#pragma once
// Basic value types of the host layer: colours, points, rectangles. Points, sizes and
// rectangles are in whole pixels of whatever they are given for: a device's pixels, a
// canvas's, or a control's parent's.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include "platform/core/Api.h"

namespace barcd {

// A platform colour: 0x00BBGGRR in the low 24 bits.
using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

constexpr int RedOf(TColor c) { return c & 0xFF; }
constexpr int GreenOf(TColor c) { return (c >> 8) & 0xFF; }
constexpr int BlueOf(TColor c) { return (c >> 16) & 0xFF; }
constexpr TColor RGBColor(int r, int g, int b) { return (b << 16) | (g << 8) | r; }

// "#rrggbb", as files and the command line write colours.
BARCD_API std::string ColorToHex(TColor c);
BARCD_API std::optional<TColor> ParseHexColor(std::string_view text);
// A platform colour name ("clWhite", "clNavy", ...; without regard to case).
BARCD_API std::optional<TColor> ColorFromName(std::string_view name);
// "#rrggbb" or a platform colour name.
BARCD_API std::optional<TColor> ParseColor(std::string_view text);

struct BARCD_API TPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct BARCD_API TSize {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

// Left and Top inclusive, Right and Bottom exclusive.
struct BARCD_API TRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    // In 64 bits: the sides may lie anywhere in the 32-bit range.
    std::int64_t Width() const { return std::int64_t{Right} - Left; }
    std::int64_t Height() const { return std::int64_t{Bottom} - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    // Moved by dx, dy pixels, each side clamped to the 32-bit range.
    TRect Offset(int dx, int dy) const;
    TRect Intersect(const TRect& o) const;
    TRect Union(const TRect& o) const;  // an empty side does not count
    friend bool operator==(const TRect&, const TRect&) = default;
};

}  // namespace barcd
