#pragma once
// The types barcd accepts: the rows of the type table, the fifteen symbologies by name and
// UPCA, an EAN13 whose text gets a leading 0 (the components draw UPC-A that way), each
// also by its aliases.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Api.h"
#include "symbology/BarCodeTraits.h"

namespace barcd {

struct BARCD_API TTypeChoice {
    std::uint8_t Row = 0;  // into BarCodeTraitsTable

    constexpr TTypeChoice() = default;
    constexpr explicit TTypeChoice(TBarCodeType type) : Row(static_cast<std::uint8_t>(type)) {}
    static TTypeChoice AtRow(std::size_t row);

    const TBarCodeTraits& Traits() const { return BarCodeTraitsTable[Row]; }
    // The components' type that draws it.
    TBarCodeType Type() const { return Traits().Draws; }
    std::string Name() const { return std::string(Traits().Name); }  // "Code39", ..., "UPCA"
    friend bool operator==(const TTypeChoice&, const TTypeChoice&) = default;
};

// A name or an alias; case, "-", "_" and spaces do not matter: "ean13", "EAN-13", "upc-a",
// "Code 128", "gs1-128".
BARCD_API std::optional<TTypeChoice> ParseTypeChoice(std::string_view name);
// Every row, in the table's order.
BARCD_API std::vector<TTypeChoice> AllTypeChoices();
BARCD_API std::string TypeChoiceList();  // "Code39, Interleaved2Of5, ..., UPCA"
// "I2of5, ITF25, Interleaved2of5"; empty when the type has none.
BARCD_API std::string AliasList(const TTypeChoice& type);
// What a type draws from a text, for `barcd types`.
BARCD_API std::string AcceptedTexts(const TTypeChoice& type);

// The text the component is given for a text of this type: with the type's prefix, unless
// it is written with it already. None when the text's length is not one the type takes
// with or without its prefix.
BARCD_API std::optional<std::string> ComponentText(const TTypeChoice& type,
                                                   const std::string& text);
// The same for a bound field's value: kept and padded as the type's row says first.
BARCD_API std::optional<std::string> BoundComponentText(const TTypeChoice& type,
                                                        const std::string& value);
// A component's text as people write it, without the type's prefix.
BARCD_API std::string PersonText(const TTypeChoice& type, const std::string& componentText);
// "UPC-A needs 11 or 12 digits (or 13 beginning with 0), not 9".
BARCD_API std::string LengthProblem(const TTypeChoice& type, std::size_t length);

}  // namespace barcd
