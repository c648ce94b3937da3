#pragma once

#include <algorithm>
#include <string_view>

namespace barcd {

// Names of properties, classes, colours, fields and units compare without regard to the case
// of ASCII letters, whatever the locale.
inline bool SameText(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace barcd
