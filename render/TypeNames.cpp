/*
 * Finds a row of the type table by name, lists the rows in words, and fits texts to a row's prefix
 * and lengths. A TTypeChoice holds just a row index, so the rules are read from the table through
 * Traits(). ComponentText puts a prefix on and PersonText takes it off; BoundComponentText
 * prepares a field's value and then goes through ComponentText.
 */
#include "render/TypeNames.h"

#include <array>
#include <cctype>

namespace barcd {

namespace {

std::string Folded(std::string_view name) {
    std::string out;
    for (char c : name) {
        // Both sides of a comparison are folded, so "EAN-13" and "ean 13" both become "ean13". The
        // cast below is needed because tolower is undefined for negative char values.
        if (c == '-' || c == '_' || c == ' ') continue;
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// What each row draws from a text, in the table's order.
constexpr std::array<std::string_view, TypeRowCount> Accepted = {
    "digits, A-Z, space and - . $ / + %; no check character added",
    "digits, drawn in pairs (an odd count gets a leading 0)",
    "characters with codes 0 to 127 (ASCII)",
    "5, 9 or 11 digits, chosen by length; check digit appended",
    "5 digits (ZIP); check digit appended",
    "9 digits (ZIP+4); check digit appended",
    "11 digits (delivery point); check digit appended",
    "7 or 12 digits (check digit appended), or 8 or 13; EAN-8 or EAN-13 by length",
    "7 digits (check digit appended) or 8; data pads to 7 with leading zeros",
    "12 digits (check digit appended) or 13; data pads to 12 with leading zeros",
    "12 or 13 digits (check digit appended to 12), or 14; data pads to 12",
    "no text: the fixed facing identification mark",
    "no text: the fixed facing identification mark",
    "no text: the fixed facing identification mark",
    "application identifiers and their data, without brackets (or --gs1); codes 0 to 127",
    "11 digits (check digit appended) or 12, drawn as EAN13 with a leading 0 (13 beginning "
    "with 0 as they are)",
};

// "12 or 13", "7, 8, 12 or 13".
std::string Lengths(const TBarCodeTraits& row) {
    // Zeros in the row's lengths are empty slots and are dropped first, so that " or " lands
    // before the last real length: 7, 8, 12, 13 gives "7, 8, 12 or 13".
    std::vector<std::string> parts;
    for (std::uint8_t n : row.Lengths)
        if (n != 0) parts.push_back(std::to_string(n));
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i == 0 ? "" : i + 1 == parts.size() ? " or " : ", ") + parts[i];
    return out;
}

}  // namespace

TTypeChoice TTypeChoice::AtRow(std::size_t row) {
    TTypeChoice choice;
    // An index past the table falls back to row 0, so Traits() stays within the table for a choice
    // made here.
    choice.Row = static_cast<std::uint8_t>(row < TypeRowCount ? row : 0);
    return choice;
}

std::optional<TTypeChoice> ParseTypeChoice(std::string_view name) {
    const std::string folded = Folded(name);
    // A name of separators alone, such as "- -", folds to nothing and names no type.
    if (folded.empty()) return std::nullopt;
    for (std::size_t row = 0; row < TypeRowCount; ++row) {
        const TBarCodeTraits& t = BarCodeTraitsTable[row];
        // Rows are tried in table order, each by name and then by aliases, so a name shared by two
        // rows would go to the earlier one.
        if (Folded(t.Name) == folded) return TTypeChoice::AtRow(row);
        for (std::string_view alias : t.Aliases)
            if (!alias.empty() && Folded(alias) == folded) return TTypeChoice::AtRow(row);
    }
    return std::nullopt;
}

std::vector<TTypeChoice> AllTypeChoices() {
    std::vector<TTypeChoice> all;
    for (std::size_t row = 0; row < TypeRowCount; ++row) all.push_back(TTypeChoice::AtRow(row));
    return all;
}

std::string TypeChoiceList() {
    std::string list;
    for (const TTypeChoice& choice : AllTypeChoices()) {
        if (!list.empty()) list += ", ";
        list += choice.Name();
    }
    return list;
}

std::string AliasList(const TTypeChoice& type) {
    std::string list;
    for (std::string_view alias : type.Traits().Aliases)
        if (!alias.empty()) list += (list.empty() ? "" : ", ") + std::string(alias);
    return list;
}

std::string AcceptedTexts(const TTypeChoice& type) {
    // Indexed by table row, so the two must keep the same order. A new row without a text here
    // still compiles and gives an empty string.
    std::string texts(Accepted[type.Row]);
    if (type.Traits().Family == TTypeFamily::Code128)
        texts += ", up to " + std::to_string(MaxTextLength);
    return texts;
}

std::optional<std::string> ComponentText(const TTypeChoice& type, const std::string& text) {
    const TBarCodeTraits& row = type.Traits();
    const std::string_view prefix = row.Prefix;
    if (prefix.empty()) return text;
    // The bare length is tried first, so a leading 0 alone does not count as the prefix. For UPCA,
    // the 12 digits 012345678905 become the 13 digits 0012345678905; 13 digits beginning with 0
    // pass unchanged below, and 13 beginning with 5 give none.
    if (row.TakesLength(text.size())) return std::string(prefix) + text;
    if (text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0 &&
        row.TakesLength(text.size() - prefix.size()))
        return text;
    return std::nullopt;
}

std::optional<std::string> BoundComponentText(const TTypeChoice& type, const std::string& value) {
    // Padding comes before the length test, so a short value can still reach a length the type
    // takes.
    return ComponentText(type, PaddedText(type.Traits(), KeptText(value)));
}

std::string PersonText(const TTypeChoice& type, const std::string& componentText) {
    const std::string_view prefix = type.Traits().Prefix;
    // A text that is nothing but the prefix is returned whole, so removing the prefix never leaves
    // an empty text.
    if (!prefix.empty() && componentText.size() > prefix.size() &&
        componentText.compare(0, prefix.size(), prefix) == 0)
        return componentText.substr(prefix.size());
    return componentText;
}

std::string LengthProblem(const TTypeChoice& type, std::size_t length) {
    const TBarCodeTraits& row = type.Traits();
    std::string lengths = Lengths(row) + " digits";
    if (!row.Prefix.empty()) {
        // The longest length plus the prefix gives the prefixed form: 12 and a prefix of one digit
        // make 13. Empty slots hold 0 and can't win.
        std::uint8_t longest = 0;
        for (std::uint8_t n : row.Lengths) longest = std::max(longest, n);
        lengths += " (or " + std::to_string(longest + row.Prefix.size()) + " beginning with " +
                   std::string(row.Prefix) + ")";
    }
    return std::string(row.Title) + " needs " + lengths + ", not " + std::to_string(length);
}

}  // namespace barcd
