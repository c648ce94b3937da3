/*
 * Judges in stages whether one symbol carries its text, and words the reason when it does not. The
 * characters, then the length, then the check digit are examined, and the drawing's report is
 * consulted only when all of these pass, so the first failing stage alone sets the code and the
 * reason. Warnings travel beside the verdict and leave its code as it is. A finished verdict then
 * becomes a decision to write the symbol or not, according to the run's policy. The functions keep
 * no state between calls apart from constant tables and a compiled pattern.
 */
#include "render/Preflight.h"

#include <array>
#include <cstdio>
#include <regex>

#include "render/Gs1.h"
#include "platform/core/Latin1.h"
#include "platform/core/MessageText.h"
#include "symbology/CheckDigit.h"

namespace barcd {

namespace {

std::string Count(std::size_t n) { return std::to_string(n); }

TVerdict Fails(TVerdictCode code, std::string why) {
    TVerdict v;
    v.Code = code;
    v.Why = std::move(why);
    return v;
}

// The symbol a type's text makes: the generic EAN type is EAN-8 or EAN-13 by length.
std::string SymbolName(const TBarCodeTraits& row, std::size_t length) {
    if (row.Draws == TBarCodeType::EAN) return length <= 8 ? "EAN-8" : "EAN-13";
    return std::string(row.Title);
}

// Called for a character that has already failed InCharacterSet. The index counts from 0 and the
// message from 1.
std::string CharacterProblem(const TBarCodeTraits& row, std::size_t at, char c) {
    const std::string where = "character " + Count(at + 1) + " (";
    const std::string title(row.Title);
    switch (row.Characters) {
        case TCharacterSet::Digits:
            return where + "\"" + Shown(std::string(1, c)) + "\") is not a digit: " + title +
                   " carries digits only";
        case TCharacterSet::Code39:
            if (c == '*') return where + "\"*\") is Code 39's start and stop character";
            if (c >= 'a' && c <= 'z')
                return where + "\"" + std::string(1, c) +
                       "\") is not in Code 39, which has no lower case letters";
            return where + "\"" + Shown(std::string(1, c)) +
                   "\") is not in Code 39 (digits, A-Z, space and - . $ / + %)";
        case TCharacterSet::Ascii:
            // The code is given as a number since the character may not be printable. The cast
            // keeps a byte such as 0xE9 at 233 where char is signed; widened directly, it would
            // become a huge count.
            return where + "code " + Count(static_cast<unsigned char>(c)) +
                   ") cannot be encoded in " + title;
        case TCharacterSet::None: break;
    }
    return {};
}

// Empty, cut, or a character the symbology cannot carry.
TVerdict JudgeCharacters(const TBarCodeTraits& row, const std::string& given) {
    if (row.Characters == TCharacterSet::None) return {};
    if (given.empty()) return Fails(TVerdictCode::Empty, "the text is empty");
    // Looked for before the length, so a text with both faults is reported at the point where it
    // is cut first. With "AB", a NUL and "C", the index is 2: the message names character 3 and
    // says the first 2 would be drawn. A NUL at or past the limit falls to the length test below,
    // which it must fail.
    const std::size_t nul = given.find('\0');
    if (nul != std::string::npos && nul < MaxTextLength)
        return Fails(TVerdictCode::Cut, "the text is cut at character " + Count(nul + 1) +
                                            ", a NUL character: only the first " + Count(nul) +
                                            " would be drawn");
    if (given.size() > MaxTextLength)
        return Fails(TVerdictCode::Cut, "the text has " + Count(given.size()) +
                                            " characters: only the first " +
                                            Count(MaxTextLength) + " would be drawn");
    for (std::size_t i = 0; i < given.size(); ++i)
        if (!InCharacterSet(row.Characters, given[i]))
            return Fails(TVerdictCode::Characters, CharacterProblem(row, i, given[i]));
    return {};
}

// A length the type does not take, or one that makes another symbol than it.
TVerdict JudgeLength(const TTypeChoice& type, std::size_t n) {
    const TBarCodeTraits& row = type.Traits();
    if (row.TakesLength(n)) return {};
    const TBarCodeTraits& ean = Traits(TBarCodeType::EAN);
    // Reached only when the type refuses the length. If the generic EAN type takes it, the digits
    // are still a symbol, just another one, so the reason can name the type that draws it. Types
    // with a prefix get the plain length reason instead.
    if (row.Family == TTypeFamily::Ean && row.Prefix.empty() && ean.TakesLength(n)) {
        const TBarCodeType other = n <= 8 ? TBarCodeType::EAN8 : TBarCodeType::EAN13;
        return Fails(TVerdictCode::OtherSymbol,
                     Count(n) + " digits make an " + std::string(Traits(other).Title) +
                         ", not the " + std::string(row.Title) + " asked for (--type " +
                         std::string(Traits(other).Name) + " draws it)");
    }
    return Fails(TVerdictCode::Length, LengthProblem(type, n));
}

// A check digit the text gives that is not the one its digits make.
TVerdict JudgeCheckDigit(const TTypeChoice& type, const std::string& text) {
    const TBarCodeTraits& drawn = Traits(type.Type());
    const std::size_t n = text.size();
    // At least one digit must stand before the check digit. A text with other characters than
    // digits passes here unjudged, since the sum is defined for digits only.
    if (n < 2 || !drawn.EndsInCheckDigit(n)) return {};
    for (char c : text)
        if (c < '0' || c > '9') return {};
    // Weighted 3 from the digit before the check digit leftwards, then 1, 3, ...
    const std::string_view data(text.data(), n - 1);
    // The weights are passed from the left, so the parity of the data's length picks the one to
    // start with, and the last data digit gets 3. For "12345670" the 7 data digits start with 3:
    // 3+2+9+4+15+6+21 = 60, which makes the check digit 0.
    const char computed =
        (n - 1) % 2 == 0 ? Mod10CheckCharacter(data, 1, 3) : Mod10CheckCharacter(data, 3, 1);
    if (computed == text.back()) return {};
    std::string why = SymbolName(type.Traits(), n) + " check digit is " + computed +
                      ", the text gives " + text.back();
    if (type.Type() == TBarCodeType::ITF14 && n == 13)
        why += " (a 13-digit ITF-14 text ends in its check digit)";
    return Fails(TVerdictCode::CheckDigit, std::move(why));
}

// What the components' report says, in the tool's words.
TVerdict JudgeDrawing(const TDrawReport& r, int areaWidth) {
    switch (r.Problem) {
        case TDrawProblem::None: return {};
        case TDrawProblem::DoesNotFit: {
            if (areaWidth <= 0) return Fails(TVerdictCode::DoesNotFit, r.ProblemText);
            std::string why = "does not fit " + std::to_string(areaWidth) +
                              (areaWidth == 1 ? " pixel at " : " pixels at ") +
                              std::to_string(r.PixelsPerInchX) + " dpi";
            // Takes the number out of the report's own sentence: "needs 120 pixels" adds ": it
            // needs 120". Should that wording change, the reason is still given, without the
            // figure.
            static const std::regex needs(R"(needs? (\d+) pixels)");
            std::smatch m;
            if (std::regex_search(r.ProblemText, m, needs)) why += ": it needs " + m[1].str();
            return Fails(TVerdictCode::DoesNotFit, std::move(why));
        }
        case TDrawProblem::Clipped: return Fails(TVerdictCode::DoesNotFit, r.ProblemText);
        case TDrawProblem::CannotEncode: return Fails(TVerdictCode::Characters, r.ProblemText);
        case TDrawProblem::NothingToDraw: return Fails(TVerdictCode::Empty, "the text is empty");
        default: return Fails(TVerdictCode::NotDrawn, r.ProblemText);
    }
}

}  // namespace

std::string_view VerdictCodeName(TVerdictCode code) {
    // Indexed by the code's numeric value, so the names must keep the order of TVerdictCode and
    // the array must grow with it.
    static constexpr std::array<std::string_view, 9> names = {
        "drawable", "empty",        "cut",         "characters", "length",
        "other-symbol", "check-digit", "does-not-fit", "not-drawn"};
    return names[static_cast<std::size_t>(code)];
}

std::string TVerdict::Reasons() const {
    std::string out = Why;
    for (const auto& w : Warnings) out += (out.empty() ? "" : "; ") + w;
    return out;
}

TDecision Decide(const TVerdict& verdict, bool drawn, TVerdictPolicy policy) {
    TDecision d;
    if (!verdict.Drawable() && !(policy.Lenient && drawn)) {
        d.Failure = verdict.Why;
        return d;
    }
    // True only for a lenient run that drew something: the reason is demoted to the first warning.
    // With Strict set as well, it becomes a failure again below.
    if (!verdict.Drawable()) d.Warnings.push_back(verdict.Why);
    d.Warnings.insert(d.Warnings.end(), verdict.Warnings.begin(), verdict.Warnings.end());
    if (policy.Strict && !d.Warnings.empty()) {
        std::string all;
        for (const auto& w : d.Warnings) all += (all.empty() ? "" : "; ") + w;
        d.Failure = "--strict: " + all;
        // A decision carries either a failure or warnings, not both.
        d.Warnings.clear();
    }
    return d;
}

std::string Shown(const std::string& latin1) {
    std::string escaped;
    for (char ch : latin1) {
        // Unsigned, or bytes from 0x80 up could be negative and pass for control characters below
        // 0x20.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n') escaped += "\\n";
        else if (c == '\t') escaped += "\\t";
        else if (c == '\r') escaped += "\\r";
        else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            escaped += buf;
        } else {
            escaped += ch;
        }
    }
    // Escaping has to come before the conversion, while one byte is one character. In UTF-8 the
    // letter 0xC0 becomes C3 80, and its second byte would be taken for a control character.
    return Echoed(Latin1ToUtf8(escaped));
}

TVerdict JudgeText(const TTypeChoice& type, const std::string& given, const std::string& text) {
    const TBarCodeTraits& row = type.Traits();
    // Characters are judged on the text as it came, because a cut no longer shows in the text that
    // is drawn.
    TVerdict v = JudgeCharacters(row, given);
    if (v.Drawable() && row.Characters != TCharacterSet::None)
        v = JudgeLength(type, PersonText(type, text).size());
    if (v.Drawable()) v = JudgeCheckDigit(type, text);
    if (type.Type() == TBarCodeType::EAN128)
        if (const int at = Gs1BracketPosition(text))
            v.Warnings.push_back("character " + std::to_string(at) +
                                 " starts an application identifier in brackets: brackets are "
                                 "encoded as data (give the identifiers without them, or --gs1)");
    return v;
}

TVerdict Judge(const TTypeChoice& type, const std::string& given, const std::string& text,
               const TDrawReport& report, int areaWidth) {
    TVerdict v = JudgeText(type, given, text);
    if (v.Drawable()) {
        TVerdict drawn = JudgeDrawing(report, areaWidth);
        // The drawing's verdict replaces the text's, so the warnings already gathered are moved
        // across first.
        drawn.Warnings = std::move(v.Warnings);
        v = std::move(drawn);
    }
    // The text's verdict already says what these would.
    for (const auto& w : report.Warnings)
        if (w.Kind != TDrawWarning::OutsideCharacterSet &&
            w.Kind != TDrawWarning::StartStopCharacter)
            v.Warnings.push_back(w.Text);
    return v;
}

}  // namespace barcd
