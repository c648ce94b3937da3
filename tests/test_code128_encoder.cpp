/*
 * Checks the encoder that turns text into the value list of a Code 128 symbol, the table that
 * turns values into bar and space widths, and the helpers that choose a character set. Most tests
 * compare the list with values worked out by hand, so the start value, set changes, shifts and
 * check value are pinned together. One test expands the list into modules and compares them with
 * the output of the zint program, when that is installed. The others cover refusals, the capacity
 * limit and reuse of a result object, which the caller owns and the encoder overwrites.
 */
#include "symbology/Code128Encoder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace barcd {
namespace {

// Takes only the first Count entries. The array has a fixed size, and what lies past Count may be
// left over from an earlier text.
std::vector<int> ValuesOf(const TCode128Values& v) {
    return std::vector<int>(v.Values.begin(), v.Values.begin() + v.Count);
}

// Uses EXPECT because gtest's ASSERT macros work only in functions returning void. A refused text
// is therefore recorded as a failure, and the list is still returned for the caller's comparison.
std::vector<int> Encode(std::string_view text, bool ean128) {
    TCode128Values v;
    EncodeCode128(text, ean128, v);
    EXPECT_EQ(v.Problem, TCode128Problem::None);
    return ValuesOf(v);
}

std::string Repeat(std::string_view piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

// Modules of the values and the stop character, '1' for a bar module.
std::string Modules(const TCode128Values& v) {
    // Widths alternate, beginning with a bar, so even indexes give '1' and odd ones '0'. Value 0
    // with widths 2 1 2 2 2 2 becomes 11011001100. The lambda is generic so that the stop pattern
    // may have another length than the six widths of a value.
    std::string bits;
    auto append = [&bits](const auto& widths) {
        for (std::size_t k = 0; k < widths.size(); ++k)
            bits.append(widths[k], k % 2 == 0 ? '1' : '0');
    };
    // The list already holds the start and check values; only the stop has to be added.
    for (int i = 0; i < v.Count; ++i) append(Code128Pattern(v.Values[i]));
    append(Code128StopPattern);
    return bits;
}

// Expected is the complete list, from the start value to the check value.
struct TValueCase {
    const char* Name;
    std::string Text;
    bool Ean128;
    std::vector<int> Expected;
};

TEST(Code128Encode, ValueLists) {
    // 103, 104 and 105 start sets A, B and C; 99 and 100 change to C and B, 98 shifts one
    // character and 102 is FNC1. The last value is the check: the start plus each later value
    // times its position, modulo 103. For "1234" that is 105 + 1 x 12 + 2 x 34 = 185, which leaves
    // 82. Literals are split after a hex escape because "\x01b" would be read as the single
    // character 0x1B.
    const std::vector<TValueCase> cases = {
        {"empty", "", false, {105, 2}},
        {"empty EAN", "", true, {105, 102, 1}},
        {"one digit", "1", false, {104, 17, 18}},
        {"three digits stay in B", "123", false, {104, 17, 18, 19, 8}},
        {"four digits", "1234", false, {105, 12, 34, 82}},
        {"four digits EAN", "1234", true, {105, 102, 12, 34, 24}},
        {"odd run leaves a digit to B", "12345", false, {105, 12, 34, 100, 21, 54}},
        {"nine digits", "123456789", false, {105, 12, 34, 56, 78, 100, 25, 79}},
        {"run in the middle", "AB1234CD", false, {104, 33, 34, 99, 12, 34, 100, 35, 36, 102}},
        {"odd run in the middle", "A12345B", false, {104, 33, 99, 12, 34, 100, 21, 34, 32}},
        // FNC1 takes weight 1 and pushes every later weight up by one.
        {"odd run in the middle EAN", "A12345B", true,
         {104, 102, 33, 99, 12, 34, 100, 21, 34, 55}},
        {"mixed case", "Hello", false, {104, 40, 69, 76, 76, 79, 76}},
        {"lower case needs no shift", "abc", false, {104, 65, 66, 67, 90}},
        {"shift to a control in B", "a\x01" "b", false, {104, 65, 98, 65, 66, 0}},
        {"shift to a letter in A", "\x01" "a\x01", false, {103, 65, 98, 65, 65, 98}},
        {"set change to B", "\x01\x01" "aa", false, {103, 65, 65, 100, 65, 65, 50}},
        {"control at the end of B is shifted", "a\x01", false, {104, 65, 98, 65, 45}},
        {"letter at the end of A changes set", "\x01" "a", false, {103, 65, 100, 65, 48}},
        {"control found first starts A", "AB\x01", false, {103, 33, 34, 65, 90}},
        {"DEL", "\x7F", false, {104, 95, 96}},
        {"sixteen digits EAN", "0112345678901231", true,
         {105, 102, 1, 12, 34, 56, 78, 90, 12, 31, 74}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Encode(c.Text, c.Ean128), c.Expected);
    }
}

TEST(Code128Pattern, TableIsWellFormed) {
    // A set drops duplicates, so its final size shows whether two values share a pattern.
    std::set<std::array<std::uint8_t, 6>> seen;
    // 103 to 105 are the start characters, which live in the same table as the data values.
    for (int value = 0; value <= 105; ++value) {
        SCOPED_TRACE(value);
        const auto& p = Code128Pattern(value);
        int sum = 0;
        int bars = 0;
        for (std::size_t k = 0; k < p.size(); ++k) {
            EXPECT_GE(p[k], 1);
            EXPECT_LE(p[k], 4);
            sum += p[k];
            if (k % 2 == 0) bars += p[k];
        }
        EXPECT_EQ(sum, 11);
        // Every symbol character of the standard has an even number of bar modules.
        EXPECT_EQ(bars % 2, 0);
        seen.insert(p);
    }
    EXPECT_EQ(seen.size(), 106u);

    using P = std::array<std::uint8_t, 6>;
    // Swapping two rows would leave sums, parity and uniqueness intact. These fixed rows, the
    // first one and the three starts, tie patterns to their values.
    EXPECT_EQ(Code128Pattern(0), (P{2, 1, 2, 2, 2, 2}));
    EXPECT_EQ(Code128Pattern(103), (P{2, 1, 1, 4, 1, 2}));
    EXPECT_EQ(Code128Pattern(104), (P{2, 1, 1, 2, 1, 4}));
    EXPECT_EQ(Code128Pattern(105), (P{2, 1, 1, 2, 3, 2}));
}

// 106 is the first value past the table. The stop has its own constant and is not reachable
// through this lookup. All zeros means that such a value would add no modules in Modules().
TEST(Code128Pattern, ValueWithoutPatternGivesZeros) {
    const std::array<std::uint8_t, 6> zeros{};
    EXPECT_EQ(Code128Pattern(106), zeros);
    EXPECT_EQ(Code128Pattern(255), zeros);
    EXPECT_EQ(Code128Pattern(-1), zeros);
}

// zint --dump prints one row of modules, as hex bytes (or as 0/1 in some versions).
std::string ParseDump(const std::string& out) {
    // Only the first line counts. Without a line break find gives npos, and substr then takes the
    // whole output.
    std::string line = out.substr(0, out.find('\n'));
    if (line.find_first_not_of("01") == std::string::npos) return line;
    std::string bits;
    for (char c : line) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            continue;
        // Highest bit first, so the modules keep their order from left to right: 'D' is 13 and
        // gives 1101. The shift binds tighter than the &.
        for (int k = 3; k >= 0; --k) bits += (d >> k & 1) ? '1' : '0';
    }
    return bits;
}

// Appends to out without clearing it. Returns true only if the shell could be started and the
// command ended with exit code 0.
bool RunZint(const std::string& args, std::string& out) {
    // Error output is merged into the pipe, so that a failed run can show zint's own message in
    // the test log.
    FILE* pipe = popen(("zint " + args + " 2>&1").c_str(), "r");
    if (!pipe) return false;
    char buf[4096];
    while (fgets(buf, sizeof buf, pipe)) out += buf;
    return pclose(pipe) == 0;
}

// When the program is missing, the shell itself ends with a nonzero code, so this also returns
// false then.
bool ZintAvailable() {
    std::string out;
    return RunZint("--version", out);
}

struct TZintCase {
    std::string Text;
    bool Ean128;
    std::string ZintData;  // EAN-128 only: the same data with its application identifier
};

// Texts chosen where zint's set choice matches ours; between them they draw every value 0 to
// 105 (96 and 97 as digit pairs in set C), so the whole table is checked. zint chooses
// differently on e.g. "A12345B" (2345 in set C) and "99" (Start C), both equally long.
TEST(Code128Encode, ModulesMatchZint) {
    if (!ZintAvailable()) GTEST_SKIP() << "zint not installed";
    std::string shared1, shared2, controls, pairs1, pairs2;
    for (int c = 32; c < 80; ++c) shared1 += static_cast<char>(c);
    for (int c = 80; c < 128; ++c) shared2 += static_cast<char>(c);
    for (int c = 0; c < 32; ++c) controls += static_cast<char>(c);
    // Two separate digits keep the leading zero: 7 gives "07", where to_string(7) alone would
    // shift every following pair by one digit.
    for (int n = 0; n < 50; ++n) pairs1 += std::to_string(n / 10) + std::to_string(n % 10);
    for (int n = 50; n < 100; ++n) pairs2 += std::to_string(n);
    const std::vector<TZintCase> cases = {
        {shared1, false, ""},
        {shared2, false, ""},
        {controls, false, ""},
        {pairs1, false, ""},
        {pairs2, false, ""},
        {"Hello World 2024!", false, ""},
        {"Code128 test 123456 abc", false, ""},
        {"The quick brown fox 0123456789 jumps", false, ""},
        {"PART-No.99887766/x", false, ""},
        {"abc\x01" "def", false, ""},
        {"ab\x01\x02" "CD", false, ""},
        {"\x01" "a\x01", false, ""},
        {"\x01\x01" "aa", false, ""},
        {"AB1234CD", false, ""},
        {"0109501101530003", true, "[01]09501101530003"},
        {"10ABC123", true, "[10]ABC123"},
        {"991234", true, "[99]1234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ean128 ? c.ZintData : c.Text);
        std::string args;
        if (c.Ean128) {
            // The brackets tell zint where the application identifier ends; our encoder gets the
            // same digits without them. The single quotes keep the shell from treating the
            // brackets as a pattern.
            args = "-b 16 --gs1nocheck --dump -d '" + c.ZintData + "'";
        } else {
            // Every byte escaped, so the shell and zint see no special character.
            std::string data;
            char esc[8];
            // Escaping also gets the zero byte at the start of controls through: raw, it would end
            // the command string at c_str(). The loop variable is unsigned so that a byte from 128
            // up could not be sign-extended and printed with more than two digits.
            for (unsigned char ch : c.Text) {
                std::snprintf(esc, sizeof esc, "\\x%02X", ch);
                data += esc;
            }
            args = "-b 20 --esc --dump -d '" + data + "'";
        }
        std::string out;
        // Stops here on failure, since there would be no modules to compare.
        ASSERT_TRUE(RunZint(args, out)) << out;
        TCode128Values v;
        EncodeCode128(c.Text, c.Ean128, v);
        ASSERT_EQ(v.Problem, TCode128Problem::None);
        std::string ours = Modules(v);
        std::string theirs = ParseDump(out);
        // Hex output pads the last nibble with light modules.
        while (ours.size() < theirs.size()) ours += '0';
        // Padding cannot hide a lost bar, because the added zeros match only light modules. If
        // ours is the longer string, nothing is padded and the comparison fails.
        EXPECT_EQ(ours, theirs);
    }
}

// Positions count from 1 in the caller's text, and the first bad character is the one reported: 4
// for the second case, although \xFF follows. The FNC1 of EAN-128 is not counted, so "1234\xFF"
// gives 5. The 850 digits would need 425 values and be too long as well, but the bad character
// takes precedence.
TEST(Code128Encode, RefusesCharactersAbove127) {
    struct TCase {
        std::string Text;
        bool Ean128;
        int Position;
    };
    const std::vector<TCase> cases = {
        {"\x80", false, 1},
        {"abc\xE9" "def\xFF", false, 4},
        {"1234\xFF", true, 5},
        // Checked before the length: the position is still reported.
        {Repeat("1", 850) + "\xA0", false, 851},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Position);
        TCode128Values v;
        EncodeCode128(c.Text, c.Ean128, v);
        EXPECT_EQ(v.Problem, TCode128Problem::UnencodableCharacter);
        EXPECT_EQ(v.BadPosition, c.Position);
        EXPECT_EQ(v.Count, 0);
    }
}

// Three values for every letter and shifted control: ("a" SOH) x 132 + "aa" fills the list
// exactly (start, 396, 2, check).
TEST(Code128Encode, CapacityBoundary) {
    const std::string shifted = Repeat("a\x01", 132);
    struct TCase {
        const char* Name;
        std::string Text;
        bool Ean128;
        bool Fits;
    };
    // The limit is 400 values, start and check included. 796 digits make 398 pairs and just fit;
    // 798 make 399 and do not. FNC1 costs one value, so the EAN text that fits is one letter
    // shorter. The 140 alternating pairs need 3 x 140 + 2 = 422.
    const std::vector<TCase> cases = {
        {"shifts, exactly full", shifted + "aa", false, true},
        {"shifts, one over", shifted + "aaa", false, false},
        {"shifts EAN, exactly full", shifted + "a", true, true},
        {"shifts EAN, one over", shifted + "aa", true, false},
        {"280 alternating", Repeat("a\x01", 140), false, false},
        {"digits, exactly full", Repeat("9", 796), false, true},
        {"digits, one over", Repeat("98", 399), false, false},
        {"far too long", Repeat("7", 5000), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCode128Values v;
        v.BadPosition = 7;  // a stale result must not show through
        EncodeCode128(c.Text, c.Ean128, v);
        // Holds for both outcomes: a text that is too long has no bad character to point at.
        EXPECT_EQ(v.BadPosition, 0);
        if (c.Fits) {
            EXPECT_EQ(v.Problem, TCode128Problem::None);
            ASSERT_EQ(v.Count, Code128Capacity);
            // Recomputes the check independently of the encoder. The start value has weight 1, as
            // has the value after it, and the loop ends before the check itself. With 398 weighted
            // values of at most 105 the sum stays below 8.4 million, well within int.
            int sum = v.Values[0];
            for (int i = 1; i < v.Count - 1; ++i) sum += i * v.Values[static_cast<std::size_t>(i)];
            EXPECT_EQ(v.Values[Code128Capacity - 1], sum % 103);
        } else {
            EXPECT_EQ(v.Problem, TCode128Problem::TooLong);
            EXPECT_EQ(v.Count, 0);
        }
    }
}

TEST(Code128Encode, ReusedResultIsReset) {
    TCode128Values v;
    // Leaves a problem and a position behind, which the next successful call has to clear.
    EncodeCode128("a\xC4", false, v);
    ASSERT_EQ(v.Problem, TCode128Problem::UnencodableCharacter);
    EncodeCode128("1234", false, v);
    EXPECT_EQ(v.Problem, TCode128Problem::None);
    EXPECT_EQ(v.BadPosition, 0);
    EXPECT_EQ(ValuesOf(v), (std::vector<int>{105, 12, 34, 82}));
    // After a longer text, what lies past the new values takes no part in the check.
    EncodeCode128("ABCDEFGH", false, v);
    EncodeCode128("AB", false, v);
    // 104 + 33 + 2 x 34 = 205, which leaves 102. Any leftover of "ABCDEFGH" in the sum would
    // change it.
    EXPECT_EQ(ValuesOf(v), (std::vector<int>{104, 33, 34, 102}));
}

TEST(Code128Encode, AViewIntoALongerTextEndsWhereTheViewEnds) {
    const std::string_view text = "AB\xE9";
    TCode128Values v;
    // The character right behind the view is not encodable, so reading even one too far, as code
    // looking for a terminating zero would, turns this into a refusal.
    EncodeCode128(text.substr(0, 2), false, v);
    EXPECT_EQ(v.Problem, TCode128Problem::None);
    EXPECT_EQ(ValuesOf(v), (std::vector<int>{104, 33, 34, 102}));
}

// Positions count from 1. All four digits must lie inside the text, and positions outside it give
// false; INT_MAX is there because adding to it would overflow.
TEST(Code128Helpers, FourDigitsAt) {
    EXPECT_TRUE(FourDigitsAt("1234", 1));
    EXPECT_FALSE(FourDigitsAt("1234", 2));  // runs past the end
    EXPECT_FALSE(FourDigitsAt("1234", 0));
    EXPECT_FALSE(FourDigitsAt("1234", -2));
    EXPECT_FALSE(FourDigitsAt("1234", 5));
    EXPECT_FALSE(FourDigitsAt("1234", INT_MAX));
    EXPECT_FALSE(FourDigitsAt("", 1));
    EXPECT_FALSE(FourDigitsAt("12a45678", 1));
    EXPECT_TRUE(FourDigitsAt("12a45678", 4));
    EXPECT_TRUE(FourDigitsAt("12a45678", 5));
    EXPECT_FALSE(FourDigitsAt("/123", 1));  // the neighbours of '0' and '9'
    EXPECT_FALSE(FourDigitsAt("123:", 1));
}

// Gives the first position, at or after the one passed, where four digits begin, and length + 1
// when there is none. In "ab12345" position 4 still has 2345, but 5 has only 345 left and gives 8.
// A start far past the end also gives 8, not the start itself.
TEST(Code128Helpers, NextDigitRun) {
    EXPECT_EQ(NextDigitRun("", 1), 1);
    EXPECT_EQ(NextDigitRun("123", 1), 4);
    const std::string_view t = "ab12345";  // len 7
    EXPECT_EQ(NextDigitRun(t, 0), 3);
    EXPECT_EQ(NextDigitRun(t, 1), 3);
    EXPECT_EQ(NextDigitRun(t, 3), 3);
    EXPECT_EQ(NextDigitRun(t, 4), 4);
    EXPECT_EQ(NextDigitRun(t, 5), 8);
    EXPECT_EQ(NextDigitRun(t, 8), 8);
    EXPECT_EQ(NextDigitRun(t, 100), 8);
    EXPECT_EQ(NextDigitRun("12x3456y7890", 2), 4);
    EXPECT_EQ(NextDigitRun("1234", 0), 1);  // a position before the text starts at its first
    EXPECT_EQ(NextDigitRun("1234", -5), 1);
}

// The first character that exists in only one of the sets decides: a control below 32 for A,
// anything from 96 up for B. Characters from 32 to 95 are in both and are passed over. In
// "AB\x01c" the answer is A up to position 3 and B from 4 on.
TEST(Code128Helpers, PrefersCodeB) {
    EXPECT_TRUE(PrefersCodeB("", 1));
    EXPECT_TRUE(PrefersCodeB("ABC 123", 1));  // nothing decides: B
    const std::string_view t = "AB\x01" "c";
    EXPECT_FALSE(PrefersCodeB(t, 1));
    EXPECT_FALSE(PrefersCodeB(t, 3));
    EXPECT_TRUE(PrefersCodeB(t, 4));
    EXPECT_TRUE(PrefersCodeB(t, 5));
    EXPECT_TRUE(PrefersCodeB(t, 50));
    EXPECT_FALSE(PrefersCodeB(t, 0));
    EXPECT_FALSE(PrefersCodeB("\x01" "a", 0));  // from the first character, as for 1
    EXPECT_TRUE(PrefersCodeB("a\x01", -1));
    EXPECT_TRUE(PrefersCodeB("AB12`\x01", 1));      // grave accent is high
    EXPECT_FALSE(PrefersCodeB("12345678\x1F", 1));  // the scan goes through digit runs
    EXPECT_TRUE(PrefersCodeB("_\x80\x01", 1));      // 128..255 count as high
}

// Characters below 32 get 64 added, the others 32 subtracted. 0 and 96 thus share the value 64,
// and only the current set tells them apart.
TEST(Code128Helpers, CharValue) {
    EXPECT_EQ(CharValue(0), 64);
    EXPECT_EQ(CharValue(31), 95);
    EXPECT_EQ(CharValue(32), 0);
    EXPECT_EQ(CharValue(95), 63);
    EXPECT_EQ(CharValue(96), 64);
    EXPECT_EQ(CharValue(127), 95);
}

}  // namespace
}  // namespace barcd
