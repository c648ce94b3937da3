// The vector devices' look back over what a page holds: its index by area answers exactly as
// a walk back over every drawing kept would, so the fills it leaves out are the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/graphics/Coverage.h"

using namespace barcd;

namespace {

// The plain walk back over the last drawings, the older half forgotten when 4096 are kept.
class TPlainLookBack {
public:
    bool PaintsNothing(const TRect& r, TColor color) const {
        std::vector<TRect> rest{r};
        for (auto it = Painted.rbegin(); it != Painted.rend(); ++it) {
            if (std::none_of(rest.begin(), rest.end(),
                             [&](const TRect& p) { return Meets(p, it->Area); }))
                continue;
            if (it->Text || it->Color != color) return false;
            std::vector<TRect> next;
            for (const TRect& p : rest) {
                const TRect& cut = it->Area;
                if (!Meets(p, cut)) {
                    next.push_back(p);
                    continue;
                }
                if (p.Top < cut.Top) next.push_back({p.Left, p.Top, p.Right, cut.Top});
                if (cut.Bottom < p.Bottom) next.push_back({p.Left, cut.Bottom, p.Right, p.Bottom});
                const int top = std::max(p.Top, cut.Top);
                const int bottom = std::min(p.Bottom, cut.Bottom);
                if (p.Left < cut.Left) next.push_back({p.Left, top, cut.Left, bottom});
                if (cut.Right < p.Right) next.push_back({cut.Right, top, p.Right, bottom});
            }
            rest = next;
            if (rest.empty()) return true;
            if (rest.size() > 16) return false;
        }
        return false;
    }
    void Remember(const TRect& r, TColor color, bool text) {
        if (Painted.size() == 4096) Painted.erase(Painted.begin(), Painted.begin() + 2048);
        Painted.push_back({r, color, text});
    }

private:
    struct TPainted {
        TRect Area;
        TColor Color;
        bool Text;
    };
    std::vector<TPainted> Painted;
    static bool Meets(const TRect& a, const TRect& b) {
        return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
    }
};

TEST(CoverageTest, AnswersAsAPlainWalkBackOverEveryDrawingKept) {
    // Label-like pages: backgrounds, bars and spaces on module edges, digits, drawing that
    // runs off the page, and more drawings than are kept.
    const TRect page{0, 0, 5000, 7000};
    std::mt19937 random(27);
    for (int round = 0; round < 3; ++round) {
        TCoverage coverage(page);
        TPlainLookBack plain;
        int leftOut = 0;
        for (int i = 0; i < 12000; ++i) {
            const int kind = static_cast<int>(random() % 10);
            TRect r;
            if (kind == 0) {  // a label's background
                const int x = static_cast<int>(random() % 5200) - 100;
                const int y = static_cast<int>(random() % 7200) - 100;
                r = {x, y, x + 400 + static_cast<int>(random() % 1200),
                     y + 200 + static_cast<int>(random() % 800)};
            } else if (kind == 1) {  // a digit's ink
                const int x = static_cast<int>(random() % 5000);
                const int y = static_cast<int>(random() % 7000);
                r = {x, y, x + 20, y + 40};
            } else {  // a bar or a space
                const int x = static_cast<int>(random() % 500) * 11;
                const int y = static_cast<int>(random() % 70) * 100;
                r = {x, y, x + 11 * static_cast<int>(1 + random() % 4), y + 700};
            }
            const TColor color = random() % 2 ? clWhite : clBlack;
            const bool text = kind == 1;
            if (!text) {
                const bool nothing = plain.PaintsNothing(r, color);
                ASSERT_EQ(coverage.PaintsNothing(r, color), nothing) << "drawing " << i;
                leftOut += nothing;
            }
            coverage.Remember(r, color, text);
            plain.Remember(r, color, text);
        }
        EXPECT_GT(leftOut, 100);  // the case that matters does happen
    }
}

TEST(CoverageTest, AFillOnItsOwnColourIsLeftOutUntilSomethingElseIsDrawnThere) {
    TCoverage coverage({0, 0, 1000, 1000});
    coverage.Remember({0, 0, 1000, 1000}, clWhite, false);
    EXPECT_TRUE(coverage.PaintsNothing({100, 100, 200, 900}, clWhite));
    EXPECT_FALSE(coverage.PaintsNothing({100, 100, 200, 900}, clBlack));
    coverage.Remember({150, 400, 170, 440}, clWhite, true);  // text, even in the same colour
    EXPECT_FALSE(coverage.PaintsNothing({100, 100, 200, 900}, clWhite));
    EXPECT_TRUE(coverage.PaintsNothing({300, 100, 400, 900}, clWhite));
    // Off the page too: the drawings there are found as on it.
    coverage.Remember({-500, -500, -100, -100}, clBlack, false);
    EXPECT_TRUE(coverage.PaintsNothing({-400, -400, -200, -200}, clBlack));
    coverage.Clear();
    EXPECT_FALSE(coverage.PaintsNothing({300, 100, 400, 900}, clWhite));
}

}  // namespace
