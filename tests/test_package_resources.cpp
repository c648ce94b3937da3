// The package's resources read back through the host layer: the description as UTF-16 text,
// the palette bitmap (24 x 24, 16 colours, 4 bits per pixel, a barcode label), the version
// information; and the readers refusing bytes that are not what their type promises.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/package/Package.h"
#include "platform/package/Resources.h"
#include "support/TestSupport.h"

using namespace barcd;
using namespace barcd::test;

namespace {

using TBytes = std::vector<std::uint8_t>;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// vector rather than an error, which the palette bitmap test reports as a wrong size.
TBytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), {});
}

// A span has no equality operator, so it is copied into a vector that the test macros can compare.
TBytes Bytes(std::span<const std::uint8_t> s) { return TBytes(s.begin(), s.end()); }

const std::string BitmapFile = std::string(BARCD_SOURCE_DIR) + "/Barreg4/resources/tprintbarcode.bmp";

// The built package, loaded without registering: only its resources are read.
class PackageResources : public ::testing::Test {
protected:
    void SetUp() override { Package.reset(&LoadPackage(BARCD_PACKAGE, false)); }
    // ASSERT macros cannot be used in a function that returns a value, so a missing resource is
    // recorded as a failure and an empty span returned. The span is a view and not a copy, so
    // Package has to stay loaded while it is used.
    std::span<const std::uint8_t> Resource(const char* type, const char* name) {
        auto r = FindPackageResource(*Package, type, name);
        if (!r) ADD_FAILURE() << "no " << type << " resource " << name;
        return r ? *r : std::span<const std::uint8_t>();
    }
    TPackagePtr Package;
};

}  // namespace

TEST_F(PackageResources, TheDescriptionIsUtf16TextEndingInNulAndTheSameInThePackageInfo) {
    const std::string text = "Tarvenel Barcode Components";
    TBytes expected;
    // Widening a char to a low byte and a zero is right for ASCII only: "T" becomes 54 00. A
    // description with other characters would need real conversion here.
    for (char c : text) expected.insert(expected.end(), {std::uint8_t(c), 0});
    expected.insert(expected.end(), {0, 0});
    const auto bytes = Resource(BARCD_RESOURCE_RCDATA, "DESCRIPTION");
    EXPECT_EQ(Bytes(bytes), expected);
    // The terminating NUL is part of the resource's bytes but not of the text the reader returns.
    EXPECT_EQ(Utf16ResourceText(bytes), text);
    EXPECT_EQ(Package->GetDescription(), text);
}

TEST_F(PackageResources, ThePaletteBitmapIs24By24In16ColoursAt4BitsPerPixel) {
    const auto bytes = Resource(BARCD_RESOURCE_BITMAP, "TPRINTBARCODE");
    const TResourceBitmap bmp = ReadBitmapResource(bytes);
    EXPECT_EQ(bmp.Width, 24);
    EXPECT_EQ(bmp.Height, 24);
    EXPECT_EQ(bmp.BitCount, 4);
    EXPECT_EQ(bmp.Colours.size(), 16u);
    // The header itself: 40 bytes, 16 colours used, uncompressed, 12 bytes a row.
    ASSERT_GE(bytes.size(), 40u);
    EXPECT_EQ(bytes[0], 40);
    EXPECT_EQ(bytes[14], 4);
    EXPECT_EQ(bytes[16], 0);
    EXPECT_EQ(bytes[32], 16);
    // The header, 16 palette entries of 4 bytes and 24 rows make 40 + 64 + 288 = 392 bytes. A row
    // of 24 pixels at 4 bits takes 12 bytes, already a multiple of 4, so it needs no padding.
    EXPECT_EQ(bytes.size(), 40u + 16 * 4 + 12 * 24);
    // The committed BMP file, without its 14-byte file header.
    const TBytes file = ReadFile(BitmapFile);
    // Has to hold before the next line, which steps 14 bytes into the file.
    ASSERT_EQ(file.size(), 14 + bytes.size());
    EXPECT_EQ(TBytes(file.begin() + 14, file.end()), Bytes(bytes));

    // A barcode: a white label whose middle row alternates black bars and white spaces, with
    // the guard bars reaching lower than the others.
    int bars = 0;
    // Counts changes from white to black, so a bar several pixels wide counts once. Starting with
    // last as white lets a bar in column 3 count as well.
    for (int x = 3, last = clWhite; x <= 20; ++x) {
        const TColor c = bmp.PixelAt(x, 10);
        ASSERT_TRUE(c == clBlack || c == clWhite) << "column " << x;
        bars += c == clBlack && last == clWhite;
        last = c;
    }
    EXPECT_GE(bars, 6);
    EXPECT_EQ(bmp.PixelAt(4, 18), clBlack);   // a guard bar
    EXPECT_NE(bmp.PixelAt(9, 16), clBlack);   // below an ordinary bar
    EXPECT_EQ(bmp.PixelAt(0, 23), RGBColor(0xC0, 0xC0, 0xC0));  // the palette's face
}

TEST_F(PackageResources, TheCommittedBitmapIsWhatItsDrawingProgramDraws) {
    const std::string dir = TempDir("package_bitmap");
    const std::string out = dir + "/drawn.bmp";
    const TCommandResult r = RunCommand(ShellQuote(BARCD_DRAW_PALETTE_BITMAP) + " " + ShellQuote(out));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // Compared byte for byte, so a change to the drawing program needs the committed BMP drawn
    // again, and the other way round.
    EXPECT_EQ(ReadFile(out), ReadFile(BitmapFile));
}

TEST_F(PackageResources, TheVersionIs1000InUsEnglishWithCodePage1252AndNoOtherTexts) {
    const TVersionResource v = ReadVersionResource(Resource(BARCD_RESOURCE_VERSION, "1"));
    EXPECT_EQ(VersionText(v.FileVersion), "1.0.0.0");
    EXPECT_EQ(VersionText(v.ProductVersion), "1.0.0.0");
    EXPECT_EQ(v.Language, 0x0409);
    EXPECT_EQ(v.CodePage, 1252);
    // The language and the code page as four hexadecimal digits each: 0409, then 04E4, which is
    // 1252.
    EXPECT_EQ(v.StringTable, "040904E4");
    // With no strings at all the loop below would pass without checking anything.
    ASSERT_FALSE(v.Strings.empty());
    for (const auto& [key, value] : v.Strings) {
        SCOPED_TRACE(key);
        if (key == "FileVersion" || key == "ProductVersion") EXPECT_EQ(value, "1.0.0.0");
        else EXPECT_EQ(value, "");
    }
    EXPECT_EQ(v.String("FileVersion"), "1.0.0.0");
    EXPECT_EQ(v.String("ProductVersion"), "1.0.0.0");
    EXPECT_EQ(v.String("CompanyName"), "");
}

TEST_F(PackageResources, ResourcesAreFoundWithoutRegardToCaseAndOnlyThoseThereAre) {
    EXPECT_TRUE(FindPackageResource(*Package, "bitmap", "TPrintBarcode"));
    EXPECT_FALSE(FindPackageResource(*Package, BARCD_RESOURCE_BITMAP, "TQRBARCODE"));
    // Type and name have to match together: TPRINTBARCODE exists, but only as a BITMAP.
    EXPECT_FALSE(FindPackageResource(*Package, BARCD_RESOURCE_RCDATA, "TPRINTBARCODE"));
    std::vector<std::string> listed;
    for (const TPackageResource& r : Package->GetResources()) listed.push_back(r.Type + " " + r.Name);
    // Compares the order as well as the contents, so a resource added to the package has to be
    // added here in its place.
    EXPECT_EQ(listed, (std::vector<std::string>{"RCDATA DESCRIPTION", "BITMAP TPRINTBARCODE", "VERSION 1"}));
}

TEST(ResourceReaders, Utf16TextTakesSurrogatePairsAndStopsAtNul) {
    // "A", U+1D11E (a surrogate pair), "é", NUL, "ignored"
    const TBytes bytes = {0x41, 0, 0x34, 0xD8, 0x1E, 0xDD, 0xE9, 0, 0, 0, 0x69, 0};
    // The pair D834 DD1E gives 10000 + (34 shifted left by 10 bits) + 11E = 1D11E in hexadecimal,
    // four bytes in UTF-8. The "i" after the NUL is dropped.
    EXPECT_EQ(Utf16ResourceText(bytes), "A\xF0\x9D\x84\x9E\xC3\xA9");
    EXPECT_EQ(Utf16ResourceText(TBytes{}), "");
}

TEST(ResourceReaders, RefuseBytesThatAreNotWhatTheyShouldBe) {
    const TBytes file = ReadFile(BitmapFile);
    const TBytes bitmap(file.begin() + 14, file.end());
    // Changes one byte in a copy of the good bitmap, so each refusal has a single cause. The
    // offsets are those of the header test: 14 for bits per pixel, 16 for compression, 32 for
    // colours used.
    auto patched = [&](std::size_t at, std::uint8_t value) {
        TBytes b = bitmap;
        b[at] = value;
        return b;
    };
    struct TCase {
        const char* What;
        std::function<void()> Read;
        const char* Message;
    };
    // Units count from 1, so the lone surrogate after "A" is unit 2. Seventeen colours are one
    // more than 4 bits can number. The version bytes begin with the block's length: in the first
    // case the key "A" fills the 8 bytes with no room for its NUL, in the second a length of 200
    // exceeds the 8 bytes there are.
    const std::vector<TCase> cases = {
        {"odd UTF-16", [] { Utf16ResourceText(TBytes{0x41, 0, 0x42}); }, "odd number of bytes"},
        {"lone surrogate", [] { Utf16ResourceText(TBytes{0x41, 0, 0x00, 0xDC}); },
         "a lone low surrogate at unit 2"},
        {"short bitmap", [&] { ReadBitmapResource(TBytes(bitmap.begin(), bitmap.end() - 1)); },
         "bitmap: its pixels are cut short"},
        {"24 bits", [&] { ReadBitmapResource(patched(14, 24)); }, "24 bits per pixel"},
        {"compressed", [&] { ReadBitmapResource(patched(16, 2)); }, "bitmap: compressed"},
        {"too many colours", [&] { ReadBitmapResource(patched(32, 17)); }, "17 colours for 4 bits"},
        {"colour past the table", [&] { ReadBitmapResource(patched(32, 8)); }, "has colour"},
        {"no version root", [] { ReadVersionResource(TBytes{8, 0, 0, 0, 0, 0, 0x41, 0}); },
         "version information: a key without its end"},
        {"version block too long", [] { ReadVersionResource(TBytes{200, 0, 0, 0, 0, 0, 0, 0}); },
         "runs past its parent"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        try {
            c.Read();
            ADD_FAILURE() << "accepted";
        } catch (const EPackageError& e) {
            // Message is only a part of the expected text, enough to show that the refusal came
            // for the intended reason.
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
    }
}
