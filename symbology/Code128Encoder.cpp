/*
 * Turns text into Code 128 symbol values and holds the width patterns those values are drawn with.
 * EncodeCode128 rejects characters and lengths it cannot take, then TEncoder walks the text once:
 * runs of four or more digits go out in pairs in set C, and what lies between goes out in set A or
 * B, whichever the next control character or code from 96 up calls for. Values land straight in
 * the caller's list, and the check value is added last because it depends on all the others.
 */
#include "symbology/Code128Encoder.h"

namespace barcd {

namespace {

// ISO/IEC 15417, symbol character table: bar/space widths of the values 0 to 105.
constexpr std::array<std::array<std::uint8_t, 6>, 106> Patterns = {{
    {2, 1, 2, 2, 2, 2}, {2, 2, 2, 1, 2, 2}, {2, 2, 2, 2, 2, 1}, {1, 2, 1, 2, 2, 3},  //   0
    {1, 2, 1, 3, 2, 2}, {1, 3, 1, 2, 2, 2}, {1, 2, 2, 2, 1, 3}, {1, 2, 2, 3, 1, 2},  //   4
    {1, 3, 2, 2, 1, 2}, {2, 2, 1, 2, 1, 3}, {2, 2, 1, 3, 1, 2}, {2, 3, 1, 2, 1, 2},  //   8
    {1, 1, 2, 2, 3, 2}, {1, 2, 2, 1, 3, 2}, {1, 2, 2, 2, 3, 1}, {1, 1, 3, 2, 2, 2},  //  12
    {1, 2, 3, 1, 2, 2}, {1, 2, 3, 2, 2, 1}, {2, 2, 3, 2, 1, 1}, {2, 2, 1, 1, 3, 2},  //  16
    {2, 2, 1, 2, 3, 1}, {2, 1, 3, 2, 1, 2}, {2, 2, 3, 1, 1, 2}, {3, 1, 2, 1, 3, 1},  //  20
    {3, 1, 1, 2, 2, 2}, {3, 2, 1, 1, 2, 2}, {3, 2, 1, 2, 2, 1}, {3, 1, 2, 2, 1, 2},  //  24
    {3, 2, 2, 1, 1, 2}, {3, 2, 2, 2, 1, 1}, {2, 1, 2, 1, 2, 3}, {2, 1, 2, 3, 2, 1},  //  28
    {2, 3, 2, 1, 2, 1}, {1, 1, 1, 3, 2, 3}, {1, 3, 1, 1, 2, 3}, {1, 3, 1, 3, 2, 1},  //  32
    {1, 1, 2, 3, 1, 3}, {1, 3, 2, 1, 1, 3}, {1, 3, 2, 3, 1, 1}, {2, 1, 1, 3, 1, 3},  //  36
    {2, 3, 1, 1, 1, 3}, {2, 3, 1, 3, 1, 1}, {1, 1, 2, 1, 3, 3}, {1, 1, 2, 3, 3, 1},  //  40
    {1, 3, 2, 1, 3, 1}, {1, 1, 3, 1, 2, 3}, {1, 1, 3, 3, 2, 1}, {1, 3, 3, 1, 2, 1},  //  44
    {3, 1, 3, 1, 2, 1}, {2, 1, 1, 3, 3, 1}, {2, 3, 1, 1, 3, 1}, {2, 1, 3, 1, 1, 3},  //  48
    {2, 1, 3, 3, 1, 1}, {2, 1, 3, 1, 3, 1}, {3, 1, 1, 1, 2, 3}, {3, 1, 1, 3, 2, 1},  //  52
    {3, 3, 1, 1, 2, 1}, {3, 1, 2, 1, 1, 3}, {3, 1, 2, 3, 1, 1}, {3, 3, 2, 1, 1, 1},  //  56
    {3, 1, 4, 1, 1, 1}, {2, 2, 1, 4, 1, 1}, {4, 3, 1, 1, 1, 1}, {1, 1, 1, 2, 2, 4},  //  60
    {1, 1, 1, 4, 2, 2}, {1, 2, 1, 1, 2, 4}, {1, 2, 1, 4, 2, 1}, {1, 4, 1, 1, 2, 2},  //  64
    {1, 4, 1, 2, 2, 1}, {1, 1, 2, 2, 1, 4}, {1, 1, 2, 4, 1, 2}, {1, 2, 2, 1, 1, 4},  //  68
    {1, 2, 2, 4, 1, 1}, {1, 4, 2, 1, 1, 2}, {1, 4, 2, 2, 1, 1}, {2, 4, 1, 2, 1, 1},  //  72
    {2, 2, 1, 1, 1, 4}, {4, 1, 3, 1, 1, 1}, {2, 4, 1, 1, 1, 2}, {1, 3, 4, 1, 1, 1},  //  76
    {1, 1, 1, 2, 4, 2}, {1, 2, 1, 1, 4, 2}, {1, 2, 1, 2, 4, 1}, {1, 1, 4, 2, 1, 2},  //  80
    {1, 2, 4, 1, 1, 2}, {1, 2, 4, 2, 1, 1}, {4, 1, 1, 2, 1, 2}, {4, 2, 1, 1, 1, 2},  //  84
    {4, 2, 1, 2, 1, 1}, {2, 1, 2, 1, 4, 1}, {2, 1, 4, 1, 2, 1}, {4, 1, 2, 1, 2, 1},  //  88
    {1, 1, 1, 1, 4, 3}, {1, 1, 1, 3, 4, 1}, {1, 3, 1, 1, 4, 1}, {1, 1, 4, 1, 1, 3},  //  92
    {1, 1, 4, 3, 1, 1}, {4, 1, 1, 1, 1, 3}, {4, 1, 1, 3, 1, 1}, {1, 1, 3, 1, 4, 1},  //  96
    {1, 1, 4, 1, 3, 1}, {3, 1, 1, 1, 4, 1}, {4, 1, 1, 1, 3, 1}, {2, 1, 1, 4, 1, 2},  // 100
    {2, 1, 1, 2, 1, 4}, {2, 1, 1, 2, 3, 2},                                          // 104
}};

// Returned for a value without a pattern, so that a caller's slip draws nothing.
constexpr std::array<std::uint8_t, 6> NoPattern = {0, 0, 0, 0, 0, 0};

// What these values mean depends on the set in force: in set C 98 and 99 are digit pairs, so Shift
// and CodeC are only emitted from sets A and B.
constexpr std::uint8_t Shift = 98;
constexpr std::uint8_t CodeC = 99;
constexpr std::uint8_t CodeB = 100;
constexpr std::uint8_t CodeA = 101;
constexpr std::uint8_t Fnc1 = 102;
constexpr std::uint8_t StartA = 103;
constexpr std::uint8_t StartB = 104;
constexpr std::uint8_t StartC = 105;

enum class TCodeSet : std::uint8_t { A, B, C };

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsControl(unsigned char c) { return c < 32; }
// 128 to 255 count as high for the look-ahead; the encoder refuses them beforehand.
bool IsHigh(unsigned char c) { return c >= 96; }

int Length(std::string_view Text) { return static_cast<int>(Text.size()); }

// The character at a 1-based position the caller has checked.
unsigned char At(std::string_view Text, int p) {
    return static_cast<unsigned char>(Text[static_cast<std::size_t>(p - 1)]);
}

// The walk over one text. P is the 1-based position of the next character to encode, Set the set
// last selected by a start or switch value. Full is never lowered once raised, and the loops test
// it to stop.
struct TEncoder {
    std::string_view Text;
    int Len = 0;
    int P = 1;
    TCodeSet Set = TCodeSet::B;
    TCode128Values& Out;
    bool Full = false;

    // One place is always kept for the check character.
    void Emit(std::uint8_t value) {
        if (Out.Count >= Code128Capacity - 1) {
            Full = true;
            return;
        }
        Out.Values[static_cast<std::size_t>(Out.Count++)] = value;
    }

    template <typename Pred>
    int FirstFrom(int p, Pred pred) const {
        for (int q = p; q <= Len; ++q)
            if (pred(At(Text, q))) return q;
        return Len + 1;
    }

    void SwitchTo(TCodeSet set, std::uint8_t code) {
        // The start character already selects a set, so the first run adds no code.
        if (Set != set) {
            Emit(code);
            Set = set;
        }
    }

    void EncodeCodeCRun() {
        SwitchTo(TCodeSet::C, CodeC);
        // Pairs only: "12345" gives 12 and 34 and leaves the "5" to set A or B.
        while (!Full && P + 1 <= Len && IsDigit(At(Text, P)) && IsDigit(At(Text, P + 1))) {
            Emit(static_cast<std::uint8_t>(10 * (At(Text, P) - '0') + (At(Text, P + 1) - '0')));
            P += 2;
        }
    }

    // The A and B stretches mirror each other: other() marks the characters only the other
    // set holds; when the look-ahead past one of them prefers that set, the stretch ends,
    // otherwise the character goes out behind a Shift.
    template <typename Other>
    void EncodeStretch(int r, Other other, bool otherIsB) {
        int limit = FirstFrom(P, other);
        for (;;) {
            while (!Full && P < limit && P < r && P <= Len) {
                Emit(static_cast<std::uint8_t>(CharValue(At(Text, P))));
                ++P;
            }
            if (Full || P >= r || P > Len) return;
            // P is at a character this set lacks. For a, tab, b in set B the look-ahead finds b,
            // so the tab goes out as Shift and 73; for a, tab, tab it finds a control character,
            // and returning lets Run switch to set A.
            if (PrefersCodeB(Text, P + 1) == otherIsB) return;
            // The limit moves past the shifted character, or the loop would stop in front of it
            // again.
            limit = FirstFrom(P + 1, other);
            Emit(Shift);
        }
    }

    void EncodeCodeARun(int r) {
        SwitchTo(TCodeSet::A, CodeA);
        EncodeStretch(r, IsHigh, true);
    }

    void EncodeCodeBRun(int r) {
        SwitchTo(TCodeSet::B, CodeB);
        EncodeStretch(r, IsControl, false);
    }

    void Run(bool Ean128) {
        // Four leading digits start in set C. An empty text lands here too, as NextDigitRun then
        // returns 0 + 1.
        if (NextDigitRun(Text, 1) == 1) {
            Emit(StartC);
            Set = TCodeSet::C;
        } else if (!PrefersCodeB(Text, 1)) {
            Emit(StartA);
            Set = TCodeSet::A;
        } else {
            Emit(StartB);
            Set = TCodeSet::B;
        }
        if (Ean128) Emit(Fnc1);
        // For "AB12345" without FNC1 the values are 104, 33, 34, then 99, 12, 34, then 100, 21,
        // and the check value is 25.
        while (!Full && P <= Len) {
            if (FourDigitsAt(Text, P)) EncodeCodeCRun();
            if (Full) break;
            const int r = NextDigitRun(Text, P);
            if (P < r) {
                // PrefersCodeB picks a set that holds the character at P, so each run takes at
                // least one character, unless the list is full, and the loop moves on.
                if (PrefersCodeB(Text, P))
                    EncodeCodeBRun(r);
                else
                    EncodeCodeARun(r);
            }
        }
    }
};

std::uint8_t CheckValue(const TCode128Values& v) {
    int sum = v.Values[0];
    // The start value and the first value after it both weigh 1. For "1234", 105 + 1 * 12 + 2 * 34
    // = 185, and 185 mod 103 is 82.
    for (int i = 1; i < v.Count; ++i) sum = (sum + i * v.Values[static_cast<std::size_t>(i)]) % 103;
    return static_cast<std::uint8_t>(sum % 103);
}

}  // namespace

const std::array<std::uint8_t, 6>& Code128Pattern(int value) {
    if (value < 0 || value >= static_cast<int>(Patterns.size())) return NoPattern;
    return Patterns[static_cast<std::size_t>(value)];
}

// Codes 32 to 95 have the same value in sets A and B. Values 64 to 95 stand for control characters
// in A and for codes 96 to 127 in B: 73 is both tab and "i".
int CharValue(unsigned char c) { return c < 32 ? c + 64 : c - 32; }

bool FourDigitsAt(std::string_view Text, int p) {
    // Widened so that a p near the top of int cannot overflow.
    if (p < 1 || static_cast<long long>(p) + 3 > Length(Text)) return false;
    for (int q = p; q < p + 4; ++q)
        if (!IsDigit(At(Text, q))) return false;
    return true;
}

int NextDigitRun(std::string_view Text, int p) {
    const int len = Length(Text);
    for (int q = p < 1 ? 1 : p; q + 3 <= len; ++q)
        if (FourDigitsAt(Text, q)) return q;
    return len + 1;
}

bool PrefersCodeB(std::string_view Text, int p) {
    const int len = Length(Text);
    for (int q = p < 1 ? 1 : p; q <= len; ++q) {
        const unsigned char c = At(Text, q);
        if (IsControl(c)) return false;
        if (IsHigh(c)) return true;
    }
    // Characters both sets hold settle nothing, so a text of only those goes to set B.
    return true;
}

// On a problem Count is left at 0, so a caller that skips the check draws nothing.
void EncodeCode128(std::string_view Text, bool Ean128, TCode128Values& Result) {
    Result.Count = 0;
    Result.Problem = TCode128Problem::None;
    Result.BadPosition = 0;

    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (static_cast<unsigned char>(Text[i]) >= 128) {
            Result.Problem = TCode128Problem::UnencodableCharacter;
            Result.BadPosition = static_cast<int>(i) + 1;
            return;
        }
    }
    // No value holds more than two characters, so a longer text cannot fit; this also keeps
    // the positions well inside int.
    if (Text.size() > 2 * static_cast<std::size_t>(Code128Capacity)) {
        Result.Problem = TCode128Problem::TooLong;
        return;
    }

    TEncoder encoder{Text, Length(Text), 1, TCodeSet::B, Result};
    encoder.Run(Ean128);
    if (encoder.Full) {
        Result.Count = 0;
        Result.Problem = TCode128Problem::TooLong;
        return;
    }
    // Emit kept this place free. The right side is evaluated first (C++17), so CheckValue still
    // sees Count without the check value's own place.
    Result.Values[static_cast<std::size_t>(Result.Count++)] = CheckValue(Result);
}

}  // namespace barcd
