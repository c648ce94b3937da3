// POSTNET: check character, sizes from the resolution, full and half bars on one baseline,
// resizing of the control on its own canvas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Barcd4/PrintBarcode.h"
#include "platform/controls/Screen.h"
#include "platform/graphics/ImageDevice.h"
#include "platform/printer/Printer.h"
#include "tests/support/TestSupport.h"

using namespace barcd;
using namespace barcd::test;

namespace {

// Two clearly different colours, so that ReadPostNet can tell a bar from a space by the brush
// colour alone. It reports a symbol drawn in other colours as an error; PixelsOnAnImage draws in
// black and white and looks at pixels instead.
constexpr TColor Ink = RGBColor(0x80, 0x10, 0x10);
constexpr TColor Paper = RGBColor(0xE0, 0xF0, 0xFF);

// A symbol read back from its rectangles. Bars holds 'F' (full) or 'H' (half) per bar.
struct TPostNetReading {
    std::string Bars;
    // Starts without width at the first rectangle. Right is filled in at the end from the last
    // element read, so after an error the rectangle may cover just a part of the symbol.
    TRect Bounds;
    // In these four sizes 0 means not seen yet. The first bar and the first space set the widths,
    // the first rectangle the full height and the first half bar the half height; later elements
    // have to match.
    int BarWidth = 0;
    int SpaceWidth = 0;
    int FullHeight = 0;
    int HalfHeight = 0;
    std::string Error;  // the first thing that is not a POSTNET element, if any
};

// Elements must abut, alternate bar and space, and a half bar must be exactly its lower
// part in the bar colour followed by the part above it in the background colour.
TPostNetReading ReadPostNet(const std::vector<TRecordedOp>& ops) {
    TPostNetReading r;
    const auto rects = RectsOf(ops);
    // The reference values below come from front(), which needs at least one rectangle.
    if (rects.empty()) {
        r.Error = "nothing drawn";
        return r;
    }
    // The first rectangle is the left frame bar, which is full height, so its top and bottom serve
    // as the reference for the rest of the symbol.
    const int top = rects.front().Rect.Top;
    const int bottom = rects.front().Rect.Bottom;
    r.FullHeight = bottom - top;
    r.Bounds = {rects.front().Rect.Left, top, rects.front().Rect.Left, bottom};
    // The column where the next element has to start. It moves to the right edge of each element
    // read, so a gap or an overlap of a single pixel is found.
    int x = r.Bounds.Left;
    bool wantBar = true;
    // Keeps the first message and drops later ones, because one wrong element can upset the checks
    // that follow it. A set Error also ends the loop below.
    auto fail = [&](std::size_t i, const std::string& what) {
        if (r.Error.empty()) r.Error = "rectangle " + std::to_string(i) + ": " + what;
    };
    auto checkWidth = [&](std::size_t i, int& kept, int width) {
        if (kept == 0) kept = width;
        if (width != kept) fail(i, "width " + std::to_string(width));
    };
    // i counts rectangles, not bars: a space or a full bar takes one rectangle, a half bar takes
    // two.
    for (std::size_t i = 0; i < rects.size() && r.Error.empty(); ++i) {
        const TRecordedOp& op = rects[i];
        const TRect& rc = op.Rect;
        if (op.Pen.Color != op.Brush.Color) fail(i, "pen and brush differ");
        if (rc.Left != x) fail(i, "does not abut at " + std::to_string(x));
        if (rc.Bottom != bottom) fail(i, "not on the baseline");
        const bool ink = op.Brush.Color == Ink;
        if (!ink && op.Brush.Color != Paper) fail(i, "neither colour");
        // wantBar starts true and flips after each element, so two bars or two spaces in a row are
        // an error even when they abut.
        if (ink != wantBar) fail(i, wantBar ? "a bar was due" : "a space was due");
        if (!ink) {
            if (rc.Top != top) fail(i, "space not full height");
            checkWidth(i, r.SpaceWidth, rc.Width());
        } else if (rc.Top == top) {
            r.Bars += 'F';
            checkWidth(i, r.BarWidth, rc.Width());
        } else {
            r.Bars += 'H';
            checkWidth(i, r.BarWidth, rc.Width());
            if (r.HalfHeight == 0) r.HalfHeight = rc.Height();
            if (rc.Height() != r.HalfHeight)
                fail(i, "half bar height " + std::to_string(rc.Height()));
            // The upper part is read from the next index, so a half bar that is the last rectangle
            // must stop here rather than read past the end.
            if (i + 1 == rects.size()) {
                fail(i, "half bar without its upper part");
                break;
            }
            // Advancing i uses up the upper part; otherwise the next round would take it for a
            // space and find it in the wrong column.
            const TRecordedOp& upper = rects[++i];
            if (upper.Brush.Color != Paper || upper.Pen.Color != Paper)
                fail(i, "upper part not in the background colour");
            // Same columns as the half bar, from the top of the symbol down to where the half bar
            // begins. At 96 ppi that is 7 background rows above 5 rows of ink.
            if (upper.Rect != TRect{rc.Left, top, rc.Right, rc.Top})
                fail(i, "upper part misplaced");
        }
        x = rc.Right;
        wantBar = !wantBar;
    }
    // The flag has flipped after the last element, so true means that this was a space, while a
    // symbol has to end with its right frame bar.
    if (r.Error.empty() && wantBar) r.Error = "ends with a space";
    r.Bounds.Right = x;
    return r;
}

class PostNetTest : public TDefaultDisplayTest {
protected:
    void SetUp() override {
        TDefaultDisplayTest::SetUp();
        bc.SetBarColor(Ink);
        bc.SetColor(Paper);
        bc.SetBounds(0, 0, 200, 50);
    }

    // Draws on a foreign canvas and returns the report. The bounds the test has set are saved
    // first and put back before the draw, so the symbol starts at the test's origin and a later
    // look at the width shows what this draw did, not what the setters did.
    TDrawReport DrawOn(TRecordingCanvas& target, TBarCodeType type, const std::string& text,
                       int resolution) {
        // Setting the type repaints the control on its own canvas, which may resize it.
        const TRect bounds = bc.BoundsRect();
        bc.SetBarCodeType(type);
        bc.SetText(text);
        bc.SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        TDrawReport report;
        bc.DrawBarCode(&target.Canvas, resolution, report);
        return report;
    }

    // googletest builds a new fixture for each test, so the type, text and bounds set in one test
    // do not reach the next.
    TPrintBarcode bc{nullptr};
};

TEST_F(PostNetTest, CheckCharacterAndCharacterCount) {
    struct Case {
        TBarCodeType type;
        const char* text;
        const char* encoded;
        const char* note;
    };
    // The check character is '0' plus ten less the remainder of the sum, with ten itself giving 0:
    // 12345 sums to 15, remainder 5, so 5; 12345678901 sums to 46, so 4. A negative remainder is
    // not brought back into 0 to 9: for '!' it is -5, and 10 + 5 = 15 gives code 63, the question
    // mark.
    const Case cases[] = {
        {TBarCodeType::PostnetZip, "12345", "123455", "sum 15"},
        {TBarCodeType::PostNetZipPlus4, "123456789", "1234567895", "sum 45"},
        {TBarCodeType::Postnet11, "12345678901", "123456789014", "sum 46"},
        {TBarCodeType::PostnetZip, "123456789", "123456789", "longer than 5: none"},
        {TBarCodeType::PostnetZip, "123456", "123456", "one longer than 5: none"},
        {TBarCodeType::PostNetZipPlus4, "1234567890", "1234567890", "one longer than 9: none"},
        {TBarCodeType::Postnet11, "123456789012", "123456789012", "one longer than 11: none"},
        {TBarCodeType::PostNetZipPlus4, "12345678901", "12345678901", "longer than 9: none"},
        {TBarCodeType::PostnetZip, "1234", "12340", "shorter: not padded; sum 10 gives 0"},
        {TBarCodeType::PostnetZip, "12-34", "12-343", "'-' counts as -3: sum 7"},
        {TBarCodeType::PostnetZip, "!", "!?", "sum -15: remainder -5, code 48 + 15"},
        {TBarCodeType::PostnetZip, "\xE9", "\xE9" "5", "a Latin-1 letter counts 233 - 48"},
        // PostNet chooses 5, 9 or 11 from the length: up to 11 characters get one.
        {TBarCodeType::PostNet, "1", "19", "count 5"},
        {TBarCodeType::PostNet, "123456", "1234569", "count 9"},
        {TBarCodeType::PostNet, "1234567890", "12345678905", "count 11"},
        {TBarCodeType::PostNet, "12345678901", "123456789014", "count 11, length 11"},
        {TBarCodeType::PostNet, "123456789012", "123456789012", "length 12: none"},
    };
    for (const auto& c : cases) {
        // A fresh canvas per case, so its recorded operations belong to one symbol.
        TRecordingCanvas target(96);
        const TDrawReport report = DrawOn(target, c.type, c.text, 96);
        EXPECT_EQ(report.EncodedText, c.encoded) << c.note;
        EXPECT_TRUE(report.Drawn()) << c.note;
        const TPostNetReading r = ReadPostNet(target.Ops());
        ASSERT_EQ(r.Error, "") << c.note;
        // Counts the check character where there is one: "123455" has 6 characters, so 5 x 6 + 2 =
        // 32 bars with the two frame bars.
        const int n = static_cast<int>(std::string(c.encoded).size());
        EXPECT_EQ(r.Bars.size(), static_cast<std::size_t>(5 * n + 2)) << c.note;
        // At 96 ppi the pitch is 4 and a bar is 2 wide. The last bar has no space after it, so 32
        // bars take 31 x 4 + 2 = 126 pixels.
        EXPECT_EQ(r.Bounds.Width(), (5 * n + 1) * 4 + 2) << c.note;
    }
}

TEST_F(PostNetTest, NonDigitsAreFiveHalfBars) {
    TRecordingCanvas target(96);
    DrawOn(target, TBarCodeType::PostnetZip, "12-34", 96);
    const TPostNetReading r = ReadPostNet(target.Ops());
    ASSERT_EQ(r.Error, "");
    // Frame bar, then five bars per character: '-' is the third.
    EXPECT_EQ(r.Bars.substr(1 + 2 * 5, 5), "HHHHH");

    // Characters on both sides of the digits: '/' just below '0', ':' just above '9'.
    struct Case {
        const char* text;
        const char* bars;  // of the given characters, the check digit left out
    };
    // The bars are compared from index 1, past the frame bar, and just for the length given, so
    // whatever check character the odd text leads to plays no part.
    const Case cases[] = {
        {"/0", "HHHHH" "FFHHH"},
        {"9:", "FHFHH" "HHHHH"},
        {"A", "HHHHH"},
        {"z9", "HHHHH" "FHFHH"},
    };
    for (const auto& c : cases) {
        TRecordingCanvas other(96);
        DrawOn(other, TBarCodeType::PostnetZip, c.text, 96);
        const TPostNetReading read = ReadPostNet(other.Ops());
        ASSERT_EQ(read.Error, "") << c.text;
        EXPECT_EQ(read.Bars.substr(1, std::string(c.bars).size()), c.bars) << c.text;
    }
}

TEST_F(PostNetTest, FrameBarsAndDigitPatterns) {
    TRecordingCanvas target(96);
    DrawOn(target, TBarCodeType::PostnetZip, "01", 96);  // check digit 9
    const TPostNetReading r = ReadPostNet(target.Ops());
    ASSERT_EQ(r.Error, "");
    // Frame bar, then 0, 1 and the check digit 9, then frame bar. Each digit has two full bars
    // among its five.
    EXPECT_EQ(r.Bars, "F" "FFHHH" "HHHFF" "FHFHH" "F");
}

TEST_F(PostNetTest, SizesComeFromTheResolution) {
    struct Case {
        int ppi;
        int pitch, bar, space, full, half;
    };
    // The heights are the resolution divided by 8 and by 20, rounded: 300 / 8 = 37.5 gives 38. The
    // bar is half the pitch, cut to a whole pixel, and the space takes the rest, so a pitch of 9
    // splits into 4 and 5.
    const Case cases[] = {
        {96, 4, 2, 2, 12, 5},
        {120, 5, 2, 3, 15, 6},
        {203, 9, 4, 5, 25, 10},  // 203 / 8 = 25.375, just below the half that rounds up
        {209, 10, 5, 5, 26, 10},  // 209 / 20 = 10.45, the same for the half bar
        {300, 14, 7, 7, 38, 15},
        {600, 27, 13, 14, 75, 30},
    };
    // A control far smaller than the symbol, away from the corner: neither matters but the origin.
    bc.SetBounds(7, 9, 10, 5);
    // The other tests leave this at its default, and there too the symbol starts at the control's
    // corner.
    bc.SetClearZone(false);
    for (const auto& c : cases) {
        TRecordingCanvas target(c.ppi);
        // The sum is 0, so ten less the remainder is 10, which has to become the digit 0 and not
        // the character after '9'.
        DrawOn(target, TBarCodeType::PostnetZip, "0", c.ppi);  // "00": 12 bars
        const TPostNetReading r = ReadPostNet(target.Ops());
        ASSERT_EQ(r.Error, "") << c.ppi;
        EXPECT_EQ(r.Bars, "FFFHHHFFHHHF") << c.ppi;
        EXPECT_EQ(r.BarWidth, c.bar) << c.ppi;
        EXPECT_EQ(r.SpaceWidth, c.space) << c.ppi;
        EXPECT_EQ(r.FullHeight, c.full) << c.ppi;
        EXPECT_EQ(r.HalfHeight, c.half) << c.ppi;
        // Twelve bars make 11 pitches and one closing bar. At 203 ppi the right edge is 7 + 11 x 9
        // + 4 = 110 and the bottom 9 + 25 = 34.
        EXPECT_EQ(r.Bounds, (TRect{7, 9, 7 + 11 * c.pitch + c.bar, 9 + c.full})) << c.ppi;
        EXPECT_EQ(bc.GetWidth(), 10) << "only the own canvas resizes";
    }
}

TEST_F(PostNetTest, PrinterCanvasDrawsAtThePrintersResolution) {
    Printer().SetResolution(600);
    TPrinterRecording recorder;
    bc.SetBarCodeType(TBarCodeType::PostnetZip);
    bc.SetText("12345");
    bc.DrawBarCode(&recorder.Canvas(), 96);  // the printer's own resolution wins

    const TPostNetReading r = ReadPostNet(recorder.Ops());
    ASSERT_EQ(r.Error, "");
    EXPECT_EQ(r.BarWidth, 13);
    EXPECT_EQ(r.BarWidth + r.SpaceWidth, 27);
    EXPECT_EQ(r.FullHeight, 75);
    EXPECT_EQ(r.HalfHeight, 30);
    // Six characters with the check digit: 31 pitches of 27 and a last bar of 13, 850 pixels in
    // all.
    EXPECT_EQ(r.Bounds.Width(), 31 * 27 + 13);
}

TEST_F(PostNetTest, PitchFollowsTheHorizontalAndHeightsTheVerticalResolution) {
    // Unequal resolutions show which one each size uses: the widths match the 600 row of the table
    // above, the heights its 300 row.
    Printer().SetResolution(600, 300);
    TPrinterRecording recorder;
    bc.SetBarCodeType(TBarCodeType::PostnetZip);
    bc.SetText("12345");
    bc.DrawBarCode(&recorder.Canvas(), 0);
    const TPostNetReading r = ReadPostNet(recorder.Ops());
    ASSERT_EQ(r.Error, "");
    EXPECT_EQ(r.BarWidth, 13);
    EXPECT_EQ(r.BarWidth + r.SpaceWidth, 27);
    EXPECT_EQ(r.FullHeight, 38);
    EXPECT_EQ(r.HalfHeight, 15);
}

// The element draws on itself, as the control does in OwnCanvasResizesTheWidthOnly, but has to
// keep its bounds even though the symbol is wider than it is.
TEST_F(PostNetTest, ReportElementIsNeverResized) {
    TRecordingForm form;
    TReportLikeBarcode element;
    element.SetBarColor(Ink);
    element.SetColor(Paper);
    element.SetParent(&form.Form);
    element.SetBarCodeType(TBarCodeType::PostnetZip);
    element.SetText("12345");
    element.SetBounds(30, 40, 100, 77);
    // With a parent set, the setters may have drawn already; clearing leaves just the operations
    // of the call below.
    form.Device.Clear();
    element.DrawBarCode(&element, 0);
    EXPECT_EQ(element.BoundsRect(), (TRect{30, 40, 130, 117}));
    const TPostNetReading r = ReadPostNet(form.Ops());
    ASSERT_EQ(r.Error, "");
    // The symbol is 126 wide in an element of 100, so it runs to 156, past the element's right
    // edge at 130, and is still recorded whole.
    EXPECT_EQ(r.Bounds, (TRect{30, 40, 30 + 126, 40 + 12}));
    element.SetParent(nullptr);
}

TEST_F(PostNetTest, OwnCanvasResizesTheWidthOnly) {
    TRecordingForm form;
    bc.SetParent(&form.Form);
    bc.SetBarCodeType(TBarCodeType::PostnetZip);
    bc.SetText("12345");
    // Set after the type and the text, whose setters redraw on the control's own canvas and may
    // change the width. The odd height of 77 shows that it is left alone.
    bc.SetBounds(30, 40, 100, 77);
    form.Device.Clear();
    TDrawReport report;
    bc.DrawBarCode(&bc, 0, report);

    // (5 x 6 + 2) x 4 + 4 = 132, which is 6 more than the 126 pixels of the symbol.
    EXPECT_EQ(bc.GetWidth(), 132);
    EXPECT_EQ(bc.GetHeight(), 77);
    EXPECT_EQ(report.EncodedText, "123455");
    const TPostNetReading r = ReadPostNet(form.Ops());
    ASSERT_EQ(r.Error, "");
    // Drawn at the control's own (0, 0), which is (30, 40) on the form.
    EXPECT_EQ(r.Bounds, (TRect{30, 40, 30 + 126, 40 + 12}));
    // bc belongs to the fixture and outlives the local form, so it is taken off the form before
    // the form is destroyed.
    bc.SetParent(nullptr);
}

TEST_F(PostNetTest, OwnCanvasWidthIsTheSymbolAndFourPixels) {
    // (5n + 2) x p + 4 for the n characters drawn; the symbol itself is (5n + 1) x p + w.
    struct Case {
        int ppi;
        const char* text;
        int n;
        int pitch, bar;
        int width;
    };
    // For "1234" at 120 ppi there are 5 characters with the check digit, so the width is 27 x 5 +
    // 4 = 139.
    const Case cases[] = {
        {96, "12345", 6, 4, 2, 132},
        {120, "1234", 5, 5, 2, 139},
        {300, "1", 2, 14, 7, 172},
        {600, "123456789012", 12, 27, 13, 1678},  // 12 characters: no check digit
    };
    TRecordingForm form;
    bc.SetParent(&form.Form);
    bc.SetBarCodeType(TBarCodeType::PostNet);
    for (const auto& c : cases) {
        bc.SetText(c.text);
        // Each case leaves the control as wide as its symbol, and SetText may resize it again, so
        // the bounds are reset before the draw that is measured.
        bc.SetBounds(30, 40, 100, 77);
        form.Device.Clear();
        bc.DrawBarCode(&bc, c.ppi);  // the control's own canvas, at that resolution
        EXPECT_EQ(bc.GetWidth(), c.width) << c.ppi << " " << c.text;
        EXPECT_EQ(bc.GetHeight(), 77) << c.ppi << " " << c.text;
        const TPostNetReading r = ReadPostNet(form.Ops());
        ASSERT_EQ(r.Error, "") << c.ppi << " " << c.text;
        EXPECT_EQ(r.Bars.size(), static_cast<std::size_t>(5 * c.n + 2)) << c.ppi << " " << c.text;
        EXPECT_EQ(r.Bounds.Left, 30) << c.ppi << " " << c.text;
        EXPECT_EQ(r.Bounds.Width(), (5 * c.n + 1) * c.pitch + c.bar) << c.ppi << " " << c.text;
    }
    bc.SetParent(nullptr);
}

TEST_F(PostNetTest, EmptyTextDrawsNothingAndKeepsTheSize) {
    TRecordingForm form;
    bc.SetParent(&form.Form);
    bc.SetBarCodeType(TBarCodeType::PostNet);
    bc.SetText("");
    bc.SetBounds(0, 0, 100, 77);
    form.Device.Clear();
    TDrawReport report;
    bc.DrawBarCode(&bc, 0, report);
    EXPECT_TRUE(form.Ops().empty());
    EXPECT_EQ(report.Problem, TDrawProblem::NothingToDraw);
    // With no characters the width rule would give 2 x 4 + 4 = 12, so 100 shows that the draw gave
    // up before resizing, and without adding a check digit to the empty text.
    EXPECT_EQ(bc.GetWidth(), 100);
    bc.SetParent(nullptr);
}

// The same symbol on a real image: full bars reach the top row, every bar the bottom row,
// and nothing lies outside the symbol.
TEST_F(PostNetTest, PixelsOnAnImage) {
    bc.SetBarColor(clBlack);
    bc.SetColor(clWhite);
    bc.SetBarCodeType(TBarCodeType::PostnetZip);
    bc.SetText("01");  // "019"
    bc.SetBounds(10, 20, 100, 50);
    // The grey ground is neither bar nor space colour, so a pixel the symbol never painted can be
    // told from a white one it did paint.
    TImageDevice image(500, 100, 300, 300, RGBColor(0x80, 0x80, 0x80));
    TCanvas canvas(&image);
    bc.DrawBarCode(&canvas, 300);

    // Pitch 14, bars 7 wide, full 38 and half 15 high, from (10, 20).
    const std::string want = "F" "FFHHH" "HHHFF" "FHFHH" "F";
    // Walks the 17 bars, each with the space to its right, and samples five rows in each column.
    for (std::size_t i = 0; i < want.size(); ++i) {
        const int left = 10 + static_cast<int>(i) * 14;
        const int end = i + 1 < want.size() ? left + 14 : left + 7;  // no space after the last
        for (int x = left; x < end; ++x) {
            const bool bar = x < left + 7;
            const bool full = bar && want[i] == 'F';
            // The symbol covers rows 20 to 57. Row 20 is its top, where just the full bars are
            // black.
            ASSERT_EQ(image.PixelAt(x, 20), full ? clBlack : clWhite) << x;
            // Rows 42 and 43 lie on either side of the upper edge of a half bar, so a height wrong
            // by one pixel fails in one of them. Row 57 is the last of the symbol and row 58 is
            // ground again.
            ASSERT_EQ(image.PixelAt(x, 20 + 38 - 15 - 1), full ? clBlack : clWhite) << x;
            ASSERT_EQ(image.PixelAt(x, 20 + 38 - 15), bar ? clBlack : clWhite) << x;
            ASSERT_EQ(image.PixelAt(x, 20 + 37), bar ? clBlack : clWhite) << x;
            ASSERT_EQ(image.PixelAt(x, 20 + 38), RGBColor(0x80, 0x80, 0x80)) << x;
        }
    }
    // Sixteen pitches and the last bar: 10 + 224 + 7 = 241, the first column past the symbol. The
    // closing frame bar is full height, so its last column is black even at row 30, above the half
    // bars.
    const int right = 10 + 16 * 14 + 7;
    EXPECT_EQ(image.PixelAt(right - 1, 30), clBlack);
    EXPECT_EQ(image.PixelAt(right, 30), RGBColor(0x80, 0x80, 0x80));
    EXPECT_EQ(image.PixelAt(9, 30), RGBColor(0x80, 0x80, 0x80));
}

}  // namespace
