/*
 * Checks GS1 texts that carry identifiers in brackets and converts between them and the plain
 * element string that goes into the symbol. Gs1ElementString first cuts the whole text into
 * identifiers with their data, then holds each pair against the table and joins them without
 * brackets, throwing EGs1Error at the first fault. Gs1HumanReadable goes the other way, cutting an
 * element string by the lengths in the same table, and answers one it cannot cut with an empty
 * string. Both depend on data of variable length coming last, as no separator is drawn.
 * Gs1BracketPosition looks at the shape of brackets alone.
 */
#include "render/Gs1.h"

#include <array>
#include <vector>

#include "platform/core/MessageText.h"
#include "symbology/CheckDigit.h"

namespace barcd {

namespace {

enum class TChars { Digits, Alphanumeric };

// One row of the table below. CheckData relies on two rules a new row must keep: with CheckDigit
// the data needs at least one character, as the last one is read, and with Date it needs Min and
// Max of 6 and Digits, as six characters are read without a further test.
struct TAi {
    std::string_view Ai;  // an identifier, or the first three digits of a four-digit one
    int Min;
    int Max;
    TChars Chars;
    bool CheckDigit;  // the last digit is a GS1 mod-10 check digit
    bool Date;        // YYMMDD
    std::string_view Title;
};

// The identifiers people put on labels most. Four-digit identifiers (310n to 369n, 390n to
// 393n, 7001 ...) are listed by their first three digits, except where the fourth matters.
constexpr TAi Table[] = {
    {"00", 18, 18, TChars::Digits, true, false, "SSCC"},
    {"01", 14, 14, TChars::Digits, true, false, "GTIN"},
    {"02", 14, 14, TChars::Digits, true, false, "GTIN of contained trade items"},
    {"10", 1, 20, TChars::Alphanumeric, false, false, "batch or lot number"},
    {"11", 6, 6, TChars::Digits, false, true, "production date"},
    {"12", 6, 6, TChars::Digits, false, true, "due date"},
    {"13", 6, 6, TChars::Digits, false, true, "packaging date"},
    {"15", 6, 6, TChars::Digits, false, true, "best before date"},
    {"16", 6, 6, TChars::Digits, false, true, "sell by date"},
    {"17", 6, 6, TChars::Digits, false, true, "expiration date"},
    {"20", 2, 2, TChars::Digits, false, false, "internal product variant"},
    {"21", 1, 20, TChars::Alphanumeric, false, false, "serial number"},
    {"22", 1, 20, TChars::Alphanumeric, false, false, "consumer product variant"},
    {"240", 1, 30, TChars::Alphanumeric, false, false, "additional product identification"},
    {"241", 1, 30, TChars::Alphanumeric, false, false, "customer part number"},
    {"250", 1, 30, TChars::Alphanumeric, false, false, "secondary serial number"},
    {"251", 1, 30, TChars::Alphanumeric, false, false, "reference to source entity"},
    {"30", 1, 8, TChars::Digits, false, false, "variable count"},
    {"310", 6, 6, TChars::Digits, false, false, "net weight, kg"},
    {"311", 6, 6, TChars::Digits, false, false, "length, m"},
    {"312", 6, 6, TChars::Digits, false, false, "width, m"},
    {"313", 6, 6, TChars::Digits, false, false, "height, m"},
    {"314", 6, 6, TChars::Digits, false, false, "area, m2"},
    {"315", 6, 6, TChars::Digits, false, false, "net volume, l"},
    {"316", 6, 6, TChars::Digits, false, false, "net volume, m3"},
    {"320", 6, 6, TChars::Digits, false, false, "net weight, lb"},
    {"330", 6, 6, TChars::Digits, false, false, "gross weight, kg"},
    {"340", 6, 6, TChars::Digits, false, false, "gross weight, lb"},
    {"37", 1, 8, TChars::Digits, false, false, "count of trade items"},
    {"390", 1, 15, TChars::Digits, false, false, "amount payable"},
    {"391", 4, 18, TChars::Digits, false, false, "amount payable with currency"},
    {"392", 1, 15, TChars::Digits, false, false, "amount payable, variable measure"},
    {"393", 4, 18, TChars::Digits, false, false, "amount payable with currency, variable measure"},
    {"400", 1, 30, TChars::Alphanumeric, false, false, "customer's purchase order number"},
    {"401", 1, 30, TChars::Alphanumeric, false, false, "consignment number"},
    {"402", 17, 17, TChars::Digits, true, false, "shipment identification number"},
    {"403", 1, 30, TChars::Alphanumeric, false, false, "routing code"},
    {"410", 13, 13, TChars::Digits, true, false, "ship to GLN"},
    {"411", 13, 13, TChars::Digits, true, false, "bill to GLN"},
    {"412", 13, 13, TChars::Digits, true, false, "purchased from GLN"},
    {"413", 13, 13, TChars::Digits, true, false, "ship for GLN"},
    {"414", 13, 13, TChars::Digits, true, false, "physical location GLN"},
    {"415", 13, 13, TChars::Digits, true, false, "invoicing party GLN"},
    {"416", 13, 13, TChars::Digits, true, false, "production or service location GLN"},
    {"420", 1, 20, TChars::Alphanumeric, false, false, "ship to postal code"},
    {"421", 4, 12, TChars::Alphanumeric, false, false, "ship to postal code with country"},
    {"422", 3, 3, TChars::Digits, false, false, "country of origin"},
    {"7001", 13, 13, TChars::Digits, false, false, "NATO stock number"},
    {"7003", 10, 10, TChars::Digits, false, false, "expiration date and time"},
    {"8005", 6, 6, TChars::Digits, false, false, "price per unit of measure"},
    {"8020", 1, 25, TChars::Alphanumeric, false, false, "payment slip reference number"},
    {"90", 1, 30, TChars::Alphanumeric, false, false, "information agreed between partners"},
    {"91", 1, 90, TChars::Alphanumeric, false, false, "company internal information"},
    {"92", 1, 90, TChars::Alphanumeric, false, false, "company internal information"},
    {"93", 1, 90, TChars::Alphanumeric, false, false, "company internal information"},
    {"94", 1, 90, TChars::Alphanumeric, false, false, "company internal information"},
    {"95", 1, 90, TChars::Alphanumeric, false, false, "company internal information"},
    {"96", 1, 90, TChars::Alphanumeric, false, false, "company internal information"},
    {"97", 1, 90, TChars::Alphanumeric, false, false, "company internal information"},
    {"98", 1, 90, TChars::Alphanumeric, false, false, "company internal information"},
    {"99", 1, 90, TChars::Alphanumeric, false, false, "company internal information"},
};

// Identifiers whose data has a length fixed by their first two digits, so that no separator
// is needed after them (the GS1 table of predefined lengths).
constexpr std::array<std::string_view, 22> PredefinedLength = {
    "00", "01", "02", "03", "04", "11", "12", "13", "14", "15", "16",
    "17", "18", "19", "20", "31", "32", "33", "34", "35", "36", "41"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The 82 characters GS1 allows in alphanumeric data.
bool IsGs1Character(char c) {
    if (IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    return std::string_view("!\"%&'()*+,-./:;<=>?_").find(c) != std::string_view::npos;
}

// Takes a whole identifier and returns its row, or null when there is none. 3103 finds the row
// 310, whose fourth digit is left open; 414 has to match in full.
const TAi* Find(std::string_view ai) {
    for (const TAi& entry : Table) {
        // 310 to 393 stand for the four-digit identifiers 3100 to 3939.
        const bool family = entry.Ai.size() == 3 && entry.Ai[0] == '3';
        // A family row must not match its own three digits. Gs1HumanReadable tries three digits
        // before four, and a match on 310 would make the fourth digit part of the data.
        if (!family && entry.Ai == ai) return &entry;
        if (family && ai.size() == 4 && ai.substr(0, 3) == entry.Ai) return &entry;
    }
    return nullptr;
}

// Goes by the first two digits, so 3103 counts through 31 and 414 through 41. A fixed length in
// the table is not enough: 402 takes 17 digits but 40 is not listed, so it has to come last.
bool IsPredefinedLength(std::string_view ai) {
    for (auto prefix : PredefinedLength)
        if (ai.substr(0, 2) == prefix) return true;
    return false;
}

// month must be 1 to 12, as it indexes the array; CheckData tests it first. The year has two
// digits, and each fourth one, 00 included, is a leap year: 24 gives February 29 days, 25 gives
// 28.
int DaysIn(int month, int year) {
    static constexpr int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2) return year % 4 == 0 ? 29 : 28;
    return days[month - 1];
}


// Throws EGs1Error at the first rule the data breaks. The order matters: length comes first, then
// the characters, because the check digit and date steps index the data and take its characters
// for digits.
void CheckData(std::string_view ai, const TAi& entry, std::string_view data) {
    std::string where = "(";
    where.append(ai).append(") ").append(entry.Title);
    const int n = static_cast<int>(data.size());
    auto count = [](int k, const char* what) {
        return std::to_string(k) + " " + what + (k == 1 ? "" : "s");
    };
    const char* unit = entry.Chars == TChars::Digits ? "digit" : "character";
    if (entry.Min == entry.Max && n != entry.Min)
        throw EGs1Error(where + " needs " + count(entry.Min, unit) + ", not " +
                        std::to_string(n));
    if (n < entry.Min)
        throw EGs1Error(where + " needs at least " + count(entry.Min, unit) + ", not " +
                        std::to_string(n));
    if (n > entry.Max)
        throw EGs1Error(where + " takes at most " + count(entry.Max, unit) + ", not " +
                        std::to_string(n));
    for (int i = 0; i < n; ++i) {
        const char c = data[i];
        const bool ok = entry.Chars == TChars::Digits ? IsDigit(c) : IsGs1Character(c);
        if (!ok)
            throw EGs1Error(where + ": character " + std::to_string(i + 1) + " of " +
                            Quoted(data) + " is not " +
                            (entry.Chars == TChars::Digits ? "a digit"
                                                           : "one GS1 allows"));
    }
    if (entry.CheckDigit) {
        // GS1 gives the digit beside the check digit the weight 3 and alternates with 1 from
        // there, so the first digit's weight depends on the length: 3 when n is even, 1 when it is
        // odd. For 09501101530003, n is 14 and the weighted sum of the first 13 digits is
        // 9+15+3+1+1+15+3 = 47; 3 more make 50, so the check digit is 3.
        const char expected = Mod10CheckCharacter(data.substr(0, n - 1), n % 2 == 0 ? 3 : 1,
                                                  n % 2 == 0 ? 1 : 3);
        if (expected != data.back())
            throw EGs1Error(where + ": check digit " + std::string(1, data.back()) +
                            " does not match the computed " + std::string(1, expected));
    }
    if (entry.Date) {
        const int yy = (data[0] - '0') * 10 + (data[1] - '0');
        const int mm = (data[2] - '0') * 10 + (data[3] - '0');
        const int dd = (data[4] - '0') * 10 + (data[5] - '0');
        if (mm < 1 || mm > 12)
            throw EGs1Error(where + ": " + Quoted(data) + " is not a date YYMMDD (month " +
                            std::to_string(mm) + ")");
        // A day of 00 passes, which GS1 uses for a date without a day. 250229 is refused, as
        // DaysIn gives 28 for February of 25.
        if (dd > DaysIn(mm, yy))
            throw EGs1Error(where + ": " + Quoted(data) + " is not a date YYMMDD (day " +
                            std::to_string(dd) + ")");
    }
}

}  // namespace

// [17]250101[10]ABC becomes 1725010110ABC; the same two in the other order are refused, because 10
// has a variable length.
std::string Gs1ElementString(std::string_view text) {
    struct TElement {
        std::string Ai;
        std::string Data;
    };
    std::vector<TElement> elements;
    std::size_t i = 0;
    if (text.empty()) throw EGs1Error("give application identifiers such as [01]...");
    while (i < text.size()) {
        const char open = text[i];
        // Only the first identifier can fail this and the two tests after it: later rounds start
        // where the scan below stopped, at a bracket already seen to be closed and to hold 2 to 4
        // digits.
        if (open != '[' && open != '(')
            throw EGs1Error("character " + std::to_string(i + 1) +
                            ": expected an application identifier in brackets, such as [01]");
        const char close = open == '[' ? ']' : ')';
        const std::size_t end = text.find(close, i + 1);
        if (end == std::string_view::npos)
            throw EGs1Error("character " + std::to_string(i + 1) + ": \"" + std::string(1, open) +
                            "\" is not closed");
        const std::string ai(text.substr(i + 1, end - i - 1));
        bool digits = ai.size() >= 2 && ai.size() <= 4;
        for (char c : ai) digits = digits && IsDigit(c);
        if (!digits)
            throw EGs1Error("character " + std::to_string(i + 1) + ": " + Quoted(ai) +
                            " is not an application identifier (2 to 4 digits)");
        // The data runs to the next identifier in brackets of the same kind.
        std::size_t next = end + 1;
        // A bracket ends the data only when it holds 2 to 4 digits and is of the kind that opened
        // this identifier. (10)AB(1)C therefore has the data AB(1)C, and [10]AB(12)C has AB(12)C,
        // whereas (10)AB(12)C is cut before (12).
        while (next < text.size()) {
            if (text[next] == open) {
                const std::size_t e = text.find(close, next + 1);
                bool isAi = e != std::string_view::npos && e - next - 1 >= 2 && e - next - 1 <= 4;
                for (std::size_t k = next + 1; isAi && k < e; ++k) isAi = IsDigit(text[k]);
                if (isAi) break;
            }
            ++next;
        }
        elements.push_back({ai, std::string(text.substr(end + 1, next - end - 1))});
        i = next;
    }
    std::string out;
    for (std::size_t k = 0; k < elements.size(); ++k) {
        const TElement& e = elements[k];
        const TAi* entry = Find(e.Ai);
        if (!entry) throw EGs1Error("(" + e.Ai + ") is not an application identifier barcd knows");
        CheckData(e.Ai, *entry, e.Data);
        if (k + 1 < elements.size() && !IsPredefinedLength(e.Ai))
            throw EGs1Error("(" + e.Ai + ") " + std::string(entry->Title) +
                            (entry->Min == entry->Max ? " is not of predefined length"
                                                      : " has a variable length") +
                            " and is not last: the data after it would need a separator "
                            "(FNC1) that this symbology cannot draw; put it last");
        out += e.Ai + e.Data;
    }
    return out;
}

// Cuts an element string back into its parts: 010950110153000317250101 becomes
// (01)09501101530003(17)250101. It yields an empty string when an identifier is not in the table
// or its data is cut short; check digits and dates are not tested here.
std::string Gs1HumanReadable(std::string_view s) {
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        const TAi* entry = nullptr;
        std::size_t length = 2;
        // Tries two, three, then four digits and stops at the first row found. That works because
        // no identifier in the table begins another one; a new row has to keep to this.
        for (; length <= 4 && !entry && i + length <= s.size(); ++length) {
            const std::string_view ai = s.substr(i, length);
            for (char c : ai)
                if (!IsDigit(c)) return {};
            entry = Find(ai);
        }
        if (!entry) return {};
        // The loop counts one further after the match; this takes it back to the identifier's own
        // length.
        --length;
        const std::size_t from = i + length;
        // Data of a variable length runs to the end: it must come last in this symbology.
        const std::size_t size = entry->Min == entry->Max ? static_cast<std::size_t>(entry->Max)
                                                          : s.size() - from;
        if (from + size > s.size() || size == 0) return {};
        out += '(';
        out += s.substr(i, length);
        out += ')';
        out += s.substr(from, size);
        i = from + size;
    }
    return out;
}

// Returns the position, counted from 1, of the first bracketed group of 2 to 4 digits, and 0 when
// there is none: AB(01)12 gives 3. The table is not asked, so (99) and an unlisted (88) count
// alike.
int Gs1BracketPosition(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char open = text[i];
        if (open != '(' && open != '[') continue;
        const char close = open == '(' ? ')' : ']';
        std::size_t k = i + 1;
        while (k < text.size() && IsDigit(text[k])) ++k;
        const std::size_t digits = k - i - 1;
        // A bracket that fails is passed over by one character only, so ((01) still gives 2.
        if (k < text.size() && text[k] == close && digits >= 2 && digits <= 4)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

}  // namespace barcd
