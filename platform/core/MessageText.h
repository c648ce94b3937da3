#pragma once
// Error messages are one line. Names, keys and paths taken from files and data may hold line
// breaks and other control characters; a message shows them escaped, so that it stays one
// line and a terminal prints it as text.
#include <cstdio>
#include <string>
#include <string_view>

namespace barcd {

// The text with every control character written as \n, \r, \t or \xNN.
inline std::string OneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c != 0x7F) {
            out += ch;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace barcd
