// The verdict on a symbol: every way a text fails to be carried as given, each with its code
// and its one line, the texts that pass, and what --lenient and --strict make of a verdict.
#include <gtest/gtest.h>

#include "render/Preflight.h"

using namespace barcd;

namespace {

TTypeChoice Type(const char* name) { return *ParseTypeChoice(name); }

struct TCase {
    const char* Type;
    std::string Given;  // as it came
    std::string Text;   // as the control is given it; the given text when empty
    TVerdictCode Code;
    std::string Why;
};

const TCase Cases[] = {
    // A given check digit that does not match.
    {"EAN13", "4006381333932", "", TVerdictCode::CheckDigit,
     "EAN-13 check digit is 1, the text gives 2"},
    {"EAN8", "96385075", "", TVerdictCode::CheckDigit, "EAN-8 check digit is 4, the text gives 5"},
    {"EAN", "96385075", "", TVerdictCode::CheckDigit, "EAN-8 check digit is 4, the text gives 5"},
    {"UPCA", "036000291453", "0036000291453", TVerdictCode::CheckDigit,
     "UPC-A check digit is 2, the text gives 3"},
    {"ITF14", "1234567890127", "", TVerdictCode::CheckDigit,
     "ITF-14 check digit is 8, the text gives 7 (a 13-digit ITF-14 text ends in its check "
     "digit)"},
    {"ITF14", "01234567890127", "", TVerdictCode::CheckDigit,
     "ITF-14 check digit is 8, the text gives 7"},
    // A text that would be cut.
    {"Code128", std::string(300, 'x'), std::string(280, 'x'), TVerdictCode::Cut,
     "the text has 300 characters: only the first 280 would be drawn"},
    {"Code39", std::string("AB\0CD", 5), "AB", TVerdictCode::Cut,
     "the text is cut at character 3, a NUL character: only the first 2 would be drawn"},
    // A NUL past the first 280 characters is cut with the rest.
    {"Code128", std::string(280, 'x') + std::string("\0y", 2), std::string(280, 'x'),
     TVerdictCode::Cut, "the text has 282 characters: only the first 280 would be drawn"},
    // Characters the symbology cannot carry.
    {"Code39", "abc", "", TVerdictCode::Characters,
     "character 1 (\"a\") is not in Code 39, which has no lower case letters"},
    {"Code39", "AZz", "", TVerdictCode::Characters,
     "character 3 (\"z\") is not in Code 39, which has no lower case letters"},
    {"Code39", "A*B", "", TVerdictCode::Characters,
     "character 2 (\"*\") is Code 39's start and stop character"},
    {"Code39", "A#", "", TVerdictCode::Characters,
     "character 2 (\"#\") is not in Code 39 (digits, A-Z, space and - . $ / + %)"},
    {"EAN13", "40063813339A", "", TVerdictCode::Characters,
     "character 12 (\"A\") is not a digit: EAN-13 carries digits only"},
    {"Interleaved2Of5", "12A4", "", TVerdictCode::Characters,
     "character 3 (\"A\") is not a digit: Interleaved 2 of 5 carries digits only"},
    {"ITF14", "1234567890 12", "", TVerdictCode::Characters,
     "character 11 (\" \") is not a digit: ITF-14 carries digits only"},
    {"PostnetZip", "12-34", "", TVerdictCode::Characters,
     "character 3 (\"-\") is not a digit: POSTNET ZIP carries digits only"},
    {"Code128", "AB\xC7", "", TVerdictCode::Characters,
     "character 3 (code 199) cannot be encoded in Code 128"},
    // A length the type does not take.
    {"EAN13", "12345", "", TVerdictCode::Length, "EAN-13 needs 12 or 13 digits, not 5"},
    {"EAN", "12345", "", TVerdictCode::Length, "EAN needs 7, 8, 12 or 13 digits, not 5"},
    {"ITF14", "123456789012345", "", TVerdictCode::Length,
     "ITF-14 needs 12, 13 or 14 digits, not 15"},
    {"PostnetZip", "123456789", "", TVerdictCode::Length, "POSTNET ZIP needs 5 digits, not 9"},
    {"PostNet", "1234567", "", TVerdictCode::Length, "POSTNET needs 5, 9 or 11 digits, not 7"},
    // ... or one that makes another symbol than the type asked for.
    {"EAN13", "4006381", "", TVerdictCode::OtherSymbol,
     "7 digits make an EAN-8, not the EAN-13 asked for (--type EAN8 draws it)"},
    {"EAN13", "40063815", "", TVerdictCode::OtherSymbol,
     "8 digits make an EAN-8, not the EAN-13 asked for (--type EAN8 draws it)"},
    {"EAN8", "400638133393", "", TVerdictCode::OtherSymbol,
     "12 digits make an EAN-13, not the EAN-8 asked for (--type EAN13 draws it)"},
    {"EAN8", "4006381333931", "", TVerdictCode::OtherSymbol,
     "13 digits make an EAN-13, not the EAN-8 asked for (--type EAN13 draws it)"},
    // An empty text, also one that bound data pads with zeros.
    {"Code39", "", "", TVerdictCode::Empty, "the text is empty"},
    {"EAN128", "", "", TVerdictCode::Empty, "the text is empty"},
    {"EAN13", "", "000000000000", TVerdictCode::Empty, "the text is empty"},
    // Texts carried as given.
    {"EAN13", "400638133393", "", TVerdictCode::Drawable, ""},
    {"EAN13", "4006381333931", "", TVerdictCode::Drawable, ""},
    {"EAN13", "1234567", "000001234567", TVerdictCode::Drawable, ""},  // bound, padded
    {"EAN8", "123", "0000123", TVerdictCode::Drawable, ""},
    {"EAN", "9638507", "", TVerdictCode::Drawable, ""},
    {"UPCA", "03600029145", "003600029145", TVerdictCode::Drawable, ""},
    {"UPCA", "0036000291452", "0036000291452", TVerdictCode::Drawable, ""},
    {"ITF14", "1540014128875", "", TVerdictCode::Drawable, ""},
    {"Interleaved2Of5", "12345", "", TVerdictCode::Drawable, ""},  // odd: a leading 0
    {"Code39", "CODE 39-$/+%.", "", TVerdictCode::Drawable, ""},
    {"Code128", std::string(280, 'x'), "", TVerdictCode::Drawable, ""},
    {"Code128", "Mixed case 123\t", "", TVerdictCode::Drawable, ""},
    {"PostNet", "12345678901", "", TVerdictCode::Drawable, ""},
    {"FIMA", "", "", TVerdictCode::Drawable, ""},
    {"FIMB", "anything", "", TVerdictCode::Drawable, ""},
};

TEST(VerdictTest, EveryWayATextFailsHasItsCodeAndOneLine) {
    for (const TCase& c : Cases) {
        const std::string text = c.Text.empty() ? c.Given : c.Text;
        const TVerdict v = JudgeText(Type(c.Type), c.Given, text);
        const std::string what = std::string(c.Type) + " \"" + Shown(c.Given) + "\"";
        EXPECT_EQ(VerdictCodeName(v.Code), VerdictCodeName(c.Code)) << what;
        EXPECT_EQ(v.Why, c.Why) << what;
        EXPECT_EQ(v.Why.find('\n'), std::string::npos) << what;
        // What the components drew adds nothing to a verdict on the text.
        TDrawReport drawn;
        drawn.PixelsPerInchX = 300;
        EXPECT_EQ(Judge(Type(c.Type), c.Given, text, drawn, 600).Why, c.Why) << what;
    }
}

TEST(VerdictTest, ASymbolThatDoesNotFitTheSizeGivenFails) {
    TDrawReport r;
    r.PixelsPerInchX = 300;
    r.Problem = TDrawProblem::DoesNotFit;
    r.ProblemText = "the symbol does not fit: it needs 1084 pixels";
    TVerdict v = Judge(Type("Code39"), "HELLO", "HELLO", r, 937);
    EXPECT_EQ(v.Code, TVerdictCode::DoesNotFit);
    EXPECT_EQ(v.Why, "does not fit 937 pixels at 300 dpi: it needs 1084");
    EXPECT_EQ(Judge(Type("Code39"), "HELLO", "HELLO", r, 1).Why,
              "does not fit 1 pixel at 300 dpi: it needs 1084");
    // The text's own failure comes first.
    v = Judge(Type("Code39"), "hello", "hello", r, 937);
    EXPECT_EQ(v.Code, TVerdictCode::Characters);
    // The components' words where the area is not known.
    EXPECT_EQ(Judge(Type("Code39"), "HELLO", "HELLO", r, 0).Why, r.ProblemText);
}

TEST(VerdictTest, WarningsAreForWhatIsCarriedAsGivenButWorthSaying) {
    TDrawReport r;
    r.Warnings.push_back({TDrawWarning::FontSubstituted, "the font is another", 0});
    r.Warnings.push_back({TDrawWarning::OutsideCharacterSet, "said by the verdict", 1});
    const TVerdict v = Judge(Type("EAN128"), "(01)09501101530003", "(01)09501101530003", r, 500);
    EXPECT_TRUE(v.Drawable());
    ASSERT_EQ(v.Warnings.size(), 2u);
    EXPECT_EQ(v.Warnings[0].rfind("character 1 starts an application identifier in brackets", 0),
              0u);
    EXPECT_EQ(v.Warnings[1], "the font is another");
}

TEST(VerdictTest, LenientDrawsWhatWasDrawnAndStrictFailsEveryWarning) {
    const TVerdict wrong{TVerdictCode::CheckDigit, "EAN-13 check digit is 1, the text gives 2", {}};
    const TVerdict warned{TVerdictCode::Drawable, "", {"a warning"}};
    struct TRow {
        const TVerdict& Verdict;
        bool Drawn;
        TVerdictPolicy Policy;
        std::string Failure;
        std::vector<std::string> Warnings;
    };
    const TRow rows[] = {
        {wrong, true, {}, wrong.Why, {}},
        {wrong, true, {true, false}, "", {wrong.Why}},
        {wrong, false, {true, false}, wrong.Why, {}},  // nothing to write
        {warned, true, {}, "", {"a warning"}},
        {warned, true, {false, true}, "--strict: a warning", {}},
        {TVerdict{}, true, {false, true}, "", {}},
    };
    for (const TRow& row : rows) {
        const TDecision d = Decide(row.Verdict, row.Drawn, row.Policy);
        EXPECT_EQ(d.Failure, row.Failure) << row.Verdict.Why << row.Drawn;
        EXPECT_EQ(d.Warnings, row.Warnings) << row.Verdict.Why << row.Drawn;
    }
}

// A text in a verdict shows its control characters, C0 and C1, as escapes and the rest of
// Latin-1 as UTF-8.
TEST(VerdictTest, TextsAreShownWithTheirControlCharactersEscaped) {
    const std::pair<std::string, std::string> rows[] = {
        {std::string("A\0B", 3), "A\\x00B"},
        {"\x1F", "\\x1F"},
        {" ~", " ~"},
        {"\x7F", "\\x7F"},
        {"\x80", "\\x80"},
        {"\x9F", "\\x9F"},
        {"\xA0", "\xC2\xA0"},
        {"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
        {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
    };
    for (const auto& [given, shown] : rows) EXPECT_EQ(Shown(given), shown) << shown;
}

}  // namespace
