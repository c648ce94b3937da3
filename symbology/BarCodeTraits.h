#pragma once
// What both components and barcd know about each type, one row a type: the fifteen
// symbologies by value, then UPC-A, which barcd draws as an EAN13 with a leading 0. Every
// rule that depends on the type alone reads it here.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "symbology/BarCodeType.h"
#include "platform/core/Api.h"

namespace barcd {

// The routines a type's symbol is drawn by.
enum class TTypeFamily : std::uint8_t { Code39, Interleaved2Of5, Code128, PostNet, Ean, Fim };

// The characters a symbol carries as data.
enum class TCharacterSet : std::uint8_t {
    None,    // a fixed mark, no text
    Digits,  // 0 to 9
    Code39,  // digits, A to Z, space and - . $ / + %
    Ascii,   // codes 0 to 127
};

struct BARCD_API TBarCodeTraits {
    std::string_view Name;   // "EAN13", "UPCA": the property's value name, or barcd's
    std::string_view Title;  // "EAN-13", "UPC-A": as people write it
    TBarCodeType Draws;      // the component's type that draws it
    TTypeFamily Family;
    // The bounds SetMagnification clamps to, in its unit: mm a module for Code 128 and
    // EAN-128, a factor of the nominal 0.33 mm module for EAN and UPC; both 0 for a type that
    // takes none.
    double MinMagnification;
    double MaxMagnification;
    // The control's area is converted to the target's resolution under AutoSizing.
    bool AreaConverts;
    // A bound field's value gets leading zeros up to this many characters; 0: none.
    std::uint8_t PadTo;
    // The lengths of text the type takes, 0 after the last; all 0: any length.
    std::array<std::uint8_t, 4> Lengths;
    // Bit n set: a text of n characters ends in its check digit.
    std::uint32_t CheckedLengths;
    TCharacterSet Characters;
    // The narrowest element the standard allows for the type's use (mm), 0 where none is
    // set; MinModuleUse says for which use, when it is not every use.
    double MinModuleMm;
    std::string_view MinModuleUse;
    // Put before the text the component is given (UPC-A's "0").
    std::string_view Prefix;
    // Other names barcd accepts for it, any case.
    std::array<std::string_view, 4> Aliases;

    constexpr bool Magnified() const { return MaxMagnification > 0; }
    constexpr bool TakesLength(std::size_t n) const {
        if (Lengths[0] == 0) return true;
        for (std::uint8_t l : Lengths)
            if (l != 0 && l == n) return true;
        return false;
    }
    constexpr bool EndsInCheckDigit(std::size_t n) const {
        return n < 32 && (CheckedLengths >> n & 1u) != 0;
    }
};

namespace traits_detail {
constexpr std::uint32_t Bits(std::initializer_list<int> lengths) {
    std::uint32_t bits = 0;
    for (int n : lengths) bits |= 1u << n;
    return bits;
}
using F = TTypeFamily;
using C = TCharacterSet;
using T = TBarCodeType;
}  // namespace traits_detail

// clang-format off
inline constexpr std::array<TBarCodeTraits, BarCodeTypeCount + 1> BarCodeTraitsTable = [] {
    using namespace traits_detail;
    return std::array<TBarCodeTraits, BarCodeTypeCount + 1>{{
        // Name, Title, Draws, Family, Magnification, AreaConverts, PadTo, Lengths,
        // CheckedLengths, Characters, MinModuleMm, MinModuleUse, Prefix, Aliases
        {"Code39", "Code 39", T::Code39, F::Code39, 0, 0, true, 0, {}, 0, C::Code39,
         0, "", "", {}},
        {"Interleaved2Of5", "Interleaved 2 of 5", T::Interleaved2Of5, F::Interleaved2Of5, 0, 0,
         true, 0, {}, 0, C::Digits, 0, "", "", {"I2of5", "ITF25", "Interleaved2of5"}},
        {"Code128", "Code 128", T::Code128, F::Code128, 0.2, 1.25, false, 0, {}, 0, C::Ascii,
         0, "", "", {}},
        {"PostNet", "POSTNET", T::PostNet, F::PostNet, 0, 0, false, 0, {5, 9, 11}, 0,
         C::Digits, 0, "", "", {}},
        {"PostnetZip", "POSTNET ZIP", T::PostnetZip, F::PostNet, 0, 0, false, 0, {5}, 0,
         C::Digits, 0, "", "", {}},
        {"PostNetZipPlus4", "POSTNET ZIP+4", T::PostNetZipPlus4, F::PostNet, 0, 0, false, 0,
         {9}, 0, C::Digits, 0, "", "", {}},
        {"Postnet11", "POSTNET delivery point", T::Postnet11, F::PostNet, 0, 0, false, 0, {11},
         0, C::Digits, 0, "", "", {}},
        {"EAN", "EAN", T::EAN, F::Ean, 0.8, 2.0, false, 0, {7, 8, 12, 13}, Bits({8, 13}),
         C::Digits, 0.264, "", "", {}},
        {"EAN8", "EAN-8", T::EAN8, F::Ean, 0.8, 2.0, false, 7, {7, 8}, Bits({8}), C::Digits,
         0.264, "", "", {"EAN-8"}},
        {"EAN13", "EAN-13", T::EAN13, F::Ean, 0.8, 2.0, false, 12, {12, 13}, Bits({13}),
         C::Digits, 0.264, "", "", {"EAN-13"}},
        {"ITF14", "ITF-14", T::ITF14, F::Interleaved2Of5, 0, 0, true, 12, {12, 13, 14},
         Bits({13, 14}), C::Digits, 0.495, "", "", {"ITF"}},
        {"FIMA", "FIM A", T::FIMA, F::Fim, 0, 0, false, 0, {}, 0, C::None, 0, "", "", {}},
        {"FIMB", "FIM B", T::FIMB, F::Fim, 0, 0, false, 0, {}, 0, C::None, 0, "", "", {}},
        {"FIMC", "FIM C", T::FIMC, F::Fim, 0, 0, false, 0, {}, 0, C::None, 0, "", "", {}},
        {"EAN128", "EAN-128", T::EAN128, F::Code128, 0.2, 1.25, false, 0, {}, 0, C::Ascii,
         0.495, "on logistic labels", "", {"GS1-128", "GS1128"}},
        // barcd's own: the EAN-13 of a UPC-A number is "0" and its 12 digits.
        {"UPCA", "UPC-A", T::EAN13, F::Ean, 0.8, 2.0, false, 11, {11, 12}, Bits({12}),
         C::Digits, 0.264, "", "0", {"UPC", "UPC-A"}},
    }};
}();
// clang-format on

inline constexpr std::size_t TypeRowCount = BarCodeTraitsTable.size();

// The row of one of the fifteen values (the Code39 row for a value above 14).
constexpr const TBarCodeTraits& Traits(TBarCodeType type) {
    const auto index = static_cast<std::size_t>(type);
    return BarCodeTraitsTable[index < static_cast<std::size_t>(BarCodeTypeCount) ? index : 0];
}

constexpr bool IsEanType(TBarCodeType t) { return Traits(t).Family == TTypeFamily::Ean; }
constexpr bool IsPostNetType(TBarCodeType t) { return Traits(t).Family == TTypeFamily::PostNet; }
constexpr bool IsFimType(TBarCodeType t) { return Traits(t).Family == TTypeFamily::Fim; }
constexpr bool HasMagnification(TBarCodeType t) { return Traits(t).Magnified(); }

// The characters of Code 39 besides its start/stop character "*".
inline constexpr std::string_view Code39Characters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";

constexpr bool InCharacterSet(TCharacterSet set, char c) {
    const auto code = static_cast<unsigned char>(c);
    switch (set) {
        case TCharacterSet::None: return true;
        case TCharacterSet::Digits: return c >= '0' && c <= '9';
        case TCharacterSet::Code39: return Code39Characters.find(c) != std::string_view::npos;
        case TCharacterSet::Ascii: return code < 128;
    }
    return false;
}

// Both components keep their Text to this many characters, up to a NUL character.
inline constexpr std::size_t MaxTextLength = 280;

inline std::string KeptText(std::string_view value) {
    return std::string(value.substr(0, std::min(value.find('\0'), MaxTextLength)));
}

// The leading-zero rule of both data paths, after a field's value became the text: "0" goes
// on its left, one at a time through set, until it has the row's PadTo characters.
template <class Get, class Set>
void PadWithZeros(const TBarCodeTraits& row, Get get, Set set) {
    for (std::string text = get(); text.size() < row.PadTo; text = get()) set("0" + text);
}

inline std::string PaddedText(const TBarCodeTraits& row, std::string text) {
    PadWithZeros(row, [&] { return text; }, [&](std::string padded) { text = std::move(padded); });
    return text;
}

}  // namespace barcd
