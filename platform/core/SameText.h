#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace barcd {

inline char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Names of properties, classes, colours, fields and units compare without regard to the case
// of ASCII letters, whatever the locale.
inline bool SameText(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// The same for every name SameText takes as equal, for looking names up in a hash map.
inline std::string SameTextKey(std::string_view name) {
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(), LowerAscii);
    return key;
}

}  // namespace barcd
