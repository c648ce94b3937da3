#include "cli/SymbolDrawing.h"

#include <iostream>

#include "cli/Gs1.h"
#include "cli/Usage.h"
#include "platform/controls/Screen.h"

namespace barcd::cli {

namespace {

// What --hrt prints under a symbol that carries no text of its own; empty for the others.
std::string HumanReadableText(const TTypeChoice& type, const TDrawReport& report) {
    const std::string& encoded = report.EncodedText;
    switch (type.Type()) {
        case TBarCodeType::Code39: return "*" + encoded + "*";
        case TBarCodeType::Interleaved2Of5:
        case TBarCodeType::ITF14:
        case TBarCodeType::Code128: return encoded;
        case TBarCodeType::EAN128: {
            const std::string gs1 = Gs1HumanReadable(encoded);
            return gs1.empty() ? encoded : gs1;
        }
        default: return {};
    }
}

}  // namespace

bool TSymbolDrawing::Drawn() const {
    const TDrawing& d = Drawing;
    return !d.Crop.IsEmpty() && !d.ControlOps.empty() && (d.Report.Drawn() || d.OwnCanvas);
}

TSymbolDrawing DrawSymbol(TPrintBarcode& bc, const TTypeChoice& type, const std::string& given,
                          const TSymbolOptions& o, int dpi) {
    TSymbolDrawing s;
    s.Given = given;
    const std::string text = bc.GetText();
    s.Text = PersonText(type, text);
    s.Sizing = SizeToModule(bc, type, o, o.OwnCanvas ? Screen.GetPixelsPerInch() : dpi);
    s.Drawing = o.OwnCanvas ? PaintOnOwnCanvas(bc) : DrawOnCanvas(bc, dpi);
    s.Verdict = Judge(type, given, text, s.Drawing.Report, s.Drawing.AreaWidth);
    if (s.Verdict.Drawable() && !s.Drawn()) {
        s.Verdict.Code = TVerdictCode::NotDrawn;
        s.Verdict.Why = "nothing is drawn";
    }
    if (o.HrtWanted() && s.Drawn() && s.Drawing.Report.Drawn())
        AddHumanReadable(s.Drawing, HumanReadableText(type, s.Drawing.Report), bc.GetBarColor(),
                         s.Sizing.NarrowPixels);
    return s;
}

std::vector<std::string> WarningsToWrite(const TSymbolDrawing& s,
                                         std::vector<std::string> optionWarnings,
                                         const TSymbolOptions& o) {
    const std::string named = s.Given.empty() ? "" : Shown(s.Given) + ": ";
    TDecision decision = Decide(s.Verdict, s.Drawn(), {o.Lenient, false});
    if (!decision.Failure.empty()) {
        std::string why = decision.Failure;
        if (s.Verdict.Code == TVerdictCode::DoesNotFit)
            why += " (give it more room with --width, or no size to fit it)";
        throw EFailed(named + why);
    }
    // On its own canvas the control may show the does-not-fit mark, which is what a form
    // shows.
    if (!s.Drawing.Report.Drawn())
        for (std::string& w : decision.Warnings)
            if (w == s.Verdict.Why) w = "the control shows the does-not-fit mark: " + w;
    std::vector<std::string> lines = std::move(optionWarnings);
    for (auto& w : decision.Warnings) lines.push_back(named + w);
    if (o.Strict && !lines.empty()) {
        // Each warning is an error: all are said, the last as the failure.
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            std::cerr << "barcd: --strict: " << lines[i] << "\n";
        throw EFailed("--strict: " + lines.back());
    }
    // A module below the standard's is a warning in every mode.
    lines.insert(lines.end(), s.Sizing.Warnings.begin(), s.Sizing.Warnings.end());
    return lines;
}

}  // namespace barcd::cli
