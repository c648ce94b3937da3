#pragma once
// What the drawing code needs from a component. Both components implement this; the
// drawing code never sees their classes.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/controls/Controls.h"
#include "platform/graphics/Canvas.h"
#include "symbology/BarCodeType.h"
#include "platform/core/Api.h"

namespace barcd {

// The drawing area, kept once per component class (and per thread, so separate threads may
// draw separate components). In pixels of the canvas drawn on.
struct BARCD_API TDrawArea {
    int DrawWidth = 0;
    int DrawHeight = 0;
};

// Nine pattern flags, indexed 1 to 9 as the routines count them.
using TElementPattern = std::array<bool, 10>;

// The working storage a component keeps for the routines while it draws.
struct BARCD_API TBarcodeWorkspace {
    TElementPattern ElementPattern{};
    TElementPattern BlankPattern{};
    TColor SavedPenColor = clBlack;
    TColor SavedBrushColor = clWhite;
    std::unique_ptr<TFont> SavedFont;
};

enum class TOwnerKind { Screen, Report };

class BARCD_API IBarcodeOwner {
public:
    virtual TOwnerKind OwnerKind() const = 0;
    // Bounds, colour of spaces and the size setters the routines resize through.
    virtual TControl& OwnerControl() = 0;
    virtual TCanvas& OwnCanvas() = 0;
    // The canvas drawn at its own resolution, or none (report element in design mode).
    virtual TCanvas* PrinterCanvas() = 0;
    virtual TBarCodeType GetBarCodeType() const = 0;
    virtual std::string GetBarcodeText() const = 0;  // the component's Text
    virtual TColor GetBarColor() const = 0;
    virtual bool GetClearZone() const = 0;
    virtual TBarcodeWorkspace& Workspace() = 0;
    virtual TDrawArea& DrawArea() = 0;

    // Settings only the screen component has.
    virtual bool GetAutoPosition() const { return false; }
    virtual bool GetAutoSizing() const { return false; }
    // Code 128 and EAN-128: mm a module; EAN and UPC: a factor of the nominal 0.33 mm module.
    virtual double GetMagnification() const { return 1.0; }

protected:
    ~IBarcodeOwner() = default;
};

}  // namespace barcd
