#pragma once
// Component texts are 8-bit Latin-1; files and the command line carry UTF-8.
#include <optional>
#include <string>
#include <string_view>
#include "platform/core/Api.h"

namespace barcd {

BARCD_API std::string Latin1ToUtf8(std::string_view latin1);

// Empty optional when the text is not valid UTF-8 or holds a character above U+00FF;
// badPosition (1-based, in characters) then names the first offending character.
BARCD_API std::optional<std::string> Utf8ToLatin1(std::string_view utf8, std::size_t* badPosition = nullptr);

// What stands in 8-bit text for a character Latin-1 has no place for: an inverted question
// mark, which no symbology encodes, so a symbol is never drawn with another character in its
// place.
inline constexpr char Latin1Substitute = '\xBF';
// Every character above U+00FF, and every byte that is not UTF-8, becomes Latin1Substitute.
BARCD_API std::string Utf8ToLatin1Substituted(std::string_view utf8);

}  // namespace barcd
