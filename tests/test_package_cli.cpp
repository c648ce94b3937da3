// barcd package: the built package shown as a development environment sees it, as text and
// as JSON, its palette bitmap enlarged into a PNG; and barcd form and report taking their
// component classes from the package given with --package.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/package/Resources.h"
#include "support/TestSupport.h"

using namespace barcd;
using namespace barcd::test;
namespace fs = std::filesystem;

namespace {

// Fake("wrong_version") gives the path ending in /libfake_package_wrong_version.so.
std::string Fake(const std::string& name) {
    return std::string(BARCD_FAKE_PACKAGE_DIR) + "/libfake_package_" + name + ".so";
}

// Reads the file as raw bytes. A file that cannot be opened gives an empty vector and no error, so
// a wrong path only shows in the checks that follow.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(BarcdPackageTest, ShowsTheDescriptionVersionUnitsRequiresAndPalettePages) {
    const TCommandResult r = RunBarcd("package");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    // Only the folder is taken from BARCD_PACKAGE. The file name is written out in the expected
    // line with its version suffix.
    const std::string file = fs::path(BARCD_PACKAGE).parent_path().string();
    // Each piece is looked for on its own, so other output may stand between them, while the
    // pieces of several lines (Variables, Palette) also fix the order within them. The Requires
    // piece stops at the bracket and leaves open what follows it. The 392 bytes of the bitmap are
    // a 40-byte header, 16 palette entries of 4 bytes (64), and 24 rows of 24 x 4 bits = 12 bytes
    // (288).
    for (const std::string& line : {
             "Package:     " + file + "/libbarcd-package.so.0.2\n",
             std::string("Description: Tarvenel Barcode Components\n"),
             std::string("Version:     file 1.0.0.0, product 1.0.0.0, language 0x0409 (US English), "
                         "code page 1252\n"),
             std::string("Units:       PackageInit (start-up unit)\n"),
             std::string("             Barreg4 (registration unit, listed explicitly, has Register)\n"),
             std::string("Requires:    vcl40 ("),
             std::string("             BITMAP TPRINTBARCODE, 392 bytes: 24 x 24, 16 colours, 4 bits "
                         "per pixel\n"),
             std::string("Variables:   Barcd4.TempPaintBox: TPaintBox*, exported as "
                         "_ZN5barcd6Barcd412TempPaintBoxE\n"
                         "             Barqr4.TempPaintBox: TPaintBox*, exported as "
                         "_ZN5barcd6Barqr412TempPaintBoxE\n"),
             std::string("Palette:     Additional: TPrintBarcode\n"
                         "             QReport: TQRBarcode\n"
                         "             Data Access: TPrintBarcode\n"),
         })
        EXPECT_NE(r.Out.find(line), std::string::npos) << line << "\nin\n" << r.Out;
}

TEST(BarcdPackageTest, JsonSaysTheSameForPrograms) {
    const std::string dir = TempDir("package_json");
    const std::string copy = dir + "/copy.so";
    // The copy has a name of its own, so the "file" value checked below has to come from the
    // argument and not from a built-in path.
    fs::copy_file(BARCD_PACKAGE, copy);
    const TCommandResult r = RunBarcd("package --json " + ShellQuote(copy));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const auto j = nlohmann::json::parse(r.Out);
    EXPECT_EQ(j["file"], copy);
    EXPECT_EQ(j["description"], "Tarvenel Barcode Components");
    EXPECT_EQ(j["version"]["fileVersion"], "1.0.0.0");
    EXPECT_EQ(j["version"]["productVersion"], "1.0.0.0");
    EXPECT_EQ(j["version"]["language"], 0x0409);
    EXPECT_EQ(j["version"]["codePage"], 1252);
    EXPECT_EQ(j["version"]["strings"]["CompanyName"], "");
    // An ASSERT, because the checks below index units 0 and 3; with fewer units they would read
    // past the array.
    ASSERT_EQ(j["units"].size(), 4u);
    EXPECT_EQ(j["units"][3]["name"], "Barreg4");
    // The whole array is compared, so a second flag on the unit would fail here as much as a
    // missing one.
    EXPECT_EQ(j["units"][3]["flags"], nlohmann::json::array({"explicit"}));
    EXPECT_EQ(j["units"][3]["register"], true);
    EXPECT_EQ(j["units"][0]["register"], false);
    std::vector<std::string> requires_;
    for (const auto& p : j["requires"]) requires_.push_back(p["name"]);
    EXPECT_EQ(requires_, (std::vector<std::string>{"vcl40", "Vcldb40", "Qrpt40"}));
    // Comparing parsed values makes the order of keys within an object irrelevant, but the order
    // of the array still counts: Barcd4 comes before Barqr4.
    EXPECT_EQ(j["variables"], nlohmann::json::parse(R"([
        {"unit": "Barcd4", "name": "TempPaintBox", "type": "TPaintBox*",
         "symbol": "_ZN5barcd6Barcd412TempPaintBoxE"},
        {"unit": "Barqr4", "name": "TempPaintBox", "type": "TPaintBox*",
         "symbol": "_ZN5barcd6Barqr412TempPaintBoxE"}])"));
    EXPECT_EQ(j["bitmaps"][0]["name"], "TPRINTBARCODE");
    EXPECT_EQ(j["bitmaps"][0]["colours"], 16);
    EXPECT_EQ(j["bitmaps"][0]["bitsPerPixel"], 4);
    EXPECT_EQ(j["palette"], nlohmann::json::parse(R"([
        {"page": "Additional", "classes": ["TPrintBarcode"]},
        {"page": "QReport", "classes": ["TQRBarcode"]},
        {"page": "Data Access", "classes": ["TPrintBarcode"]}])"));
}

TEST(BarcdPackageTest, TheBitmapIsWrittenEnlargedPixelForPixel) {
    const std::vector<std::uint8_t> file =
        ReadFile(std::string(BARCD_SOURCE_DIR) + "/Barreg4/resources/tprintbarcode.bmp");
    // A .bmp file begins with a 14-byte file header that a bitmap resource does not carry, so
    // those bytes are skipped and the reader starts at the bitmap's info header.
    const TResourceBitmap bmp =
        ReadBitmapResource(std::span<const std::uint8_t>(file).subspan(14));
    const std::string dir = TempDir("package_bitmap_png");
    // The run at 8 passes no --scale and so checks the default; the run at 3 checks that a given
    // scale is used.
    for (int scale : {8, 3}) {
        SCOPED_TRACE(scale);
        const std::string png = dir + "/palette-" + std::to_string(scale) + ".png";
        const TCommandResult r = RunBarcd("package --bitmap " + ShellQuote(png) +
                                          (scale == 8 ? "" : " --scale " + std::to_string(scale)));
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str()));
        // The format is set after the header is read and before the buffer is sized, because
        // PNG_IMAGE_SIZE depends on it. RGB takes 3 bytes a pixel, so at scale 8 the buffer holds
        // 192 x 192 x 3 = 110592 bytes.
        image.format = PNG_FORMAT_RGB;
        std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
        // A row stride of 0 asks libpng for rows packed without padding, which the index
        // arithmetic in the loop relies on.
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
        // The sizes must hold before the pixels are compared, as they keep the divided coordinates
        // inside the 24 x 24 bitmap: at scale 3 the last x is 71, and 71 / 3 = 23.
        ASSERT_EQ(image.width, 24u * scale);
        ASSERT_EQ(image.height, 24u * scale);
        // Mismatches are counted and checked once, so a wrong picture gives one number instead of
        // up to 36864 failure messages at scale 8.
        int wrong = 0;
        for (unsigned y = 0; y < image.height; ++y)
            for (unsigned x = 0; x < image.width; ++x) {
                const std::uint8_t* p = &pixels[(y * image.width + x) * 3];
                // Integer division maps each enlarged block back to its source pixel: at scale 8,
                // x from 16 to 23 gives source column 2.
                wrong += RGBColor(p[0], p[1], p[2]) != bmp.PixelAt(int(x) / scale, int(y) / scale);
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(BarcdPackageTest, AFileThatIsNoPackageIsRefusedWithItsReason) {
    // The messages are kept without the "barcd: " prefix and the closing newline, which the
    // comparison adds.
    const struct {
        std::string File;
        std::string Message;
    } cases[] = {
        {BARCD_HOST_LIBRARY, std::string(BARCD_HOST_LIBRARY) +
                                 ": not a package: it exports no Initialize, Finalize and "
                                 "GetPackageInfoTable"},
        {Fake("wrong_version"),
         Fake("wrong_version") + ": its package information is version 3; this host reads versions 1 to 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const TCommandResult r = RunBarcd("package " + ShellQuote(c.File));
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_EQ(r.Out, "");
        // The full text is compared, so a second line or any extra wording on the error stream
        // fails the test.
        EXPECT_EQ(r.Err, "barcd: " + c.Message + "\n");
    }
    // Cut short, the package gives one line and exit 1, never a signal.
    const std::string dir = TempDir("package_cli_truncated");
    const std::vector<std::uint8_t> whole = ReadFile(BARCD_PACKAGE);
    for (const std::size_t size : {std::size_t{4096}, std::size_t{10000}, std::size_t{100000},
                                   whole.size() / 2}) {
        const std::string cut = dir + "/t" + std::to_string(size) + ".so";
        // The unnamed stream is flushed and closed at the end of the statement, so the command run
        // next sees the file at its full cut length.
        std::ofstream(cut, std::ios::binary)
            .write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(size));
        const TCommandResult r = RunBarcd("package " + ShellQuote(cut));
        EXPECT_EQ(r.ExitCode, 1) << r.Err;
        const std::string prefix = "barcd: " + cut + ": not a package: its loadable segment ";
        // Searching backwards from position 0 can only match at the very start, so this asks
        // whether the message begins with the prefix.
        EXPECT_EQ(r.Err.rfind(prefix, 0), 0u) << r.Err;
        // Only the start and the end of the message are checked. The segment's number, size and
        // offset between them depend on how the package was built, while the file's length is
        // known from the cut.
        EXPECT_NE(r.Err.find(") ends past the end of the file (" + std::to_string(size) + " bytes)\n"),
                  std::string::npos)
            << r.Err;
        // The first newline is also the last character, so the message is a single line.
        EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << r.Err;
    }
    // A scale out of range is a usage error with exit code 2, unlike the exit code 1 given for a
    // file that is refused.
    const TCommandResult scale = RunBarcd("package --bitmap x.png --scale 0");
    EXPECT_EQ(scale.ExitCode, 2) << scale.Err;
}

TEST(BarcdPackageTest, FormAndReportFilesTakeTheirComponentsFromTheGivenPackage) {
    const std::string dir = TempDir("package_form_cli");
    const std::string form = dir + "/label.json";
    // The text has 12 digits and leaves the check digit to the component. For 400638133393 the
    // weighted sum is 20 + 3 x 23 = 89, so the digit that brings it to a multiple of 10 is 1.
    std::ofstream(form) << R"({"barcd": "form", "version": 1, "object": {
        "class": "TForm", "name": "Label", "properties": {"Width": 300, "Height": 120},
        "children": [{"class": "TPrintBarcode", "name": "Code",
                      "properties": {"Left": 8, "Top": 8, "Text": "400638133393",
                                     "BarCodeType": "EAN13"}}]}})";
    const std::string copy = dir + "/copy.so";
    fs::copy_file(BARCD_PACKAGE, copy);
    const std::string png = dir + "/label.png";
    TCommandResult r = RunBarcd("form " + ShellQuote(form) + " --package " + ShellQuote(copy) +
                                " -o " + ShellQuote(png));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // The picture is decoded by an independent reader, which must return the 13 digits with the
    // computed 1 at the end. This shows that the component was created from the copied package and
    // really drawn.
    EXPECT_EQ(RunCommand("zbarimg --nodbus --quiet --raw " + ShellQuote(png)).Out, "4006381333931\n");

    // A package without the components: the form cannot be read, and says which class.
    r = RunBarcd("form " + ShellQuote(form) + " --package " + ShellQuote(Fake("failed_start")) +
                 " -o " + ShellQuote(png));
    EXPECT_EQ(r.ExitCode, 1);
    // The message names the package and the value its Initialize returned. The picture from the
    // first run is still in the folder, so only the exit code and the text are checked here.
    EXPECT_EQ(r.Err, "barcd: " + Fake("failed_start") +
                         ": its start-up failed (Initialize returned 3)\n");
    r = RunBarcd("report " + ShellQuote(ExampleFile("labels-a4.json")) + " --package " +
                 ShellQuote(dir + "/none.so") + " --design " + ShellQuote(dir + "/d.png"));
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "barcd: " + dir + "/none.so: no such file\n");
    // The package is refused before any output is made, so no design picture may be left behind.
    EXPECT_FALSE(fs::exists(dir + "/d.png"));
}
