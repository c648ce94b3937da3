#pragma once
// The types barcd accepts: the fifteen symbologies by name, and UPCA, an EAN13 whose text
// gets a leading 0 (the components draw UPC-A that way).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "symbology/BarCodeType.h"

namespace barcd::cli {

struct TTypeChoice {
    TBarCodeType Type = TBarCodeType::Code39;
    bool Upca = false;

    std::string Name() const;         // "Code39", ..., "UPCA"
    friend bool operator==(const TTypeChoice&, const TTypeChoice&) = default;
};

// Case, "-", "_" and spaces do not matter: "ean13", "EAN-13", "upc-a", "Code 128".
std::optional<TTypeChoice> ParseTypeChoice(std::string_view name);
// Every name, the fifteen in value order, then UPCA.
std::vector<TTypeChoice> AllTypeChoices();
std::string TypeChoiceList();  // "Code39, Interleaved2Of5, ..., UPCA"
// What a type draws from a text, for `barcd types`.
std::string AcceptedTexts(const TTypeChoice& type);

// Types whose Magnification setter takes a value, and its bounds.
bool HasMagnification(TBarCodeType type);

}  // namespace barcd::cli
