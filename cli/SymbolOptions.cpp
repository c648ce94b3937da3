#include "cli/SymbolOptions.h"

#include "platform/controls/Screen.h"
#include "platform/core/Latin1.h"

namespace barcd::cli {

namespace {

std::string TypeList() {
    std::string list;
    for (int i = 0; i < BarCodeTypeCount; ++i) {
        if (i) list += ", ";
        list += BarCodeTypeName(static_cast<TBarCodeType>(i));
    }
    return list;
}

const CLI::Validator HexColor(
    [](std::string& value) -> std::string {
        return ParseHexColor(value) ? std::string{} : "expected a colour as #RRGGBB";
    },
    "#RRGGBB");

const CLI::Validator TypeName(
    [](std::string& value) -> std::string {
        return ParseBarCodeType(value) ? std::string{} : "unknown type; one of " + TypeList();
    },
    "TYPE");

}  // namespace

void TSymbolOptions::AddTo(CLI::App& c) {
    c.add_option("--type,-t", Type, "Symbology, case-insensitive: " + TypeList())
        ->required()
        ->check(TypeName);
    c.add_option("--text", Text, "Text to encode (UTF-8; must fit in Latin-1)")->required();
    c.add_option("--dpi", Dpi, "Resolution of the output in pixels per inch")
        ->capture_default_str()
        ->check(CLI::Range(5, 4800));
    WidthOpt = c.add_option("--width", Width, "Control width in screen pixels")
                   ->check(CLI::Range(0, 100000));
    HeightOpt = c.add_option("--height", Height, "Control height in screen pixels")
                    ->check(CLI::Range(0, 100000));
    WidthInOpt = c.add_option("--width-in", WidthInches, "Control width in inches")
                     ->check(CLI::Range(0.0, 1000.0))
                     ->excludes(WidthOpt);
    HeightInOpt = c.add_option("--height-in", HeightInches, "Control height in inches")
                      ->check(CLI::Range(0.0, 1000.0))
                      ->excludes(HeightOpt);
    MagnificationOpt = c.add_option("--magnification", Magnification,
                                    "Module size factor (Code128, EAN128: 0.2-1.25 mm; "
                                    "EAN/UPC: 0.8-2.0)");
    ClearZoneOpt = c.add_flag("--clear-zone,!--no-clear-zone", ClearZone,
                              "Quiet zones on both sides (default on)");
    AutoSizingOpt = c.add_flag("--auto-sizing,!--no-auto-sizing", AutoSizing,
                               "Scale the control's size to the output resolution (default on)");
    AutoPositionOpt = c.add_flag("--auto-position,!--no-auto-position", AutoPosition,
                                 "Scale the control's position to the output resolution "
                                 "(default off)");
    c.add_option("--bar-color", BarColor, "Colour of the bars")->capture_default_str()->check(HexColor);
    c.add_option("--color", Color, "Colour of the spaces and background")
        ->capture_default_str()
        ->check(HexColor);
    c.add_option("--screen-dpi", ScreenDpi, "Resolution of the screen the control sits on")
        ->capture_default_str()
        ->check(CLI::Range(5, 4800));
    c.add_flag("--own-canvas", OwnCanvas,
               "Paint the control on its own canvas as a form shows it (at the screen "
               "resolution; it may resize itself or show the does-not-fit mark)");
}

std::unique_ptr<TPrintBarcode> MakeBarcode(const TSymbolOptions& o) {
    std::size_t bad = 0;
    auto text = Utf8ToLatin1(o.Text, &bad);
    if (!text)
        throw CLI::ValidationError("--text", "character " + std::to_string(bad) +
                                                 " is not a Latin-1 character");
    Screen.SetPixelsPerInch(o.ScreenDpi);
    auto bc = std::make_unique<TPrintBarcode>(nullptr);
    // Hidden while it is set up, so no setter redraws (and resizes) it before the sizes
    // asked for are in place. Inherited properties first, then the control's own in
    // declaration order, as a form file is read.
    bc->Hide();
    bc->SetBounds(0, 0, o.WidthOpt->count() ? o.Width : bc->GetWidth(),
                  o.HeightOpt->count() ? o.Height : bc->GetHeight());
    bc->SetColor(*ParseHexColor(o.Color));
    bc->SetText(*text);
    bc->SetBarCodeType(*ParseBarCodeType(o.Type));
    bc->SetClearZone(o.ClearZone);
    if (o.HeightInOpt->count()) bc->SetHeightInInches(o.HeightInches);
    if (o.WidthInOpt->count()) bc->SetWidthInInches(o.WidthInches);
    if (o.AutoPositionOpt->count()) bc->SetAutoPosition(o.AutoPosition);
    if (o.AutoSizingOpt->count()) bc->SetAutoSizing(o.AutoSizing);
    if (o.MagnificationOpt->count()) bc->SetMagnification(o.Magnification);
    bc->SetBarColor(*ParseHexColor(o.BarColor));
    bc->Show();
    return bc;
}

}  // namespace barcd::cli
