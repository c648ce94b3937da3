#pragma once
// What barcd can tell about one symbol: whether it can be drawn, and where what the
// components draw differs from what the text says (a check digit drawn unchanged though it
// is wrong, a character drawn as a fallback, a text cut short, GS1 brackets encoded as
// data). The components draw as they always do and report little; this reads the text,
// the type and the drawing's report, as a careful host would.
#include <optional>
#include <string>
#include <vector>

#include "cli/Drawing.h"
#include "cli/TypeNames.h"

namespace barcd::cli {

struct TPreflight {
    std::string Problem;                // why nothing is drawn; empty when it is
    std::vector<std::string> Warnings;  // drawn, but not as the text says
    bool Clean() const { return Problem.empty() && Warnings.empty(); }
    // The problem and the warnings in one line, "; " between them.
    std::string Reasons() const;
};

// given: the text as it came (Latin-1), before the control kept part of it; text: the
// control's Text as it was drawn (padded, with its type's prefix). The drawing supplies the
// report, the resolution and the area's width.
TPreflight Preflight(const TTypeChoice& type, const std::string& given, const std::string& text,
                     const TDrawing& drawing);

// The text alone, without a drawing: what is cut, what will be drawn as a fallback, which
// check digit is wrong.
std::vector<std::string> TextWarnings(const TTypeChoice& type, const std::string& given,
                                      const std::string& text);

// A check digit: the one the components would append to the text without its last
// character, for the texts whose type has them end in a check digit. Empty when the text
// carries none (or holds other characters than digits).
struct TCheckDigitMismatch {
    char Given = 0;
    char Computed = 0;
};
std::optional<TCheckDigitMismatch> WrongCheckDigit(const TTypeChoice& type, const std::string& text);

// A text for messages: UTF-8, control characters written as \n, \t or \xNN.
std::string Shown(const std::string& latin1);

}  // namespace barcd::cli
