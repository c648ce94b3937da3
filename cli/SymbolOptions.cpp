/*
 * Declares the command-line options that describe a symbol, checks what was typed and makes the
 * control from it. CLI11 stores numbers as plain text, and Resolve turns them into values with
 * errors that name the option, so it has to run after parsing and before Request copies those
 * values. The stored option pointers tell an option that was given from a default; they are tested
 * for null because a command need not register every option. IgnoredOptionWarnings runs last, as
 * it compares the options with the control that was made.
 */
#include "cli/SymbolOptions.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "render/Gs1.h"
#include "render/SymbolDrawing.h"
#include "cli/DataOptions.h"
#include "cli/Numbers.h"
#include "cli/Usage.h"
#include "platform/core/Latin1.h"

namespace barcd::cli {

namespace {

// "#rrggbb", "rrggbb" or a platform colour name ("clRed", any case), kept as "#rrggbb".
const CLI::Validator Colour(
    [](std::string& value) -> std::string {
        // CLI11 takes an empty result as valid and anything else as the error. "ff0000" fails the
        // first parse and succeeds with the # put in front. The value is rewritten because Request
        // later reads it with ParseHexColor alone.
        auto colour = ParseColor(value);
        if (!colour) colour = ParseHexColor("#" + value);
        if (!colour) return "expected a colour: #rrggbb, rrggbb or a name such as clRed";
        value = ColorToHex(*colour);
        return {};
    },
    "COLOUR");

// Only checks the name. The text stays as typed, and Resolve parses it again to get the choice.
const CLI::Validator TypeName(
    [](std::string& value) -> std::string {
        return ParseTypeChoice(value) ? std::string{} : "unknown type; one of " + TypeChoiceList();
    },
    "TYPE");


// Six significant digits without trailing zeros: 1.0 is written "1" and 0.33 stays "0.33".
std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace

// Without withText, neither TextOpt nor Gs1Opt is set here, which is why the code that asks
// whether they were given tests the pointer first.
void TSymbolOptions::AddTo(CLI::App& c, bool withText) {
    TypeOpt = c.add_option("--type,-t", Type,
                           "Symbology, case-insensitive: " + TypeChoiceList() +
                               " (see barcd types)")
                  ->check(TypeName);
    if (withText) {
        TextOpt = c.add_option("--text", Text,
                               "Text to encode; - reads it from standard input (one line break "
                               "at its end is not part of it)")
                      ->type_name("TEXT");
        // An exclusion in CLI11 works both ways, so --text and --gs1 together are refused in
        // either order.
        Gs1Opt = c.add_option("--gs1", Gs1,
                              "EAN128 text from application identifiers, e.g. "
                              "'[01]09501101530003[17]250101' (checked; implies --type EAN128)")
                     ->excludes(TextOpt);
    }
    DpiOpt = c.add_option("--dpi", DpiText,
                 "Resolution of the output in pixels per inch (5-4800; default 96 for PNG, "
                 "1200 for SVG and PDF)");
    AddSizesTo(c);
    AddLookTo(c);
}

// Pixels and inches exclude each other for the same dimension only, so --width with --height-in is
// allowed.
void TSymbolOptions::AddSizesTo(CLI::App& c) {
    auto* width = c.add_option("--width", WidthText, "Control width in screen pixels");
    auto* height = c.add_option("--height", HeightText, "Control height in screen pixels");
    auto* widthIn =
        c.add_option("--width-in", WidthInText, "Control width in inches")->excludes(width);
    auto* heightIn =
        c.add_option("--height-in", HeightInText, "Control height in inches")->excludes(height);
    auto* magnification =
        c.add_option("--magnification", MagnificationText,
                     "Module size factor (Code128, EAN128: 0.2-1.25 mm; EAN/UPC: 0.8-2.0)");
    // The module decides the symbol's width, so it excludes the other options that would. The
    // height stays free: --module 0.33 --height 200 is accepted.
    c.add_option("--module", ModuleText,
                 "The narrow element (X-dimension) in mm, e.g. 0.33: the symbol is sized for "
                 "it (without a size, each type has a default: see barcd types)")
        ->excludes(width)
        ->excludes(widthIn)
        ->excludes(magnification);
    c.add_option("--bar-height", BarHeightText,
                 "The bars' height in mm, e.g. 15 (Code 39, Interleaved 2 of 5, ITF-14; EAN/UPC "
                 "with --no-auto-sizing)")
        ->excludes(height)
        ->excludes(heightIn);
}

void TSymbolOptions::AddLookTo(CLI::App& c) {
    // The name after the exclamation mark is CLI11's negated form, which sets the flag to false.
    // The option is kept because its count shows whether either form was typed, which the bool
    // alone cannot.
    ClearZoneOpt = c.add_flag("--clear-zone,!--no-clear-zone", ClearZone,
                              "Quiet zones on both sides (default on)");
    AutoSizingOpt = c.add_flag("--auto-sizing,!--no-auto-sizing", AutoSizing,
                               "Scale the control's size to the output resolution (default on)");
    AutoPositionOpt = c.add_flag("--auto-position,!--no-auto-position", AutoPosition,
                                 "Scale the control's position to the output resolution "
                                 "(default off)");
    // transform, unlike check, stores the string that Colour has rewritten.
    c.add_option("--bar-color,--fg", BarColor,
                 "Colour of the bars and of the digits: #rrggbb, rrggbb or a name such as clNavy")
        ->capture_default_str()
        ->transform(Colour);
    c.add_option("--color,--bg", Color, "Colour of the spaces and background (as --bar-color)")
        ->capture_default_str()
        ->transform(Colour);
    c.add_option("--screen-dpi", ScreenDpiText,
                 "Resolution of the screen the control sits on (5-4800)")
        ->capture_default_str();
    HrtOpt = c.add_flag("--hrt", Hrt,
                        "The text under the bars, as people read it: Code 39 between asterisks, "
                        "Interleaved 2 of 5 and ITF-14 as encoded, Code 128, and EAN-128 with its "
                        "identifiers in parentheses (--gs1 implies it)");
    c.add_flag("--own-canvas", OwnCanvas,
               "Paint the control on its own canvas as a form shows it (at the screen "
               "resolution; it may resize itself or show the does-not-fit mark)");
}

// what ends the help sentence of both flags and says what the command does on an error. The two
// flags exclude each other, since one turns errors into warnings and the other warnings into
// errors.
void TSymbolOptions::AddVerdictTo(CLI::App& c, const std::string& what) {
    auto* lenient = c.add_flag(
        "--lenient", Lenient,
        "Draw a text that the symbol cannot carry as given (a wrong check digit, a character "
        "outside the symbology, a text cut short, another length) anyway, as a warning; "
        "by default it is an error and " + what);
    c.add_flag("--strict", Strict, "Every warning is an error too, and " + what)
        ->excludes(lenient);
}

// Throws EUsage at the first value that is out of range. With typeNeeded false and neither --type
// nor --gs1 given, TypeChoice stays empty and the caller has to supply the type.
void TSymbolOptions::Resolve(bool typeNeeded) {
    if (TextOpt && TextOpt->count() > 0 && Text == "-") Text = StandardInputText("--text");
    // "--dpi ''" is given, and refused below.
    DpiGiven = DpiOpt ? DpiOpt->count() > 0 : !DpiText.empty();
    // 96 is used when no resolution was given. DpiGiven is kept apart so that a caller can tell
    // this from a typed 96 and use another default for its format.
    Dpi = DpiGiven ? static_cast<int>(IntegerOption("--dpi", DpiText, MinDpi, MaxDpi)) : 96;
    ScreenDpi = static_cast<int>(IntegerOption("--screen-dpi", ScreenDpiText, MinDpi, MaxDpi));
    // A size of 0 draws nothing in some types and a mark in others; it is refused in all.
    auto pixels = [](const char* option, const std::string& text) -> std::optional<int> {
        // An empty text means the option was not given, and the optional stays empty for the
        // sizing to fill in.
        if (text.empty()) return std::nullopt;
        return static_cast<int>(IntegerOption(option, text, 1, MaxControlPixels));
    };
    auto inches = [](const char* option, const std::string& text) -> std::optional<double> {
        if (text.empty()) return std::nullopt;
        // DecimalOption's range starts at 0, so zero itself needs the separate test below.
        const double v = DecimalOption(option, text, 0.0, MaxInches);
        if (v <= 0) throw EUsage(std::string(option) + ": " + text + " is not above 0");
        return v;
    };
    Width = pixels("--width", WidthText);
    Height = pixels("--height", HeightText);
    WidthInches = inches("--width-in", WidthInText);
    HeightInches = inches("--height-in", HeightInText);
    // The range is wider than what a type takes, and 0 passes here, unlike for the sizes. When the
    // control ends up with another value, IgnoredOptionWarnings reports it.
    if (!MagnificationText.empty())
        Magnification = DecimalOption("--magnification", MagnificationText, 0.0, MaxMagnification);
    auto millimetres = [](const char* option, const std::string& text,
                          double max) -> std::optional<double> {
        if (text.empty()) return std::nullopt;
        const double v = DecimalOption(option, text, 0.0, max);
        if (v <= 0) throw EUsage(std::string(option) + ": " + text + " is not above 0");
        return v;
    };
    ModuleMm = millimetres("--module", ModuleText, MaxModuleMm);
    BarHeightMm = millimetres("--bar-height", BarHeightText, MaxBarHeightMm);

    const bool gs1 = Gs1Opt && Gs1Opt->count() > 0;
    if (!Type.empty()) {
        TypeChoice = ParseTypeChoice(Type);
        if (!TypeChoice) throw EUsage("--type: unknown type \"" + Type + "\"; one of " + TypeChoiceList());
        // A type given beside --gs1 must be EAN128, as the identifiers are built into a text of
        // that type; any other is an error and not silently replaced.
        if (gs1 && *TypeChoice != TTypeChoice(TBarCodeType::EAN128))
            throw EUsage("--gs1: builds an EAN128 text, not one for --type " + TypeChoice->Name());
    } else if (gs1) {
        TypeChoice = TTypeChoice(TBarCodeType::EAN128);
    } else if (typeNeeded) {
        throw EUsage("--type: give the symbology, one of " + TypeChoiceList());
    }
}

// Returns Latin-1, from --gs1 when it was given and else from --text. Resolve must have run
// before, as it replaces "-" with the text from standard input.
std::string TSymbolOptions::GivenText() const {
    if (Gs1Opt && Gs1Opt->count() > 0) {
        try {
            return Gs1ElementString(Gs1);
        } catch (const EGs1Error& e) {
            // Rethrown as a usage error so that the message names the option.
            throw EUsage(std::string("--gs1: ") + e.what());
        }
    }
    // Utf8ToLatin1 fills this in with the character to name in the error.
    std::size_t bad = 0;
    auto text = Utf8ToLatin1(Text, &bad);
    if (!text)
        throw EUsage("--text: character " + std::to_string(bad) + " is not a Latin-1 character");
    return *text;
}

TSymbolRequest TSymbolOptions::Request() const {
    TSymbolRequest r;
    r.Width = Width;
    r.Height = Height;
    r.WidthInches = WidthInches;
    r.HeightInches = HeightInches;
    r.Magnification = Magnification;
    r.ModuleMm = ModuleMm;
    r.BarHeightMm = BarHeightMm;
    r.ClearZone = ClearZone;
    // Passed on only when the flag was typed; otherwise the request keeps its own default, which
    // may differ from the bool here.
    if (AutoSizingOpt && AutoSizingOpt->count()) r.AutoSizing = AutoSizing;
    if (AutoPositionOpt && AutoPositionOpt->count()) r.AutoPosition = AutoPosition;
    // Dereferenced without a test: this relies on both strings having the form that Colour writes,
    // and that goes for their defaults as well, which do not pass through it.
    r.BarColor = *ParseHexColor(BarColor);
    r.Color = *ParseHexColor(Color);
    r.OwnCanvas = OwnCanvas;
    r.Hrt = HrtWanted();
    return r;
}

std::unique_ptr<TPrintBarcode> MakeBarcode(const TSymbolOptions& o, TDataSource* dataSource,
                                           const std::string& dataField) {
    TTypeChoice type;
    // The resolved choice comes first, because only it knows of the EAN128 implied by --gs1.
    // Parsing Type covers options that have not been resolved.
    if (o.TypeChoice) type = *o.TypeChoice;
    else if (auto parsed = ParseTypeChoice(o.Type)) type = *parsed;
    else throw EUsage("--type: give the symbology, one of " + TypeChoiceList());
    std::string text;
    // A bound control takes its text from the field, so text stays empty and neither --text nor
    // --gs1 is read.
    if (!dataSource) {
        text = o.GivenText();
        // When ComponentText has no form for the text, it goes on to the control as given.
        if (auto given = ComponentText(type, text)) text = *given;
    }
    return MakeBarcode(o, type, text, dataSource, dataField);
}

std::unique_ptr<TPrintBarcode> MakeBarcode(const TSymbolOptions& o, TTypeChoice type,
                                           const std::string& latin1Text,
                                           TDataSource* dataSource, const std::string& dataField) {
    // The qualifier is needed: the overloads in this namespace would hide the one in barcd that
    // takes a request.
    return barcd::MakeBarcode(o.Request(), type, latin1Text, dataSource, dataField);
}

// Works on one record's value and returns an empty string when the control can be drawn as it
// stands, or else the reason why not. Types without a prefix are left untouched.
std::string CompleteBoundText(TPrintBarcode& control, const TTypeChoice& type,
                              const std::string& value) {
    if (type.Traits().Prefix.empty()) return {};
    const auto text = BoundComponentText(type, value);
    if (!text) return LengthProblem(type, KeptText(value).size());
    // Set only when it differs, so a control that already holds the completed text is not changed.
    if (*text != control.GetText()) control.SetText(*text);
    return {};
}

namespace {

// --module and --bar-height where the type takes no such size, and a module outside what
// a magnification gives.
void ModuleWarnings(const TSymbolOptions& o, TTypeChoice type, const TPrintBarcode& bc,
                    int dpi, std::vector<std::string>& out) {
    const TBarCodeType t = type.Type();
    const std::string name = type.Name();
    const bool fixedSize = IsPostNetType(t) || IsFimType(t);
    const bool ean = IsEanType(t);
    // These types ignore both sizes, and returning here keeps them out of the checks on modules
    // below.
    if (fixedSize) {
        for (const auto& [option, given] : {std::pair{"--module", o.ModuleMm.has_value()},
                                            std::pair{"--bar-height", o.BarHeightMm.has_value()}})
            if (given)
                out.push_back(std::string(option) + " is ignored: " + name +
                              " has a fixed size at --dpi " + std::to_string(dpi));
        return;
    }
    if (o.BarHeightMm && (t == TBarCodeType::Code128 || t == TBarCodeType::EAN128))
        out.push_back("--bar-height is ignored: " + name + " bars are 32 modules high" +
                      (t == TBarCodeType::EAN128 ? ", and at least 20 mm" : ""));
    // With auto-sizing off, EAN and UPC do use the bar height, so there is no warning then.
    if (o.BarHeightMm && ean && bc.GetAutoSizing())
        out.push_back("--bar-height is ignored: " + name +
                      " bars are 55 modules high (--no-auto-sizing takes --bar-height)");
    // The range matters only where the module is reached through a magnification; EAN and UPC
    // without auto-sizing are fitted to the control's width instead.
    if (!o.ModuleMm || !HasMagnification(t) || (ean && !bc.GetAutoSizing())) return;
    // Magnification 1 is 1 mm for Code 128, the nominal 0.33 mm for EAN and UPC.
    const TBarCodeTraits& row = Traits(t);
    // Turns the limits into millimetres: with the 0.8 to 2.0 that the help gives for EAN and UPC,
    // the module may run from 0.264 to 0.66 mm.
    const double scale = ean ? 0.33 : 1.0;
    const double low = row.MinMagnification * scale, high = row.MaxMagnification * scale;
    // The small margin keeps a module typed exactly at a limit from being reported because of
    // rounding in the product.
    if (*o.ModuleMm < low - 1e-9 || *o.ModuleMm > high + 1e-9)
        out.push_back("--module " + Number(*o.ModuleMm) + " is outside what " + name +
                      " takes (" + Number(low) + " to " + Number(high) +
                      " mm): the nearest it takes is drawn");
}

}  // namespace

// Needs the finished control, because auto-sizing and magnification are read from it and not from
// the options. Nothing is thrown or changed here; the caller decides what becomes of the lines.
std::vector<std::string> IgnoredOptionWarnings(const TSymbolOptions& o, TTypeChoice type,
                                               const TPrintBarcode& bc, int dpi) {
    std::vector<std::string> out;
    const TBarCodeType t = type.Type();
    const std::string name = type.Name();
    const bool ean = IsEanType(t);
    const bool fixedSize = IsPostNetType(t) || IsFimType(t);
    const bool code128 = t == TBarCodeType::Code128 || t == TBarCodeType::EAN128;
    // EAN and UPC belong here only with auto-sizing on; without it their width and height are
    // used.
    const bool sizeFromResolution = fixedSize || code128 || (ean && bc.GetAutoSizing());

    if (sizeFromResolution) {
        const std::string used = "--dpi " + std::to_string(dpi);
        const std::string why =
            fixedSize ? name + " has a fixed size at " + used
            : code128 ? name + " takes its size from " + used + " and --magnification " +
                            Number(bc.GetMagnification())
                      : name + " takes its size from " + used + " and --magnification " +
                            Number(bc.GetMagnification()) +
                            " (--no-auto-sizing fits it into --width)";
        // The typed texts are tested rather than the resolved values, so a size is reported only
        // when the user gave one.
        const std::pair<const char*, const std::string*> sizes[] = {
            {"--width", &o.WidthText}, {"--width-in", &o.WidthInText},
            {"--height", &o.HeightText}, {"--height-in", &o.HeightInText}};
        for (const auto& [option, text] : sizes)
            if (!text->empty()) out.push_back(std::string(option) + " is ignored: " + why);
    }
    if (o.Magnification) {
        const double asked = *o.Magnification;
        // What the control holds after its own limits were applied, which may differ from what was
        // asked.
        const double used = bc.GetMagnification();
        if (!HasMagnification(t)) {
            out.push_back("--magnification is ignored: " + name +
                          " has no magnification (only Code128, EAN128 and EAN/UPC have one)");
        } else if (ean && !bc.GetAutoSizing()) {
            out.push_back("--magnification is ignored: with --no-auto-sizing " + name +
                          " is fitted into the control's width");
        } else if (used != asked) {
            out.push_back("--magnification " + Number(asked) + " is clamped to " + Number(used) +
                          ": " + name + " takes " + Number(Traits(t).MinMagnification) +
                          " to " + Number(Traits(t).MaxMagnification));
        }
    }
    // Reported for either form of the flag, but only when typed, since the default is on for types
    // that ignore it too.
    if (o.ClearZoneOpt && o.ClearZoneOpt->count() && (ean || fixedSize))
        out.push_back(std::string(o.ClearZone ? "--clear-zone" : "--no-clear-zone") +
                      " is ignored: " + name +
                      (ean ? " always has its quiet zones" : " has no quiet zones"));
    // EAN and UPC are left out because the flag does change how they are sized.
    if (o.AutoSizingOpt && o.AutoSizingOpt->count() && (code128 || fixedSize))
        out.push_back(std::string(o.AutoSizing ? "--auto-sizing" : "--no-auto-sizing") +
                      " is ignored: " + name + " always takes its size from --dpi");
    // The type draws the same mark whatever the text, so only a text that is not empty is worth a
    // warning.
    if (IsFimType(t) && o.TextOpt && o.TextOpt->count() && !o.Text.empty())
        out.push_back("--text is ignored: " + name + " draws its fixed mark");
    ModuleWarnings(o, type, bc, dpi, out);
    // Tests the flag itself, since the warning names --hrt as something the user typed.
    if (o.Hrt && (ean || fixedSize))
        out.push_back("--hrt is ignored: " + name +
                      (ean ? " draws its own digits" : " carries no text for people"));
    return out;
}

}  // namespace barcd::cli
