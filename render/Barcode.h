#pragma once
// One symbol to a PNG, SVG or PDF file, or to its bytes in memory, in one call:
//
//     barcd::SymbolSpec spec;
//     spec.Type = "EAN13";
//     spec.Text = "400638133393";
//     spec.Dpi = 300;
//     barcd::RenderResult result = barcd::Render(spec, "ean13.png");
//     if (!result) std::fprintf(stderr, "%s\n", result.Problem());
//
// Drawn, sized and judged as `barcd render` does it, through the same functions: sized for
// its type's module unless a size is given, PNG in as few colours as the symbol has (1-bit
// for black and white, digits without antialiasing), and a text the symbol would not carry
// as given (a wrong check digit, a character outside the symbology, a length that makes
// another symbol) refused with nothing written.
//
// Render and RenderTo may be called from any number of threads at once: each call draws
// with objects of its own. They read the screen's resolution (barcd::Screen, 96 unless the
// host sets it), which sizes given in screen pixels are in, and never set it.
#include <cstddef>
#include <cstdint>

#ifndef BARCD_API
#define BARCD_API __attribute__((visibility("default")))
#endif

namespace barcd {

enum class OutputFormat : std::uint8_t {
    ByName,  // Render: by the path's extension, .png, .svg or .pdf
    Png,
    Svg,
    Pdf,
};

// What to draw. Texts are UTF-8, read during the call only; a null pointer is "". Numbers
// left 0 are not given: the type's defaults decide.
struct SymbolSpec {
    // "EAN13", "Code128", "UPCA", ... or an alias ("ean-13", "gs1-128"), as `barcd types`
    // lists them; case, "-", "_" and spaces do not matter.
    const char* Type = "";
    const char* Text = "";  // Latin-1 characters only
    std::size_t TextSize = 0;  // Text's bytes, for a text holding NULs; 0: up to its first NUL
    // Instead of Text: an EAN-128 text from application identifiers in brackets,
    // "[01]09501101530003[17]250101", checked; Type may then be left "".
    const char* Gs1 = "";
    // Text is a data field's value: padded as a control bound to the field pads it (EAN-13
    // and ITF-14 to 12 digits, EAN-8 to 7, with leading zeros).
    bool FieldValue = false;

    int Dpi = 0;  // pixels per inch of the output, 5-4800; 0: 96 for PNG, 1200 for SVG and PDF
    double ModuleMm = 0;     // the narrow element (X-dimension), mm
    double BarHeightMm = 0;  // the bars' height, mm
    double WidthInches = 0;  // the control's size, inches, instead of a module
    double HeightInches = 0;
    int Width = 0;  // the control's size in screen pixels, 1-100000, instead of inches
    int Height = 0;
    // Code 128 and EAN-128: mm a module (0.2-1.25); EAN and UPC: a factor of the nominal
    // 0.33 mm module (0.8-2.0). Ignored by the other types.
    double Magnification = 0;

    std::uint32_t BarColor = 0x000000;  // 0xRRGGBB: bars and digits
    std::uint32_t Color = 0xFFFFFF;     // 0xRRGGBB: spaces and the page
    bool QuietZones = true;  // the light margins (EAN and UPC always have theirs)
    bool AutoSizing = true;  // the control's size in screen pixels scales to Dpi
    bool AutoPosition = false;
    // The text people read under Code 39, Interleaved 2 of 5, ITF-14, Code 128 and EAN-128
    // (EAN-128 with its identifiers in parentheses); EAN and UPC draw their own digits.
    bool HumanReadable = false;
    const char* Caption = "";  // a line of text under the symbol
    bool Transparent = false;  // SVG and PDF: no page behind the symbol
    bool SvgOutlines = false;  // SVG: text as the glyphs' outlines instead of <text>
    // Painted by the control on its own canvas, at the screen's resolution, as a form shows
    // it: it may resize itself, or show the does-not-fit mark.
    bool OwnCanvas = false;

    // A symbol that does not carry its text as given is refused unless Lenient (then it is
    // written when something is drawn, the reason a warning); Strict refuses one with any
    // warning but a module below the standard's.
    bool Lenient = false;
    bool Strict = false;

    OutputFormat Format = OutputFormat::ByName;  // for Render
};

enum class RenderStatus : std::uint8_t {
    Done,     // written, or its bytes made
    Refused,  // the symbol would not carry its text as given (or Strict): nothing written
    Invalid,  // the spec cannot be drawn: an unknown type, a value out of range, ...
    Failed,   // drawn, but not encoded or written: an image too large, a file not writable
};

enum class WarningKind : std::uint8_t {
    Text,     // about the text: drawn as given, but worth saying
    Caption,  // the caption holds a character no font has
    Module,   // the module is below what the type's standard sets (never refused by Strict)
};

struct RenderWarning {
    const char* Text;  // one line
    WarningKind Kind;
};

// What a call did: its verdict, problem and warnings, what it drew and, from RenderTo, the
// file's bytes. Owns its texts and bytes; they live as long as it does.
class BARCD_API RenderResult {
public:
    RenderResult();
    RenderResult(RenderResult&& other) noexcept;
    RenderResult& operator=(RenderResult&& other) noexcept;
    RenderResult(const RenderResult&) = delete;
    RenderResult& operator=(const RenderResult&) = delete;
    ~RenderResult();

    RenderStatus Status() const;
    bool Ok() const { return Status() == RenderStatus::Done; }
    explicit operator bool() const { return Ok(); }
    // Why nothing was written, one line; "" when it was.
    const char* Problem() const;
    // The verdict on the text, as `barcd check --json` names it: "drawable", "check-digit",
    // "characters", "length", "other-symbol", "cut", "empty", "does-not-fit", "not-drawn".
    const char* Verdict() const;
    std::size_t WarningCount() const;
    RenderWarning Warning(std::size_t index) const;  // index < WarningCount()

    // The text as encoded, check digits and padding included (UTF-8); "" when none was.
    const char* EncodedText() const;
    // How the size was chosen: "module 4 pixels (0.339 mm) at 300 dpi"; "" for fixed sizes.
    const char* Note() const;
    int Width() const;   // the output's size in device pixels: PNG pixels, or 1/Dpi inch
    int Height() const;
    int Dpi() const;     // its pixels per inch

    // RenderTo's file, Size() bytes; none from Render.
    const std::uint8_t* Data() const;
    std::size_t Size() const;

    struct TState;

private:
    friend struct TRenderAccess;  // the library fills it in
    TState* State;
};

// Draws spec and writes it to path (spec.Format, or the format path's extension names). The
// file appears whole or not at all; an existing one is replaced.
BARCD_API RenderResult Render(const SymbolSpec& spec, const char* path);

// The same file's bytes in memory (format ByName takes spec.Format).
BARCD_API RenderResult RenderTo(const SymbolSpec& spec, OutputFormat format);

}  // namespace barcd
