/*
 * Turns type names into type choices and back, and words the texts a type accepts. ParseTypeChoice
 * and TypeChoiceList both walk AllTypeChoices, so that one function settles which types exist and
 * in what order. A given name and the one Name makes are folded alike before they are compared, so
 * no table of spellings is needed here. The functions share no state and build the list anew on
 * each call.
 */
#include "cli/TypeNames.h"

#include <cctype>

namespace barcd::cli {

namespace {

std::string Folded(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c == '-' || c == '_' || c == ' ') continue;
        // tolower takes only values an unsigned char can hold, or EOF; a plain char above 127 may
        // be negative, hence the inner cast.
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

}  // namespace

std::string TTypeChoice::Name() const {
    // Upca is looked at first because the Type beside it is EAN13, whose name would hide the
    // difference.
    return Upca ? "UPCA" : std::string(BarCodeTypeName(Type));
}

std::optional<TTypeChoice> ParseTypeChoice(std::string_view name) {
    const std::string folded = Folded(name);
    if (folded.empty()) return std::nullopt;
    // "upc-a" folds to "upca", as does the name "UPCA", so the last choice is returned.
    for (const TTypeChoice& choice : AllTypeChoices())
        if (Folded(choice.Name()) == folded) return choice;
    return std::nullopt;
}

std::vector<TTypeChoice> AllTypeChoices() {
    std::vector<TTypeChoice> all;
    // The cast relies on the enumerators running from 0 to BarCodeTypeCount - 1 without gaps.
    for (int i = 0; i < BarCodeTypeCount; ++i) all.push_back({static_cast<TBarCodeType>(i), false});
    all.push_back({TBarCodeType::EAN13, true});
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

std::string AcceptedTexts(const TTypeChoice& type) {
    // Must come before the switch, where a UPCA choice would get the EAN13 text.
    if (type.Upca)
        return "11 digits (check digit appended) or 12, drawn as EAN13 with a leading 0 "
               "(13 beginning with 0 as they are)";
    switch (type.Type) {
        case TBarCodeType::Code39:
            return "digits, A-Z, space and - . $ / + %; no check character added";
        case TBarCodeType::Interleaved2Of5:
            return "digits, drawn in pairs (an odd count gets a leading 0)";
        case TBarCodeType::Code128:
            return "characters with codes 0 to 127 (ASCII), up to 280";
        case TBarCodeType::PostNet:
            return "5, 9 or 11 digits, chosen by length; check digit appended";
        case TBarCodeType::PostnetZip: return "5 digits (ZIP); check digit appended";
        case TBarCodeType::PostNetZipPlus4: return "9 digits (ZIP+4); check digit appended";
        case TBarCodeType::Postnet11: return "11 digits (delivery point); check digit appended";
        case TBarCodeType::EAN:
            return "7 or 12 digits (check digit appended), or 8 or 13; EAN-8 or EAN-13 by length";
        case TBarCodeType::EAN8:
            return "7 digits (check digit appended) or 8; data pads to 7 with leading zeros";
        case TBarCodeType::EAN13:
            return "12 digits (check digit appended) or 13; data pads to 12 with leading zeros";
        case TBarCodeType::ITF14:
            return "12 or 13 digits (check digit appended to 12), or 14; data pads to 12";
        case TBarCodeType::FIMA:
        case TBarCodeType::FIMB:
        case TBarCodeType::FIMC: return "no text: the fixed facing identification mark";
        case TBarCodeType::EAN128:
            return "application identifiers and their data, without brackets (or --gs1); "
                   "codes 0 to 127";
    }
    return {};
}

// Takes the bare type, so a UPCA choice is answered as EAN13: true.
bool HasMagnification(TBarCodeType type) {
    return type == TBarCodeType::Code128 || type == TBarCodeType::EAN128 ||
           type == TBarCodeType::EAN || type == TBarCodeType::EAN8 ||
           type == TBarCodeType::EAN13;
}

}  // namespace barcd::cli
