// The GS1 parser (barcd's --gs1) on any text. A text it refuses must say why in one line of
// printable characters, pointing inside the text; an element string it makes must hold only
// the characters GS1 allows, be what the text holds without the identifiers' brackets (as
// many characters fewer as two per identifier), encode as EAN-128 and read the same with
// square brackets as with round ones.
#include <algorithm>
#include <string>

#include "render/Gs1.h"
#include "fuzz/FuzzSupport.h"
#include "symbology/Code128Encoder.h"

using namespace barcd;

namespace {

bool IsGs1Character(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    return std::string_view("!\"%&'()*+,-./:;<=>?_").find(c) != std::string_view::npos;
}

struct TOutcome {
    bool Made = false;
    std::string Text;  // the element string, or the error
};

TOutcome Parse(std::string_view text) {
    try {
        return {true, Gs1ElementString(text)};
    } catch (const EGs1Error& e) {
        return {false, e.what()};
    }
}

void CheckRefusal(std::string_view text, const std::string& why) {
    FUZZ_CHECK(!why.empty(), "a refusal says nothing");
    FUZZ_CHECK(std::none_of(why.begin(), why.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }),
               "the error holds a control character: " + why);
    // "character N: ..." points at a character of the text.
    if (why.rfind("character ", 0) == 0) {
        const long at = std::strtol(why.c_str() + 10, nullptr, 10);
        FUZZ_CHECK(at >= 1 && at <= static_cast<long>(text.size()),
                   "the error points outside the text: " + why);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzz::Context() = "text \"" + std::string(text) + "\"";
    const int bracket = Gs1BracketPosition(text);
    FUZZ_CHECK(bracket >= 0 && bracket <= static_cast<int>(text.size()),
               "a bracket position outside the text: " + std::to_string(bracket));
    if (bracket > 0)
        FUZZ_CHECK(text[bracket - 1] == '(' || text[bracket - 1] == '[',
                   "the bracket position is no bracket: " + std::to_string(bracket));

    const TOutcome outcome = Parse(text);
    if (!outcome.Made) {
        CheckRefusal(text, outcome.Text);
        return 0;
    }
    const std::string& made = outcome.Text;
    FUZZ_CHECK(bracket == 1, "a text that does not start with an identifier was taken");
    FUZZ_CHECK(!made.empty() && made[0] >= '0' && made[0] <= '9',
               "the element string does not start with an identifier: " + made);
    FUZZ_CHECK(std::all_of(made.begin(), made.end(), IsGs1Character),
               "the element string holds a character GS1 does not allow: " + made);
    FUZZ_CHECK(made.size() + 2 <= text.size() && (text.size() - made.size()) % 2 == 0,
               "the element string is not the text without brackets: " + made);
    // The text's characters in order, only the identifiers' brackets left out.
    std::size_t at = 0;
    for (const char c : text)
        if (at < made.size() && made[at] == c) ++at;
    FUZZ_CHECK(at == made.size(), "the element string holds what the text does not: " + made);

    TCode128Values values;
    EncodeCode128(made, true, values);
    FUZZ_CHECK(values.Problem != TCode128Problem::UnencodableCharacter,
               "EAN-128 cannot draw the element string: " + made);

    // Round brackets throughout, none in the data: square ones read the same.
    if (text.find_first_of("[]") == std::string_view::npos &&
        made.find_first_of("()") == std::string::npos) {
        std::string square(text);
        std::replace(square.begin(), square.end(), '(', '[');
        std::replace(square.begin(), square.end(), ')', ']');
        const TOutcome again = Parse(square);
        FUZZ_CHECK(again.Made && again.Text == made,
                   "with square brackets the text reads " + again.Text + ", not " + made);
    }
    return 0;
}
