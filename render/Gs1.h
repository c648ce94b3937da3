#pragma once
// EAN-128 texts built from GS1 application identifiers written in brackets,
// "[01]09501101530003[17]250101" or "(01)09501101530003(17)250101".
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/core/Api.h"
#include "platform/core/Error.h"

namespace barcd {

class BARCD_API EGs1Error : public EError {
public:
    explicit EGs1Error(const std::string& message) : EError(TErrorKind::Usage, message) {}
};

// The text the EAN-128 component draws: identifiers and data run together without brackets
// (the component puts FNC1 after the start character only). Lengths, characters, dates and
// check digits are checked; an identifier that is not of predefined length must come last,
// since the data after it would need a separator this symbology cannot draw. EGs1Error says
// which identifier is wrong and why.
BARCD_API std::string Gs1ElementString(std::string_view bracketed);

// An EAN-128 text as GS1 writes it for people, each identifier in parentheses:
// "(01)09501101530003(17)250101". Empty when the text is not identifiers and their data.
BARCD_API std::string Gs1HumanReadable(std::string_view elementString);

// Whether a text holds an identifier in brackets, such as "(01)"; where it starts (1-based),
// else 0.
BARCD_API int Gs1BracketPosition(std::string_view text);

}  // namespace barcd
