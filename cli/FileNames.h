#pragma once
// File names from a pattern and a record: "{id}-{code}.png", "{#}.svg", "{n/1000}/{id}.png"
// (a folder per thousand records). What comes from the data is made safe first, so no path
// separator, "..", leading "." or control character from a field reaches the file system;
// only the pattern's own "/" makes folders, below the output folder.
#include <functional>
#include <string>
#include <vector>

namespace barcd::cli {

class TNamePattern {
public:
    // EUsage naming --name for a pattern that is not one: an unclosed brace, an empty
    // field name, a folder that is empty, "." or ".." or leaves the output folder, a
    // {n/K} that would give records the same name.
    explicit TNamePattern(const std::string& pattern);

    // The fields named in braces, in order of first use ({#} is not a field).
    const std::vector<std::string>& Fields() const { return FieldNames; }
    const std::string& Text() const { return Pattern; }

    // The file name for a record: each field's value (UTF-8), made safe, in place of its
    // braces; {#} is the record number, {n/K} the record number divided by K.
    std::string NameFor(long record,
                        const std::function<std::string(const std::string&)>& value) const;

private:
    struct TPart {
        bool Field = false;
        bool Number = false;
        long Divisor = 1;  // of the record number
        std::string Text;  // literal text, or the field's name
    };
    std::string Pattern;
    std::vector<TPart> Parts;
    std::vector<std::string> FieldNames;
};

// A field's value (UTF-8) as part of a file name: "/", "\", control characters (U+0000 to
// U+001F, U+007F to U+009F) and every dot of a run of two or more become "_", bytes that are
// not UTF-8 U+FFFD; an empty value is "_".
std::string SafeNamePart(const std::string& utf8);
// The whole name: a leading "." of it and of each folder in it becomes "_", so no name is
// hidden, "." or "..".
std::string SafeFileName(std::string name);

}  // namespace barcd::cli
