// What a user's job costs per symbol: encoding, drawing every type onto a recording, drawing
// and encoding PNGs at 300 dpi (and the parts of it), finding the pinned fonts, and one barcd
// process from start to exit.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Barcd4/PrintBarcode.h"
#include "render/Drawing.h"
#include "render/Output.h"
#include "platform/graphics/ImageDevice.h"
#include "platform/graphics/Fonts.h"
#include "platform/graphics/OutputFile.h"
#include "platform/graphics/RecordingDevice.h"
#include "symbology/Code128Encoder.h"

using namespace barcd;

namespace {

void BM_EncodeCode128(benchmark::State& state) {
    const std::string text = state.range(0) == 0
                                 ? std::string("ABC-12345678")
                                 : [] {
                                       std::string t;
                                       for (int i = 0; t.size() < 280; ++i)
                                           t += i % 3 ? "x1" : "Ab1234";
                                       return t.substr(0, 280);
                                   }();
    TCode128Values values;
    for (auto _ : state) {
        EncodeCode128(text, false, values);
        benchmark::DoNotOptimize(values.Count);
    }
    state.SetLabel(std::to_string(text.size()) + " characters");
}
BENCHMARK(BM_EncodeCode128)->Arg(0)->Arg(1);

struct TTypeCase {
    TBarCodeType Type;
    const char* Text;
};
const TTypeCase TypeCases[] = {
    {TBarCodeType::Code39, "BENCH-1234"},      {TBarCodeType::Interleaved2Of5, "1234567890"},
    {TBarCodeType::Code128, "Bench 128/2026"}, {TBarCodeType::PostNet, "12345"},
    {TBarCodeType::PostnetZip, "12345"},       {TBarCodeType::PostNetZipPlus4, "123456789"},
    {TBarCodeType::Postnet11, "12345678901"},  {TBarCodeType::EAN, "400638133393"},
    {TBarCodeType::EAN8, "9638507"},           {TBarCodeType::EAN13, "400638133393"},
    {TBarCodeType::ITF14, "1540014128876"},    {TBarCodeType::FIMA, ""},
    {TBarCodeType::FIMB, ""},                  {TBarCodeType::FIMC, ""},
    {TBarCodeType::EAN128, "0112345678901231"},
};

void BM_DrawEveryTypeRecorded(benchmark::State& state) {
    const TTypeCase& c = TypeCases[state.range(0)];
    TPrintBarcode bc(nullptr);
    bc.SetBarCodeType(c.Type);
    bc.SetText(c.Text);
    bc.SetBounds(0, 0, 400, 100);
    TRecordingDevice recording(20000, 20000, 300, 300);
    TCanvas canvas(&recording);
    for (auto _ : state) {
        recording.Clear();
        bc.DrawBarCode(&canvas, 300);
        benchmark::DoNotOptimize(recording.Ops().size());
    }
    state.SetLabel(std::string(BarCodeTypeName(c.Type)));
}
BENCHMARK(BM_DrawEveryTypeRecorded)->DenseRange(0, 14);

// A symbol at 300 dpi as barcd render and batch make it: recorded, replayed onto an image,
// encoded; the bytes stay in memory.
void DrawAndEncode(benchmark::State& state, TBarCodeType type, const char* text) {
    TPrintBarcode bc(nullptr);
    bc.SetBarCodeType(type);
    bc.SetText(text);
    std::size_t bytes = 0;
    for (auto _ : state) {
        TDrawing d = DrawOnCanvas(bc, 300);
        TMemorySink png;
        EncodeDrawing(d, TOutputFormat::Png, png);
        bytes = png.Bytes.size();
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}

// The parts of it: drawing onto the recording, and replaying and encoding it.
void BM_Ean13Record(benchmark::State& state) {
    TPrintBarcode bc(nullptr);
    bc.SetBarCodeType(TBarCodeType::EAN13);
    bc.SetText("400638133393");
    for (auto _ : state) benchmark::DoNotOptimize(DrawOnCanvas(bc, 300).Crop);
}
BENCHMARK(BM_Ean13Record);

// The EAN-13 the replay and encoding benchmarks start from, recorded at 300 dpi.
TDrawing DrawnEan13() {
    TPrintBarcode bc(nullptr);
    bc.SetBarCodeType(TBarCodeType::EAN13);
    bc.SetText("400638133393");
    return DrawOnCanvas(bc, 300);
}

void BM_Ean13ReplayOntoIndexedImage(benchmark::State& state) {
    const TDrawing d = DrawnEan13();
    for (auto _ : state) {
        TImageDevice image(static_cast<int>(d.Crop.Width()), static_cast<int>(d.Crop.Height()),
                           300, 300, clWhite, TImageDevice::TPixelFormat::Indexed,
                           TImageDevice::TTextRendering::Bilevel);
        d.Recording->ReplayOn(image, -d.Crop.Left, -d.Crop.Top);
        benchmark::DoNotOptimize(image.PixelAt(0, 0));
    }
}
BENCHMARK(BM_Ean13ReplayOntoIndexedImage);

void BM_Ean13DrawAndPng(benchmark::State& state) {
    DrawAndEncode(state, TBarCodeType::EAN13, "400638133393");
}
BENCHMARK(BM_Ean13DrawAndPng);

void BM_Code128DrawAndPng(benchmark::State& state) {
    DrawAndEncode(state, TBarCodeType::Code128, "Bench 128/2026");
}
BENCHMARK(BM_Code128DrawAndPng);

// The first use of a face: what one barcd process pays once.
void BM_ResolvePinnedFont(benchmark::State& state) {
    TFont font;
    font.Name = "Ariel";
    font.Height = 56;
    font.Style = fsBold;
    for (auto _ : state) benchmark::DoNotOptimize(ResolvedFontFile(font));
}
BENCHMARK(BM_ResolvePinnedFont);

void BM_MeasureDigit(benchmark::State& state) {
    TFont font;
    font.Name = "Ariel";
    font.Height = 56;
    font.Style = fsBold;
    for (auto _ : state) benchmark::DoNotOptimize(MeasureText(font, "7"));
}
BENCHMARK(BM_MeasureDigit);

// The same replay onto a 32-bit image with antialiased digits, as a form's surface holds it.
void BM_Ean13ReplayOntoRgbImage(benchmark::State& state) {
    const TDrawing d = DrawnEan13();
    for (auto _ : state) {
        TImageDevice image(static_cast<int>(d.Crop.Width()), static_cast<int>(d.Crop.Height()),
                           300, 300);
        d.Recording->ReplayOn(image, -d.Crop.Left, -d.Crop.Top);
        benchmark::DoNotOptimize(image.PixelAt(0, 0));
    }
}
BENCHMARK(BM_Ean13ReplayOntoRgbImage);

// Only the encoding of an EAN-13 drawn at 300 dpi, as barcd writes it.
void BM_Ean13EncodeOnly(benchmark::State& state) {
    const TDrawing d = DrawnEan13();
    TImageDevice image(static_cast<int>(d.Crop.Width()), static_cast<int>(d.Crop.Height()), 300,
                       300, clWhite, TImageDevice::TPixelFormat::Indexed,
                       TImageDevice::TTextRendering::Bilevel);
    d.Recording->ReplayOn(image, -d.Crop.Left, -d.Crop.Top);
    std::size_t bytes = 0;
    for (auto _ : state) {
        TMemorySink png;
        image.SavePng(png);
        bytes = png.Bytes.size();
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Ean13EncodeOnly);
}  // namespace

namespace {

extern "C" char** environ;

// What one barcd process costs from start to exit: loading, start-up, and, with render, one
// symbol (the pinned face found, drawn, encoded, written to /dev/null).
void RunBarcd(benchmark::State& state, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), BARCD_EXE);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot start barcd");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("barcd failed");
    }
    posix_spawn_file_actions_destroy(&actions);
}

void BM_BarcdStartUp(benchmark::State& state) { RunBarcd(state, {"--version"}); }
BENCHMARK(BM_BarcdStartUp)->Unit(benchmark::kMillisecond);

void BM_BarcdRenderEan13Process(benchmark::State& state) {
    RunBarcd(state, {"render", "--type", "EAN13", "--text", "400638133393", "--dpi", "300",
                     "--format", "png", "-o", "/dev/null"});
}
BENCHMARK(BM_BarcdRenderEan13Process)->Unit(benchmark::kMillisecond);

}  // namespace
