/*
 * Converts colours between 0x00BBGGRR integers, #rrggbb text and platform names, and does the
 * rectangle arithmetic used for clipping and bounds. Text that is no colour gives an empty
 * optional, not an exception. Rectangle methods return new values and leave their operands alone.
 */
#include "platform/graphics/Types.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/Rounding.h"
#include "platform/core/SameText.h"

namespace barcd {

std::string ColorToHex(TColor c) {
    // Seven characters and the terminating null. Red is the low byte, so 0x800000 gives #000080.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", RedOf(c), GreenOf(c), BlueOf(c));
    return buf;
}

std::optional<TColor> ParseHexColor(std::string_view text) {
    // The exact length keeps the indexing below in range; short forms such as #fff are refused.
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
        int v = 0;
        for (int k = 0; k < 2; ++k) {
            char ch = text[1 + 2 * i + k];
            int d;
            if (ch >= '0' && ch <= '9') d = ch - '0';
            else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
            else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
            else return std::nullopt;
            // The first digit is the high one: 1a gives 1 * 16 + 10 = 26.
            v = v * 16 + d;
        }
        rgb[i] = v;
    }
    return RGBColor(rgb[0], rgb[1], rgb[2]);
}

namespace {

struct TNamedColor {
    std::string_view Name;
    TColor Color;
};

// The platform's named colours, as 0x00BBGGRR.
constexpr TNamedColor NamedColors[] = {
    {"clBlack", 0x000000},   {"clMaroon", 0x000080}, {"clGreen", 0x008000},
    {"clOlive", 0x008080},   {"clNavy", 0x800000},   {"clPurple", 0x800080},
    {"clTeal", 0x808000},    {"clGray", 0x808080},   {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},     {"clLime", 0x00FF00},   {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},    {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},   {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},   {"clMedGray", 0xA4A0A0},
};

}  // namespace

std::optional<TColor> ColorFromName(std::string_view name) {
    for (const auto& named : NamedColors)
        if (SameText(named.Name, name)) return named.Color;
    return std::nullopt;
}

std::optional<TColor> ParseColor(std::string_view text) {
    // No platform name starts with #, so the order of the two attempts cannot change the result.
    if (auto hex = ParseHexColor(text)) return hex;
    return ColorFromName(text);
}

TRect TRect::Offset(int dx, int dy) const {
    return {ClampedAdd(Left, dx), ClampedAdd(Top, dy), ClampedAdd(Right, dx),
            ClampedAdd(Bottom, dy)};
}

TRect TRect::Intersect(const TRect& o) const {
    TRect r{std::max(Left, o.Left), std::max(Top, o.Top), std::min(Right, o.Right),
            std::min(Bottom, o.Bottom)};
    // Rectangles that lie apart would give crossed edges, such as Left 10 and Right 5; returning
    // zeros makes such results compare equal.
    if (r.IsEmpty()) return {};
    return r;
}

TRect TRect::Union(const TRect& o) const {
    // Skipping empty operands lets a union start from a default rectangle without pulling in the
    // point 0, 0.
    if (o.IsEmpty()) return *this;
    if (IsEmpty()) return o;
    return {std::min(Left, o.Left), std::min(Top, o.Top), std::max(Right, o.Right),
            std::max(Bottom, o.Bottom)};
}

}  // namespace barcd
