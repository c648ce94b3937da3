/*
 * Draws the symbol of the record the data cursor is on and folds its verdict, file size and
 * caption into one decision: fail, or write with warnings. The caller moves the cursor before each
 * Draw; the controls stay between calls. Separately, the options ignored by the types of a whole
 * run are gathered once per type and sent to standard error, where strict turns them into a
 * failure.
 */
#include "cli/RecordSymbol.h"

#include <algorithm>
#include <iostream>

#include "cli/Usage.h"

namespace barcd::cli {

TRecordSymbols::TRecordSymbols(const TRecordRunOptions& options, TBoundData& data, int dpi,
                               std::optional<TOutputFormat> format, std::string caption)
    : O(options), Data(data), Dpi(dpi), Format(format), FixedCaption(std::move(caption)) {}

TRecordSymbols::~TRecordSymbols() = default;

TRecordSymbol TRecordSymbols::Draw(const TTypeChoice& type) {
    // A type not seen before gets an empty slot here, so its control is made on its first record
    // and reused for later ones.
    auto& slot = Controls[type.Name()];
    if (!slot) slot = MakeBarcode(O.Symbol, type, "", &Data.Source(), O.Data.TextField());
    TPrintBarcode& bc = *slot;
    TRecordSymbol r;
    r.Decision.Failure = Data.SymbolTextProblem(O.Data.TextField(), type);
    r.Unread = !r.Decision.Failure.empty();
    if (r.Unread) return r;
    const std::string given = Data.Value(O.Data.TextField());
    // This return comes before DrawSymbol, so the given text is stored by hand for Shown() to
    // quote.
    if (const std::string problem = CompleteBoundText(bc, type, given); !problem.empty()) {
        r.Symbol.Given = r.Symbol.Text = given;
        r.Decision.Failure = problem;
        return r;
    }
    r.Symbol = DrawSymbol(bc, type, given, O.Symbol.Request(), Dpi);
    TDrawing& d = r.Symbol.Drawing;
    O.Look.ApplyTo(d);
    const std::string caption = O.Look.CaptionField.empty() ? FixedCaption : O.Look.CaptionFor(&Data);
    AddCaption(d, caption, bc.GetBarColor());
    // A symbol that was not drawn is left to Decide; a size problem replaces the verdict's
    // decision altogether.
    if (Format == TOutputFormat::Png && r.Symbol.Drawn()) r.FileProblem = PngSizeProblem(d.Crop);
    r.Decision = r.FileProblem.empty()
                     ? Decide(r.Symbol.Verdict, r.Symbol.Drawn(), O.Symbol.Policy())
                     : TDecision{r.FileProblem, {}};
    if (!O.Look.CaptionField.empty() && r.Decision.Failure.empty())
        if (std::string glyph = CaptionGlyphWarning(caption); !glyph.empty())
            r.Decision.Warnings.push_back(std::move(glyph));
    return r;
}

void TellIgnoredOptions(const TRecordRunOptions& o, const TRecordPlan& plan, int dpi,
                        bool strict) {
    std::vector<TTypeChoice> types;
    // A type chosen for the run covers every record. Otherwise the plan's types are taken once
    // each, in order of first use: EAN13, ITF14, EAN13 gives two.
    if (o.Symbol.TypeChoice) types.push_back(*o.Symbol.TypeChoice);
    else
        for (long k = 1; k <= plan.Size(); ++k)
            if (plan.Error(k).empty() &&
                std::find(types.begin(), types.end(), plan.Type(k)) == types.end())
                types.push_back(plan.Type(k));
    std::vector<std::string> lines;
    for (const TTypeChoice& type : types) {
        auto bc = MakeBarcode(o.Symbol, type, "", nullptr, "");
        for (const auto& w : IgnoredOptionWarnings(o.Symbol, type, *bc, dpi))
            lines.push_back(o.Symbol.TypeChoice ? w : type.Name() + ": " + w);
    }
    TellOptionWarnings(lines, strict);
}

void TellOptionWarnings(const std::vector<std::string>& lines, bool strict) {
    for (const auto& line : lines)
        std::cerr << ErrorLine((strict ? "--strict: " : "warning: ") + line) << "\n";
    if (strict && !lines.empty()) throw EFailed("--strict: nothing was drawn");
}

}  // namespace barcd::cli
