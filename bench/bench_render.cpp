// How long one symbol takes from control to pixels, and from control to a PNG file's bytes.
#include <benchmark/benchmark.h>

#include "Barcd4/PrintBarcode.h"
#include "render/Drawing.h"
#include "platform/graphics/ImageDevice.h"
#include "platform/graphics/RecordingDevice.h"

using namespace barcd;

namespace {

// Shared by the three benchmarks so that they time the same symbol at the same size.
void Configure(TPrintBarcode& bc, TBarCodeType type, const char* text) {
    bc.SetBarCodeType(type);
    bc.SetText(text);
    bc.SetBounds(0, 0, 400, 100);
}

void BM_Code39OntoImageAt600(benchmark::State& state) {
    TPrintBarcode bc(nullptr);
    Configure(bc, TBarCodeType::Code39, "BENCH-1234567");
    // Made once, so its allocation is not timed; each iteration draws over the previous symbol.
    TImageDevice image(2600, 700, 600, 600);
    TCanvas canvas(&image);
    for (auto _ : state) bc.DrawBarCode(&canvas, 600);
}
BENCHMARK(BM_Code39OntoImageAt600);

void BM_Code39Recorded(benchmark::State& state) {
    TPrintBarcode bc(nullptr);
    Configure(bc, TBarCodeType::Code39, "BENCH-1234567");
    for (auto _ : state) {
        // A new recording per iteration keeps operations from piling up, and its construction is
        // part of the time.
        TRecordingDevice recording(20000, 20000, 600, 600);
        TCanvas canvas(&recording);
        bc.DrawBarCode(&canvas, 600);
        benchmark::DoNotOptimize(recording.DrawnBounds());
    }
}
BENCHMARK(BM_Code39Recorded);

void BM_Code39RenderToPngFile(benchmark::State& state) {
    TPrintBarcode bc(nullptr);
    Configure(bc, TBarCodeType::Code39, "BENCH-1234567");
    for (auto _ : state) {
        TDrawing d = DrawOnCanvas(bc, 600);
        TImageDevice image(d.Crop.Width(), d.Crop.Height(), 600, 600);
        // The negative offsets move the crop's top left corner to the image's origin: with
        // Crop.Left at 30, x = 30 lands on column 0.
        d.Recording->ReplayOn(image, -d.Crop.Left, -d.Crop.Top);
        // Each iteration writes the same path, so file output is timed too.
        image.SavePng("/tmp/bench_render.png");
    }
}
BENCHMARK(BM_Code39RenderToPngFile);

}  // namespace
