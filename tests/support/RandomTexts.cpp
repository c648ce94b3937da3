/*
 * Makes random texts for round-trip tests, each paired with what the drawn symbol should hold. The
 * generators build their texts from Between, From and Digits, which all draw on one engine, so a
 * text depends on the seed, the stream and the calls made before it. Adding or reordering a draw
 * therefore changes the texts that follow for the same seed. Where a symbology adds a check digit
 * or a leading zero, the generator works out the completed text itself.
 */
#include "tests/support/RandomTexts.h"

#include <cstdio>

namespace barcd::test {

namespace {

constexpr std::string_view DigitChars = "0123456789";
constexpr std::string_view Capitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view LowerCase = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view Code39Chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
// Printable ASCII that is neither letter nor digit.
constexpr std::string_view Punctuation = " !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
// Characters GS1 allows in alphanumeric elements, a plain subset.
constexpr std::string_view Gs1AlnumChars =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-./";

}  // namespace

// Takes digits only. For "400638133393" the weighted sum is 89, so the result is '1'. The outer %
// 10 turns the 10 that comes from a sum ending in 0 into '0'.
char Gs1CheckDigit(std::string_view digits) {
    int sum = 0;
    int weight = 3;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        sum += (*it - '0') * weight;
        weight = 4 - weight;
    }
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::string Printable(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        // The backslash is escaped as well, so a text that really contains the characters \x01
        // cannot be mistaken for control character 1. Reading the bytes as unsigned keeps those
        // above 127 from turning negative.
        if (c < 32 || c >= 127 || c == '\\') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

TRandomTexts::TRandomTexts(std::uint64_t seed, std::uint64_t stream) {
    // seed_seq works in 32-bit words, so the seed goes in as two halves. Only the low 32 bits of
    // the stream count: two streams that differ above them give the same texts.
    std::seed_seq seq{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                      static_cast<std::uint32_t>(stream)};
    Engine.seed(seq);
}

// The engine's sequence is fixed by the standard; the distributions are not, so the
// reduction to a range is done here (its slight bias does not matter).
int TRandomTexts::Between(int lo, int hi) {
    // hi must not be below lo: with hi = lo - 1 the divisor would be 0. For the range 1 to 6, an
    // engine value of 20 gives 1 + 20 % 6 = 3.
    return lo + static_cast<int>(Engine() % static_cast<std::uint64_t>(hi - lo + 1));
}

// The alphabet must not be empty, as Between would get the range 0 to -1. A count of 0 gives an
// empty string.
std::string TRandomTexts::From(std::string_view alphabet, int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += alphabet[static_cast<std::size_t>(Between(0, static_cast<int>(alphabet.size()) - 1))];
    return s;
}

std::string TRandomTexts::Digits(int count) { return From(DigitChars, count); }

TRoundTripText TRandomTexts::Code39() {
    std::string text = From(Code39Chars, Between(1, 20));
    return {text, text};
}

TRoundTripText TRandomTexts::Interleaved2Of5() {
    std::string text = Digits(Between(6, 30));
    return {text, text.size() % 2 ? "0" + text : text};
}

TRoundTripText TRandomTexts::Itf14() {
    const std::string data = Digits(12);
    // The check digit is computed over 12 digits although the symbol holds 14: a leading 0 adds
    // nothing to the sum and the weights count from the right. Both forms of the text thus lead to
    // the same Expected.
    const std::string full = data + Gs1CheckDigit(data);
    return {Between(0, 1) ? full : data, "0" + full};
}

TRoundTripText TRandomTexts::Code128() {
    const int length = Between(1, 40);
    std::string text;
    while (static_cast<int>(text.size()) < length) {
        switch (Between(0, 4)) {
            case 0: text += Digits(Between(1, 10)); break;
            case 1: text += From(Capitals, Between(1, 6)); break;
            case 2: text += From(LowerCase, Between(1, 6)); break;
            case 3: text += From(Punctuation, Between(1, 4)); break;
            default:
                // Control characters 1 to 31 and DEL; a run of one is often sent with Shift.
                for (int n = Between(1, 3); n > 0; --n) {
                    // 32 stands in for DEL here, because the space it would otherwise be already
                    // belongs to Punctuation.
                    const int code = Between(1, 32);
                    text += static_cast<char>(code == 32 ? 127 : code);
                }
                break;
        }
    }
    // The last run may overshoot the length: with a length of 3, a first run of 8 digits is cut to
    // 3.
    text.resize(static_cast<std::size_t>(length));
    return {text, text};
}

TRoundTripText TRandomTexts::Ean128() {
    std::string text;
    auto gtin = [&] {
        const std::string d = Digits(13);
        return d + Gs1CheckDigit(d);
    };
    if (Between(0, 4) == 0) {
        const std::string d = Digits(17);
        text = "00" + d + Gs1CheckDigit(d);  // SSCC
    } else {
        text = "01" + gtin();
    }
    for (int n = Between(0, 3); n > 0; --n) {
        switch (Between(0, 2)) {
            case 0: {  // production, best-before, expiry date: YYMMDD
                static constexpr const char* DateAis[] = {"11", "13", "15", "17"};
                char date[7];
                // Days stop at 28 so that the date exists in each month, February included. The
                // six digits and the terminating NUL fill the buffer exactly.
                std::snprintf(date, sizeof date, "%02d%02d%02d", Between(0, 99), Between(1, 12),
                              Between(1, 28));
                text += std::string(DateAis[Between(0, 3)]) + date;
                break;
            }
            case 1: text += "20" + Digits(2); break;  // variant
            default: text += "02" + gtin(); break;    // contained GTIN
        }
    }
    switch (Between(0, 4)) {
        case 0: text += "10" + From(Gs1AlnumChars, Between(1, 20)); break;  // batch
        case 1: text += "21" + From(Gs1AlnumChars, Between(1, 20)); break;  // serial
        case 2: text += "37" + Digits(Between(1, 8)); break;                // count
        case 3: text += "3103" + Digits(6); break;                          // net weight
        default: break;
    }
    return {text, text};
}

TRoundTripText TRandomTexts::Ean13() {
    const std::string data = Digits(12);
    const std::string full = data + Gs1CheckDigit(data);
    return {Between(0, 1) ? full : data, full};
}

TRoundTripText TRandomTexts::Ean8() {
    const std::string data = Digits(7);
    const std::string full = data + Gs1CheckDigit(data);
    return {Between(0, 1) ? full : data, full};
}

TRoundTripText TRandomTexts::UpcA() {
    // The leading 0 leaves the weighted sum unchanged, so the check digit of these 12 digits is
    // also that of the 11-digit UPC-A data.
    const std::string data = std::string("0").append(Digits(11));
    const std::string full = data + Gs1CheckDigit(data);
    return {Between(0, 1) ? full : data, full};
}

}  // namespace barcd::test
