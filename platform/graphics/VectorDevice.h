#pragma once
// PDF or SVG of true physical size (one device pixel is 1/resolution inch), drawn by Cairo.
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/CairoDevice.h"
#include "platform/graphics/Coverage.h"
#include "platform/graphics/OutputFile.h"
#include "platform/core/Api.h"

namespace barcd {

// A PDF or SVG written to a sink (not owned; it must outlive the device). The output is
// complete once Finish returns. PDF files carry no creation date, so a drawing always
// gives the same bytes.
class BARCD_API TVectorDevice : public TCairoDevice {
public:
    enum class TFormat { Pdf, Svg };
    // Whether fills of one colour that meet edge to edge, one after the other, become one
    // rectangle: a bar of several modules is one fill, as it rasterises the same. Off only to
    // measure against.
    enum class TFillMerging { Merge, Separate };
    // width, height: the page in device pixels, each 1/ppiX (1/ppiY) inch.
    TVectorDevice(TFormat format, TByteSink& out, int width, int height, int ppiX, int ppiY,
                  TFillMerging merging = DefaultFillMerging());
    // What devices made without saying get: Merge, unless a benchmark or a test measuring
    // against the module-by-module fills sets Separate (before any device is made).
    static TFillMerging DefaultFillMerging();
    static void SetDefaultFillMerging(TFillMerging merging);
    TVectorDevice(TVectorDevice&&) noexcept = default;
    ~TVectorDevice() override;
    void NewPage();  // PDF only
    // Completes the output; EDeviceError when drawing or writing it failed.
    void Finish();

protected:
    void Fill(const TRect& r, TColor color, const TRect& clip) override;
    void DrawGlyphs(TPoint at, const std::string& utf8, const TFont& font,
                    const TCairoFont& resolved, const TRect& cell, const TRect& clip) override;

private:
    struct TStream;
    // Puts the fill being gathered onto the surface.
    BARCD_LOCAL void FlushFill();
    // Completes the surface once; what the sink or Cairo says went wrong, empty when nothing.
    BARCD_LOCAL std::string Close();

    std::unique_ptr<TStream> Stream;
    bool Finished = false;
    bool Merging = true;
    bool HasPendingFill = false;
    TRect PendingArea;
    TColor PendingColor = clBlack;
    bool HasSource = false;  // a colour was set and is the context's source still
    TColor SourceColor = clBlack;
    // Fills that would paint nothing are left out.
    TCoverage Coverage;
};

}  // namespace barcd
