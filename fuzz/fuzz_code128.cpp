// Code 128 encoder on arbitrary bytes. The first byte chooses EAN-128; the rest is the text.
// A list that was made must end in the check character of the rest, hold only values below
// 106, start with a start character (and FNC1 for EAN-128), and decode back to the text; a
// text that was refused must say why truthfully.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "symbology/Code128Encoder.h"

using namespace barcd;

namespace {

constexpr int Shift = 98;
constexpr int CodeC = 99;
constexpr int CodeB = 100;
constexpr int CodeA = 101;
constexpr int Fnc1 = 102;
constexpr int StartA = 103;
constexpr int StartC = 105;

std::string Shown(const TCode128Values& v) {
    std::string s;
    for (int i = 0; i < v.Count; ++i)
        s += std::to_string(v.Values[static_cast<std::size_t>(i)]) + " ";
    return s;
}

// The text a reader gets from the data values (start and check left out), written from the
// symbology's code set tables, independently of the encoder.
std::string Decode(const TCode128Values& v, bool ean128) {
    enum { A, B, C } set = v.Values[0] == StartA ? A : v.Values[0] == StartC ? C : B;
    std::string text;
    bool shifted = false;
    int first = ean128 ? 2 : 1;
    for (int i = first; i < v.Count - 1; ++i) {
        const int value = v.Values[static_cast<std::size_t>(i)];
        const auto in = shifted ? (set == A ? B : A) : set;
        shifted = false;
        FUZZ_CHECK(value != Fnc1, "an FNC1 inside the data: " + Shown(v));
        if (in == C) {
            if (value < 100) {
                text += static_cast<char>('0' + value / 10);
                text += static_cast<char>('0' + value % 10);
            } else if (value == CodeB) {
                set = B;
            } else if (value == CodeA) {
                set = A;
            } else {
                FUZZ_CHECK(false, "value " + std::to_string(value) + " in code set C: " + Shown(v));
            }
            continue;
        }
        if (value < 64) {
            text += static_cast<char>(value + 32);
        } else if (value < 96) {
            text += static_cast<char>(in == A ? value - 64 : value + 32);
        } else if (value == Shift) {
            FUZZ_CHECK(i + 1 < v.Count - 1, "a Shift with nothing after it: " + Shown(v));
            shifted = true;
        } else if (value == CodeC) {
            set = C;
        } else if (value == (in == A ? CodeB : CodeA)) {
            set = in == A ? B : A;
        } else {
            FUZZ_CHECK(false, "value " + std::to_string(value) +
                                  " is a function character "
                                  "the encoder never writes: " +
                                  Shown(v));
        }
    }
    FUZZ_CHECK(!shifted, "the list ends in a Shift: " + Shown(v));
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::TFuzzInput in(data, size);
    const bool ean128 = in.Bool();
    const std::string text(in.Rest());

    TCode128Values v;
    v.Count = 123;  // whatever a caller left there
    EncodeCode128(text, ean128, v);

    if (v.Problem == TCode128Problem::UnencodableCharacter) {
        std::size_t bad = 0;
        while (bad < text.size() && static_cast<unsigned char>(text[bad]) < 128) ++bad;
        FUZZ_CHECK(bad < text.size() && v.BadPosition == static_cast<int>(bad) + 1,
                   "refused at " + std::to_string(v.BadPosition) +
                       ", the first character "
                       "past 127 is at " +
                       std::to_string(bad + 1));
        FUZZ_CHECK(v.Count == 0, "a refused text leaves values");
        return 0;
    }
    if (v.Problem == TCode128Problem::TooLong) {
        FUZZ_CHECK(v.Count == 0, "a refused text leaves values");
        // No character takes more than two values (a shift or a change of set, then its
        // own), so a text this short always fits beside the start, FNC1 and check.
        FUZZ_CHECK(text.size() > (Code128Capacity - 4) / 2,
                   "a text of " + std::to_string(text.size()) + " characters refused as too long");
        return 0;
    }
    FUZZ_CHECK(v.Problem == TCode128Problem::None, "an unknown problem");
    FUZZ_CHECK(v.Count >= 2 + (ean128 ? 1 : 0) && v.Count <= Code128Capacity,
               "count " + std::to_string(v.Count));
    for (int i = 0; i < v.Count; ++i)
        FUZZ_CHECK(v.Values[static_cast<std::size_t>(i)] < 106, "a value past 105: " + Shown(v));
    FUZZ_CHECK(v.Values[0] >= StartA && v.Values[0] <= StartC, "no start character: " + Shown(v));
    for (int i = 1; i < v.Count; ++i)
        FUZZ_CHECK(v.Values[static_cast<std::size_t>(i)] < StartA,
                   "a start character inside the symbol: " + Shown(v));
    if (ean128)
        FUZZ_CHECK(v.Values[1] == Fnc1, "EAN-128 without FNC1 after the start: " + Shown(v));

    long sum = v.Values[0];
    for (int i = 1; i < v.Count - 1; ++i)
        sum += static_cast<long>(i) * v.Values[static_cast<std::size_t>(i)];
    FUZZ_CHECK(v.Values[static_cast<std::size_t>(v.Count - 1)] == sum % 103,
               "the last value is not the check character: " + Shown(v));

    const std::string decoded = Decode(v, ean128);
    FUZZ_CHECK(decoded == text, "decodes as \"" + decoded + "\": " + Shown(v));
    return 0;
}
