#pragma once
// File names from a pattern and a record: "{id}-{code}.png", "{#}.svg". What comes from the
// data is made safe first, so no path separator, "..", leading "." or control character from
// a field reaches the file system.
#include <functional>
#include <string>
#include <vector>

namespace barcd::cli {

class TNamePattern {
public:
    // EUsage naming --name for a pattern that is not one: an unclosed brace, an empty
    // field name, a "/" (the pattern names a file in the output folder).
    explicit TNamePattern(const std::string& pattern);

    // The fields named in braces, in order of first use ({#} is not a field).
    const std::vector<std::string>& Fields() const { return FieldNames; }
    const std::string& Text() const { return Pattern; }

    // The file name for a record: each field's Latin-1 value, made safe, in place of its
    // braces; {#} is the record number.
    std::string NameFor(long record,
                        const std::function<std::string(const std::string&)>& value) const;

private:
    struct TPart {
        bool Field = false;
        bool Number = false;
        std::string Text;  // literal text, or the field's name
    };
    std::string Pattern;
    std::vector<TPart> Parts;
    std::vector<std::string> FieldNames;
};

// A field's Latin-1 value as part of a file name, in UTF-8: "/", "\", control characters
// (codes 0 to 31, 127 to 159) and every dot of a run of two or more become "_"; an empty
// value is "_".
std::string SafeNamePart(const std::string& latin1);
// The whole name: a leading "." becomes "_", so no name is hidden, "." or "..".
std::string SafeFileName(std::string name);

}  // namespace barcd::cli
