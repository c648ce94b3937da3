// GS1 application identifiers in brackets: the text EAN-128 draws, each identifier's length,
// characters, check digit and date checked, and the text people read under the symbol.
#include <gtest/gtest.h>

#include <string>

#include "render/Gs1.h"

using namespace barcd;

namespace {

// Why Gs1ElementString refuses a text; empty when it takes it.
std::string Refusal(const std::string& bracketed) {
    // The element string that comes back is dropped here, since the callers want the reason alone;
    // they compare the text itself in calls of their own. An exception of another type is not
    // caught and fails the test.
    try {
        Gs1ElementString(bracketed);
    } catch (const EGs1Error& e) {
        return e.what();
    }
    return {};
}

// The GS1 check digit, weighing the digits 3, 1, 3, ... from the right.
char CheckDigit(const std::string& digits) {
    int sum = 0;
    // The weight follows from the distance to the right end, so one loop serves odd and even
    // lengths: the first of 17 digits weighs 3, the first of 16 weighs 1. For 0950110153000 the
    // sum is 9 + 15 + 3 + 1 + 1 + 15 + 3 = 47.
    for (std::size_t i = 0; i < digits.size(); ++i)
        sum += (digits[digits.size() - 1 - i] - '0') * (i % 2 == 0 ? 3 : 1);
    // The check digit fills the sum up to the next multiple of ten: 47 gives 3. The outer
    // remainder turns 10 into 0 when the sum already is such a multiple; without it the result
    // would be the character after '9'.
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

TEST(Gs1Test, EveryMonthEndsOnItsLastDay) {
    struct TMonth {
        const char* Month;
        int LastDay;  // in 2025
    };
    // February ends on the 28th because 2025 is no leap year; the year is fixed as "25" in the
    // dates built below, so the table holds for that year alone.
    const TMonth months[] = {{"01", 31}, {"02", 28}, {"03", 31}, {"04", 30},
                             {"05", 31}, {"06", 30}, {"07", 31}, {"08", 31},
                             {"09", 30}, {"10", 31}, {"11", 30}, {"12", 31}};
    for (const TMonth& m : months) {
        // LastDay is never below 28, so std::to_string gives two digits and the date has its six
        // without padding, as in 250228.
        const std::string last = "25" + std::string(m.Month) + std::to_string(m.LastDay);
        EXPECT_EQ(Refusal("[17]" + last), "") << last;
        // The same date goes in with round brackets here and square ones above: both kinds are
        // taken, and neither reaches the text.
        EXPECT_EQ(Gs1ElementString("(17)" + last), "17" + last);
        // One day past the end: 250229 for February, 250132 for January. The message repeats the
        // whole date and names the day as the wrong part.
        const std::string after = "25" + std::string(m.Month) + std::to_string(m.LastDay + 1);
        // Messages write the identifier in parentheses even when the text had square brackets.
        EXPECT_EQ(Refusal("[17]" + after), "(17) expiration date: \"" + after +
                                                "\" is not a date YYMMDD (day " +
                                                std::to_string(m.LastDay + 1) + ")");
        // Day 00 stands for the month's end.
        EXPECT_EQ(Refusal("[17]25" + std::string(m.Month) + "00"), "") << m.Month;
    }
    // Day 01 exists in every month, so the month alone can be at fault. The message gives it as a
    // number, hence std::stoi in the expected text: "00" is reported as month 0.
    for (const char* month : {"00", "13", "99"})
        EXPECT_EQ(Refusal("[11]25" + std::string(month) + "01"),
                  "(11) production date: \"25" + std::string(month) +
                      "01\" is not a date YYMMDD (month " + std::to_string(std::stoi(month)) +
                      ")");
}

TEST(Gs1Test, The29thOfFebruaryIsADateInLeapYearsOnly) {
    struct TYear {
        const char* Year;
        // Year 00 counts as a leap year, which fits 2000 but not 1900.
        bool Leap;
    };
    // Both digits count: 12 is a leap year, 11 and 22 are not.
    const TYear years[] = {{"00", true},  {"12", true},  {"16", true},  {"24", true},
                           {"96", true},  {"13", false}, {"21", false}, {"25", false},
                           {"31", false}, {"99", false}};
    for (const TYear& y : years) {
        const std::string date = std::string(y.Year) + "0229";
        // The refusal is appended so that a failure shows which reason was given, or that there
        // was none.
        EXPECT_EQ(Refusal("[15]" + date).empty(), y.Leap) << date << ": " << Refusal("[15]" + date);
        // The 28th must pass and the 30th must fail in leap and common years alike. This ties the
        // result above to the 29th itself: a year refused for some other reason would fail here.
        EXPECT_EQ(Refusal("[15]" + std::string(y.Year) + "0228"), "") << y.Year;
        EXPECT_NE(Refusal("[15]" + std::string(y.Year) + "0230"), "") << y.Year;
    }
}

TEST(Gs1Test, DataLengthsHoldAtTheirBoundsAndNoFurther) {
    struct TCase {
        std::string Bracketed;
        // Inside the struct this name hides the function Refusal; in the test body a plain
        // Refusal(...) still calls the function, and c.Refusal is the expected message.
        std::string Refusal;  // empty: taken
    };
    // Limits come in pairs, the last length taken and the first refused, such as 20 and 21
    // characters for (10). Positions in messages count from 1, within the data for a bad character
    // (the a of 12a4 is character 3) and within the whole text for a bad bracket.
    const TCase cases[] = {
        // Fixed lengths.
        {"[20]12", ""},
        {"[20]1", "(20) internal product variant needs 2 digits, not 1"},
        {"[20]123", "(20) internal product variant needs 2 digits, not 3"},
        {"[3103]000123", ""},
        {"[3103]00012", "(3103) net weight, kg needs 6 digits, not 5"},
        {"[7001]1234567890123", ""},
        {"[7001]123456789012", "(7001) NATO stock number needs 13 digits, not 12"},
        // Variable lengths: the least and the most.
        {"[10]A", ""},
        {"[10]", "(10) batch or lot number needs at least 1 character, not 0"},
        {"[10]" + std::string(20, 'A'), ""},
        {"[10]" + std::string(21, 'A'),
         "(10) batch or lot number takes at most 20 characters, not 21"},
        {"[3912]9781", ""},
        {"[3912]978", "(3912) amount payable with currency needs at least 4 digits, not 3"},
        {"[3912]" + std::string(18, '1'), ""},
        {"[3912]" + std::string(19, '1'),
         "(3912) amount payable with currency takes at most 18 digits, not 19"},
        {"[30]" + std::string(8, '9'), ""},
        {"[30]" + std::string(9, '9'), "(30) variable count takes at most 8 digits, not 9"},
        {"[91]" + std::string(90, 'x'), ""},
        {"[91]" + std::string(91, 'x'),
         "(91) company internal information takes at most 90 characters, not 91"},
        // Characters.
        {"[30]12a4", "(30) variable count: character 3 of \"12a4\" is not a digit"},
        {"[30]x2", "(30) variable count: character 1 of \"x2\" is not a digit"},
        {"[10]AB CD", "(10) batch or lot number: character 3 of \"AB CD\" is not one GS1 allows"},
        {"[10]AZaz09!\"%&'()*+,-./", ""},
        {"[10]:;<=>?_", ""},
        {"[10]A#", "(10) batch or lot number: character 2 of \"A#\" is not one GS1 allows"},
        // Identifiers: two to four digits in brackets.
        {"[1]2", "character 1: \"1\" is not an application identifier (2 to 4 digits)"},
        {"[12345]6", "character 1: \"12345\" is not an application identifier (2 to 4 digits)"},
        {"[1a]6", "character 1: \"1a\" is not an application identifier (2 to 4 digits)"},
        {"[23]1", "(23) is not an application identifier barcd knows"},
        {"[3103", "character 1: \"[\" is not closed"},
        {"[]5", "character 1: \"\" is not an application identifier (2 to 4 digits)"},
        // Data that is not there: the next identifier follows at once.
        {"[10][21]A", "(10) batch or lot number needs at least 1 character, not 0"},
        {"", "give application identifiers such as [01]..."},
    };
    // Whole messages are compared, so a change of wording, or of singular and plural as in "1
    // character" and "4 digits", has to be made here too.
    for (const TCase& c : cases) EXPECT_EQ(Refusal(c.Bracketed), c.Refusal) << c.Bracketed;
}

TEST(Gs1Test, CheckDigitsAreCheckedForEveryLength) {
    // SSCC (18 digits), GTIN (14), shipment (17) and GLN (13): odd and even lengths.
    for (const std::string& ai_data : {std::string("00") + "10614141123456789",
                                       std::string("01") + "0950110153000",
                                       std::string("402") + "1234567890123456",
                                       std::string("410") + "950110153000"}) {
        // The first character tells the identifier's length for the four entries above: 402 and
        // 410 have three digits, 00 and 01 have two. An entry of another shape needs a different
        // rule.
        const std::size_t aiSize = ai_data[0] == '4' ? 3 : 2;
        const std::string ai = ai_data.substr(0, aiSize), data = ai_data.substr(aiSize);
        // The table leaves the check digit off, so data is one digit short of what the identifier
        // needs until this one is appended.
        const char check = CheckDigit(data);
        EXPECT_EQ(Gs1ElementString("[" + ai + "]" + data + check), ai + data + check);
        // The next digit up, with 9 wrapping to 0, is still a digit and never the right one.
        // Length and characters stay valid, so the check digit is what gets refused: 3 becomes 4
        // for the GTIN.
        const char wrong = static_cast<char>('0' + (check - '0' + 1) % 10);
        const std::string refusal = Refusal("[" + ai + "]" + data + wrong);
        // Only the end of the message is looked for, because the identifier's name before it
        // differs from entry to entry.
        EXPECT_NE(refusal.find(std::string(": check digit ") + wrong +
                               " does not match the computed " + check),
                  std::string::npos)
            << refusal;
    }
}

TEST(Gs1Test, DataRunsToTheNextIdentifierInBracketsOfTheSameKind) {
    struct TCase {
        std::string Bracketed;
        std::string Text;
    };
    // The expected texts are split into adjacent literals, which the language joins, to show where
    // the last element starts. A later bracket opens a new element only if it is of the kind in
    // use and holds two to four digits; otherwise it stays in the data, even unclosed, whereas an
    // unclosed first bracket is refused.
    const TCase cases[] = {
        {"[01]09501101530003[17]250101[10]AB-12", "010950110153000317250101" "10AB-12"},
        {"(01)09501101530003(17)250101(10)AB-12", "010950110153000317250101" "10AB-12"},
        // Brackets of the other kind, and ones around no identifier, are data.
        {"[01]09501101530003[10](17)1", "0109501101530003" "10(17)1"},
        {"(01)09501101530003(10)A(1)", "0109501101530003" "10A(1)"},
        {"(01)09501101530003(10)A(12345)", "0109501101530003" "10A(12345)"},
        {"(01)09501101530003(10)A(1x)", "0109501101530003" "10A(1x)"},
        {"(01)09501101530003(10)A(x1)", "0109501101530003" "10A(x1)"},
        {"(01)09501101530003(10)A(", "0109501101530003" "10A("},
        // Four-digit identifiers follow as well as two-digit ones.
        {"(01)09501101530003(3103)000250", "0109501101530003" "3103000250"},
        // ... and need no separator after them where their first two digits fix the length.
        {"(3103)000250(10)AB", "3103000250" "10AB"},
    };
    // Joined without a separator, the next case would give 10AB1217250101, and a reader could take
    // AB1217250101 as the batch number, since its 12 characters are within the limit of 20.
    for (const TCase& c : cases) EXPECT_EQ(Gs1ElementString(c.Bracketed), c.Text) << c.Bracketed;
    // An identifier of variable length must come last.
    EXPECT_EQ(Refusal("[10]AB12[17]250101"),
              "(10) batch or lot number has a variable length and is not last: the data after "
              "it would need a separator (FNC1) that this symbology cannot draw; put it last");
    // The three digits of 276 are not refused for their length, yet (422) may not be followed
    // either: what counts is whether the length is predefined, and the message says so in place of
    // "variable length".
    EXPECT_EQ(Refusal("[422]276[10]A"),
              "(422) country of origin is not of predefined length and is not last: the data "
              "after it would need a separator (FNC1) that this symbology cannot draw; put it "
              "last");
}

TEST(Gs1Test, PeopleReadEachIdentifierInParentheses) {
    struct TCase {
        std::string Text;
        std::string Read;  // empty: not identifiers and their data
    };
    // These texts carry no brackets, so each split rests on the identifier's length: 7001 takes 13
    // digits, and 10 starts right behind them. One of variable length takes the rest, so 2112 is
    // (21) with 12. A text that cannot be split gives an empty string, not an exception.
    const TCase cases[] = {
        {"010950110153000317250101101", "(01)09501101530003(17)250101(10)1"},
        {"3103000250", "(3103)000250"},
        {"7001123456789012310AB", "(7001)1234567890123(10)AB"},
        {"2112", "(21)12"},
        {"01095011015300", ""},  // too short for a GTIN
        {"10", ""},              // no data
        {"23123", ""},           // not an identifier barcd knows
        {"0A", ""},
        {"1", ""},
        {"", ""},
    };
    for (const TCase& c : cases) EXPECT_EQ(Gs1HumanReadable(c.Text), c.Read) << c.Text;
}

TEST(Gs1Test, AnIdentifierInBracketsIsFoundWhereItStarts) {
    struct TCase {
        std::string Text;
        // Counted from 1, which leaves 0 free to mean that there is none.
        int At;
    };
    // The closing bracket must match the opening one, and the search goes on past brackets that do
    // not qualify: in a(1)(22) the single digit at 2 is passed over and 5 is returned.
    const TCase cases[] = {
        {"(01)09501101530003", 1}, {"x[17]", 2},     {"ab(7001)", 3}, {"(0123)", 1},
        {"(1)2", 0},               {"(12345)", 0},   {"(01]", 0},     {"[01)", 0},
        {"(01", 0},                {"(", 0},         {"", 0},         {"a(1)(22)", 5},
        {"(x01)", 0},              {"[a12](34)", 6},
    };
    for (const TCase& c : cases) EXPECT_EQ(Gs1BracketPosition(c.Text), c.At) << c.Text;
}

}  // namespace
