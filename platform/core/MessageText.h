#pragma once
// Error messages are one line a terminal prints as text. Names, keys, paths and values taken
// from files, data and command lines may hold line breaks, escape sequences and bytes that
// are no UTF-8; a message shows them escaped, and a value it echoes is cut to a length a
// person reads.
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace barcd {

// How many characters of a value a message shows; a longer one is cut, with "...".
inline constexpr std::size_t MaxEchoedCharacters = 200;

namespace message_text {

// The length of the UTF-8 sequence at s[i], or 0 when none starts there.
inline std::size_t SequenceAt(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    if (n == 2 && c < 0xC2) return 0;  // overlong
    return n;
}

}  // namespace message_text

// The text with every control character written as \n, \r, \t or \xNN, a C1 control
// character (U+0080 to U+009F, which terminals may take for escape sequences) as \u00NN,
// and a byte that is no part of UTF-8 as \xNN.
inline std::string OneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char hex[8];
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t n = message_text::SequenceAt(text, i);
        if (n == 1 && c >= 0x20 && c != 0x7F) {
            out += text[i];
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned char>(text[i + 1]));
            out += hex;
        } else if (n > 1) {
            out.append(text.substr(i, n));
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
            i += 1;
            continue;
        }
        i += n;
    }
    return out;
}

// A value from outside (a text, a name, a path) as a message shows it: as OneLine does, and
// cut after MaxEchoedCharacters characters with "..." when longer.
inline std::string Echoed(std::string_view value) {
    std::size_t end = 0;
    for (std::size_t chars = 0; end < value.size() && chars < MaxEchoedCharacters; ++chars) {
        const std::size_t n = message_text::SequenceAt(value, end);
        end += n ? n : 1;
    }
    if (end >= value.size()) return OneLine(value);
    return OneLine(value.substr(0, end)) + "...";
}

// The same in double quotes.
inline std::string Quoted(std::string_view value) {
    std::string quoted(1, '"');
    quoted.append(Echoed(value)).push_back('"');
    return quoted;
}

}  // namespace barcd
