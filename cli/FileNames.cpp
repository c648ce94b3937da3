/*
 * Turns a name pattern into file names in two stages. The constructor checks the pattern and
 * splits it into literal, field and number parts, throwing EUsage for a bad one; NameFor then
 * joins the parts for a record. Field values pass through SafeNamePart before joining, while the
 * slashes are still known to be data, and the joined name passes through SafeFileName, which looks
 * at the start of each folder and of the file.
 */
#include "cli/FileNames.h"

#include <charconv>

#include "cli/Usage.h"
#include "platform/core/Unicode.h"

namespace barcd::cli {

// "{n/1000}/{id}.png" becomes four parts: a number with divisor 1000, the literal "/", the field
// id and the literal ".png".
TNamePattern::TNamePattern(const std::string& pattern) : Pattern(pattern) {
    auto fail = [&](const std::string& why) {
        throw EUsage("--name: \"" + pattern + "\" " + why);
    };
    if (pattern.empty()) fail("is empty");
    if (pattern.front() == '/') fail("starts with \"/\": the pattern names a file in --out-dir");
    if (pattern.back() == '/') fail("ends in \"/\": the pattern names a file, not a folder");
    if (pattern.find("//") != std::string::npos) fail("has an empty folder name (\"//\")");
    // Splits at slashes inside braces too, which does no harm: "{n/1000}" gives "{n" and "1000}",
    // neither of them a dot folder. After the last piece start is size + 1, which ends the loop.
    for (std::size_t start = 0; start <= pattern.size();) {
        std::size_t end = pattern.find('/', start);
        if (end == std::string::npos) end = pattern.size();
        const std::string folder = pattern.substr(start, end - start);
        if (folder == "." || folder == "..")
            fail("names the folder \"" + folder + "\": the files stay below --out-dir");
        start = end + 1;
    }
    std::string literal;
    auto flush = [&] {
        if (!literal.empty()) Parts.push_back({false, false, 1, literal});
        literal.clear();
    };
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // Doubled braces are tested before single ones, so "{{id}}" gives the literal text "{id}"
        // and no field.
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
                Parts.push_back({false, true, 1, {}});
            } else if (name.starts_with("n/")) {
                // from_chars reports an overflow or missing digits in ec, and stops short of last
                // at trailing text such as the "x" of "12x". Zero is refused because NameFor
                // divides by this number.
                long divisor = 0;
                const char* first = name.data() + 2;
                const char* last = name.data() + name.size();
                const auto [ptr, ec] = std::from_chars(first, last, divisor);
                if (ec != std::errc() || ptr != last || first == last || divisor < 1)
                    fail("has {" + name + "}: {n/K} divides the record number by K, a whole "
                         "number from 1");
                Parts.push_back({false, true, divisor, {}});
            } else {
                Parts.push_back({true, false, 1, name});
                // A field used twice has two parts but is listed once in FieldNames.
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
    // Record numbers divided, and nothing else that differs: records would share names.
    bool divided = false, distinct = !FieldNames.empty();
    for (const TPart& part : Parts) {
        divided = divided || (part.Number && part.Divisor > 1);
        distinct = distinct || (part.Number && part.Divisor == 1);
    }
    if (divided && !distinct)
        fail("would give records one name: put {#} or a field beside {n/K}");
}

// The division drops the remainder: with "{n/1000}/{id}.png", record 2500 and the id "a/b" give
// "2/a_b.png".
std::string TNamePattern::NameFor(long record,
                                  const std::function<std::string(const std::string&)>& value) const {
    std::string name;
    for (const TPart& part : Parts) {
        if (part.Number) name += std::to_string(record / part.Divisor);
        else if (part.Field) name += SafeNamePart(value(part.Text));
        else name += part.Text;
    }
    return SafeFileName(std::move(name));
}

// Works in two passes: "a/../b" first becomes "a_.._b", then "a____b".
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
    // A single dot stays, so "1.5" is unchanged. Each run is replaced by as many underscores,
    // which keeps the indexes valid.
    for (std::size_t i = 0; i < safe.size();) {
        std::size_t j = i;
        while (j < safe.size() && safe[j] == '.') ++j;
        if (j - i >= 2) safe.replace(i, j - i, j - i, '_');
        i = j > i ? j : i + 1;
    }
    return safe;
}

// Needed after SafeNamePart because a lone leading dot passes through that. ".a/.b" becomes
// "_a/_b".
std::string SafeFileName(std::string name) {
    if (name.empty()) return "_";
    for (std::size_t i = 0; i < name.size();) {
        if (name[i] == '.') name[i] = '_';
        const std::size_t slash = name.find('/', i);
        if (slash == std::string::npos) break;
        i = slash + 1;
    }
    return name;
}

}  // namespace barcd::cli
