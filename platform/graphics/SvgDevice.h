#pragma once
// An SVG document of true physical size (one device pixel is 1/resolution inch), written by
// the host layer itself: small enough to write by the thousand. The fills of a colour are
// gathered into one path and texts are <text> in the pinned face's family, at their place
// and size; readers that lack the font want TVectorDevice's SVG, whose glyphs are outlines.
#include <string>
#include <vector>

#include "platform/core/Api.h"
#include "platform/graphics/Coverage.h"
#include "platform/graphics/Device.h"
#include "platform/graphics/OutputFile.h"

namespace barcd {

class BARCD_API TSvgDevice : public TCanvasDevice {
public:
    // The document goes to out (not owned; it must outlive the device) when it is finished.
    // width, height: the page in device pixels, each 1/ppiX (1/ppiY) inch; sizes below 1
    // give a one-pixel side.
    TSvgDevice(TByteSink& out, int width, int height, int ppiX, int ppiY);

    int PixelsPerInchX() const override { return PpiX; }
    int PixelsPerInchY() const override { return PpiY; }
    TRect Extent() const override { return {0, 0, Width, Height}; }
    void Rectangle(const TRect& r, const TPen& pen, const TBrush& brush,
                   const TRect& clip) override;
    void TextOut(TPoint at, std::string_view utf8, const TFont& font, const TBrush& brush,
                 const TRect& clip) override;

    // Why the drawing failed (text too large to set), once it has; empty until then.
    const std::string& Problem() const { return Failure; }
    // Writes the document; EDeviceError when the drawing failed or the sink refuses it.
    void Finish();

private:
    // What the document holds, in painting order: paths of one colour and groups of texts
    // of one face, size and colour. A fill or a text joins a recent layer of its kind when
    // nothing painted after that layer began meets it, so painting it there changes nothing.
    struct TLayer {
        bool Text = false;
        TColor Color = clBlack;
        std::string Style;  // a text group's font attributes; a clipped text's clip
        bool Alone = false; // a clipped text: a layer of its own
        std::string Body;
        std::vector<TRect> Areas;
        TRect Bounds;
    };
    BARCD_LOCAL void Fill(const TRect& r, TColor color);
    BARCD_LOCAL void FlushFill();
    BARCD_LOCAL TLayer& LayerFor(bool text, TColor color, const std::string& style,
                                 const TRect& area);

    TByteSink* Out;
    int Width;
    int Height;
    int PpiX;
    int PpiY;
    bool Finished = false;
    bool HasPendingFill = false;
    TRect PendingArea;
    TColor PendingColor = clBlack;
    TCoverage Coverage;  // fills that would paint nothing are left out
    std::vector<TLayer> Layers;
    int Clips = 0;
    TFont StyleFont;        // the font of the last text, and its attributes
    std::string StyleText;
    std::string Failure;
};

}  // namespace barcd
