#include "cli/FileNames.h"

#include "cli/Usage.h"
#include "platform/core/Unicode.h"

namespace barcd::cli {

TNamePattern::TNamePattern(const std::string& pattern) : Pattern(pattern) {
    auto fail = [&](const std::string& why) {
        throw EUsage("--name: \"" + pattern + "\" " + why);
    };
    if (pattern.empty()) fail("is empty");
    if (pattern.find('/') != std::string::npos)
        fail("holds a \"/\": the pattern names a file in --out-dir");
    std::string literal;
    auto flush = [&] {
        if (!literal.empty()) Parts.push_back({false, false, literal});
        literal.clear();
    };
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '{' && i + 1 < pattern.size() && pattern[i + 1] == '{') {
            literal += '{';
            ++i;
        } else if (c == '}' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
            literal += '}';
            ++i;
        } else if (c == '{') {
            const std::size_t end = pattern.find('}', i + 1);
            if (end == std::string::npos) fail("has a \"{\" without its \"}\" (write {{ for a brace)");
            const std::string name = pattern.substr(i + 1, end - i - 1);
            if (name.empty()) fail("has empty braces: name a field, or {#} for the record number");
            flush();
            if (name == "#") {
                Parts.push_back({false, true, {}});
            } else {
                Parts.push_back({true, false, name});
                bool seen = false;
                for (const auto& f : FieldNames) seen = seen || f == name;
                if (!seen) FieldNames.push_back(name);
            }
            i = end;
        } else if (c == '}') {
            fail("has a \"}\" without its \"{\" (write }} for a brace)");
        } else {
            literal += c;
        }
    }
    flush();
}

std::string TNamePattern::NameFor(long record,
                                  const std::function<std::string(const std::string&)>& value) const {
    std::string name;
    for (const TPart& part : Parts) {
        if (part.Number) name += std::to_string(record);
        else if (part.Field) name += SafeNamePart(value(part.Text));
        else name += part.Text;
    }
    return SafeFileName(std::move(name));
}

std::string SafeNamePart(const std::string& utf8) {
    if (utf8.empty()) return "_";
    std::string safe;
    safe.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const TUtf8Char c = NextUtf8(utf8, i);
        const bool control = c.Code < 0x20 || (c.Code >= 0x7F && c.Code < 0xA0);
        if (!c.Valid) AppendUtf8(safe, ReplacementCharacter);
        else if (c.Code == '/' || c.Code == '\\' || control) safe += '_';
        else safe.append(utf8, i, c.Length);
        i += c.Length;
    }
    for (std::size_t i = 0; i < safe.size();) {
        std::size_t j = i;
        while (j < safe.size() && safe[j] == '.') ++j;
        if (j - i >= 2) safe.replace(i, j - i, j - i, '_');
        i = j > i ? j : i + 1;
    }
    return safe;
}

std::string SafeFileName(std::string name) {
    if (name.empty()) return "_";
    if (name.front() == '.') name.front() = '_';
    return name;
}

}  // namespace barcd::cli
