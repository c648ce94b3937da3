#pragma once
// Reading a package's resources: its UTF-16 texts, bitmaps and version information.
// EPackageError says what is wrong with bytes that are not what their type promises.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/Types.h"
#include "platform/package/PackageError.h"
#include "platform/core/Api.h"

namespace barcd {

// UTF-16LE text up to its first NUL (or its end), as UTF-8.
BARCD_API std::string Utf16ResourceText(std::span<const std::uint8_t> bytes);

// A device-independent bitmap with a colour table (1, 4 or 8 bits per pixel, uncompressed).
struct BARCD_API TResourceBitmap {
    int Width = 0;  // pixels
    int Height = 0;
    int BitCount = 0;  // bits per pixel
    std::vector<TColor> Colours;        // the colour table
    std::vector<std::uint8_t> Indices;  // Width × Height, top row first
    TColor PixelAt(int x, int y) const { return Colours[Indices[std::size_t(y) * Width + x]]; }
};
BARCD_API TResourceBitmap ReadBitmapResource(std::span<const std::uint8_t> bytes);

// A version-information block: a tree of blocks, each
//   u16 length (of the block, children included), u16 value length (bytes, or characters
//   for texts), u16 type (1 text, 0 binary), key (UTF-16, NUL-terminated), padding to 32
//   bits, the value, padding to 32 bits, the children.
// The root "VS_VERSION_INFO" holds the fixed information (13 32-bit words, the first
// 0xFEEF04BD, then the structure version, file version high and low words, product version
// high and low words, ...), then "StringFileInfo" with one string table per language (key:
// language and code page as eight hex digits) of texts, and "VarFileInfo" with
// "Translation", pairs of 16-bit language and code page.
struct BARCD_API TVersionResource {
    std::array<std::uint16_t, 4> FileVersion{};
    std::array<std::uint16_t, 4> ProductVersion{};
    std::uint16_t Language = 0;  // 0x0409: US English
    std::uint16_t CodePage = 0;  // 1252: Western European
    std::string StringTable;     // the string table's key, "040904E4"
    std::vector<std::pair<std::string, std::string>> Strings;  // in the block's order, UTF-8
    // A text of the string table, or "" when there is none.
    std::string String(const std::string& key) const;
};
BARCD_API TVersionResource ReadVersionResource(std::span<const std::uint8_t> bytes);
BARCD_API std::string VersionText(const std::array<std::uint16_t, 4>& version);  // "1.0.0.0"

}  // namespace barcd
