#pragma once
// What one symbol is asked to be, as a host asks for it: the control's size and look, or the
// module and bar height to size it for.
#include <optional>

#include "platform/graphics/Types.h"

namespace barcd {

// What a request may ask for.
constexpr int MinDpi = 5, MaxDpi = 4800;   // pixels per inch
constexpr int MaxControlPixels = 100000;  // the control's width or height, screen pixels
constexpr double MaxInches = 1000.0;
constexpr double MaxModuleMm = 25.4;
constexpr double MaxBarHeightMm = 1000.0;
constexpr double MaxMagnification = 100.0;  // clamped further to what each type takes

// What a symbol is asked to be besides its type and text; what is not given, the control's
// defaults and the type's sizing decide.
struct TSymbolRequest {
    std::optional<int> Width, Height;                 // the control's, screen pixels
    std::optional<double> WidthInches, HeightInches;  // the control's, inches
    // Code 128 and EAN-128: mm a module; EAN and UPC: a factor of the 0.33 mm module.
    std::optional<double> Magnification;
    std::optional<double> ModuleMm;     // the narrow element asked for, mm
    std::optional<double> BarHeightMm;  // the bars' height asked for, mm
    bool ClearZone = true;
    std::optional<bool> AutoSizing, AutoPosition;  // the control's defaults when not given
    TColor BarColor = clBlack;
    TColor Color = clWhite;
    bool OwnCanvas = false;  // painted on its own canvas, at the screen's resolution
    bool Hrt = false;        // the text people read, under the symbols that carry none

    bool WidthGiven() const { return Width || WidthInches; }
    bool HeightGiven() const { return Height || HeightInches; }
};

}  // namespace barcd
