/*
 * Feeds small in-memory pixel grids to the PNG encoder and judges the bytes it produces, both as a
 * chunk stream and as decoded pixels. A synthetic image lends its buffer to the encoder as a view.
 * One helper then walks the resulting chunks for header facts, while another has libpng decode the
 * pixels for comparison with the source. The parameterised suite crosses colour counts with
 * widths, and the single tests cover resolution, rejected input, file errors and agreement with
 * external tools. The view borrows the pixels, so the source image has to outlive every encode
 * call made on it.
 */
#include "platform/graphics/PngWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "tests/support/TestSupport.h"

namespace barcd {
namespace {

using TColorAt = std::function<std::uint32_t(int x, int y)>;

// Pixels laid out as a Cairo RGB24 surface, with a stride longer than the row and junk in the
// unused top byte and in the padding, which must not reach the file.
struct TTestImage {
    int Width = 0;
    int Height = 0;
    int StrideWords = 0;
    std::vector<std::uint32_t> Words;

    // Members initialise in declaration order, so StrideWords is ready when it sizes Words. A
    // width of 4 gives 7 words per row, the last three being padding. colorAt runs once per pixel,
    // row by row, and must return a value of at most 24 bits, because the junk top byte is ORed
    // over it.
    TTestImage(int width, int height, const TColorAt& colorAt)
        : Width(width), Height(height), StrideWords(width + 3),
          Words(static_cast<std::size_t>(StrideWords) * height, 0xA5123456) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                Words[static_cast<std::size_t>(y) * StrideWords + x] = 0x5A000000 | colorAt(x, y);
    }

    // Masks off the junk top byte, so the result compares directly with a decoded 0xRRGGBB value.
    std::uint32_t At(int x, int y) const {
        return Words[static_cast<std::size_t>(y) * StrideWords + x] & 0xFFFFFF;
    }

    // The view points into Words and owns nothing, so it is valid only while this object lives and
    // Words is not resized. Stride is in bytes: a width of 4 gives 7 words, hence 28.
    TPngImage Image(int ppiX = 96, int ppiY = 96) const {
        TPngImage image;
        image.Width = Width;
        image.Height = Height;
        image.Data = reinterpret_cast<const std::uint8_t*>(Words.data());
        image.Stride = StrideWords * 4;
        image.PixelsPerInchX = ppiX;
        image.PixelsPerInchY = ppiY;
        return image;
    }
};

// The multiplication copies one byte into all three channels: 17 becomes 0x111111. Level must stay
// within 0 to 255, since 256 would carry into the next channel.
std::uint32_t Gray(int level) {
    return static_cast<std::uint32_t>(level) * 0x010101;
}

// Distinct and never gray for i below 65536.
std::uint32_t Colour(int i) {
    // The low byte of i becomes red and the next byte green, over a fixed blue: 257 gives
    // 0x010140. Indexes past 255 therefore still yield new colours, which the cases with more than
    // 256 entries need.
    return static_cast<std::uint32_t>(((i % 256) << 16) | ((i / 256) << 8) | 0x40);
}

// What the file says about itself, read from its chunks.
struct THeader {
    // Set only when the walk reaches IEND, so a truncated stream leaves it false even if IHDR was
    // read.
    bool Valid = false;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    int BitDepth = 0;
    // The -1 here and in PhysUnit cannot come from a file byte, so a missing chunk is
    // distinguishable from a stored 0.
    int ColorType = -1;
    // Stays 0 when the file has no PLTE chunk, which is what the gray and RGB cases expect.
    int PaletteSize = 0;
    bool HasPhys = false;
    std::uint32_t PhysX = 0;
    std::uint32_t PhysY = 0;
    int PhysUnit = -1;
};

// Each byte is widened to 32 unsigned bits before the shift; a plain int would overflow when a
// byte of 0x80 or more moves up by 24. The caller guarantees four readable bytes.
std::uint32_t BigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

// Walks the chunks by their length fields and returns whatever was gathered when it stops. CRCs
// are stepped over, not verified; the Python script does that check.
THeader ReadHeader(const std::vector<std::uint8_t>& png) {
    static constexpr std::uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    THeader header;
    if (png.size() < 8 || !std::equal(Signature, Signature + 8, png.begin())) return header;
    std::size_t at = 8;
    // A chunk has 12 bytes besides its data: length, type and CRC. Requiring them up front keeps
    // the reads of length and type inside the buffer.
    while (at + 12 <= png.size()) {
        const std::uint32_t length = BigEndian32(&png[at]);
        const std::string type(png.begin() + at + 4, png.begin() + at + 8);
        const std::uint8_t* data = &png[at + 8];
        // The declared length comes from the file, so it is checked against the buffer before any
        // data byte is read.
        if (at + 12 + length > png.size()) return header;
        if (type == "IHDR" && length == 13) {
            header.Width = BigEndian32(data);
            header.Height = BigEndian32(data + 4);
            header.BitDepth = data[8];
            header.ColorType = data[9];
        } else if (type == "PLTE") {
            // A palette entry is three bytes, so a 48-byte chunk means 16 colours.
            header.PaletteSize = static_cast<int>(length / 3);
        } else if (type == "pHYs" && length == 9) {
            header.HasPhys = true;
            header.PhysX = BigEndian32(data);
            header.PhysY = BigEndian32(data + 4);
            header.PhysUnit = data[8];
        } else if (type == "IEND") {
            header.Valid = true;
            return header;
        }
        // With the 13 data bytes of IHDR this moves from offset 8 to 33, the start of the next
        // chunk.
        at += 12 + length;
    }
    return header;
}

// Decoded by libpng into 8-bit RGB, whatever the colour type on file.
bool DecodeRgb(const std::vector<std::uint8_t>& png, int& width, int& height,
               std::vector<std::uint8_t>& rgb) {
    // libpng's simplified API wants the structure zeroed and its version set before reading
    // begins.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return false;
    // The output format has to be set after the header is read and before the size is computed,
    // because PNG_IMAGE_SIZE depends on it.
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for tightly packed rows, which is the layout ExpectRoundTrip indexes
    // with three bytes per pixel.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}

// Compares every decoded pixel with the source. The ASSERT macros return from this helper only, so
// the calling test carries on after a fatal failure here.
void ExpectRoundTrip(const TTestImage& source, const std::vector<std::uint8_t>& png) {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    ASSERT_TRUE(DecodeRgb(png, width, height, rgb));
    // The dimensions must agree before the loops run, as source.At would otherwise index beyond
    // the source or read the wrong pixels.
    ASSERT_EQ(width, source.Width);
    ASSERT_EQ(height, source.Height);
    int mismatches = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            const std::uint32_t got =
                (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
            // The counter advances only on a mismatch. The first five are reported one by one, and
            // later ones are just counted for the total below, so a badly broken image does not
            // flood the log.
            if (got != source.At(x, y) && mismatches++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << std::hex << ": wrote "
                              << source.At(x, y) << ", read " << got;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Each case colours pixel n (counted row by row) so that neighbours in a packed byte differ and
// every colour appears once the image has 400 pixels.
struct TColourCase {
    // Becomes part of the generated test name, so it must be unique and made of letters, digits or
    // underscores.
    const char* Name;
    std::function<std::uint32_t(int n)> ColorOf;
    TPngColorType Type;
    int ColorType;  // as in IHDR
    int BitDepth;
    // Number of PLTE entries, 0 where no palette is written.
    int PaletteSize;
};

// Repeats the first count colours: with a count of 3, pixel 4 takes colour 1. The returned
// function holds copies of both arguments, so it may outlive this call. Captureless lambdas
// convert to the plain function pointer.
std::function<std::uint32_t(int)> Cycle(int count, std::uint32_t (*colour)(int)) {
    return [count, colour](int n) { return colour(n % count); };
}

const std::vector<TColourCase>& ColourCases() {
    // Built on the first call, so it is ready whenever the suite's generator or naming lambda asks
    // for it. The counts sit on the limits between formats: 2, 4, 16 and 256 colours still fit 1,
    // 2, 4 and 8 bits per index, and 5, 17 and 257 do not. Sixteen grays still take a 4-bit
    // palette, while seventeen move to 8-bit gray, which needs no palette.
    static const std::vector<TColourCase> cases = {
        {"BlackOnly", [](int) { return 0x000000u; }, TPngColorType::Gray1, 0, 1, 0},
        {"WhiteOnly", [](int) { return 0xFFFFFFu; }, TPngColorType::Gray1, 0, 1, 0},
        {"BlackWhite", [](int n) { return n % 5 < 2 ? 0x000000u : 0xFFFFFFu; },
         TPngColorType::Gray1, 0, 1, 0},
        {"BlueOnWhite", [](int n) { return n % 3 == 0 ? 0x0000FFu : 0xFFFFFFu; },
         TPngColorType::Palette, 3, 1, 2},
        {"BlackWhiteRed",
         Cycle(3, [](int i) { return i == 0 ? 0u : i == 1 ? 0xFFFFFFu : 0xFF0000u; }),
         TPngColorType::Palette, 3, 2, 3},
        {"FourColours", Cycle(4, Colour), TPngColorType::Palette, 3, 2, 4},
        {"FiveColours", Cycle(5, Colour), TPngColorType::Palette, 3, 4, 5},
        {"SixteenColours", Cycle(16, Colour), TPngColorType::Palette, 3, 4, 16},
        {"SixteenGrays", Cycle(16, [](int i) { return Gray(i * 17); }), TPngColorType::Palette,
         3, 4, 16},
        {"SeventeenGrays", Cycle(17, [](int i) { return Gray(i * 15); }), TPngColorType::Gray8,
         0, 8, 0},
        {"SeventeenColours", Cycle(17, Colour), TPngColorType::Palette, 3, 8, 17},
        {"TwoHundredFiftySixColours", Cycle(256, Colour), TPngColorType::Palette, 3, 8, 256},
        {"TwoHundredFiftySevenColours", Cycle(257, Colour), TPngColorType::Rgb8, 2, 8, 0},
        {"ThreeHundredColours", Cycle(300, Colour), TPngColorType::Rgb8, 2, 8, 0},
    };
    return cases;
}

// The parameter is an index into ColourCases and an image width.
class PngColourTypeTest : public ::testing::TestWithParam<std::tuple<std::size_t, int>> {};

// Every class of image at widths where the packing of 1-, 2- and 4-bit rows ends mid-byte.
TEST_P(PngColourTypeTest, ChoosesSmallestTypeAndRoundTrips) {
    const TColourCase& c = ColourCases()[std::get<0>(GetParam())];
    const int width = std::get<1>(GetParam());
    // Rounds up, so there are at least 400 pixels: width 7 gives 406 / 7 = 58 rows and 406 pixels,
    // width 64 gives 7 rows and 448.
    const int height = (400 + width - 1) / width;  // room for every colour of the case
    // The captures by reference are fine because TTestImage calls the function only while it is
    // being built and does not keep it.
    const TTestImage source(width, height, [&](int x, int y) { return c.ColorOf(y * width + x); });

    EXPECT_EQ(ChoosePngColorType(source.Image()), c.Type);
    std::vector<std::uint8_t> png;
    EncodePng(source.Image(), png);

    const THeader header = ReadHeader(png);
    // Without a complete chunk walk the remaining fields may still hold defaults, and comparing
    // them would only add noise.
    ASSERT_TRUE(header.Valid);
    EXPECT_EQ(header.Width, static_cast<std::uint32_t>(width));
    EXPECT_EQ(header.Height, static_cast<std::uint32_t>(height));
    EXPECT_EQ(header.ColorType, c.ColorType);
    EXPECT_EQ(header.BitDepth, c.BitDepth);
    EXPECT_EQ(header.PaletteSize, c.PaletteSize);
    ExpectRoundTrip(source, png);
}

// Combine runs each colour case at each of the five widths, and the last argument turns a pair
// into a name such as FourColours_Width7.
INSTANTIATE_TEST_SUITE_P(
    Cases, PngColourTypeTest,
    ::testing::Combine(::testing::Range<std::size_t>(0, ColourCases().size()),
                       ::testing::Values(1, 7, 9, 17, 64)),
    [](const auto& info) {
        return std::string(ColourCases()[std::get<0>(info.param)].Name) + "_Width" +
               std::to_string(std::get<1>(info.param));
    });

TEST(PngWriterTest, WritesResolutionInPixelsPerMetre) {
    struct TCase {
        int PpiX, PpiY;
        std::uint32_t MetreX, MetreY;
    };
    // The expected values are pixels per inch divided by 0.0254 and rounded to the nearest
    // integer: 96 gives 3779.53, so 3780, and 300 gives 11811.02, so 11811. The rows with unequal
    // axes would expose swapped X and Y.
    const TCase cases[] = {
        {96, 96, 3780, 3780}, {300, 300, 11811, 11811}, {600, 600, 23622, 23622},
        {300, 600, 11811, 23622}, {600, 96, 23622, 3780},
    };
    const TTestImage source(9, 3, [](int x, int) { return x % 2 ? 0xFFFFFFu : 0u; });
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.PpiX) + "x" + std::to_string(c.PpiY));
        std::vector<std::uint8_t> png;
        EncodePng(source.Image(c.PpiX, c.PpiY), png);
        const THeader header = ReadHeader(png);
        ASSERT_TRUE(header.HasPhys);
        EXPECT_EQ(header.PhysX, c.MetreX);
        EXPECT_EQ(header.PhysY, c.MetreY);
        EXPECT_EQ(header.PhysUnit, 1);  // metre
    }
}

TEST(PngWriterTest, RejectsUnusableImages) {
    const TTestImage source(4, 4, [](int, int) { return 0u; });
    // Starts from a valid 4 by 4 image and alters one field, so a rejection can be put down to
    // that field. The copies still point at source's pixels. A stride of 12 is short because four
    // pixels need 16 bytes.
    auto with = [&](const std::function<void(TPngImage&)>& change) {
        TPngImage image = source.Image();
        change(image);
        return image;
    };
    const std::pair<const char*, TPngImage> cases[] = {
        {"zero width", with([](TPngImage& i) { i.Width = 0; })},
        {"zero height", with([](TPngImage& i) { i.Height = 0; })},
        {"no data", with([](TPngImage& i) { i.Data = nullptr; })},
        {"short stride", with([](TPngImage& i) { i.Stride = 12; })},
        {"zero resolution", with([](TPngImage& i) { i.PixelsPerInchY = 0; })},
    };
    for (const auto& [name, image] : cases) {
        SCOPED_TRACE(name);
        // The stale bytes make the emptiness check meaningful: a failed encode has to clear the
        // output, not merely leave it alone.
        std::vector<std::uint8_t> png = {1, 2, 3};
        EXPECT_NE(test::ErrorOf([&] { EncodePng(image, png); }), "");
        EXPECT_TRUE(png.empty());
    }
}

// libpng's own refusal arrives by longjmp and must come back as an ordinary error. (Gray
// rows go through libpng; packed ones are deflated whole, without it.)
TEST(PngWriterTest, ReportsLibpngErrors) {
    const int width = 1000001;  // over libpng's default width limit
    std::vector<std::uint32_t> row(width);
    // 200 levels exceed the 16 that fit a small palette, so the image takes the 8-bit gray route.
    for (int x = 0; x < width; ++x) row[x] = Gray(x % 200);  // more grays than a small palette
    TPngImage image;
    image.Width = width;
    image.Height = 1;
    image.Data = reinterpret_cast<const std::uint8_t*>(row.data());
    // These rows have no padding, so the stride is exactly four bytes per pixel.
    image.Stride = width * 4;
    std::vector<std::uint8_t> png;
    const std::string error = test::ErrorOf([&] { EncodePng(image, png); });
    EXPECT_NE(error.find("libpng"), std::string::npos) << error;
    EXPECT_TRUE(png.empty());
}

TEST(PngWriterTest, FailsToWriteIntoMissingDirectory) {
    const std::string path = test::TempDir("png-writer-missing") + "/missing-dir/sub/out.png";
    const TTestImage source(3, 3, [](int, int) { return 0u; });
    const std::string error = test::ErrorOf([&] { WritePng(path, source.Image()); });
    // The message has to carry both the path and the system's reason.
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST(PngWriterTest, FailsWhenTheDiskIsFull) {
    // On Linux this device opens normally but fails writes with a no-space error, so the failure
    // arises after the open. Systems without it skip the test.
    if (std::FILE* probe = std::fopen("/dev/full", "wb")) {
        std::fclose(probe);
    } else {
        GTEST_SKIP() << "no /dev/full";
    }
    const TTestImage source(300, 200, [](int x, int y) { return Colour(x + y); });
    const std::string error = test::ErrorOf([&] { WritePng("/dev/full", source.Image()); });
    EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
}

// Returns standard output only and drops the exit status. An empty string also results when the
// pipe cannot be opened, and a caller that wants error text must redirect it in the command.
std::string RunCommand(const std::string& command) {
    std::string output;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        pclose(pipe);
    }
    return output;
}

// Checks chunk CRCs, inflates the image data and prints
// "width height depth colourtype filters-used" or an error.
constexpr const char* PythonCheck = R"PY(
import struct, sys, zlib
d = open(sys.argv[1], 'rb').read()
assert d[:8] == b'\x89PNG\r\n\x1a\n', 'signature'
at, idat, ihdr = 8, b'', None
while at < len(d):
    n, kind = struct.unpack('>I4s', d[at:at + 8])
    body = d[at + 8:at + 8 + n]
    assert zlib.crc32(kind + body) == struct.unpack('>I', d[at + 8 + n:at + 12 + n])[0], kind
    if kind == b'IHDR': ihdr = struct.unpack('>IIBBBBB', body)
    if kind == b'IDAT': idat += body
    at += 12 + n
w, h, depth, ct = ihdr[:4]
raw = zlib.decompress(idat)
row = (w * depth * {0: 1, 2: 3, 3: 1}[ct] + 7) // 8
assert len(raw) == h * (row + 1), 'size'
print(w, h, depth, ct, ''.join(sorted(set(str(raw[y * (row + 1)]) for y in range(h)))))
)PY";

// The written file, seen by tools that share no code with libpng's writer.
TEST(PngWriterTest, WrittenFileReadsBackWithOtherTools) {
    struct TCase {
        const char* Name;
        TColorAt ColorAt;
        // The part of the description that follows the image size.
        const char* FileSays;
        const char* PythonSays;  // without the filters
        const char* Filters;     // the filter types of the rows; null: more than one
    };
    // Packed rows, bars alone or not, are left unfiltered (a repeated row is one match of the
    // one above); 8-bit gray takes Up; full colour the adaptive choice, row by row.
    const TCase cases[] = {
        {"bars", [](int x, int) { return x / 3 % 2 ? 0xFFFFFFu : 0u; }, "1-bit grayscale",
         "17 40 1 0", "0"},
        {"palette", [](int x, int y) { return Colour((x + y) % 5); }, "4-bit colormap",
         "17 40 4 3", "0"},
        {"gray", [](int x, int y) { return Gray(x * 10 + y); }, "8-bit grayscale", "17 40 8 0",
         "2"},
        {"gradient",
         [](int x, int y) { return (std::uint32_t(x * 15) << 16) | (y * 6) << 8 | 0x80; },
         "8-bit/color RGB", "17 40 8 2", nullptr},
    };
    const std::string dir = test::TempDir("png-writer-tools");
    const std::string scriptPath = dir + "/png_writer_check.py";
    // The temporary stream closes at the end of this statement, so the script is fully on disk
    // before Python opens it.
    std::ofstream(scriptPath) << PythonCheck;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TTestImage source(17, 40, c.ColorAt);
        const std::string path = dir + "/" + c.Name + ".png";
        WritePng(path, source.Image());

        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> onDisk{std::istreambuf_iterator<char>(in), {}};
        std::vector<std::uint8_t> inMemory;
        EncodePng(source.Image(), inMemory);
        // Writing to a file must give the same bytes as encoding to memory, so the checks on disk
        // content hold for both routes.
        EXPECT_EQ(onDisk, inMemory);

        const std::string fileSays = RunCommand("file -b '" + path + "'");
        EXPECT_NE(fileSays.find("PNG image data, 17 x 40, " + std::string(c.FileSays)),
                  std::string::npos)
            << fileSays;

        const std::string pythonSays =
            RunCommand("python3 '" + scriptPath + "' '" + path + "' 2>&1");
        // Searching backwards from position 0 is a prefix test. It must pass before the substr
        // below, which skips the prefix and one space. Redirected error output lets a failed
        // Python assertion appear in the message.
        ASSERT_EQ(pythonSays.rfind(c.PythonSays, 0), 0u) << pythonSays;
        const std::string filters = pythonSays.substr(std::string(c.PythonSays).size() + 1);
        if (c.Filters != nullptr) {
            EXPECT_EQ(filters, std::string(c.Filters) + "\n");
        } else {
            // One filter digit plus the newline makes two characters, so more than two means at
            // least two filter types, as in "14" and a newline.
            EXPECT_GT(filters.size(), 2u) << "adaptive filtering chose one filter for every row";
        }
        ExpectRoundTrip(source, onDisk);
        std::remove(path.c_str());
    }
    std::remove(scriptPath.c_str());
}

}  // namespace
}  // namespace barcd
