// Code 128 and EAN-128 drawing: module width and height from the resolution on the screen
// control, fitted to the width on the report element, quiet zones, resizing and refusals.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "Barcd4/PrintBarcode.h"
#include "platform/controls/Screen.h"
#include "platform/printer/Printer.h"
#include "symbology/Code128Encoder.h"
#include "symbology/DrawBarCode.h"
#include "tests/support/TestSupport.h"

using namespace barcd;
using namespace barcd::test;

namespace {

constexpr TColor Bars = 0x203040;
constexpr TColor Spaces = 0xE0F0FF;

std::vector<int> ValuesOf(const std::string& text, bool ean128) {
    TCode128Values v;
    EncodeCode128(text, ean128, v);
    return {v.Values.begin(), v.Values.begin() + v.Count};
}

// What one drawing should look like, in modules from the origin.
struct TSymbol {
    std::string Text;
    bool Ean128;
    int M;
    int H;
    int Margin;
    int Left;
    int Top;
};

struct TElement {
    bool Bar;
    int Modules;
};

// The elements in drawing order, quiet zones included, from the encoder's values.
std::vector<TElement> ElementsOf(const TSymbol& s) {
    std::vector<TElement> out{{false, s.Margin}};
    for (int value : ValuesOf(s.Text, s.Ean128)) {
        const auto& widths = Code128Pattern(value);
        for (std::size_t i = 0; i < widths.size(); ++i) out.push_back({i % 2 == 0, widths[i]});
    }
    for (std::size_t i = 0; i < Code128StopPattern.size(); ++i)
        out.push_back({i % 2 == 0, Code128StopPattern[i]});
    out.push_back({false, s.Margin});
    return out;
}

int WidthOf(const TSymbol& s) {
    return s.M * (11 * static_cast<int>(ValuesOf(s.Text, s.Ean128).size()) + 13 + 2 * s.Margin);
}

// Every rectangle, one per element, abutting, H high, pen and brush in the element's colour.
void ExpectSymbol(const std::vector<TRecordedOp>& ops, const TSymbol& s) {
    const auto expected = ElementsOf(s);
    ASSERT_EQ(ops.size(), expected.size());
    int x = s.Left;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        SCOPED_TRACE("element " + std::to_string(i));
        const TElement& e = expected[i];
        ASSERT_EQ(ops[i].Kind, TRecordedOp::TKind::Rect);
        const TColor color = e.Bar ? Bars : Spaces;
        EXPECT_EQ(ops[i].Pen.Color, color);
        EXPECT_EQ(ops[i].Brush.Color, color);
        ASSERT_EQ(ops[i].Rect, (TRect{x, s.Top, x + e.Modules * s.M, s.Top + s.H}));
        x += e.Modules * s.M;
    }
    EXPECT_EQ(x - s.Left, WidthOf(s));
}

class Code128Test : public TDefaultDisplayTest {
protected:
    // Type first: the magnification setter only takes values for these types.
    void Configure(bool ean128, const std::string& text, double magnification, bool clearZone) {
        bc.SetBarCodeType(ean128 ? TBarCodeType::EAN128 : TBarCodeType::Code128);
        bc.SetMagnification(magnification);
        bc.SetClearZone(clearZone);
        bc.SetBarColor(Bars);
        bc.SetColor(Spaces);
        bc.SetText(text);
    }
    TPrintBarcode bc{nullptr};
};

TEST_F(Code128Test, ModuleAndHeightFollowResolutionAndMagnification) {
    struct Case {
        int ppi;
        double magnification;
        int m;
        int code128Height;
        int ean128Height;  // at least 20 mm
    };
    const Case cases[] = {
        {96, 1.0, 4, 128, 128},   // 3.77952; 75.5904 is below 32 modules
        {96, 0.5, 2, 64, 76},     // 1.88976; 75.5904
        {96, 1.25, 5, 160, 160},  // 4.7244
        {300, 0.25, 3, 96, 236},  // 2.95275; 236.22
        {600, 0.2, 5, 160, 472},  // 4.7244; 472.44
        {72, 0.2, 1, 32, 57},     // 0.566928; 56.6928
        {50, 0.2, 1, 32, 39},     // 0.3937 rounds to 0, raised to 1; 39.37
    };
    for (const Case& c : cases) {
        for (bool ean128 : {false, true}) {
            SCOPED_TRACE(std::to_string(c.ppi) + " ppi, magnification " +
                         std::to_string(c.magnification) + (ean128 ? ", EAN-128" : ""));
            Configure(ean128, "1234", c.magnification, false);
            bc.SetBounds(0, 0, 100, 50);
            TRecordingCanvas target(c.ppi);
            TDrawReport report;
            bc.DrawBarCode(&target.Canvas, c.ppi, report);
            EXPECT_TRUE(report.Drawn());
            ExpectSymbol(target.Ops(), {"1234", ean128, c.m,
                                        ean128 ? c.ean128Height : c.code128Height, 0, 0, 0});
        }
    }
}

TEST_F(Code128Test, OwnCanvasTakesTheSymbolsSize) {
    struct Case {
        bool ean128;
        double magnification;
        bool clearZone;
        int width, height, firstBar;
    };
    const Case cases[] = {
        {false, 1.0, true, 308, 128, 40},  // 4 x (44 + 13 + 20)
        {false, 1.0, false, 228, 128, 0},  // the quiet zones are zero wide
        {true, 0.5, true, 176, 76, 20},    // 2 x (55 + 13 + 20), 20 mm high
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        TRecordingForm form;
        Configure(c.ean128, "1234", c.magnification, c.clearZone);
        bc.SetParent(&form.Form);
        bc.SetBounds(0, 0, 500, 30);
        form.Device.Clear();
        bc.DrawBarCode(&bc, 0);
        EXPECT_EQ(bc.GetWidth(), c.width);
        EXPECT_EQ(bc.GetHeight(), c.height);
        const int m = c.ean128 ? 2 : 4;
        ExpectSymbol(form.Ops(), {"1234", c.ean128, m, c.height, c.clearZone ? 10 : 0, 0, 0});
        ASSERT_GE(form.Ops().size(), 2u);
        EXPECT_EQ(form.Ops()[1].Rect.Left, c.firstBar);
        bc.SetParent(nullptr);
    }
}

TEST_F(Code128Test, OtherTargetsDrawAtTheirResolutionWithoutResizing) {
    Configure(false, "1234", 1.0, true);
    bc.SetBounds(96, 48, 200, 50);
    const TSymbol atScreen{"1234", false, 4, 128, 10, 96, 48};

    {
        SCOPED_TRACE("plain canvas");
        TRecordingCanvas target(600);
        bc.DrawBarCode(&target.Canvas, 0);
        ExpectSymbol(target.Ops(), atScreen);
    }
    {
        SCOPED_TRACE("another paint box");
        TRecordingForm form;
        TPaintBox box(nullptr);
        box.SetParent(&form.Form);
        box.SetBounds(0, 0, 4000, 4000);
        form.Device.Clear();
        bc.DrawBarCode(&box, 0);
        ExpectSymbol(form.Ops(), atScreen);
    }
    for (bool autoPosition : {false, true}) {
        SCOPED_TRACE(autoPosition ? "printer, AutoPosition" : "printer");
        bc.SetAutoPosition(autoPosition);
        TPrinterRecording page;
        bc.DrawBarCode(&page.Canvas(), 0);
        // 23.622 pixels per module at 600 ppi.
        ExpectSymbol(page.Ops(), {"1234", false, 24, 768, 10, autoPosition ? 600 : 96,
                                  autoPosition ? 300 : 48});
    }
    EXPECT_EQ(bc.BoundsRect(), (TRect{96, 48, 296, 98}));
}

// A report element as the drawing code sees it, bounds in printer pixels.
class TFakeReportElement : public IBarcodeOwner {
public:
    TFakeReportElement() {
        Work.SavedFont = std::make_unique<TFont>();
        Control.SetColor(Spaces);
    }
    TOwnerKind OwnerKind() const override { return TOwnerKind::Report; }
    TControl& OwnerControl() override { return Control; }
    TCanvas& OwnCanvas() override { return Own.Canvas; }
    TCanvas* PrinterCanvas() override { return nullptr; }
    TBarCodeType GetBarCodeType() const override { return Type; }
    std::string GetBarcodeText() const override { return Text; }
    TColor GetBarColor() const override { return Bars; }
    bool GetClearZone() const override { return ClearZone; }
    TBarcodeWorkspace& Workspace() override { return Work; }
    TDrawArea& DrawArea() override { return Area; }

    TControl Control{nullptr};
    TRecordingCanvas Own;
    TBarCodeType Type = TBarCodeType::Code128;
    std::string Text = "1234";
    bool ClearZone = true;

private:
    TBarcodeWorkspace Work;
    TDrawArea Area;
};

TEST(Code128ReportTest, ModuleIsTheLargestThatFitsAndMarginsCentre) {
    struct Case {
        TBarCodeType type;
        int width;
        int m;       // 0: nothing drawn
        int margin;  // (width - m x modules) div 2m
    };
    const Case cases[] = {
        {TBarCodeType::Code128, 56, 0, 0},    // 57 modules
        {TBarCodeType::Code128, 57, 1, 0},
        {TBarCodeType::Code128, 113, 1, 28},
        {TBarCodeType::Code128, 114, 2, 0},
        {TBarCodeType::Code128, 200, 3, 4},   // 29 left over
        {TBarCodeType::EAN128, 67, 0, 0},     // FNC1 adds 11 modules
        {TBarCodeType::EAN128, 68, 1, 0},
        {TBarCodeType::EAN128, 150, 2, 3},    // 14 left over
    };
    for (const Case& c : cases) {
        const bool ean128 = c.type == TBarCodeType::EAN128;
        SCOPED_TRACE(std::string(ean128 ? "EAN-128" : "Code 128") + ", width " +
                     std::to_string(c.width));
        std::vector<TRecordedOp> first;
        // Neither ClearZone nor the resolution may change what is drawn.
        for (auto [clearZone, resolution] : {std::pair{true, 0}, std::pair{false, 600}}) {
            TFakeReportElement element;
            element.Type = c.type;
            element.ClearZone = clearZone;
            element.Control.SetBounds(10, 20, c.width, 37);
            TRecordingCanvas target(600);
            TDrawReport report;
            DrawBarCode(element, &target.Canvas, resolution, &report);
            EXPECT_EQ(element.Control.BoundsRect(), (TRect{10, 20, 10 + c.width, 57}));
            if (c.m == 0) {
                EXPECT_TRUE(target.Ops().empty());
                EXPECT_EQ(report.Problem, TDrawProblem::DoesNotFit) << report.ProblemText;
                continue;
            }
            EXPECT_TRUE(report.Drawn());
            ExpectSymbol(target.Ops(), {"1234", ean128, c.m, 37, c.margin, 10, 20});
            if (first.empty()) {
                first = target.Ops();
            } else {
                ASSERT_EQ(target.Ops().size(), first.size());
                for (std::size_t i = 0; i < first.size(); ++i)
                    EXPECT_EQ(target.Ops()[i].Rect, first[i].Rect);
            }
        }
    }
}

TEST(Code128ReportTest, OwnCanvasDrawsFromTheCornerWithoutResizing) {
    TFakeReportElement element;
    element.Control.SetBounds(10, 20, 120, 40);
    DrawBarCode(element, nullptr, 0);
    ExpectSymbol(element.Own.Ops(), {"1234", false, 2, 40, 1, 0, 0});  // 6 left over
    EXPECT_EQ(element.Control.BoundsRect(), (TRect{10, 20, 130, 60}));
}

struct TRefusal {
    std::string Text;
    bool Ean128;
    std::string Problem;
    TDrawProblem Kind;
    int Position;
};

std::vector<TRefusal> Refusals() {
    std::string shifts;  // three values for every two characters: 422 in all
    for (int i = 0; i < 140; ++i) shifts += "a\x01";
    return {
        {"AB\xE9", false, "character 3 (code 233) cannot be encoded in Code 128",
         TDrawProblem::CannotEncode, 3},
        {"\xFF" "12", true, "character 1 (code 255) cannot be encoded in Code 128",
         TDrawProblem::CannotEncode, 1},
        {shifts, false, "the text needs more than 400 Code 128 symbol values",
         TDrawProblem::TooManyValues, 0},
    };
}

TEST_F(Code128Test, UnencodableTextShowsTheMarkOnTheOwnCanvasOnly) {
    for (const TRefusal& r : Refusals()) {
        SCOPED_TRACE(r.Problem);
        TRecordingForm form;
        Configure(r.Ean128, r.Text, 1.0, true);
        bc.SetParent(&form.Form);
        bc.SetBounds(0, 0, 150, 60);
        form.Device.Clear();
        TDrawReport own;
        bc.DrawBarCode(&bc, 0, own);
        ASSERT_EQ(form.Ops().size(), 1u);
        EXPECT_EQ(form.Ops()[0].Rect, (TRect{0, 0, 150, 60}));
        EXPECT_EQ(form.Ops()[0].Pen.Color, Bars);
        EXPECT_EQ(bc.BoundsRect(), (TRect{0, 0, 150, 60}));
        EXPECT_EQ(own.ProblemText, r.Problem);
        EXPECT_EQ(own.Problem, r.Kind);
        EXPECT_EQ(own.ProblemPosition, r.Position);
        EXPECT_TRUE(own.Values.empty());
        bc.SetParent(nullptr);

        TRecordingCanvas target;
        TDrawReport elsewhere;
        bc.DrawBarCode(&target.Canvas, 0, elsewhere);
        EXPECT_TRUE(target.Ops().empty());
        EXPECT_EQ(elsewhere.ProblemText, r.Problem);
    }
}

TEST(Code128ReportTest, UnencodableTextDrawsNothing) {
    for (const TRefusal& r : Refusals()) {
        SCOPED_TRACE(r.Problem);
        TFakeReportElement element;
        element.Type = r.Ean128 ? TBarCodeType::EAN128 : TBarCodeType::Code128;
        element.Text = r.Text;
        element.Control.SetBounds(0, 0, 20000, 40);
        TRecordingCanvas target;
        TDrawReport report;
        DrawBarCode(element, &target.Canvas, 0, &report);
        DrawBarCode(element, nullptr, 0);
        EXPECT_TRUE(target.Ops().empty());
        EXPECT_TRUE(element.Own.Ops().empty());
        EXPECT_EQ(report.ProblemText, r.Problem);
        EXPECT_EQ(report.Problem, r.Kind);
    }
}

TEST_F(Code128Test, LongestTextThatFitsIsDrawn) {
    std::string text;  // 132 pairs and "aa": start, 398 data values, check
    for (int i = 0; i < 132; ++i) text += "a\x01";
    text += "aa";
    Configure(false, text, 0.2, true);
    TRecordingCanvas target;
    TDrawReport report;
    bc.DrawBarCode(&target.Canvas, 96, report);
    EXPECT_TRUE(report.Drawn());
    EXPECT_EQ(report.Values.size(), 400u);
    ExpectSymbol(target.Ops(), {text, false, 1, 32, 10, bc.GetLeft(), bc.GetTop()});
}

TEST(Code128ExplainTest, ListsTheEncodersValues) {
    const std::pair<std::string, bool> cases[] = {
        {"1234", false}, {"Hello World", false}, {"AB\tCD", false},
        {"0112345678901231", true}, {"", true},
    };
    for (const auto& [text, ean128] : cases) {
        SCOPED_TRACE(text);
        TCommandResult r = RunBarcd(std::string("explain --type ") +
                                    (ean128 ? "EAN128" : "Code128") + " --text " +
                                    ShellQuote(text));
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        const auto json = nlohmann::json::parse(r.Out);
        EXPECT_EQ(json.at("values").get<std::vector<int>>(), ValuesOf(text, ean128));
        EXPECT_FALSE(json.contains("problem"));
    }
}

TEST(Code128ExplainTest, NamesTheCharacterItCannotEncode) {
    TCommandResult r = RunBarcd("explain --type Code128 --text " + ShellQuote("AB\u00e9"));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const auto json = nlohmann::json::parse(r.Out);
    EXPECT_EQ(json.at("problem"), "character 3 (code 233) cannot be encoded in Code 128");
    EXPECT_TRUE(json.at("values").empty());
}

}  // namespace
