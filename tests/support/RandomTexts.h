#pragma once
// Seeded random texts each symbology can hold, with what a decoder must read back from the
// symbol drawn for them. The generator is portable: the same seed gives the same texts on
// every machine, so a failure can be replayed from its seed.
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace barcd::test {

struct TRoundTripText {
    std::string Text;      // given to the control
    std::string Expected;  // what the symbol holds: padding and check digits included
};

// The GS1 mod-10 check digit of a digit string: weight 3 on the last digit, then 1, 3, ...
// leftwards. Written here apart from the library's, as the test's own reference.
char Gs1CheckDigit(std::string_view digits);

// Control characters and other bytes shown as \xNN, for failure messages.
std::string Printable(std::string_view text);

class TRandomTexts {
public:
    TRandomTexts(std::uint64_t seed, std::uint64_t stream);

    // A whole number from lo to hi, both included.
    int Between(int lo, int hi);

    // 1 to 20 characters of the 43 Code 39 data characters.
    TRoundTripText Code39();
    // 6 to 30 digits, odd lengths included (drawn with a leading 0).
    TRoundTripText Interleaved2Of5();
    // 12 digits (check digit appended) or 13 ending in their correct check digit.
    TRoundTripText Itf14();
    // Digits, capitals, lower case, punctuation and control characters in runs of one kind,
    // so the symbol changes and shifts code sets; 1 to 40 characters, no NUL.
    TRoundTripText Code128();
    // Data as a GS1 symbol carries it: a GTIN, then fixed-length elements, at most one
    // element of variable length, last (no separator is ever drawn between elements).
    TRoundTripText Ean128();
    // 12 digits (check appended) or 13 with their correct check digit.
    TRoundTripText Ean13();
    // 7 digits (check appended) or 8 with their correct check digit.
    TRoundTripText Ean8();
    // A UPC-A number as the EAN-13 text that draws it: "0" and its 11 data digits, or "0"
    // and all 12 with the check digit. Expected is the 13-digit EAN-13 number.
    TRoundTripText UpcA();

private:
    std::string Digits(int count);
    std::string From(std::string_view alphabet, int count);

    std::mt19937_64 Engine;
};

}  // namespace barcd::test
