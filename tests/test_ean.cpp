// EAN-13, EAN-8 and UPC-A: check digits, the variant by length, the two module-width rules,
// the layout of guards, digits and their text, and when the control resizes itself.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Barcd4/PrintBarcode.h"
#include "platform/controls/Screen.h"
#include "platform/printer/Printer.h"
#include "tests/support/TestSupport.h"

using namespace barcd;
using namespace barcd::test;

namespace {

constexpr TColor Navy = 0x800000;
constexpr TColor Cream = 0xE0F8FF;

// ISO/IEC 15420 number set A; set C is A with dark and light swapped, set B is C reversed.
const char* const SetA[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                              "0110001", "0101111", "0111011", "0110111", "0001011"};
// ISO/IEC 15420 number sets of EAN-13 digits 2 to 7 for each leading digit.
const char* const LeadingSets[10] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                     "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};

std::string SetC(int d) {
    std::string c = SetA[d];
    for (char& ch : c) ch = ch == '1' ? '0' : '1';
    return c;
}
std::string SetB(int d) {
    std::string c = SetC(d);
    return {c.rbegin(), c.rend()};
}

// One symbol character: the digit, and its set ('A', 'B', 'C'); '?' for seven light modules.
std::pair<char, char> DecodeCharacter(const std::string& modules, bool left) {
    if (modules == "0000000") return {'?', '?'};
    for (int d = 0; d < 10; ++d) {
        if (left && modules == SetA[d]) return {char('0' + d), 'A'};
        if (left && modules == SetB(d)) return {char('0' + d), 'B'};
        if (!left && modules == SetC(d)) return {char('0' + d), 'C'};
    }
    return {'!', '!'};
}

// The symbol a module string (95 or 67 modules, '1' dark) carries, the EAN-13 leading digit
// taken from the sets of the left half; nullopt when the guards are wrong.
std::optional<std::string> DecodeModules(const std::string& m, std::string* leftSets = nullptr) {
    const bool ean13 = m.size() == 95;
    if (!ean13 && m.size() != 67) return std::nullopt;
    const int half = ean13 ? 6 : 4;
    const int centre = 3 + 7 * half;
    if (m.substr(0, 3) != "101" || m.substr(centre, 5) != "01010" ||
        m.substr(m.size() - 3) != "101")
        return std::nullopt;
    std::string digits, sets;
    for (int i = 0; i < half; ++i) {
        auto [digit, set] = DecodeCharacter(m.substr(3 + 7 * i, 7), true);
        digits += digit;
        sets += set;
    }
    for (int i = 0; i < half; ++i)
        digits += DecodeCharacter(m.substr(centre + 5 + 7 * i, 7), false).first;
    if (leftSets) *leftSets = sets;
    if (!ean13) return digits;
    for (int d = 0; d < 10; ++d)
        if (sets == LeadingSets[d]) return char('0' + d) + digits;
    return '-' + digits;
}

// What one drawing put on its target.
struct TDrawn {
    std::vector<TRecordedOp> Ops;
    TDrawReport Report;

    std::vector<TRecordedOp> Texts() const {
        std::vector<TRecordedOp> texts;
        for (const auto& op : Ops)
            if (op.Kind == TRecordedOp::TKind::Text) texts.push_back(op);
        return texts;
    }
    std::string DrawnText() const {
        std::string s;
        for (const auto& op : Texts()) s += op.Text;
        return s;
    }
    // The rectangles one module wide that start at the top of the bars, left to right.
    std::vector<TRecordedOp> Modules(int m, int barsTop) const {
        std::vector<TRecordedOp> modules;
        for (const auto& op : RectsOf(Ops))
            if (op.Rect.Width() == m && op.Rect.Top == barsTop) modules.push_back(op);
        return modules;
    }
    std::string ModuleString(int m, int barsTop, TColor bar) const {
        std::string s;
        for (const auto& op : Modules(m, barsTop)) s += op.Brush.Color == bar ? '1' : '0';
        return s;
    }
};

// A control whose magnification is not clamped, to reach the module floor.
class TFreeMagnificationBarcode : public TPrintBarcode {
public:
    TFreeMagnificationBarcode() : TPrintBarcode(nullptr) {}
    double GetMagnification() const override { return Free; }
    double Free = 1.0;
};


class EanTest : public TDefaultDisplayTest {
protected:

    // Type and rule first: setting the type redraws on the own canvas, which may resize the
    // control; the bounds come last.
    static void Configure(TPrintBarcode& bc, TBarCodeType type, const std::string& text,
                          bool autoSizing, TRect bounds) {
        bc.SetAutoSizing(autoSizing);
        bc.SetBarCodeType(type);
        bc.SetText(text);
        bc.SetBarColor(Navy);
        bc.SetColor(Cream);
        bc.SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    }

    // Drawn on a plain canvas at a resolution.
    static TDrawn OnCanvas(TPrintBarcode& bc, int ppi, TColor entryBrush = Cream,
                           TColor entryFont = clBlack) {
        TRecordingCanvas target(ppi);
        target.Canvas.Brush.Color = entryBrush;
        target.Canvas.Font.Color = entryFont;
        TDrawn d;
        bc.DrawBarCode(&target.Canvas, ppi, d.Report);
        d.Ops = target.Ops();
        return d;
    }

    // Painted on its own canvas, the control at (0, 0) of a form.
    static TDrawn OnOwnCanvas(TPrintBarcode& bc, int resolution = 0) {
        TRecordingForm form;
        const TRect bounds = bc.BoundsRect();
        bc.SetParent(&form.Form);
        bc.SetBounds(0, 0, bounds.Width(), bounds.Height());
        form.Device.Clear();
        TDrawn d;
        bc.DrawBarCode(&bc, resolution, d.Report);
        d.Ops = form.Ops();
        bc.SetParent(nullptr);
        return d;
    }
};

struct TSymbolCase {
    TBarCodeType Type;
    const char* Text;
    const char* Symbol;  // the full number drawn
};

TEST_F(EanTest, CheckDigitIsAppendedToTwelveAndSevenCharacters) {
    const TSymbolCase cases[] = {
        {TBarCodeType::EAN13, "123456789012", "1234567890128"},
        {TBarCodeType::EAN13, "400638133393", "4006381333931"},
        {TBarCodeType::EAN8, "1234567", "12345670"},
        {TBarCodeType::EAN8, "9638507", "96385074"},
        // UPC-A 03600029145 (check digit 2), as EAN-13 with a leading 0.
        {TBarCodeType::EAN13, "003600029145", "0036000291452"},
        // A full-length text is drawn as it is, its last digit not verified.
        {TBarCodeType::EAN13, "4006381333930", "4006381333930"},
        {TBarCodeType::EAN8, "12345679", "12345679"},
    };
    for (const auto& c : cases) {
        TPrintBarcode bc(nullptr);
        Configure(bc, c.Type, c.Text, true, {0, 0, 200, 100});
        const TDrawn d = OnCanvas(bc, 96);
        EXPECT_EQ(d.Report.EncodedText, c.Symbol) << c.Text;
        EXPECT_TRUE(d.Report.Drawn()) << c.Text;
        EXPECT_EQ(d.DrawnText(), c.Symbol) << c.Text;
        EXPECT_EQ(DecodeModules(d.ModuleString(1, 1, Navy)), c.Symbol) << c.Text;
    }
}

// Each leading digit selects its own sets for the left half; the right half is always C.
TEST_F(EanTest, LeadingDigitChoosesTheNumberSetsOfTheLeftHalf) {
    for (char lead = '0'; lead <= '9'; ++lead) {
        const std::string text = std::string(1, lead) + "12345678901";
        TPrintBarcode bc(nullptr);
        Configure(bc, TBarCodeType::EAN13, text, true, {0, 0, 200, 100});
        const TDrawn d = OnCanvas(bc, 96);
        std::string sets;
        auto decoded = DecodeModules(d.ModuleString(1, 1, Navy), &sets);
        ASSERT_TRUE(decoded) << text;
        EXPECT_EQ(decoded->substr(0, 12), text);
        EXPECT_EQ(sets, LeadingSets[lead - '0']) << text;
    }
}

TEST_F(EanTest, CharactersOtherThanDigitsAreLightModulesWithTheirOwnText) {
    struct Case {
        TBarCodeType type;
        const char* text;
        const char* symbol;   // the characters drawn as text
        const char* decoded;  // what the modules carry
        const char* leftSets;
    };
    const Case cases[] = {
        // 'A' counts 17 in the check sum; without it the left half names no leading digit.
        {TBarCodeType::EAN13, "12345A789012", "12345A7890125", "-2345?7890125", "AABA?B"},
        // A first character that is not a digit takes the sets of leading digit 0.
        {TBarCodeType::EAN13, "A23456789012", "A234567890122", "0234567890122", "AAAAAA"},
        // '!' counts -15: the sum -225 leaves -5, so the check value is 15, character 63.
        {TBarCodeType::EAN8, "!!!!!!!", "!!!!!!!?", "????????", "????"},
    };
    for (const auto& c : cases) {
        TPrintBarcode bc(nullptr);
        Configure(bc, c.type, c.text, true, {0, 0, 200, 100});
        const TDrawn d = OnCanvas(bc, 96);
        EXPECT_EQ(d.Report.EncodedText, c.symbol);
        EXPECT_EQ(d.DrawnText(), c.symbol);
        std::string sets;
        EXPECT_EQ(DecodeModules(d.ModuleString(1, 1, Navy), &sets), c.decoded) << c.text;
        EXPECT_EQ(sets, c.leftSets) << c.text;
    }
}

TEST_F(EanTest, VariantFollowsTheLengthWhateverTheType) {
    struct Case {
        TBarCodeType type;
        const char* text;
        std::size_t modules;
    };
    const Case cases[] = {
        {TBarCodeType::EAN13, "1234567", 67},     {TBarCodeType::EAN13, "12345670", 67},
        {TBarCodeType::EAN8, "400638133393", 95}, {TBarCodeType::EAN8, "4006381333931", 95},
        {TBarCodeType::EAN, "9638507", 67},       {TBarCodeType::EAN, "4006381333931", 95},
    };
    for (const auto& c : cases) {
        TPrintBarcode bc(nullptr);
        Configure(bc, c.type, c.text, true, {0, 0, 200, 100});
        const TDrawn d = OnCanvas(bc, 96);
        EXPECT_EQ(d.ModuleString(1, 1, Navy).size(), c.modules) << c.text;
        EXPECT_EQ(d.Report.EncodedText.size(), c.modules == 95 ? 13u : 8u) << c.text;
    }
}

TEST_F(EanTest, OtherLengthsDrawOnlyTheMarkAndOnlyOnTheOwnCanvas) {
    for (const char* text : {"", "123456", "123456789", "1234567890", "12345678901",
                             "12345678901234"}) {
        const std::string why = "an EAN symbol needs 7, 8, 12 or 13 characters, the text has " +
                                std::to_string(std::string(text).size());
        TPrintBarcode bc(nullptr);
        Configure(bc, TBarCodeType::EAN13, text, true, {0, 0, 200, 100});

        const TDrawn own = OnOwnCanvas(bc);
        ASSERT_EQ(own.Ops.size(), 1u) << text;
        EXPECT_EQ(own.Ops[0].Rect, (TRect{0, 0, 200, 100})) << text;
        EXPECT_EQ(own.Ops[0].Pen.Color, Navy) << text;
        EXPECT_EQ(own.Report.ProblemText, why);
        EXPECT_EQ(own.Report.Problem, TDrawProblem::WrongLength);
        EXPECT_EQ(bc.BoundsRect(), (TRect{0, 0, 200, 100})) << "no resizing for the mark";

        const TDrawn plain = OnCanvas(bc, 300);
        EXPECT_TRUE(plain.Ops.empty()) << text;
        EXPECT_EQ(plain.Report.ProblemText, why);
    }
}

TEST_F(EanTest, FittedModuleIsTheWidthDividedByTheSymbolArea) {
    struct Case {
        TBarCodeType type;
        const char* text;
        int width;
        int module;  // 0: the mark
    };
    const Case cases[] = {
        {TBarCodeType::EAN13, "400638133393", 112, 0},
        {TBarCodeType::EAN13, "400638133393", 113, 1},
        {TBarCodeType::EAN13, "400638133393", 225, 1},
        {TBarCodeType::EAN13, "400638133393", 226, 2},
        {TBarCodeType::EAN8, "9638507", 80, 0},
        {TBarCodeType::EAN8, "9638507", 81, 1},
        {TBarCodeType::EAN8, "9638507", 161, 1},
        {TBarCodeType::EAN8, "9638507", 162, 2},
    };
    for (const auto& c : cases) {
        const bool ean13 = c.type == TBarCodeType::EAN13;
        TPrintBarcode bc(nullptr);
        Configure(bc, c.type, c.text, false, {0, 0, c.width, 100});
        const TDrawn own = OnOwnCanvas(bc);
        const TDrawn plain = OnCanvas(bc, 96);
        EXPECT_EQ(bc.BoundsRect(), (TRect{0, 0, c.width, 100})) << c.width;
        if (c.module == 0) {
            ASSERT_EQ(own.Ops.size(), 1u) << c.width;
            EXPECT_EQ(own.Ops[0].Rect, (TRect{0, 0, c.width, 100}));
            EXPECT_TRUE(plain.Ops.empty()) << c.width;
            EXPECT_EQ(plain.Report.ProblemText,
                      std::string("the symbol does not fit: an ") + (ean13 ? "EAN-13" : "EAN-8") +
                          " symbol needs " + (ean13 ? "113" : "81") +
                          " pixels, the drawing area is " + std::to_string(c.width) +
                          " pixels wide");
            continue;
        }
        const int m = c.module;
        for (const TDrawn* d : {&own, &plain}) {
            const auto modules = d->Modules(m, m);
            ASSERT_EQ(modules.size(), ean13 ? 95u : 67u) << c.width;
            EXPECT_EQ(modules.front().Rect.Left, (ean13 ? 11 : 7) * m) << c.width;
            EXPECT_EQ(d->Texts().front().Font.Height, 14 * m) << c.width;
            EXPECT_TRUE(d->Report.Drawn());
        }
    }
}

// The report element always fits the symbol into its width, AutoSizing or not.
TEST_F(EanTest, ReportOwnerUsesTheFittedRule) {
    TReportLikeBarcode bc;
    Configure(bc, TBarCodeType::EAN13, "400638133393", true, {0, 0, 339, 100});
    const TDrawn d = OnCanvas(bc, 600);
    EXPECT_EQ(d.Modules(3, 3).size(), 95u);
    EXPECT_EQ(d.Ops.front().Rect, (TRect{0, 0, 339, 100 - 36 + 33}));
}

TEST_F(EanTest, FittedLayout) {
    // EAN-13 from (10, 20), 226 x 80: m = 2, digit bars 80 - 24 = 56 high.
    TPrintBarcode bc(nullptr);
    Configure(bc, TBarCodeType::EAN13, "400638133393", false, {10, 20, 236, 100});
    const TColor red = 0x0000FF;
    const TColor green = 0x00FF00;
    const TDrawn d = OnCanvas(bc, 96, red, green);

    // The background, to the foot of the text cells less one module, with the entry brush.
    const TRecordedOp& background = d.Ops.at(0);
    EXPECT_EQ(background.Rect, (TRect{10, 20, 236, 20 + 56 + 22}));
    EXPECT_EQ(background.Pen.Color, Cream);
    EXPECT_EQ(background.Brush.Color, red);

    const auto texts = d.Texts();
    ASSERT_EQ(texts.size(), 13u);
    EXPECT_EQ(texts[0].At, (TPoint{10 + 10, 20 + 56}));  // the leading digit, 5 modules in
    EXPECT_EQ(d.Ops.at(1).Kind, TRecordedOp::TKind::Text) << "no clearing off the own canvas";
    for (const auto& t : texts) {
        EXPECT_EQ(t.Font.Name, "Ariel");
        EXPECT_EQ(t.Font.Height, 28);
        EXPECT_EQ(t.Font.Style, fsBold);
        EXPECT_EQ(t.Font.Color, green) << "the font colour is the canvas's";
        EXPECT_EQ(t.Brush.Color, Cream);
        EXPECT_EQ(t.At.Y, 20 + 56);
    }

    const auto modules = d.Modules(2, 22);
    ASSERT_EQ(modules.size(), 95u);
    EXPECT_EQ(modules.front().Rect.Left, 10 + 22);  // start guard
    EXPECT_EQ(modules.back().Rect.Right, 10 + 212);  // end of the end guard
    for (std::size_t i = 0; i < modules.size(); ++i) {
        EXPECT_EQ(modules[i].Rect.Left, 32 + 2 * static_cast<int>(i)) << i;
        const bool guard = i < 3 || (i >= 45 && i < 50) || i >= 92;
        EXPECT_EQ(modules[i].Rect.Bottom, guard ? 20 + 68 : 20 + 58) << i;
        EXPECT_EQ(modules[i].Pen.Color, modules[i].Brush.Color) << i;
    }
    // Each digit's text starts at the left edge of its seven modules.
    EXPECT_EQ(texts[1].At.X, modules[3].Rect.Left);
    EXPECT_EQ(texts[7].At.X, modules[50].Rect.Left);
    EXPECT_EQ(texts[12].At.X, modules[85].Rect.Left);

    // On its own canvas the fitted rule first clears the whole control.
    const TDrawn own = OnOwnCanvas(bc);
    ASSERT_GE(own.Ops.size(), 3u);
    EXPECT_EQ(own.Ops[1].Rect, (TRect{0, 0, 226, 80}));
    EXPECT_EQ(own.Ops[1].Pen.Color, Cream);
    EXPECT_EQ(own.Ops[1].Brush.Color, Cream);
}

TEST_F(EanTest, FittedLayoutOfEan8HasNoLeadingDigit) {
    TPrintBarcode bc(nullptr);
    Configure(bc, TBarCodeType::EAN8, "9638507", false, {0, 0, 162, 70});
    const TDrawn d = OnCanvas(bc, 96);
    EXPECT_EQ(d.Ops.at(0).Rect, (TRect{0, 0, 162, 70 - 24 + 22}));
    const auto modules = d.Modules(2, 2);
    ASSERT_EQ(modules.size(), 67u);
    EXPECT_EQ(modules.front().Rect.Left, 14);
    EXPECT_EQ(modules.back().Rect.Right, 148);
    const auto texts = d.Texts();
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts[0].At, (TPoint{modules[3].Rect.Left, 46}));
    EXPECT_EQ(texts[4].At, (TPoint{modules[36].Rect.Left, 46}));
}

struct TResolutionCase {
    TBarCodeType Type;
    int Ppi;
    double Magnification;
    int Module;
};
void PrintTo(const TResolutionCase& c, std::ostream* os) {
    *os << BarCodeTypeName(c.Type) << " " << c.Ppi << " ppi x" << c.Magnification;
}

class EanResolutionTest : public EanTest,
                          public ::testing::WithParamInterface<TResolutionCase> {};

INSTANTIATE_TEST_SUITE_P(
    Modules, EanResolutionTest,
    ::testing::Values(
        TResolutionCase{TBarCodeType::EAN13, 96, 1.0, 1},
        TResolutionCase{TBarCodeType::EAN13, 300, 1.0, 4},
        TResolutionCase{TBarCodeType::EAN13, 600, 1.0, 8},
        TResolutionCase{TBarCodeType::EAN13, 1200, 1.0, 16},
        TResolutionCase{TBarCodeType::EAN13, 96, 2.0, 2},
        // The floor, 70% of the nominal size: 600 dpi at 0.2 computes 2 and takes 6.
        TResolutionCase{TBarCodeType::EAN13, 600, 0.2, 6},
        TResolutionCase{TBarCodeType::EAN13, 300, 0.2, 3},
        TResolutionCase{TBarCodeType::EAN13, 1200, 0.2, 11},
        TResolutionCase{TBarCodeType::EAN13, 96, 0.2, 1},
        // 112 x 1.22 x 0.7 / 95 is 1.007: the floor is 2 where the module computes 0.
        TResolutionCase{TBarCodeType::EAN13, 112, 0.2, 2},
        // Exact halves: 4750 x 1.23 / 95 is 61.5 and rounds to the even 62.
        TResolutionCase{TBarCodeType::EAN13, 4750, 1.0, 62},
        TResolutionCase{TBarCodeType::EAN8, 96, 1.0, 1},
        TResolutionCase{TBarCodeType::EAN8, 300, 1.0, 4},
        TResolutionCase{TBarCodeType::EAN8, 600, 1.0, 8},
        TResolutionCase{TBarCodeType::EAN8, 1200, 1.0, 16},
        TResolutionCase{TBarCodeType::EAN8, 600, 0.2, 6},
        TResolutionCase{TBarCodeType::EAN8, 1200, 0.2, 11},
        TResolutionCase{TBarCodeType::EAN8, 112, 0.2, 2},  // 112 x 0.86 x 0.7 / 67 is 1.006
        // 3350 x 0.87 / 67 is 43.5: the even 44.
        TResolutionCase{TBarCodeType::EAN8, 3350, 1.0, 44}),
    [](const auto& info) {
        const auto& c = info.param;
        const int percent = static_cast<int>(c.Magnification * 100 + 0.5);
        return std::string(BarCodeTypeName(c.Type)) + "At" + std::to_string(c.Ppi) + "Ppi" +
               "Magnification" + std::to_string(percent) + "Percent";
    });

TEST_P(EanResolutionTest, ModuleFromResolutionAndMagnification) {
    const auto c = GetParam();
    const bool ean13 = c.Type == TBarCodeType::EAN13;
    TFreeMagnificationBarcode bc;
    bc.Free = c.Magnification;
    Configure(bc, c.Type, ean13 ? "400638133393" : "9638507", true, {3, 5, 203, 105});
    const TColor entryBrush = 0x00FF00;
    const TDrawn d = OnCanvas(bc, c.Ppi, entryBrush);
    const int m = c.Module;
    EXPECT_EQ(bc.BoundsRect(), (TRect{3, 5, 203, 105})) << "only the own canvas resizes";

    EXPECT_EQ(d.Ops.at(0).Rect, (TRect{3, 5, 3 + (ean13 ? 113 : 81) * m, 5 + 66 * m}));
    EXPECT_EQ(d.Ops.at(0).Pen.Color, Cream);
    EXPECT_EQ(d.Ops.at(0).Brush.Color, entryBrush) << "the background takes the entry brush";
    const auto modules = d.Modules(m, 5 + m);
    ASSERT_EQ(modules.size(), ean13 ? 95u : 67u);
    EXPECT_EQ(modules.front().Rect.Left, 3 + (ean13 ? 11 : 7) * m);
    EXPECT_EQ(modules.back().Rect.Right, 3 + (ean13 ? 106 : 74) * m);
    EXPECT_EQ(modules.front().Rect.Bottom, 5 + 61 * m);  // guards
    EXPECT_EQ(modules[3].Rect.Bottom, 5 + 56 * m);       // digit bars
    const auto texts = d.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].Font.Height, 14 * m);
    EXPECT_EQ(texts[0].At, (TPoint{ean13 ? 3 + 5 * m : modules[3].Rect.Left, 5 + 55 * m}));
}

TEST_F(EanTest, OnlyTheOwnCanvasResizesTheControl) {
    struct Case {
        const char* name;
        TBarCodeType type;
        int resolution;
        TSize size;
    };
    const Case own[] = {
        {"EAN-13 at 96 dpi", TBarCodeType::EAN13, 0, {113, 66}},
        {"EAN-8 at 96 dpi", TBarCodeType::EAN8, 0, {81, 66}},
        {"EAN-13 at 300 dpi", TBarCodeType::EAN13, 300, {452, 264}},
    };
    for (const auto& c : own) {
        TPrintBarcode bc(nullptr);
        Configure(bc, c.type, c.type == TBarCodeType::EAN8 ? "9638507" : "400638133393", true,
                  {0, 0, 200, 150});
        const TDrawn d = OnOwnCanvas(bc, c.resolution);
        EXPECT_EQ(bc.GetWidth(), c.size.Width) << c.name;
        EXPECT_EQ(bc.GetHeight(), c.size.Height) << c.name;
        // No clearing rectangle: the background, sized like the control, comes first.
        ASSERT_FALSE(d.Ops.empty());
        EXPECT_EQ(d.Ops[0].Rect, (TRect{0, 0, c.size.Width, c.size.Height})) << c.name;
        EXPECT_EQ(d.Ops[1].Kind, c.type == TBarCodeType::EAN8 ? TRecordedOp::TKind::Rect
                                                              : TRecordedOp::TKind::Text);
    }

    TPrintBarcode bc(nullptr);
    Configure(bc, TBarCodeType::EAN13, "400638133393", true, {0, 0, 200, 150});
    TRecordingForm form;
    TPaintBox box(nullptr);
    box.SetParent(&form.Form);
    box.SetBounds(0, 0, 1000, 1000);
    TPrinterRecording printed;
    TRecordingCanvas plain(300);
    for (TObject* target :
         {static_cast<TObject*>(&plain.Canvas), static_cast<TObject*>(&printed.Canvas()),
          static_cast<TObject*>(&form.Form), static_cast<TObject*>(&box)}) {
        TDrawReport report;
        bc.DrawBarCode(target, 0, report);
        EXPECT_TRUE(report.Drawn());
        EXPECT_EQ(bc.BoundsRect(), (TRect{0, 0, 200, 150}));
    }
    // The printer's canvas drew at its own 600 dpi: module 8.
    ASSERT_FALSE(printed.Ops().empty());
    EXPECT_EQ(printed.Ops()[0].Rect, (TRect{0, 0, 113 * 8, 66 * 8}));
}

}  // namespace
