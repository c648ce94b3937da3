/*
 * Turns a SymbolSpec into a drawn symbol and then into a file or bytes, with a RenderResult that
 * tells how it went. Render and RenderTo settle the output format first, then DrawSpec has
 * ReadSpec check the spec into a TAsked and has Draw build, judge and draw the symbol. Only a
 * result with status Done goes on to WriteDrawing or EncodeDrawing, because the drawing is filled
 * in on that path alone. Problems end in Stop, and an EError thrown while drawing or writing ends
 * there too, through Caught.
 */
#include <barcd/Barcode.h>

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Latin1.h"
#include "platform/core/Unicode.h"
#include "render/Gs1.h"
#include "render/SpecDrawing.h"
#include "render/SymbolDrawing.h"

namespace barcd {

struct RenderResult::TState {
    // Starts as Invalid so that a result counts as a success only once Draw has run to its end.
    RenderStatus Status = RenderStatus::Invalid;
    std::string Problem;
    std::string Verdict = std::string(VerdictCodeName(TVerdictCode::Drawable));
    std::vector<std::pair<std::string, WarningKind>> Warnings;
    std::string EncodedText;
    std::string Note;
    int Width = 0, Height = 0, Dpi = 0;
    std::vector<std::uint8_t> Bytes;
};

namespace {

// What a moved-from result shows.
const RenderResult::TState& Of(const RenderResult::TState* state) {
    static const RenderResult::TState empty;
    return state ? *state : empty;
}

}  // namespace

RenderResult::RenderResult() : State(new TState) {}
// Leaves null behind, so the source's destructor deletes nothing and its getters fall back on the
// empty state. The state itself stays where it is in memory, so texts already fetched from the
// source remain valid, now for as long as the new owner.
RenderResult::RenderResult(RenderResult&& other) noexcept
    : State(std::exchange(other.State, nullptr)) {}
RenderResult& RenderResult::operator=(RenderResult&& other) noexcept {
    // Without this test a self-move would delete the state and then keep the pointer to it.
    if (this != &other) {
        delete State;
        State = std::exchange(other.State, nullptr);
    }
    return *this;
}
RenderResult::~RenderResult() { delete State; }

RenderStatus RenderResult::Status() const { return Of(State).Status; }
const char* RenderResult::Problem() const { return Of(State).Problem.c_str(); }
const char* RenderResult::Verdict() const { return Of(State).Verdict.c_str(); }
std::size_t RenderResult::WarningCount() const { return Of(State).Warnings.size(); }
RenderWarning RenderResult::Warning(std::size_t index) const {
    // at() throws std::out_of_range for an index past the last warning, which on a moved-from
    // result means any index.
    const auto& w = Of(State).Warnings.at(index);
    return {w.first.c_str(), w.second};
}
const char* RenderResult::EncodedText() const { return Of(State).EncodedText.c_str(); }
const char* RenderResult::Note() const { return Of(State).Note.c_str(); }
int RenderResult::Width() const { return Of(State).Width; }
int RenderResult::Height() const { return Of(State).Height; }
int RenderResult::Dpi() const { return Of(State).Dpi; }
const std::uint8_t* RenderResult::Data() const { return Of(State).Bytes.data(); }
std::size_t RenderResult::Size() const { return Of(State).Bytes.size(); }

struct TRenderAccess {
    // Follows State without the null test of the getters, so it may be used only before the result
    // is moved from.
    static RenderResult::TState& Of(RenderResult& result) { return *result.State; }
};

namespace {

std::string Str(const char* text) { return text ? text : ""; }

std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// What a spec asks for, read and checked.
struct TAsked {
    TTypeChoice Type;
    std::string Given;  // the text, Latin-1
    TSymbolRequest Request;
    std::string Caption;
};

// Why a measure cannot be taken; empty when it can. 0 is not given.
std::string OutOfRange(const char* name, double v, double least, double most) {
    // A NaN fails the comparisons and so counts as out of range; a negative value does too, as the
    // least values passed in are above 0.
    if (v == 0 || (v >= least && v <= most)) return {};
    return std::string(name) + " " + Number(v) + " is not within " + Number(least) + "-" +
           Number(most);
}

std::string CheckMeasures(const SymbolSpec& s) {
    // Each side holds a field's name when it is given and null when it is not, so a pair clashes
    // when both are set. ModuleMm 0.33 with Magnification 1 gives "give ModuleMm or Magnification,
    // not both". Width with HeightInches is no clash, since each direction has its own pair.
    const std::pair<const char*, const char*> exclusive[] = {
        {s.Width ? "Width" : nullptr, s.WidthInches ? "WidthInches" : nullptr},
        {s.Height ? "Height" : nullptr, s.HeightInches ? "HeightInches" : nullptr},
        {s.ModuleMm ? "ModuleMm" : nullptr,
         s.Width ? "Width" : s.WidthInches ? "WidthInches" : s.Magnification ? "Magnification"
                                                                             : nullptr},
        {s.BarHeightMm ? "BarHeightMm" : nullptr,
         s.Height ? "Height" : s.HeightInches ? "HeightInches" : nullptr}};
    for (const auto& [a, b] : exclusive)
        if (a && b) return std::string("give ") + a + " or " + b + ", not both";
    const double tiny = 1e-9;  // above 0: 0 itself means not given
    for (const std::string& why :
         {OutOfRange("Dpi", s.Dpi, MinDpi, MaxDpi),
          OutOfRange("Width", s.Width, 1, MaxControlPixels),
          OutOfRange("Height", s.Height, 1, MaxControlPixels),
          OutOfRange("WidthInches", s.WidthInches, tiny, MaxInches),
          OutOfRange("HeightInches", s.HeightInches, tiny, MaxInches),
          OutOfRange("ModuleMm", s.ModuleMm, tiny, MaxModuleMm),
          OutOfRange("BarHeightMm", s.BarHeightMm, tiny, MaxBarHeightMm),
          OutOfRange("Magnification", s.Magnification, tiny, MaxMagnification)})
        if (!why.empty()) return why;
    // FromRgb would drop the top byte unseen, so a colour such as 0xFF112233 is refused here.
    for (const auto& [name, colour] : {std::pair{"BarColor", s.BarColor}, {"Color", s.Color}})
        if (colour > 0xFFFFFF) return std::string(name) + " is not 0xRRGGBB";
    return {};
}

// TColor keeps red in its low byte.
TColor FromRgb(std::uint32_t rgb) {
    // Swaps the outer bytes and keeps green in the middle: 0x112233 becomes 0x332211.
    return static_cast<TColor>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

// Why the spec cannot be drawn for the format; empty when it can, with asked filled in.
std::string ReadSpec(const SymbolSpec& s, TOutputFormat format, TAsked& asked) {
    if (std::string why = CheckMeasures(s); !why.empty()) return why;
    if (s.Transparent && format == TOutputFormat::Png)
        return "Transparent: PNG files are written opaque; write SVG or PDF";
    const std::string typeName = Str(s.Type), gs1 = Str(s.Gs1);
    const std::string_view text =
        s.Text ? std::string_view(s.Text, s.TextSize ? s.TextSize : std::strlen(s.Text))
               : std::string_view();
    if (!gs1.empty() && !text.empty()) return "give Text or Gs1, not both";
    if (!typeName.empty()) {
        const auto type = ParseTypeChoice(typeName);
        if (!type) return "unknown type \"" + typeName + "\"; one of " + TypeChoiceList();
        asked.Type = *type;
    } else if (!gs1.empty()) {
        asked.Type = TTypeChoice(TBarCodeType::EAN128);
    } else {
        return "no type: give one of " + TypeChoiceList();
    }
    if (!gs1.empty()) {
        if (asked.Type != TTypeChoice(TBarCodeType::EAN128))
            return "Gs1 builds an EAN128 text, not one for type " + asked.Type.Name();
        try {
            asked.Given = Gs1ElementString(gs1);
        } catch (const EGs1Error& e) {
            return std::string("Gs1: ") + e.what();
        }
    } else {
        std::size_t bad = 0;
        auto latin1 = Utf8ToLatin1(text, &bad);
        if (!latin1)
            return "character " + std::to_string(bad) + " of the text is not a Latin-1 character";
        asked.Given = std::move(*latin1);
    }
    asked.Caption = Str(s.Caption);
    if (const auto bad = FindInvalidUtf8(asked.Caption))
        return "character " + std::to_string(bad->Position) + " of the caption is not UTF-8";

    TSymbolRequest& r = asked.Request;
    // A 0 is skipped and not copied, which leaves the request's own default in place.
    if (s.Width) r.Width = s.Width;
    if (s.Height) r.Height = s.Height;
    if (s.WidthInches) r.WidthInches = s.WidthInches;
    if (s.HeightInches) r.HeightInches = s.HeightInches;
    if (s.Magnification) r.Magnification = s.Magnification;
    if (s.ModuleMm) r.ModuleMm = s.ModuleMm;
    if (s.BarHeightMm) r.BarHeightMm = s.BarHeightMm;
    r.ClearZone = s.QuietZones;
    r.AutoSizing = s.AutoSizing;
    r.AutoPosition = s.AutoPosition;
    r.BarColor = FromRgb(s.BarColor);
    r.Color = FromRgb(s.Color);
    r.OwnCanvas = s.OwnCanvas;
    // Gs1 turns the readable line on by itself, whatever HumanReadable says.
    r.Hrt = s.HumanReadable || !gs1.empty();
    return {};
}

// Touches nothing but the status and problem, so a verdict, encoded text or warnings set earlier
// stay readable on a result that failed.
void Stop(RenderResult::TState& r, RenderStatus status, std::string problem) {
    r.Status = status;
    r.Problem = std::move(problem);
}

std::optional<TOutputFormat> FormatOf(OutputFormat f) {
    switch (f) {
        case OutputFormat::Png: return TOutputFormat::Png;
        case OutputFormat::Svg: return TOutputFormat::Svg;
        case OutputFormat::Pdf: return TOutputFormat::Pdf;
        case OutputFormat::ByName: break;
    }
    return std::nullopt;
}

// An error of the layers below as the result says it: a value they refuse is the spec's.
void Caught(RenderResult::TState& r, const EError& e) {
    const bool spec = e.Kind() == TErrorKind::Property || e.Kind() == TErrorKind::Usage;
    Stop(r, spec ? RenderStatus::Invalid : RenderStatus::Failed, e.what());
}

// Sets Done and fills out.Drawing as its last steps. Each earlier return has gone through Stop and
// leaves out.Drawing as it was.
void Draw(const SymbolSpec& spec, TOutputFormat format, const TAsked& asked, TSpecDrawing& out) {
    RenderResult::TState& r = TRenderAccess::Of(out.Result);
    const TTypeChoice& type = asked.Type;
    const auto component = spec.FieldValue ? BoundComponentText(type, asked.Given)
                                           : ComponentText(type, asked.Given);
    if (!component) {
        const std::size_t length =
            spec.FieldValue ? KeptText(asked.Given).size() : asked.Given.size();
        r.Verdict = VerdictCodeName(TVerdictCode::Length);
        Stop(r, RenderStatus::Refused, LengthProblem(type, length));
        return;
    }
    const int dpi = spec.Dpi ? spec.Dpi : format == TOutputFormat::Png ? 96 : 1200;
    auto bc = MakeBarcode(asked.Request, type, *component);
    TSymbolDrawing s = DrawSymbol(*bc, type, asked.Given, asked.Request, dpi);
    // Copied before the decision, so that a refused result still tells its verdict, what was
    // encoded and how the size was chosen.
    r.Verdict = VerdictCodeName(s.Verdict.Code);
    r.EncodedText = Latin1ToUtf8(s.Drawing.Report.EncodedText);
    r.Note = s.Sizing.Note;

    TDecision decision = Decide(s.Verdict, s.Drawn(), {spec.Lenient, false});
    if (!decision.Failure.empty()) {
        Stop(r, RenderStatus::Refused, decision.Failure);
        return;
    }
    // On its own canvas the control may show the does-not-fit mark, which is what a form
    // shows.
    if (!s.Drawing.Report.Drawn())
        for (std::string& w : decision.Warnings)
            if (w == s.Verdict.Why) w = "the control shows the does-not-fit mark: " + w;
    if (std::string glyph = CaptionGlyphWarning(asked.Caption); !glyph.empty())
        r.Warnings.emplace_back(std::move(glyph), WarningKind::Caption);
    for (std::string& w : decision.Warnings) r.Warnings.emplace_back(std::move(w), WarningKind::Text);
    // Has to run before the module warnings are added below: a module under the standard's must
    // not make Strict refuse. A caption warning counts, and several are joined as "Strict: first;
    // second".
    if (spec.Strict && !r.Warnings.empty()) {
        std::string all;
        for (const auto& w : r.Warnings) all += (all.empty() ? "" : "; ") + w.first;
        Stop(r, RenderStatus::Refused, "Strict: " + all);
        return;
    }
    // A module below the standard's is a warning whatever is asked.
    for (const std::string& w : s.Sizing.Warnings) r.Warnings.emplace_back(w, WarningKind::Module);

    TDrawing& d = s.Drawing;
    // Must be set before AddCaption, whose text is painted with a solid or a clear brush depending
    // on FillBackground.
    d.FillBackground = !spec.Transparent;
    d.SvgOutlines = spec.SvgOutlines;
    AddCaption(d, asked.Caption, bc->GetBarColor());
    // Read after AddCaption, which can widen and deepen Crop to hold the line.
    r.Width = d.Crop.Width();
    r.Height = d.Crop.Height();
    // The drawing's resolution and not the dpi worked out above, as one painted on the control's
    // own canvas has the screen's.
    r.Dpi = d.PixelsPerInch;
    r.Status = RenderStatus::Done;
    out.Drawing = std::move(d);
}

}  // namespace

TSpecDrawing DrawSpec(const SymbolSpec& spec, TOutputFormat format) {
    TSpecDrawing out;
    RenderResult::TState& r = TRenderAccess::Of(out.Result);
    TAsked asked;
    if (std::string why = ReadSpec(spec, format, asked); !why.empty()) {
        Stop(r, RenderStatus::Invalid, std::move(why));
        return out;
    }
    // Whatever Draw set before an EError stays in the result; exceptions of other types go on to
    // the caller.
    try {
        Draw(spec, format, asked, out);
    } catch (const EError& e) {
        Caught(r, e);
    }
    return out;
}

RenderResult RenderTo(const SymbolSpec& spec, OutputFormat format) {
    // The argument wins over spec.Format. If both are ByName there is no path to go by and the
    // call is refused.
    if (format == OutputFormat::ByName) format = spec.Format;
    const auto kind = FormatOf(format);
    if (!kind) {
        RenderResult result;
        Stop(TRenderAccess::Of(result), RenderStatus::Invalid, "give the format: PNG, SVG or PDF");
        return result;
    }
    TSpecDrawing drawn = DrawSpec(spec, *kind);
    if (!drawn.Result) return std::move(drawn.Result);
    RenderResult::TState& r = TRenderAccess::Of(drawn.Result);
    try {
        TMemorySink memory;
        EncodeDrawing(drawn.Drawing, *kind, memory);
        // Reached only when encoding went through, so a failure leaves Bytes empty, with Width,
        // Height and warnings still set.
        r.Bytes = std::move(memory.Bytes);
    } catch (const EError& e) {
        Caught(r, e);
    }
    return std::move(drawn.Result);
}

RenderResult Render(const SymbolSpec& spec, const char* path) {
    const std::string file = Str(path);
    auto kind = FormatOf(spec.Format);
    // spec.Format wins over the extension: Svg with a path ending in .png writes SVG into that
    // file.
    if (!kind) kind = FormatOfPath(file);
    // A path is required even when Format settles the kind; a null one has become empty and lands
    // here as well.
    if (!kind || file.empty()) {
        RenderResult result;
        Stop(TRenderAccess::Of(result), RenderStatus::Invalid,
             file.empty() ? std::string("no path to write to")
                          : "cannot tell the format of " + file +
                                ": the name must end in .png, .svg or .pdf, or give Format");
        return result;
    }
    TSpecDrawing drawn = DrawSpec(spec, *kind);
    if (!drawn.Result) return std::move(drawn.Result);
    try {
        WriteDrawing(drawn.Drawing, file, *kind);
    } catch (const EError& e) {
        // Replaces the Done that Draw set, as the symbol was drawn but the file was not written.
        Caught(TRenderAccess::Of(drawn.Result), e);
    }
    return std::move(drawn.Result);
}

}  // namespace barcd
