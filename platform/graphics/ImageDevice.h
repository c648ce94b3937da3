#pragma once
// An image in memory drawn by Cairo, saved as PNG.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/CairoDevice.h"
#include "platform/graphics/OutputFile.h"
#include "platform/core/Api.h"

namespace barcd {

class BARCD_API TImageDevice : public TCairoDevice {
public:
    // How the device keeps its pixels: 32-bit colour, or a byte per pixel naming one of the
    // colours drawn so far (a quarter of the memory, and a quarter to encode). An indexed
    // image turns itself into 32-bit colour, pixels unchanged, once a drawing needs more than
    // 256 colours or antialiased text.
    enum class TPixelFormat { Rgb, Indexed };
    // How text is set: antialiased, with grey edges, as a screen shows it; or bilevel, every
    // pixel ink or not, as a printer prints it (an image of two colours stays two colours).
    enum class TTextRendering { Antialiased, Bilevel };

    // width, height in pixels, ppiX, ppiY in pixels per inch (the PNG file's resolution).
    // Sizes below 1 give a one-pixel side. EDeviceError past the image limits.
    TImageDevice(int width, int height, int ppiX, int ppiY, TColor background = clWhite,
                 TPixelFormat format = TPixelFormat::Rgb,
                 TTextRendering text = TTextRendering::Antialiased);
    TColor PixelAt(int x, int y) const;
    // The pixels as drawn so far, for a host to show: Height rows of Width 32-bit words
    // 0x??RRGGBB in the machine's byte order (the top byte unused), Stride bytes apart.
    // Valid until the device draws again or goes away.
    struct TPixels {
        const std::uint8_t* Data = nullptr;
        int Width = 0;
        int Height = 0;
        int Stride = 0;
    };
    TPixels Pixels() const;
    void Clear(TColor color);
    // EDeviceError when the device has failed or the PNG cannot be written.
    void SavePng(const std::string& path) const;
    void SavePng(TByteSink& out) const;
    TPixelFormat PixelFormat() const { return Indexed ? TPixelFormat::Indexed : TPixelFormat::Rgb; }
    TTextRendering TextRendering() const { return Text; }

    void TextOut(TPoint at, std::string_view utf8, const TFont& font, const TBrush& brush,
                 const TRect& clip) override;

protected:
    // Solid rectangles go straight into the pixels: several times faster than a Cairo fill.
    void Fill(const TRect& r, TColor color, const TRect& clip) override;
    bool BilevelText() const override { return Text == TTextRendering::Bilevel; }
    void DrawGlyphs(TPoint at, const std::string& utf8, const TFont& font,
                    const TCairoFont& resolved, const TRect& cell, const TRect& clip) override;

private:
    // The palette index of a colour, added when new; -1 when the palette is full.
    BARCD_LOCAL int IndexOf(TColor color);
    // Puts the fills waiting in Pending into the pixels (before anything reads or draws
    // otherwise).
    BARCD_LOCAL void Flush() const;
    BARCD_LOCAL void PaintPending() const;
    // Turns an indexed image into 32-bit colour.
    BARCD_LOCAL void ToRgb();
    // The indexed rows as 32-bit pixels into rows `stride` bytes apart.
    BARCD_LOCAL void CopyAsRgb(unsigned char* target, std::size_t stride) const;

    TTextRendering Text;
    bool Indexed = false;
    std::array<std::uint32_t, 256> Palette{};  // 0xRRGGBB, as the PNG writer reads them
    int PaletteCount = 0;
    int LastIndex = 0;  // drawings change colour rarely: the last one found is asked first
    mutable std::vector<std::uint32_t> RgbView;  // Pixels() of an indexed image
    // Solid fills not yet in the pixels, in drawing order. A symbol's bars run the full
    // height of rows that are alike: painted a band of alike rows at a time, one row is
    // painted and copied to the others, instead of each bar being painted row by row.
    struct TPendingFill {
        TRect Area;
        std::uint32_t Value;  // palette index, or 32-bit pixel
    };
    mutable std::vector<TPendingFill> Pending;
    // 32-bit colour: rows of one class hold the same pixels. A band's rows of one class come
    // out of its fills alike too, so one of them is painted and copied to the others, nothing
    // compared. Rows text was drawn on get classes of their own.
    mutable std::vector<std::uint32_t> RowClass;
    mutable std::uint32_t NextClass = 1;
    BARCD_LOCAL void SetRowsApart(int top, int bottom);
    BARCD_LOCAL void PaintPendingRgb() const;

    // Indexed: the image keeps its pixels itself, as stored rows that image rows share (bars
    // run the full height: a symbol has a few dozen distinct rows, whatever its height).
    // Painting a band gives each stored row met one new stored row; a row text is drawn on
    // becomes its own first.
    mutable std::vector<std::uint8_t> Stored;     // stored rows, Width bytes each
    mutable std::vector<std::uint32_t> RowOf;     // for each image row, its stored row
    mutable std::vector<std::uint32_t> Uses;      // for each stored row, the image rows it is
    mutable std::vector<std::uint32_t> Unused;    // stored rows no image row is
    BARCD_LOCAL std::uint32_t NewStoredRow() const;
    std::uint8_t* StoredRow(std::uint32_t row) const {
        return Stored.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(Width);
    }
    BARCD_LOCAL void Reassign(int y, std::uint32_t row) const;
    BARCD_LOCAL std::uint8_t* OwnRow(int y) const;
    BARCD_LOCAL void PaintPendingIndexed() const;
};

}  // namespace barcd
