/*
 * Converts between Latin-1, where a byte's value is its code point, and UTF-8. Of the two ways
 * back, one gives up at the first character that does not fit, and the other reads through
 * NextUtf8 and puts a substitute in its place.
 */
#include "platform/core/Latin1.h"

#include "platform/core/Unicode.h"

namespace barcd {

std::string Latin1ToUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (unsigned char c : latin1) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            // The top two bits go into the lead byte and the low six into the second: 0xE9 becomes
            // C3 A9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::optional<std::string> Utf8ToLatin1(std::string_view utf8, std::size_t* badPosition) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t position = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        ++position;
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // Only two-byte sequences can stay within Latin-1 (U+0080..U+00FF: lead bytes C2, C3).
        if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
            (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            // C3 A9 gives (3 << 6) | 0x29 = 0xE9.
            out.push_back(static_cast<char>(((c & 0x1F) << 6) |
                                            (static_cast<unsigned char>(utf8[i + 1]) & 0x3F)));
            i += 2;
            continue;
        }
        if (badPosition) *badPosition = position;
        return std::nullopt;
    }
    return out;
}

std::string Utf8ToLatin1Substituted(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const TUtf8Char c = NextUtf8(utf8, i);
        // A character above U+00FF costs one substitute however many bytes it has; invalid bytes
        // cost one each.
        out += c.Valid && c.Code <= 0xFF ? static_cast<char>(c.Code) : Latin1Substitute;
        i += c.Length;
    }
    return out;
}

}  // namespace barcd
