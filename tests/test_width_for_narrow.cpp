// Finding the control width whose Code 39 or Interleaved 2 of 5 symbol has the narrow element
// wanted: the width a scan of every width would pick, found in a number of drawings that
// does not grow with the text's length.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Barcd4/PrintBarcode.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/RecordingDevice.h"
#include "render/Sizing.h"

using namespace barcd;

namespace {

constexpr int Dpi = 600;

// Draws the control at a width, as a file is drawn, and gives its narrowest bar; counts the
// drawings.
struct TNarrowProbe {
    TPrintBarcode Bc{nullptr};
    TRecordingDevice Device{1 << 28, 1 << 28, Dpi, Dpi};
    TCanvas Canvas{&Device};
    int Drawings = 0;

    TNarrowProbe(TBarCodeType type, const std::string& text) {
        Bc.SetBarCodeType(type);
        Bc.SetText(text);
        Bc.SetHeight(50);
    }
    int operator()(int width) {
        ++Drawings;
        Bc.SetWidth(width);
        Device.Clear();
        Bc.DrawBarCode(&Canvas, Dpi);
        int narrow = INT_MAX;
        for (const TRecordedOp& op : Device.Ops())
            if (op.Kind == TRecordedOp::TKind::Rect && op.Brush.Color == Bc.GetBarColor() &&
                op.Rect.Width() > 0)
                narrow = std::min<int>(narrow, static_cast<int>(op.Rect.Width()));
        return narrow == INT_MAX ? 0 : narrow;
    }
};

// The narrow element at every width from 1 to most (index 0 unused).
std::vector<int> NarrowAtEveryWidth(TNarrowProbe& probe, int most) {
    std::vector<int> narrow(most + 1, 0);
    for (int w = 1; w <= most; ++w) narrow[w] = probe(w);
    return narrow;
}

// The least width of the narrow element nearest target, the wider element at a tie.
int BestOfEveryWidth(const std::vector<int>& narrowAt, double target) {
    int best = 0, bestNarrow = 0;
    for (int w = 1; w < static_cast<int>(narrowAt.size()); ++w) {
        const int n = narrowAt[w];
        if (n == 0) continue;
        const double d = std::abs(n - target), bd = std::abs(bestNarrow - target);
        if (best == 0 || d < bd || (d == bd && n > bestNarrow)) best = w, bestNarrow = n;
    }
    return best;
}

TEST(WidthForNarrowTest, FindsTheWidthAScanOfEveryWidthFinds) {
    struct TCase {
        TBarCodeType Type;
        const char* Text;
    };
    const int most = 4000;
    for (const TCase c : {TCase{TBarCodeType::Code39, "A"}, TCase{TBarCodeType::Code39, "CODE-39"},
                          TCase{TBarCodeType::Interleaved2Of5, "12"},
                          TCase{TBarCodeType::Interleaved2Of5, "1234567890"}}) {
        TNarrowProbe scan(c.Type, c.Text);
        const std::vector<int> every = NarrowAtEveryWidth(scan, most);
        for (const double target : {1.0, 2.0, 3.0, 4.5, 6.0, 8.0}) {
            TNarrowProbe found(c.Type, c.Text);
            EXPECT_EQ(WidthForNarrow(std::ref(found), target, 8, most),
                      BestOfEveryWidth(every, target))
                << c.Text << " at " << target << " pixels";
        }
    }
}

TEST(WidthForNarrowTest, ALongTextTakesFewDrawingsMoreThanAShortOne) {
    // At 280 characters a symbol of 4-pixel narrow elements is some 18,000 pixels wide: steps
    // of a fixed few pixels drew it thousands of times. Finding each change exactly still
    // costs a few drawings more the longer the steps are.
    TNarrowProbe shortText(TBarCodeType::Code39, "ABC"),
        longText(TBarCodeType::Code39, std::string(280, 'A'));
    const int most = 1 << 20;
    ASSERT_GT(WidthForNarrow(std::ref(shortText), 4, 8, most), 0);
    ASSERT_GT(WidthForNarrow(std::ref(longText), 4, 8, most), 0);
    EXPECT_LT(longText.Drawings, 5 * shortText.Drawings);
}

}  // namespace
