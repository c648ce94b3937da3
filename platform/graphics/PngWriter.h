#pragma once
// PNG files written with libpng, in the smallest fitting colour type.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/OutputFile.h"
#include "platform/core/Api.h"
namespace barcd {
// Rows of 32-bit native-endian pixels 0xXXRRGGBB, as Cairo's RGB24 image surfaces hold them
// (the top byte is ignored); or, given a palette, rows of one byte per pixel, each an index
// into it. Either way the file is the same for the same colours.
struct BARCD_API TPngImage {
    int Width = 0;   // pixels
    int Height = 0;
    const std::uint8_t* Data = nullptr;
    int Stride = 0;            // bytes from one row to the next
    int PixelsPerInchX = 96;   // written to the pHYs chunk (as pixels per metre)
    int PixelsPerInchY = 96;
    // 256 colours 0xXXRRGGBB for rows of indexes; null for rows of 32-bit pixels.
    const std::uint32_t* Palette = nullptr;
    // How many of them the rows may name (the rest are never named); 0: any of the 256.
    int PaletteColors = 0;
    // Instead of Data and Stride: where each of the Height rows is. An image whose rows
    // repeat may give one row for many; a row given again is known to repeat at once.
    const std::uint8_t* const* Rows = nullptr;
};
enum class TPngColorType { Gray1, Palette, Gray8, Rgb8 };
// The colour type the image is written in (for tests and diagnostics).
BARCD_API TPngColorType ChoosePngColorType(const TPngImage& image);
// EDeviceError when the image cannot be encoded (no pixels, a stride shorter than a row, out
// of memory) or written.
BARCD_API void EncodePng(const TPngImage& image, std::vector<std::uint8_t>& out);
// To a file, through TOutputFile: the file appears whole or not at all.
BARCD_API void WritePng(const std::string& path, const TPngImage& image);
BARCD_API void WritePng(TByteSink& out, const TPngImage& image);
}
