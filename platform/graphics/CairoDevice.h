#pragma once
// Canvas devices drawn by Cairo: an image in memory, and PDF or SVG files of true physical
// size (one device pixel is 1/resolution inch).
#include <memory>
#include <string>

#include "platform/graphics/Device.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace barcd {

class TCairoDevice : public TCanvasDevice {
public:
    ~TCairoDevice() override;

    int PixelsPerInchX() const override { return PpiX; }
    int PixelsPerInchY() const override { return PpiY; }
    TRect Extent() const override { return {0, 0, Width, Height}; }
    void Rectangle(const TRect& r, const TPen& pen, const TBrush& brush,
                   const TRect& clip) override;
    void TextOut(TPoint at, std::string_view latin1, const TFont& font, const TBrush& brush,
                 const TRect& clip) override;

protected:
    TCairoDevice(int width, int height, int ppiX, int ppiY);
    void Attach(cairo_surface_t* surface, bool isImage);

    cairo_surface_t* Surface = nullptr;
    cairo_t* Cr = nullptr;
    int Width;
    int Height;
    int PpiX;
    int PpiY;

    // Fills r ∩ clip with one colour.
    virtual void Fill(const TRect& r, TColor color, const TRect& clip);

private:
    bool IsImage = false;
};

class TImageDevice : public TCairoDevice {
public:
    TImageDevice(int width, int height, int ppiX, int ppiY, TColor background = clWhite);
    TColor PixelAt(int x, int y) const;
    void Clear(TColor color);
    bool SavePng(const std::string& path, std::string* error) const;

protected:
    // Solid rectangles go straight into the pixels: several times faster than a Cairo fill.
    void Fill(const TRect& r, TColor color, const TRect& clip) override;
};

// A PDF or SVG file; the file is complete once Finish returns true.
class TVectorDevice : public TCairoDevice {
public:
    enum class TFormat { Pdf, Svg };
    TVectorDevice(TFormat format, const std::string& path, int width, int height, int ppiX,
                  int ppiY);
    ~TVectorDevice() override;
    bool Ok(std::string* error) const;
    void NewPage();  // PDF only
    bool Finish(std::string* error);

private:
    bool Finished = false;
};

}  // namespace barcd
