#pragma once
// The verdict on one symbol: whether it carries its text as given, and why not, with a code
// and one line. render, batch, check, report and the sheets all take it from here, so they
// agree on every text. The components draw as they always do and report little; this reads
// the text, the type and the drawing's report, as a careful host would.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Api.h"
#include "render/TypeNames.h"
#include "symbology/DrawContext.h"

namespace barcd {

enum class TVerdictCode : std::uint8_t {
    Drawable,     // carries its text as given
    Empty,        // no text
    Cut,          // the components would keep only part of it
    Characters,   // a character the symbology cannot carry
    Length,       // a length the type does not take
    OtherSymbol,  // a length that makes another symbol than the type asked for
    CheckDigit,   // a given check digit that does not match
    DoesNotFit,   // not in the size given
    NotDrawn,     // the components drew nothing, for another reason
};

// "drawable", "check-digit", ...: the code as scripts read it.
BARCD_API std::string_view VerdictCodeName(TVerdictCode code);

struct BARCD_API TVerdict {
    TVerdictCode Code = TVerdictCode::Drawable;
    std::string Why;                    // one line; empty when drawable
    std::vector<std::string> Warnings;  // drawn as given, but worth saying
    bool Drawable() const { return Code == TVerdictCode::Drawable; }
    // Why and the warnings in one line, "; " between them.
    std::string Reasons() const;
};

// The text alone. given: the text as it came (Latin-1), before the control kept part of it;
// text: the control's Text as it is drawn (padded as bound data is, with the type's prefix).
BARCD_API TVerdict JudgeText(const TTypeChoice& type, const std::string& given,
                             const std::string& text);

// With what the components drew: the text's verdict, then whether it was drawn in an area
// of areaWidth device pixels (0 when it is not known: the report's words are taken).
BARCD_API TVerdict Judge(const TTypeChoice& type, const std::string& given,
                         const std::string& text, const TDrawReport& report, int areaWidth);

// What a run does with a verdict: by default a symbol that fails it is not written.
struct TVerdictPolicy {
    bool Lenient = false;  // written anyway, when something was drawn, with its reason said
    bool Strict = false;   // every warning fails it too
};

struct TDecision {
    std::string Failure;               // why it is not written; empty when it is
    std::vector<std::string> Warnings;  // to say when it is written
};

// drawn: the components drew something of it.
BARCD_API TDecision Decide(const TVerdict& verdict, bool drawn, TVerdictPolicy policy);

// A text for messages: UTF-8, control characters written as \n, \t or \xNN, cut after
// MaxEchoedCharacters characters with "...".
BARCD_API std::string Shown(const std::string& latin1);

}  // namespace barcd
