// Interleaved 2 of 5 and ITF-14 as drawn: the chosen widths, the centring, the bearer bars, the
// completion of ITF-14 texts and the does-not-fit mark, read off the recorded rectangles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Barcd4/PrintBarcode.h"
#include "platform/printer/Printer.h"
#include "tests/support/TestSupport.h"

namespace barcd {
namespace {

using test::TRecordingCanvas;
using test::TRecordingForm;

constexpr TColor Ink = 0x203040;
constexpr TColor Paper = 0xD0E0F0;
constexpr int Height = 100;

struct TElement {
    bool Bar;
    int Width;
};

// What a symbol's rectangles say about it.
struct TMeasured {
    std::vector<TElement> Elements;
    std::vector<TRect> Bearers;
    int LeftMargin = 0;   // spaces before the first bar
    int RightMargin = 0;  // spaces after the last bar
    int Narrow = 0;
    int Wide = 0;
    int Start = 0;  // left edge of the first bar
    int End = 0;    // right edge of the last bar
};

// Every rectangle but the last two must be a full-height element abutting the one before; the
// last two are the bearer bars.
TMeasured Measure(const std::vector<TRecordedOp>& ops, int left, int top, int charCount) {
    TMeasured m;
    const auto rects = test::RectsOf(ops);
    EXPECT_GE(rects.size(), 2u);
    if (rects.size() < 2) return m;
    int x = left;
    for (std::size_t i = 0; i + 2 < rects.size(); ++i) {
        const TRecordedOp& r = rects[i];
        EXPECT_EQ(r.Rect.Left, x) << "element " << i;
        EXPECT_EQ(r.Rect.Top, top) << "element " << i;
        EXPECT_EQ(r.Rect.Bottom, top + Height) << "element " << i;
        EXPECT_EQ(r.Pen.Color, r.Brush.Color) << "element " << i;
        EXPECT_TRUE(r.Brush.Color == Ink || r.Brush.Color == Paper) << "element " << i;
        x = r.Rect.Right;
        m.Elements.push_back({r.Brush.Color == Ink, static_cast<int>(r.Rect.Width())});
    }
    for (std::size_t i = rects.size() - 2; i < rects.size(); ++i) {
        EXPECT_EQ(rects[i].Pen.Color, Ink);
        EXPECT_EQ(rects[i].Brush.Color, Ink);
        m.Bearers.push_back(rects[i].Rect);
    }

    const auto& e = m.Elements;
    while (m.LeftMargin < static_cast<int>(e.size()) && !e[m.LeftMargin].Bar) ++m.LeftMargin;
    while (m.RightMargin < static_cast<int>(e.size()) && !e[e.size() - 1 - m.RightMargin].Bar)
        ++m.RightMargin;
    const std::size_t expected = m.LeftMargin + 4 + 5 * charCount + 3 + m.RightMargin;
    EXPECT_EQ(e.size(), expected) << "margins, start, characters and stop";
    if (e.size() != expected) return m;
    m.Narrow = e[m.LeftMargin].Width;
    m.Wide = e[m.LeftMargin + 4 + 5 * charCount].Width;  // the stop pattern's wide bar
    for (const TElement& el : e) EXPECT_TRUE(el.Width == m.Narrow || el.Width == m.Wide);
    m.Start = left;
    for (int i = 0; i < m.LeftMargin; ++i) m.Start += e[i].Width;
    m.End = m.Start;
    for (std::size_t i = m.LeftMargin; i < e.size() - m.RightMargin; ++i) m.End += e[i].Width;
    return m;
}

// Narrow 'n' and wide 'w' of the five elements that carry drawn character i (0-based): the
// bars of a pair carry its first character, the spaces its second.
std::string CharacterOf(const TMeasured& m, int i) {
    std::string out;
    const int first = m.LeftMargin + 4 + 10 * (i / 2) + i % 2;
    for (int k = 0; k < 5; ++k)
        out += m.Elements[first + 2 * k].Width == m.Wide && m.Wide != m.Narrow ? 'w' : 'n';
    return out;
}

struct Interleaved2Of5OnCanvas : ::testing::Test {
    TPrintBarcode Bc{nullptr};

    void SetUp() override {
        Bc.SetAutoSizing(false);  // DrawWidth is then the control's Width
        Bc.SetBarColor(Ink);
        Bc.SetColor(Paper);
    }
    void Set(TBarCodeType type, const std::string& text, int width, bool clearZone = true) {
        Bc.SetBarCodeType(type);
        Bc.SetText(text);
        Bc.SetClearZone(clearZone);
        Bc.SetBounds(Bc.GetLeft(), Bc.GetTop(), width, Height);
    }
    TDrawReport Draw(TRecordingCanvas& target) {
        TDrawReport report;
        Bc.DrawBarCode(&target.Canvas, 96, report);
        return report;
    }
};

struct TFitCase {
    std::string Text;
    bool ClearZone;
    int DrawWidth;
    int Wide;
    int Narrow;
    int Margin;
};

TEST_F(Interleaved2Of5OnCanvas, WidthsAndMarginsFitTheDrawingArea) {
    const std::vector<TFitCase> cases = {
        // Four digits with quiet zones: the fixed pairs in turn.
        {"1234", true, 44, 2, 1, 4},
        {"1234", true, 63, 2, 1, 14},
        {"1234", true, 64, 3, 1, 10},
        {"1234", true, 100, 3, 1, 28},
        {"1234", true, 121, 3, 1, 39},  // one short of (5, 2): 80 + 21 x 2 = 122
        {"1234", true, 122, 5, 2, 11},
        {"1234", true, 130, 6, 2, 11},
        {"1234", true, 200, 8, 3, 13},
        {"1234", true, 300, 10, 4, 18},
        {"1234", true, 372, 13, 5, 17},
        {"1234", true, 400, 16, 6, 13},
        {"1234", true, 560, 20, 8, 15},
        // From 561 the widest pair fits and the widths come from the scale unit instead.
        {"1234", true, 561, 8, 3, 73},
        {"1234", true, 1000, 8, 3, 146},
        {"1234", true, 1043, 8, 3, 153},  // unit 1043 div (75 x 6 + 9 x 8 = 522) = 1
        {"1234", true, 1044, 16, 6, 66},  // unit 2
        {"1234", true, 1200, 16, 6, 79},
        {"1234", true, 1565, 16, 6, 110},
        {"1234", true, 1566, 24, 9, 66},
        // Without quiet zones.
        {"1234", false, 44, 3, 1, 0},
        {"1234", false, 45, 3, 1, 1},  // (1 + 1) div 2: one space before, none after
        {"1234", false, 100, 6, 2, 3},
        {"1234", false, 300, 16, 6, 4},
        {"1234", false, 371, 20, 8, 3},
        // The widest pair fits but the unit is 0 up to 710: the pair stays as tested.
        {"1234", false, 372, 24, 9, 0},
        {"1234", false, 400, 24, 9, 2},
        {"1234", false, 710, 24, 9, 19},
        {"1234", false, 711, 8, 3, 98},
        {"1234", false, 1200, 8, 3, 179},
        // Two characters; an odd length counts with its added "0".
        {"12", true, 30, 2, 1, 4},
        {"123", true, 300, 10, 4, 18},
        {"12345678901234", false, 1200, 24, 9, 4},  // unit 0 again,
    };
    for (const TFitCase& c : cases) {
        SCOPED_TRACE(c.Text + (c.ClearZone ? " with" : " without") + " quiet zones, width " +
                     std::to_string(c.DrawWidth));
        Set(TBarCodeType::Interleaved2Of5, c.Text, c.DrawWidth, c.ClearZone);
        TRecordingCanvas target;
        const TDrawReport report = Draw(target);
        EXPECT_TRUE(report.Drawn());
        const int charCount = static_cast<int>((c.Text.size() + 1) / 2 * 2);
        const TMeasured m = Measure(target.Ops(), 0, 0, charCount);
        EXPECT_EQ(m.Wide, c.Wide);
        EXPECT_EQ(m.Narrow, c.Narrow);
        EXPECT_EQ(m.LeftMargin, c.Margin);
        EXPECT_EQ(m.RightMargin, c.Margin > 1 ? c.Margin - 1 : 0);
    }
}

TEST_F(Interleaved2Of5OnCanvas, StartStopAndBearerBarsSitWhereTheLayoutPutsThem) {
    for (TBarCodeType type : {TBarCodeType::Interleaved2Of5, TBarCodeType::ITF14}) {
        const bool itf = type == TBarCodeType::ITF14;
        SCOPED_TRACE(itf ? "ITF14" : "Interleaved2Of5");
        // ITF-14 needs room for 14 characters: (10, 4) with 18 margin spaces at 620.
        Set(type, itf ? "1234567890128" : "1234", itf ? 620 : 300);
        Bc.SetBounds(50, 20, Bc.GetWidth(), Height);  // a plain canvas draws at Left, Top
        TRecordingCanvas target;
        Draw(target);
        const int chars = itf ? 14 : 4;
        const TMeasured m = Measure(target.Ops(), 50, 20, chars);
        ASSERT_EQ(m.Wide, 10);
        ASSERT_EQ(m.Narrow, 4);
        ASSERT_EQ(m.LeftMargin, 18);
        EXPECT_EQ(m.Start, 50 + 72);
        const int stopEnd = 50 + 72 + 16 + chars * 32 + 18;
        EXPECT_EQ(m.End, stopEnd);
        // Start and stop counted as eight narrow widths: 2 pixels short of the stop's end.
        ASSERT_EQ(m.Bearers.size(), 2u);
        EXPECT_EQ(m.Bearers[0], (TRect{122, 20, stopEnd - 2, 28}));
        EXPECT_EQ(m.Bearers[1], (TRect{122, 20 + Height - 8, stopEnd - 2, 20 + Height}));
        if (!itf) {
            EXPECT_EQ(stopEnd - 50, 234);
        }
    }
}

TEST_F(Interleaved2Of5OnCanvas, OddTextIsDrawnWithALeadingZeroButKeepsItsText) {
    Set(TBarCodeType::Interleaved2Of5, "12345", 400);
    TRecordingCanvas target;
    const TDrawReport report = Draw(target);
    EXPECT_EQ(report.EncodedText, "012345");
    EXPECT_EQ(Bc.GetText(), "12345");
    const TMeasured m = Measure(target.Ops(), 0, 0, 6);
    EXPECT_EQ(CharacterOf(m, 0), "nnwwn");  // the added "0"
    EXPECT_EQ(CharacterOf(m, 1), "wnnnw");  // "1", carried by the spaces of the first pair
}

struct TItfCase {
    std::string Given;
    std::string Drawn;
};

TEST_F(Interleaved2Of5OnCanvas, Itf14CompletesTwelveAndThirteenCharacters) {
    const std::vector<TItfCase> cases = {
        {"123456789012", "01234567890128"},
        {"1234567890128", "01234567890128"},
        {"1234567890127", "01234567890127"},  // a given check digit is not verified
        {"400638133393", "04006381333931"},
        {"000000000000", "00000000000000"},  // 10 becomes 0
        {"\xE9" "00000000000", "0\xE9" "000000000005"},  // codes above 127 count as such
        {"/00000000000", "0/00000000000;"},  // a negative sum: check value 11
        {"'00000000000", "0'00000000000C"},  // check value 19
        {"12345678901234", "12345678901234"},
        {"123456789012345", "0123456789012345"},  // longer texts are only made even
    };
    for (const TItfCase& c : cases) {
        SCOPED_TRACE(c.Given);
        Set(TBarCodeType::ITF14, c.Given, 1200);
        TRecordingCanvas target;
        const TDrawReport report = Draw(target);
        EXPECT_TRUE(report.Drawn());
        EXPECT_EQ(report.EncodedText, c.Drawn);
        EXPECT_EQ(Bc.GetText(), c.Given);
        const TMeasured m = Measure(target.Ops(), 0, 0, static_cast<int>(c.Drawn.size()));
        for (std::size_t i = 0; i < c.Drawn.size() && !m.Elements.empty(); ++i) {
            if (c.Drawn[i] < '0' || c.Drawn[i] > '9') {
                EXPECT_EQ(CharacterOf(m, static_cast<int>(i)), "nnnnn") << "character " << i;
            }
        }
    }
}

// The control on a form, painting on its own canvas.
struct Interleaved2Of5OnForm : Interleaved2Of5OnCanvas {
    TRecordingForm F;

    void SetUp() override {
        Interleaved2Of5OnCanvas::SetUp();
        Bc.SetParent(&F.Form);
    }
    void TearDown() override { Bc.SetParent(nullptr); }
    TDrawReport DrawOwn() {
        F.Device.Clear();
        Bc.GetCanvas().Brush.Color = 0x00AA55;  // the mark keeps whatever brush is there
        TDrawReport report;
        Bc.DrawBarCode(&Bc, 0, report);
        return report;
    }
};

struct TRefusal {
    TBarCodeType Type;
    std::string Text;
    int DrawWidth;
    std::string Reason;
};

TEST_F(Interleaved2Of5OnForm, WhatCannotBeDrawnShowsTheMarkOnlyOnTheOwnCanvas) {
    const std::vector<TRefusal> cases = {
        {TBarCodeType::Interleaved2Of5, "1234", 43,
         "the text does not fit: 4 characters need 44 pixels, the drawing area is 43 pixels wide"},
        {TBarCodeType::Interleaved2Of5, "123", 43,
         "the text does not fit: 4 characters need 44 pixels, the drawing area is 43 pixels wide"},
        {TBarCodeType::Interleaved2Of5, "12", 29,
         "the text does not fit: 2 characters need 30 pixels, the drawing area is 29 pixels wide"},
        {TBarCodeType::ITF14, "12345678901", 1000,
         "an ITF-14 symbol needs at least 12 characters, the text has 11"},
        {TBarCodeType::ITF14, "", 1000,
         "an ITF-14 symbol needs at least 12 characters, the text has 0"},
    };
    for (const TRefusal& c : cases) {
        SCOPED_TRACE(c.Text + " in " + std::to_string(c.DrawWidth));
        Set(c.Type, c.Text, c.DrawWidth);

        const TDrawReport own = DrawOwn();
        EXPECT_EQ(own.ProblemText, c.Reason);
        const auto rects = test::RectsOf(F.Ops());
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_EQ(rects[0].Rect, (TRect{0, 0, c.DrawWidth, Height}));
        EXPECT_EQ(rects[0].Pen.Color, Ink);
        EXPECT_EQ(rects[0].Brush.Color, 0x00AA55);

        TRecordingCanvas plain;
        EXPECT_EQ(Draw(plain).ProblemText, c.Reason);
        EXPECT_TRUE(plain.Ops().empty());

        test::TPrinterRecording onPrinter;
        TDrawReport printed;
        Bc.DrawBarCode(&onPrinter.Canvas(), 0, printed);
        EXPECT_EQ(printed.ProblemText, c.Reason);
        EXPECT_TRUE(onPrinter.Ops().empty());
    }
}

TEST_F(Interleaved2Of5OnForm, AnEmptyTextDrawsNothingAtAll) {
    Set(TBarCodeType::Interleaved2Of5, "", 300);
    EXPECT_EQ(DrawOwn().Problem, TDrawProblem::NothingToDraw);
    EXPECT_TRUE(F.Ops().empty());
}

TEST_F(Interleaved2Of5OnForm, TheOwnCanvasGetsTheSymbolAtItsCorner) {
    Set(TBarCodeType::ITF14, "123456789012", 620);
    Bc.SetBounds(0, 0, 620, Height);
    const TDrawReport report = DrawOwn();
    EXPECT_TRUE(report.Drawn());
    EXPECT_EQ(report.EncodedText, "01234567890128");
    const TMeasured m = Measure(F.Ops(), 0, 0, 14);
    EXPECT_EQ(m.Start, 72);
    EXPECT_EQ(m.Bearers.size(), 2u);
}

}  // namespace
}  // namespace barcd
