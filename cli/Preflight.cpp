/*
 * Collects what a user should hear about one symbol, from the text itself and from the report of
 * the finished drawing. Preflight takes the findings of TextWarnings first, then turns the
 * report's problem into one sentence and appends the report's own warnings. TextWarnings also
 * works without a drawing: it reads the text as given for cuts, and the drawn text for characters,
 * lengths and check digits.
 */
#include "cli/Preflight.h"

#include <cstdio>
#include <regex>

#include "cli/Gs1.h"
#include "platform/core/Latin1.h"
#include "symbology/CheckDigit.h"

namespace barcd::cli {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True for an empty text too, so a caller that needs a digit has to test the length as well.
bool AllDigits(std::string_view s) {
    for (char c : s)
        if (!IsDigit(c)) return false;
    return true;
}

std::string Quote(char c) { return "\"" + Shown(std::string(1, c)) + "\""; }

// The first character other than a digit, as "character 3 ("A") is not a digit: drawn as ...".
void FirstNonDigit(const std::string& text, int offset, const char* drawnAs,
                   std::vector<std::string>& out) {
    // Stops at the first hit, so a text of letters gives one warning. The offset takes the type's
    // prefix out of the count: with a prefix of 3, index 4 is reported as character 2.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsDigit(text[i])) continue;
        out.push_back("character " + std::to_string(static_cast<int>(i) + 1 - offset) + " (" +
                      Quote(text[i]) + ") is not a digit: drawn as " + drawnAs);
        return;
    }
}

std::string Count(std::size_t n) { return std::to_string(n); }

std::string PostNetLength(TBarCodeType t, std::size_t n) {
    const char* wanted = nullptr;
    std::size_t count = 0;
    switch (t) {
        case TBarCodeType::PostnetZip: wanted = "5 digits"; count = 5; break;
        case TBarCodeType::PostNetZipPlus4: wanted = "9 digits"; count = 9; break;
        case TBarCodeType::Postnet11: wanted = "11 digits"; count = 11; break;
        default:
            if (n == 5 || n == 9 || n == 11) return {};
            return "PostNet needs 5, 9 or 11 digits, not " + Count(n) +
                   (n > 11 ? ": drawn without a check digit" : "");
    }
    if (n == count) return {};
    // Seven digits for PostnetZip give "needs 5 digits, not 7: drawn without a check digit"; four
    // give the sentence without that ending.
    return std::string(BarCodeTypeName(t)) + " needs " + wanted + ", not " + Count(n) +
           (n > count ? ": drawn without a check digit" : "");
}


}  // namespace

std::string TPreflight::Reasons() const {
    std::string out = Problem;
    for (const auto& w : Warnings) out += (out.empty() ? "" : "; ") + w;
    return out;
}

std::string Shown(const std::string& latin1) {
    std::string escaped;
    for (char ch : latin1) {
        // Without the cast a signed char 0xE9 would be negative, pass the test for c < 0x20 and be
        // escaped instead of shown as a letter.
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
    return Latin1ToUtf8(escaped);
}

std::optional<TCheckDigitMismatch> WrongCheckDigit(const TTypeChoice& type,
                                                   const std::string& text) {
    const std::size_t n = text.size();
    // One digit alone has no data before it, and for an empty text n - 1 would wrap round. Whether
    // the last digit is a check digit depends on the type and the length.
    if (n < 2 || !AllDigits(text) || !Traits(type.Type()).EndsInCheckDigit(n)) return std::nullopt;
    // Weighted 3 from the digit before the check digit leftwards, then 1, 3, ...
    const std::string_view data(text.data(), n - 1);
    // The weights run from the left, so the starting one depends on the length. 4006381333931 has
    // 12 data digits, starting at 1 to end at 3: the sum is 89 and the check digit 1. Seven data
    // digits start at 3.
    const char computed = (n - 1) % 2 == 0 ? Mod10CheckCharacter(data, 1, 3)
                                           : Mod10CheckCharacter(data, 3, 1);
    if (computed == text.back()) return std::nullopt;
    return TCheckDigitMismatch{text.back(), computed};
}

std::vector<std::string> TextWarnings(const TTypeChoice& type, const std::string& given,
                                      const std::string& text) {
    std::vector<std::string> out;
    const std::size_t nul = given.find('\0');
    const std::size_t kept = std::min(nul, given.size());
    // A NUL beyond the limit is not what shortens the text, so the length is looked at instead.
    // "AB", NUL, "CD" gives nul = 2: cut at character 3, the first 2 drawn.
    if (nul != std::string::npos && nul < MaxTextLength)
        out.push_back("the text is cut at character " + Count(nul + 1) +
                      ", a NUL character: only the first " + Count(nul) + " are drawn");
    else if (kept > MaxTextLength)
        out.push_back("the text has " + Count(kept) + " characters: only the first " +
                      Count(MaxTextLength) + " are drawn");

    const TBarCodeType t = type.Type();
    const std::size_t n = text.size();
    if (IsEanType(t)) {
        if (Traits(TBarCodeType::EAN).TakesLength(n))
            FirstNonDigit(text, static_cast<int>(type.Traits().Prefix.size()),
                          "seven light modules", out);
    } else if (t == TBarCodeType::ITF14) {
        if (n >= 12) FirstNonDigit(text, 0, "five narrow elements", out);
        if (n > 14)
            out.push_back("ITF-14 needs 12, 13 or 14 digits, not " + Count(n) +
                          ": all are drawn as Interleaved 2 of 5");
    } else if (t == TBarCodeType::Interleaved2Of5) {
        FirstNonDigit(text, 0, "five narrow elements", out);
    } else if (IsPostNetType(t)) {
        FirstNonDigit(text, 0, "five half bars", out);
        if (!text.empty()) {
            std::string length = PostNetLength(t, n);
            if (!length.empty()) out.push_back(length);
        }
    } else if (t == TBarCodeType::Code128 || t == TBarCodeType::EAN128) {
        if (text.empty()) out.push_back("the text is empty: the symbol carries no data");
        if (t == TBarCodeType::EAN128) {
            // Zero means no bracket; another value goes into the message as it is, already counted
            // from 1.
            if (const int at = Gs1BracketPosition(text))
                out.push_back("character " + std::to_string(at) +
                              " starts an application identifier in brackets: brackets are "
                              "encoded as data (give the identifiers without them, or --gs1)");
        }
    }
    if (auto wrong = WrongCheckDigit(type, text)) {
        std::string line = std::string("check digit ") + wrong->Given +
                           " does not match the computed " + wrong->Computed;
        if (t == TBarCodeType::ITF14 && n == 13)
            line += " (a 13-digit ITF-14 text is taken as ending in its check digit)";
        out.push_back(std::move(line));
    }
    return out;
}

TPreflight Preflight(const TTypeChoice& type, const std::string& given, const std::string& text,
                     const TDrawing& d) {
    TPreflight p;
    p.Warnings = TextWarnings(type, given, text);
    const TDrawReport& r = d.Report;
    switch (r.Problem) {
        case TDrawProblem::None: break;
        case TDrawProblem::NothingToDraw: p.Problem = "the text is empty"; break;
        case TDrawProblem::DoesNotFit: {
            p.Problem = "does not fit " + std::to_string(d.AreaWidth) + " pixels at " +
                        std::to_string(d.PixelsPerInch) + " dpi";
            // The width needed is taken from the report's wording: "needs 320 pixels" yields 320.
            // Without a match the sentence ends at the resolution. Static, so the pattern is
            // compiled once.
            static const std::regex needs(R"(needs? (\d+) pixels)");
            std::smatch m;
            if (std::regex_search(r.ProblemText, m, needs)) p.Problem += ": it needs " + m[1].str();
            break;
        }
        case TDrawProblem::WrongLength:
            // A nonzero first entry means the type lists its lengths; the count is then that of
            // PersonText, not of the padded and prefixed text.
            p.Problem = type.Traits().Lengths[0] != 0
                            ? LengthProblem(type, PersonText(type, text).size())
                            : r.ProblemText;
            break;
        default: p.Problem = r.ProblemText; break;
    }
    for (const auto& w : r.Warnings) p.Warnings.push_back(w.Text);
    return p;
}

}  // namespace barcd::cli
