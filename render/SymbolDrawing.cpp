#include "render/SymbolDrawing.h"

#include "render/Gs1.h"
#include "platform/controls/Screen.h"

namespace barcd {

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
                          const TSymbolRequest& o, int dpi) {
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
    if (o.Hrt && s.Drawn() && s.Drawing.Report.Drawn())
        AddHumanReadable(s.Drawing, HumanReadableText(type, s.Drawing.Report), bc.GetBarColor(),
                         s.Sizing.NarrowPixels);
    return s;
}

}  // namespace barcd
