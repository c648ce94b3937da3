// barcd-draw-palette-bitmap: draws TPrintBarcode's palette picture, a barcode label of 24 × 24
// pixels in the 16 standard colours, and writes it as a 4-bit BMP file
// (Barreg4/resources/tprintbarcode.bmp was made with it).
//   barcd-draw-palette-bitmap OUT.bmp
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int Size = 24;

// The 16 standard colours, as red, green, blue.
constexpr std::array<std::array<std::uint8_t, 3>, 16> Colours = {{
    {0x00, 0x00, 0x00}, {0x80, 0x00, 0x00}, {0x00, 0x80, 0x00}, {0x80, 0x80, 0x00},
    {0x00, 0x00, 0x80}, {0x80, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0xC0, 0xC0, 0xC0},
    {0x80, 0x80, 0x80}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
    {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
}};
enum : std::uint8_t { Black = 0, Silver = 7, Gray = 8, White = 15 };

using TPicture = std::array<std::array<std::uint8_t, Size>, Size>;  // [y][x], top row first

void Fill(TPicture& p, int x1, int y1, int x2, int y2, std::uint8_t colour) {  // inclusive
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) p[y][x] = colour;
}

TPicture Draw() {
    TPicture p;
    Fill(p, 0, 0, Size - 1, Size - 1, Silver);  // the palette's face; also the transparent colour
    Fill(p, 3, 4, 22, 21, Black);               // the label's shadow
    Fill(p, 2, 3, 21, 20, Gray);                // its edge
    Fill(p, 3, 4, 20, 19, White);
    // Sixteen modules: guard bars at both ends reach below the others, into the row of digits.
    const char* modules = "1010110100110101";
    for (int i = 0; i < 16; ++i) {
        if (modules[i] != '1') continue;
        const int x = 4 + i;
        const bool guard = i <= 2 || i >= 13;
        Fill(p, x, 6, x, guard ? 18 : 15, Black);
    }
    for (int x : {8, 10, 12, 14})  // human-readable digits, hinted
        Fill(p, x, 17, x, 18, Gray);
    return p;
}

void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

std::vector<std::uint8_t> Bmp(const TPicture& p) {
    constexpr std::uint32_t stride = (Size * 4 + 31) / 32 * 4;
    constexpr std::uint32_t offset = 14 + 40 + 16 * 4;
    constexpr std::uint32_t fileSize = offset + stride * Size;
    std::vector<std::uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    Put32(b, fileSize);
    Put32(b, 0);       // reserved
    Put32(b, offset);  // where the pixels start
    Put32(b, 40);      // the header's size
    Put32(b, Size);    // width
    Put32(b, Size);    // height: rows bottom first
    Put16(b, 1);       // planes
    Put16(b, 4);       // bits per pixel
    Put32(b, 0);       // uncompressed
    Put32(b, stride * Size);
    Put32(b, 0);       // no resolution
    Put32(b, 0);
    Put32(b, 16);      // colours used
    Put32(b, 0);       // all important
    for (const auto& c : Colours) {  // blue, green, red, unused
        b.push_back(c[2]);
        b.push_back(c[1]);
        b.push_back(c[0]);
        b.push_back(0);
    }
    for (int y = Size - 1; y >= 0; --y) {
        for (int x = 0; x < Size; x += 2) b.push_back(std::uint8_t((p[y][x] << 4) | p[y][x + 1]));
        for (std::uint32_t pad = Size / 2; pad < stride; ++pad) b.push_back(0);
    }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: barcd-draw-palette-bitmap OUT.bmp\n";
        return 2;
    }
    const std::vector<std::uint8_t> bytes = Bmp(Draw());
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out.flush()) {
        std::cerr << "barcd-draw-palette-bitmap: " << argv[1] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
