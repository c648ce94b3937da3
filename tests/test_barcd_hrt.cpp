// --hrt: the text people read under the symbols that carry none, as barcd draws it beside the
// component: read back from explain's text operations, whole inside the picture, in the bar
// colour, and the symbol above it still read by both decoders.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "tests/support/TestSupport.h"

using namespace barcd::test;
using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

struct TCase {
    std::string Args;
    std::string Hrt;   // the text under the bars
    std::string Read;  // what the readers give back
};

const TCase Cases[] = {
    {"--type Code39 --text 'CODE 39'", "*CODE 39*", "CODE 39"},
    {"--type Interleaved2Of5 --text 12345", "012345", "012345"},
    {"--type ITF14 --text 1540014128875", "01540014128875", "01540014128875"},
    {"--type Code128 --text 'Code 128'", "Code 128", "Code 128"},
    {"--type EAN128 --text 010950110153000317250101101", "(01)09501101530003(17)250101(10)1",
     "010950110153000317250101101"},
    {"--gs1 '[01]09501101530003[3103]000195'", "(01)09501101530003(3103)000195",
     "01095011015300033103000195"},
};

TEST(BarcdHrtTest, TheTextPeopleReadIsDrawnWholeUnderTheBarsAndTheSymbolReads) {
    const std::string dir = TempDir("hrt");
    for (const TCase& c : Cases) {
        const std::string args = c.Args + " --hrt --dpi 300";
        const auto e = RunBarcd("explain " + args);
        ASSERT_EQ(e.ExitCode, 0) << c.Args << ": " << e.Err;
        const json out = json::parse(e.Out);
        ASSERT_TRUE(out.contains("host")) << c.Args;
        ASSERT_EQ(out["host"].size(), 1u) << c.Args;
        const json& text = out["host"][0];
        EXPECT_EQ(text["op"], "text");
        EXPECT_EQ(text["text"], c.Hrt) << c.Args;
        // Under the bars, at least 2.5 mm high, nothing of it left of the picture.
        int bottom = 0;
        for (const json& op : out["ops"])
            if (op["op"] == "rect") bottom = std::max(bottom, op["y2"].get<int>());
        EXPECT_GE(text["y"].get<int>(), bottom) << c.Args;
        EXPECT_GE(text["height"].get<int>(), 29) << c.Args;
        EXPECT_GE(text["x"].get<int>(), 0) << c.Args;

        const std::string png = dir + "/h.png";
        const auto r = RunBarcd("render " + args + " --bar-color '#003399' -o " + png);
        ASSERT_EQ(r.ExitCode, 0) << c.Args << ": " << r.Err;
        const TGrayImage image = ReadPngGray(png);
        // Ink in the rows below the bars, none in the picture's outermost columns.
        int inked = 0;
        for (int y = image.Height - 5; y > image.Height * 3 / 4; --y)
            for (int x = 0; x < image.Width; ++x) {
                inked += image.Dark(x, y);
                if (x == 0 || x == image.Width - 1) {
                    EXPECT_FALSE(image.Dark(x, y)) << c.Args;
                }
            }
        EXPECT_GT(inked, 20) << c.Args;
        const auto zbar = DecodeWithZbar(png);
        ASSERT_TRUE(zbar) << c.Args;
        EXPECT_EQ(zbar->Text, c.Read) << c.Args;
        const auto zxing = DecodeWithZxing(png);
        ASSERT_TRUE(zxing) << c.Args;
        EXPECT_EQ(zxing->Text, c.Read) << c.Args;
    }
}

TEST(BarcdHrtTest, Gs1ImpliesItAndTypesWithTheirOwnTextIgnoreIt) {
    auto r = RunBarcd("explain --gs1 '[01]09501101530003'");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(json::parse(r.Out)["host"][0]["text"], "(01)09501101530003");
    r = RunBarcd("explain --type Code128 --text ABC");
    EXPECT_FALSE(json::parse(r.Out).contains("host"));
    for (const std::string type : {"EAN13 --text 400638133393", "PostNet --text 12345"}) {
        r = RunBarcd("render --type " + type + " --hrt -o /dev/null --format png");
        EXPECT_EQ(r.ExitCode, 0) << type;
        EXPECT_NE(r.Err.find("warning: --hrt is ignored"), std::string::npos) << r.Err;
    }
    // Control characters are shown as spaces, never as missing-glyph boxes.
    r = RunBarcd("explain --type Code128 --text \"$(printf 'A\\tB')\" --hrt");
    EXPECT_EQ(json::parse(r.Out)["host"][0]["text"], "A B");
}

}  // namespace
