// POSTNET and FIM against zint: the same data must give the same full and half bars (POSTNET,
// check digit included) and the same bar positions (FIM), read from zint's SVG output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Barcd4/PrintBarcode.h"
#include "platform/controls/Screen.h"
#include "tests/support/TestSupport.h"

using namespace barcd;
using namespace barcd::test;

namespace {

// Edges in SVG coordinates, where y grows downwards, so Top is the smaller value.
struct TBox {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    double Width() const { return Right - Left; }
    double Height() const { return Bottom - Top; }
};

// Collects the double-quoted attributes of one tag. If a name occurs twice, the later value
// replaces the earlier one.
std::map<std::string, std::string> Attributes(const std::string& tag) {
    static const std::regex attribute(R"re(([A-Za-z_:][-\w:.]*)\s*=\s*"([^"]*)")re");
    std::map<std::string, std::string> out;
    for (auto it = std::sregex_iterator(tag.begin(), tag.end(), attribute);
         it != std::sregex_iterator(); ++it)
        out[(*it)[1]] = (*it)[2];
    return out;
}

// Works on its own copy so that hex digits and names compare in lower case. The unsigned char
// parameter matters because tolower is undefined for negative values.
bool IsWhite(std::string fill) {
    std::transform(fill.begin(), fill.end(), fill.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return fill == "#ffffff" || fill == "#fff" || fill == "white";
}

// A missing attribute counts as 0, which is also SVG's default for x and y. stod throws if the
// value does not start with a number.
double Number(const std::map<std::string, std::string>& a, const std::string& name) {
    auto it = a.find(name);
    return it == a.end() ? 0.0 : std::stod(it->second);
}

// The boxes of a path's subpaths, for the straight-line commands zint writes (M L H V Z).
void AddPathBoxes(const std::string& d, std::vector<TBox>& out) {
    // Splits a path into command letters and numbers without needing separators: "h2v10h-2Z"
    // becomes h, 2, v, 10, h, -2, Z. Spaces and commas match nothing and drop out.
    static const std::regex token(R"re([MmLlHhVvZz]|[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)re");
    std::vector<std::string> tokens;
    for (auto it = std::sregex_iterator(d.begin(), d.end(), token); it != std::sregex_iterator();
         ++it)
        tokens.push_back(it->str());
    double x = 0, y = 0, startX = 0, startY = 0;
    // True while a subpath has a box that is not yet stored. It keeps a Z followed by M from
    // storing the same box twice.
    bool open = false;
    TBox box;
    auto extend = [&] {
        box.Left = std::min(box.Left, x);
        box.Right = std::max(box.Right, x);
        box.Top = std::min(box.Top, y);
        box.Bottom = std::max(box.Bottom, y);
    };
    auto close = [&] {
        if (open) out.push_back(box);
        open = false;
    };
    // Stays in force until another letter appears, so further coordinates reuse it.
    char command = 'M';
    std::size_t i = 0;
    // The at() call throws if the path ends in the middle of a coordinate pair, which fails the
    // test instead of reading past the tokens.
    auto next = [&] { return std::stod(tokens.at(i++)); };
    while (i < tokens.size()) {
        if (std::isalpha(static_cast<unsigned char>(tokens[i][0]))) command = tokens[i++][0];
        switch (command) {
            case 'M':
            case 'm': {
                close();
                // The two declarators are evaluated in order, so x is consumed before y. Function
                // arguments would not give that guarantee.
                const double nx = next(), ny = next();
                x = command == 'm' ? x + nx : nx;
                y = command == 'm' ? y + ny : ny;
                startX = x;
                startY = y;
                // The box starts as a single point and grows through extend as the outline is
                // followed.
                box = {x, y, x, y};
                open = true;
                command = command == 'm' ? 'l' : 'L';  // further pairs are lines
                break;
            }
            case 'L': x = next(); y = next(); extend(); break;
            case 'l': x += next(); y += next(); extend(); break;
            case 'H': x = next(); extend(); break;
            case 'h': x += next(); extend(); break;
            case 'V': y = next(); extend(); break;
            case 'v': y += next(); extend(); break;
            case 'Z':
            case 'z':
                // Closing returns the current point to the subpath's start, and a following
                // relative m counts from there.
                x = startX;
                y = startY;
                close();
                break;
            default: ++i; break;
        }
    }
    // Stores a last subpath that ends without Z.
    close();
}

// Every dark rectangle of the SVG, ordered by x; white backgrounds are left out.
std::vector<TBox> DarkBoxes(const std::string& svg) {
    static const std::regex element(R"re(<(rect|path)\b[^>]*>)re");
    std::vector<TBox> boxes;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element);
         it != std::sregex_iterator(); ++it) {
        const auto a = Attributes(it->str());
        // Only an explicit white fill excludes an element. One without a fill attribute is kept,
        // since SVG fills with black by default.
        if (a.count("fill") && IsWhite(a.at("fill"))) continue;
        if ((*it)[1] == "rect") {
            const double x = Number(a, "x"), y = Number(a, "y");
            boxes.push_back({x, y, x + Number(a, "width"), y + Number(a, "height")});
        } else if (a.count("d")) {
            AddPathBoxes(a.at("d"), boxes);
        }
    }
    // The bar strings are read left to right from this order, and ZintFimPositions takes the front
    // box as the leftmost.
    std::sort(boxes.begin(), boxes.end(),
              [](const TBox& a, const TBox& b) { return a.Left < b.Left; });
    return boxes;
}

std::string ZintSvg(int symbology, const std::string& data, const std::string& name) {
    // The name goes into the directory name, so each symbol gets its own.
    const std::string path = TempDir("postal_zint_" + name) + "/symbol.svg";
    const TCommandResult r =
        RunCommand("zint -b " + std::to_string(symbology) + " -d " + ShellQuote(data) +
                   " --filetype=svg -o " + ShellQuote(path));
    // A failed run is recorded but does not stop here. If no file was written the result is empty,
    // and the callers then report that nothing was drawn.
    EXPECT_EQ(r.ExitCode, 0) << "zint: " << r.Err;
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// 'F' and 'H' by x: half bars are the short ones, all standing on one baseline.
std::string ZintPostNetBars(const std::string& data) {
    const auto boxes = DarkBoxes(ZintSvg(40, data, "postnet_" + data));
    if (boxes.empty()) return "zint drew nothing";
    // Two passes are needed: the tallest height and the lowest edge must be known before a bar can
    // be classed.
    double full = 0, baseline = 0;
    for (const auto& b : boxes) {
        full = std::max(full, b.Height());
        baseline = std::max(baseline, b.Bottom);
    }
    std::string bars;
    for (const auto& b : boxes) {
        // The tolerance absorbs decimal rounding in the SVG. The texts returned on errors cannot
        // equal a string of F and H, so they fail the comparison and show why.
        if (std::abs(b.Bottom - baseline) > 0.01) return "a bar off the baseline";
        // With a full height of 10 the limit is 7.5, so a bar of height 5 reads as H.
        bars += b.Height() > 0.75 * full ? 'F' : 'H';
    }
    return bars;
}

// '1' a bar, '0' a gap, over the nine positions, two bar widths apart.
std::string ZintFimPositions(const std::string& letter) {
    const auto boxes = DarkBoxes(ZintSvg(49, letter, "fim_" + letter));
    if (boxes.empty()) return "zint drew nothing";
    // The narrowest bar serves as the unit, so the result does not depend on the drawing's scale.
    double width = boxes.front().Width();
    for (const auto& b : boxes) width = std::min(width, b.Width());
    std::string positions(9, '0');
    for (const auto& b : boxes) {
        // Positions count from the first bar. With a width of 2, a bar 12 to the right gives 12 /
        // 4 = 3, and rounding evens out small coordinate errors.
        const long p = std::lround((b.Left - boxes.front().Left) / (2 * width));
        // Checked before p is used as an index into the nine characters.
        if (p < 0 || p > 8) return "a bar outside the nine positions";
        positions[static_cast<std::size_t>(p)] = '1';
    }
    return positions;
}

class PostalZintTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen.SetPixelsPerInch(96);
        // A fatal failure in SetUp keeps the test body from running, so a missing tool is reported
        // once instead of as many mismatched bars.
        ASSERT_EQ(RunCommand("zint --version").ExitCode, 0) << "zint is needed as the oracle";
    }

    // Draws one symbol at 96 pixels per inch and returns the recorded operations by value, so they
    // outlive the local canvas.
    std::vector<TRecordedOp> Draw(TBarCodeType type, const std::string& text) {
        TPrintBarcode bc(nullptr);
        bc.SetBarCodeType(type);
        bc.SetText(text);
        TRecordingCanvas target(96);
        bc.DrawBarCode(&target.Canvas, 96);
        return target.Ops();
    }
};

// Ours: the bar-colour rectangles; a half bar's starts below the symbol's top.
std::string OurPostNetBars(const std::vector<TRecordedOp>& ops) {
    const auto rects = RectsOf(ops);
    if (rects.empty()) return "nothing drawn";
    // The first rectangle sets the reference, so it has to reach the symbol's top. A POSTNET
    // symbol opens with a tall frame bar, which meets this.
    const int top = rects.front().Rect.Top;
    std::string bars;
    for (const auto& op : rects)
        if (op.Brush.Color == clBlack) bars += op.Rect.Top == top ? 'F' : 'H';
    return bars;
}

std::string OurFimPositions(const std::vector<TRecordedOp>& ops) {
    const auto rects = RectsOf(ops);
    // Nine positions at two rectangles each make 18. Any other count is returned as text, which
    // then fails the comparison with a readable reason.
    if (rects.size() != 18) return std::to_string(rects.size()) + " rectangles";
    std::string positions;
    // The first rectangle of each pair shows whether the position holds a bar; the second is
    // passed over.
    for (std::size_t i = 0; i < rects.size(); i += 2)
        positions += rects[i].Brush.Color == clBlack ? '1' : '0';
    return positions;
}

TEST_F(PostalZintTest, PostNetBarsMatchForEveryDigit) {
    // Each digit alone, then the digits in mixed orders, at the three standard lengths.
    std::vector<std::string> texts;
    for (char d = '0'; d <= '9'; ++d) texts.push_back(std::string(5, d));
    for (const char* t : {"01234", "56789", "135792468", "98765432100", "40025061234"})
        texts.push_back(t);
    for (const auto& text : texts) {
        const std::string ours = OurPostNetBars(Draw(TBarCodeType::PostNet, text));
        // Five bars per digit, one more digit for the check digit, and two frame bars: five digits
        // give 5 * 6 + 2 = 32, nine give 52 and eleven give 62.
        EXPECT_EQ(ours.size(), 5 * (text.size() + 1) + 2) << text;
        EXPECT_EQ(ours, ZintPostNetBars(text)) << text;
    }
}

TEST_F(PostalZintTest, FimPositionsMatch) {
    const std::pair<TBarCodeType, const char*> marks[] = {
        {TBarCodeType::FIMA, "A"}, {TBarCodeType::FIMB, "B"}, {TBarCodeType::FIMC, "C"}};
    for (const auto& [type, letter] : marks) {
        // The type alone selects the mark, so the text is empty.
        const std::string ours = OurFimPositions(Draw(type, ""));
        EXPECT_EQ(ours.size(), 9u) << letter << ": " << ours;
        EXPECT_EQ(ours, ZintFimPositions(letter)) << letter;
    }
}

// The reader itself, on the path form newer zint versions write.
TEST(ZintSvgReader, ReadsRectanglesAndPaths) {
    // Mixes a white background in upper-case hex, a path with two subpaths and no fill, and a rect
    // whose y comes before its x.
    const std::string svg =
        R"(<svg><rect x="0" y="0" width="20" height="10" fill="#FFFFFF"/>)"
        R"(<path d="M4 0h2v10h-2Z M0 5h2v5H0Z"/><rect y="5" x="8" height="5" width="2"/></svg>)";
    const auto boxes = DarkBoxes(svg);
    // Has to hold before the boxes are indexed below.
    ASSERT_EQ(boxes.size(), 3u);
    // The second subpath comes first because its left edge is 0: from (0, 5) it goes 2 right and 5
    // down. The first subpath spans x 4 to 6 and follows it. Small whole numbers are exact in
    // double, so plain equality works.
    EXPECT_EQ(boxes[0].Left, 0);
    EXPECT_EQ(boxes[0].Top, 5);
    EXPECT_EQ(boxes[0].Height(), 5);
    EXPECT_EQ(boxes[1].Left, 4);
    EXPECT_EQ(boxes[1].Height(), 10);
    EXPECT_EQ(boxes[1].Width(), 2);
    EXPECT_EQ(boxes[2].Left, 8);
    EXPECT_EQ(boxes[2].Right, 10);
}

}  // namespace
