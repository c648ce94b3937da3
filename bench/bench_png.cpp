// PNG encoding of the images the components produce: a barcode, a full-colour picture, a page.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/graphics/PngWriter.h"

namespace barcd {
namespace {

// Pixels are stored row by row without padding, as 0xRRGGBB in 32 bits.
struct TSurface {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels;

    TSurface(int width, int height, std::uint32_t fill)
        : Width(width), Height(height),
          Pixels(static_cast<std::size_t>(width) * height, fill) {}

    // The right and bottom edges are excluded. Nothing is clipped, so callers must keep the
    // rectangle inside the surface.
    void Fill(int x0, int y0, int x1, int y1, std::uint32_t color) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Pixels[static_cast<std::size_t>(y) * Width + x] = color;
    }

    // The image borrows Pixels and does not copy them: the surface must outlive it. Stride is in
    // bytes, so a width of 2500 gives 10,000.
    TPngImage Image() const {
        TPngImage image;
        image.Width = Width;
        image.Height = Height;
        image.Data = reinterpret_cast<const std::uint8_t*>(Pixels.data());
        image.Stride = Width * 4;
        image.PixelsPerInchX = 300;
        image.PixelsPerInchY = 300;
        return image;
    }
};

// Bars and spaces of 1 to 4 modules at random, as a linear symbol drawn at 300 dpi looks.
void DrawBars(TSurface& surface, int x0, int y0, int x1, int y1, int module) {
    // A fixed seed gives the same bars in each run, which keeps times and png_bytes comparable.
    std::uint32_t seed = 12345;
    bool bar = true;
    for (int x = x0; x < x1;) {
        seed = seed * 1103515245u + 12345u;
        // The width comes from the upper bits because the low bits of such a generator repeat
        // after few steps. With module 5 the widths are 5, 10, 15 or 20 pixels.
        const int width = module * static_cast<int>(1 + (seed >> 16) % 4);
        // The last bar is cut at x1, since its random width may pass the end.
        if (bar) surface.Fill(x, y0, std::min(x + width, x1), y1, 0x000000);
        bar = !bar;
        x += width;
    }
}

const TSurface& Barcode() {
    static const TSurface surface = [] {
        TSurface s(2500, 900, 0xFFFFFF);
        DrawBars(s, 100, 50, 2400, 850, 5);
        return s;
    }();
    return surface;
}

// Smooth ramps with a finer pattern over them: every pixel differs from its neighbours.
const TSurface& FullColour() {
    static const TSurface surface = [] {
        TSurface s(2500, 900, 0);
        for (int y = 0; y < s.Height; ++y) {
            for (int x = 0; x < s.Width; ++x) {
                const std::uint32_t r = (x * 255 / s.Width) & 0xFF;
                const std::uint32_t g = (y * 255 / s.Height) & 0xFF;
                // A step to the next column or row flips the lowest bit of x ^ y, so the value
                // times 3 changes by an odd amount and blue always differs.
                const std::uint32_t b = ((x ^ y) * 3) & 0xFF;
                s.Pixels[static_cast<std::size_t>(y) * s.Width + x] = (r << 16) | (g << 8) | b;
            }
        }
        return s;
    }();
    return surface;
}

// A 600 dpi letter-sized page, mostly white, with a dozen symbols.
TSurface MakePage(bool colourRule) {
    TSurface s(5000, 6600, 0xFFFFFF);
    for (int i = 0; i < 12; ++i) {
        // Tops run from 300 to 6020 in steps of 520, leaving 120 white rows between symbols; the
        // last one ends at 6420.
        const int top = 300 + i * 520;
        DrawBars(s, 400, top, 4600, top + 400, 10);
    }
    // Painted after the symbols because it lies over the bottom 20 rows of the last one, whose
    // bars would otherwise cover parts of it.
    if (colourRule) s.Fill(400, 6400, 4600, 6420, 0x0000C0);  // takes it off 1-bit to a palette
    return s;
}

// Each page takes 132 MB (5000 x 6600 x 4 bytes) and stays allocated until the process exits.
const TSurface& Page() {
    static const TSurface surface = MakePage(false);
    return surface;
}

const TSurface& ColourPage() {
    static const TSurface surface = MakePage(true);
    return surface;
}

void Encode(benchmark::State& state, const TSurface& surface) {
    const TPngImage image = surface.Image();
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        EncodePng(image, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["png_bytes"] = static_cast<double>(out.size());
    // The rate counts raw pixels, not PNG output: the barcode adds 9,000,000 bytes per iteration.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * surface.Width *
                            surface.Height * 4);
}

void BM_EncodeBarcode(benchmark::State& state) { Encode(state, Barcode()); }
void BM_EncodeFullColour(benchmark::State& state) { Encode(state, FullColour()); }
void BM_EncodePage(benchmark::State& state) { Encode(state, Page()); }
void BM_EncodeColourPage(benchmark::State& state) { Encode(state, ColourPage()); }

void BM_ChooseColorTypePage(benchmark::State& state) {
    const TPngImage image = Page().Image();
    for (auto _ : state) benchmark::DoNotOptimize(ChoosePngColorType(image));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * image.Width *
                            image.Height * 4);
}

// The first 257 pixels of the top row already have 257 different colours, more than the 256 a PNG
// palette can hold. No byte rate is set, since the answer need not depend on the remaining pixels.
void BM_ChooseColorTypeFullColour(benchmark::State& state) {
    const TPngImage image = FullColour().Image();
    for (auto _ : state) benchmark::DoNotOptimize(ChoosePngColorType(image));
}

BENCHMARK(BM_EncodeBarcode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeFullColour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeColourPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooseColorTypePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooseColorTypeFullColour)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace barcd
