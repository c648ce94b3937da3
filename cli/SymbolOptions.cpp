#include "cli/SymbolOptions.h"

#include <map>

#include "cli/Numbers.h"
#include "cli/Usage.h"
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

constexpr int MinDpi = 5;
constexpr int MaxDpi = 4800;
constexpr int MaxControlPixels = 100000;
constexpr double MaxInches = 1000.0;

}  // namespace

void TSymbolOptions::AddTo(CLI::App& c) {
    c.add_option("--type,-t", Type, "Symbology, case-insensitive: " + TypeList())
        ->required()
        ->check(TypeName);
    TextOpt = c.add_option("--text", Text, "Text to encode (UTF-8; must fit in Latin-1)");
    c.add_option("--dpi", DpiText, "Resolution of the output in pixels per inch (5-4800)")
        ->capture_default_str();
    auto* width = c.add_option("--width", WidthText, "Control width in screen pixels");
    auto* height = c.add_option("--height", HeightText, "Control height in screen pixels");
    c.add_option("--width-in", WidthInText, "Control width in inches")->excludes(width);
    c.add_option("--height-in", HeightInText, "Control height in inches")->excludes(height);
    c.add_option("--magnification", MagnificationText,
                 "Module size factor (Code128, EAN128: 0.2-1.25 mm; EAN/UPC: 0.8-2.0)");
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
    c.add_option("--screen-dpi", ScreenDpiText,
                 "Resolution of the screen the control sits on (5-4800)")
        ->capture_default_str();
    c.add_flag("--own-canvas", OwnCanvas,
               "Paint the control on its own canvas as a form shows it (at the screen "
               "resolution; it may resize itself or show the does-not-fit mark)");
}

void TSymbolOptions::Resolve() {
    Dpi = static_cast<int>(IntegerOption("--dpi", DpiText, MinDpi, MaxDpi));
    ScreenDpi = static_cast<int>(IntegerOption("--screen-dpi", ScreenDpiText, MinDpi, MaxDpi));
    // A size of 0 draws nothing in some types and a mark in others; it is refused in all.
    auto pixels = [](const char* option, const std::string& text) -> std::optional<int> {
        if (text.empty()) return std::nullopt;
        return static_cast<int>(IntegerOption(option, text, 1, MaxControlPixels));
    };
    auto inches = [](const char* option, const std::string& text) -> std::optional<double> {
        if (text.empty()) return std::nullopt;
        const double v = DecimalOption(option, text, 0.0, MaxInches);
        if (v <= 0) throw EUsage(std::string(option) + ": " + text + " is not above 0");
        return v;
    };
    Width = pixels("--width", WidthText);
    Height = pixels("--height", HeightText);
    WidthInches = inches("--width-in", WidthInText);
    HeightInches = inches("--height-in", HeightInText);
    if (!MagnificationText.empty())
        Magnification = DecimalOption("--magnification", MagnificationText, 0.0, 100.0);
}

std::unique_ptr<TPrintBarcode> MakeBarcode(const TSymbolOptions& o, TDataSource* dataSource,
                                           const std::string& dataField) {
    std::size_t bad = 0;
    auto text = Utf8ToLatin1(o.Text, &bad);
    if (!text)
        throw EUsage("--text: character " + std::to_string(bad) + " is not a Latin-1 character");

    auto bc = std::make_unique<TPrintBarcode>(nullptr);
    // What the options give, by property name; everything else keeps its default.
    std::map<std::string_view, TPropertyValue> given;
    given["Left"] = std::int64_t{0};
    given["Top"] = std::int64_t{0};
    if (o.Width) given["Width"] = std::int64_t{*o.Width};
    if (o.Height) given["Height"] = std::int64_t{*o.Height};
    given["Color"] = std::int64_t{*ParseHexColor(o.Color)};
    if (!dataSource) given["Text"] = *text;
    given["BarCodeType"] = std::int64_t{static_cast<int>(*ParseBarCodeType(o.Type))};
    given["ClearZone"] = o.ClearZone;
    if (o.HeightInches) given["HeightInInches"] = *o.HeightInches;
    if (o.WidthInches) given["WidthInInches"] = *o.WidthInches;
    if (o.AutoPositionOpt && o.AutoPositionOpt->count()) given["AutoPosition"] = o.AutoPosition;
    if (o.AutoSizingOpt && o.AutoSizingOpt->count()) given["AutoSizing"] = o.AutoSizing;
    if (o.Magnification) given["Magnification"] = *o.Magnification;
    given["BarColor"] = std::int64_t{*ParseHexColor(o.BarColor)};
    if (dataSource) {
        given["DataField"] = dataField;
        given["DataSource"] = static_cast<TComponent*>(dataSource);
    }

    // Hidden while it is set up, so no setter redraws (and resizes) it before the sizes
    // asked for are in place.
    bc->Hide();
    for (const TPropertyInfo* p : TPrintBarcode::ClassInfo().AllProperties()) {
        auto it = given.find(p->Name);
        if (it != given.end()) p->Set(*bc, it->second);
    }
    bc->Show();
    return bc;
}

}  // namespace barcd::cli
