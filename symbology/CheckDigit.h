#pragma once
// The mod-10 check character of EAN, ITF-14 and POSTNET.
#include <string_view>
#include "platform/core/Api.h"

namespace barcd {

// Every character counts by its code less that of '0', weighted alternately firstWeight,
// secondWeight, ... from the first character; the check is 10 − (sum mod 10), 10 giving 0.
// The remainder keeps the sign of the sum, so a text with characters below '0' can give
// ';' to 'C' rather than a digit; they are drawn as they come.
BARCD_API char Mod10CheckCharacter(std::string_view Text, int firstWeight, int secondWeight);

}  // namespace barcd
