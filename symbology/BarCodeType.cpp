/*
 * Turns symbology types, draw problems and draw warnings into their names, and type names back
 * into values. The type lookups rest on the table's row order: a row's index is the numeric value
 * of its type, so moving a row would change names and parsing together. They stop at
 * BarCodeTypeCount, which keeps the extra UPCA row out of reach here.
 */
#include "symbology/BarCodeType.h"

#include "platform/core/SameText.h"
#include "symbology/BarCodeTraits.h"
#include "symbology/DrawContext.h"

namespace barcd {

std::string_view BarCodeTypeName(TBarCodeType type) {
    auto index = static_cast<std::size_t>(type);
    return index < BarCodeTypeCount ? BarCodeTraitsTable[index].Name : std::string_view{};
}

std::vector<std::string_view> BarCodeTypeNames() {
    std::vector<std::string_view> names;
    for (int i = 0; i < BarCodeTypeCount; ++i) names.push_back(BarCodeTraitsTable[i].Name);
    return names;
}

std::optional<TBarCodeType> ParseBarCodeType(std::string_view name) {
    for (std::size_t i = 0; i < BarCodeTypeCount; ++i) {
        // Only Name is compared, so an alias such as "ITF25" gives nullopt.
        if (SameText(BarCodeTraitsTable[i].Name, name)) return static_cast<TBarCodeType>(i);
    }
    return std::nullopt;
}

std::string_view ProblemName(TDrawProblem problem) {
    switch (problem) {
        case TDrawProblem::None: return "None";
        case TDrawProblem::NothingToDraw: return "NothingToDraw";
        case TDrawProblem::DoesNotFit: return "DoesNotFit";
        case TDrawProblem::CannotEncode: return "CannotEncode";
        case TDrawProblem::WrongLength: return "WrongLength";
        case TDrawProblem::TooManyValues: return "TooManyValues";
        case TDrawProblem::UnknownType: return "UnknownType";
        case TDrawProblem::Clipped: return "Clipped";
    }
    // Reached by a value that no case above names.
    return "";
}

std::string_view WarningName(TDrawWarning warning) {
    switch (warning) {
        case TDrawWarning::OutsideCharacterSet: return "OutsideCharacterSet";
        case TDrawWarning::StartStopCharacter: return "StartStopCharacter";
        case TDrawWarning::FontSubstituted: return "FontSubstituted";
        case TDrawWarning::FieldNotFound: return "FieldNotFound";
    }
    return "";
}

}  // namespace barcd
