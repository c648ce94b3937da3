#include "symbology/BarCodeType.h"
#include "symbology/DrawContext.h"

#include <array>
#include <cctype>

namespace barcd {

namespace {
constexpr std::array<std::string_view, BarCodeTypeCount> Names = {
    "Code39", "Interleaved2Of5", "Code128", "PostNet", "PostnetZip",
    "PostNetZipPlus4", "Postnet11", "EAN", "EAN8", "EAN13",
    "ITF14", "FIMA", "FIMB", "FIMC", "EAN128",
};
}  // namespace

std::string_view BarCodeTypeName(TBarCodeType type) {
    auto index = static_cast<std::size_t>(type);
    return index < Names.size() ? Names[index] : std::string_view{};
}

std::vector<std::string_view> BarCodeTypeNames() { return {Names.begin(), Names.end()}; }

std::optional<TBarCodeType> ParseBarCodeType(std::string_view name) {
    for (std::size_t i = 0; i < Names.size(); ++i) {
        const auto& candidate = Names[i];
        if (candidate.size() != name.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < name.size() && same; ++k)
            same = std::tolower(static_cast<unsigned char>(candidate[k])) ==
                   std::tolower(static_cast<unsigned char>(name[k]));
        if (same) return static_cast<TBarCodeType>(i);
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
