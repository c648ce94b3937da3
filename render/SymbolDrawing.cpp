/*
 * Builds a control from a request, then sizes, draws and judges it. MakeBarcode sets the control's
 * properties; DrawSymbol takes a control that already holds its text. Sizing comes first because
 * it changes the control, and judging follows drawing because the verdict reads the drawing's
 * report and area width. The line of text for people goes on last, under a symbol that was drawn.
 */
#include "render/SymbolDrawing.h"

#include <map>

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
        // When the encoded text can't be laid out as application identifiers, the empty result
        // gives way to the plain encoded text, so the line is still printed.
        case TBarCodeType::EAN128: {
            const std::string gs1 = Gs1HumanReadable(encoded);
            return gs1.empty() ? encoded : gs1;
        }
        default: return {};
    }
}

}  // namespace

std::unique_ptr<TPrintBarcode> MakeBarcode(const TSymbolRequest& o, TTypeChoice type,
                                           const std::string& latin1Text,
                                           TDataSource* dataSource, const std::string& dataField) {
    auto bc = std::make_unique<TPrintBarcode>(nullptr);
    // What is asked for, by property name; everything else keeps its default.
    std::map<std::string_view, TPropertyValue> given;
    given["Left"] = std::int64_t{0};
    given["Top"] = std::int64_t{0};
    if (o.Width) given["Width"] = std::int64_t{*o.Width};
    if (o.Height) given["Height"] = std::int64_t{*o.Height};
    given["Color"] = std::int64_t{o.Color};
    if (!dataSource) given["Text"] = latin1Text;
    given["BarCodeType"] = std::int64_t{static_cast<int>(type.Type())};
    given["ClearZone"] = o.ClearZone;
    if (o.HeightInches) given["HeightInInches"] = *o.HeightInches;
    if (o.WidthInches) given["WidthInInches"] = *o.WidthInches;
    if (o.AutoPosition) given["AutoPosition"] = *o.AutoPosition;
    if (o.AutoSizing) given["AutoSizing"] = *o.AutoSizing;
    if (o.Magnification) given["Magnification"] = *o.Magnification;
    given["BarColor"] = std::int64_t{o.BarColor};
    if (dataSource) {
        given["DataField"] = dataField;
        given["DataSource"] = static_cast<TComponent*>(dataSource);
    }

    // Hidden while it is set up, so no setter redraws (and resizes) it before the sizes
    // asked for are in place.
    bc->Hide();
    // Walks the class's own list, not the map, whose order is alphabetical: setters then run in
    // the order the class lists them. A name in the map that the class does not list is passed
    // over silently.
    for (const TPropertyInfo* p : TPrintBarcode::ClassInfo().AllProperties()) {
        auto it = given.find(p->Name);
        if (it != given.end()) p->Set(*bc, it->second);
    }
    bc->Show();
    return bc;
}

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
    // An own canvas is painted at the screen's resolution, so the module is worked out in those
    // pixels and dpi is ignored.
    s.Sizing = SizeToModule(bc, type, o, o.OwnCanvas ? Screen.GetPixelsPerInch() : dpi);
    s.Drawing = o.OwnCanvas ? PaintOnOwnCanvas(bc) : DrawOnCanvas(bc, dpi);
    s.Verdict = Judge(type, given, text, s.Drawing.Report, s.Drawing.AreaWidth);
    // Only a verdict that still allows drawing is replaced, so an earlier reason is kept.
    if (s.Verdict.Drawable() && !s.Drawn()) {
        s.Verdict.Code = TVerdictCode::NotDrawn;
        s.Verdict.Why = "nothing is drawn";
    }
    // Both tests are needed: on an own canvas Drawn() also holds for the mark alone, which gets no
    // text.
    if (o.Hrt && s.Drawn() && s.Drawing.Report.Drawn())
        AddHumanReadable(s.Drawing, HumanReadableText(type, s.Drawing.Report), bc.GetBarColor(),
                         s.Sizing.NarrowPixels);
    return s;
}

}  // namespace barcd
