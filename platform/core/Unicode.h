#pragma once
// Text as Unicode: UTF-8 read a character at a time, characters named for messages, and
// text in another encoding (a legacy file, a database of one) converted to UTF-8 by iconv.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include "platform/core/Api.h"

namespace barcd {

inline constexpr char32_t ReplacementCharacter = 0xFFFD;

// One character of UTF-8 text. Bytes that are not UTF-8 read as one invalid byte each.
struct BARCD_API TUtf8Char {
    char32_t Code = 0;
    std::size_t Length = 1;  // bytes taken
    bool Valid = false;
};
BARCD_API TUtf8Char NextUtf8(std::string_view text, std::size_t offset);

BARCD_API void AppendUtf8(std::string& out, char32_t code);
// The text with every byte that is not UTF-8 replaced by U+FFFD.
BARCD_API std::string ValidUtf8(std::string_view text);

// The first place where text is not UTF-8: its position in characters (1-based) and bytes.
struct BARCD_API TTextPlace {
    std::size_t Position = 0;
    std::size_t Offset = 0;
};
BARCD_API std::optional<TTextPlace> FindInvalidUtf8(std::string_view text);

// A character for people: "€" (U+20AC); a control character as its escape, "\t" (U+0009).
BARCD_API std::string DescribeCharacter(char32_t code);

// The encoding text comes in: UTF-8, or any encoding iconv knows that keeps ASCII as it is
// (windows-1252, latin1, ISO-8859-15, ...), so that delimiters, quotes and line breaks are
// the bytes they are in ASCII. Conversions hold iconv's state: one thread at a time, as the
// data set that owns one.
class BARCD_API TTextEncoding {
public:
    TTextEncoding();  // UTF-8
    TTextEncoding(const TTextEncoding& other);
    TTextEncoding& operator=(const TTextEncoding& other);
    ~TTextEncoding();

    // None for a name iconv does not know, or an encoding that does not keep ASCII.
    static std::optional<TTextEncoding> Find(std::string_view name);
    // The name as given to Find ("utf-8" for the default).
    const std::string& Name() const { return GivenName; }
    bool IsUtf8() const { return Utf8; }

    // The bytes as UTF-8. False at the first byte that is not text in this encoding, whose
    // place is then in bad; out then holds the text with U+FFFD for each such byte.
    bool ToUtf8(std::string_view bytes, std::string& out, TTextPlace* bad = nullptr) const;
    // UTF-8 text in this encoding; false at the first character it cannot hold.
    bool FromUtf8(std::string_view utf8, std::string& out, TTextPlace* bad = nullptr) const;

private:
    struct THandles;
    std::string GivenName = "utf-8";
    std::string IconvName = "UTF-8";
    bool Utf8 = true;
    mutable std::unique_ptr<THandles> Handles;
};

}  // namespace barcd
