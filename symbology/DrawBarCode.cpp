/*
 * Draws one barcode symbol for an owner on a form, a canvas, a paint box or the owner's own
 * canvas. DrawBarCode settles the target, its pixels per inch, the origin and the drawing area in
 * a TBarDrawContext, and Dispatch hands that context to the routine for the symbology. The owner's
 * workspace keeps the canvas's pen colour, brush colour and font meanwhile, and they are put back
 * at the end. When a host wants a report, TInkWatch collects the painted area and NoteClipping
 * compares it with the clip area.
 */
#include "symbology/DrawBarCode.h"

#include "platform/controls/Controls.h"
#include "platform/controls/Screen.h"
#include "platform/core/Rounding.h"
#include "symbology/BarCodeTraits.h"
#include "symbology/Code128.h"
#include "symbology/Code39.h"
#include "symbology/Ean.h"
#include "symbology/Fim.h"
#include "symbology/Interleaved2Of5.h"
#include "symbology/PostNet.h"

namespace barcd {

namespace {

// Screen pixels to target pixels, in floating point, truncated.
int ToTarget(int targetPpi, int screenPixels) {
    // The double product cannot overflow int, and the fraction is dropped only at the end: 10
    // screen pixels at 96 per inch become 31.25 at 300, so 31.
    return TruncToInt(static_cast<double>(targetPpi) * screenPixels / Screen.GetPixelsPerInch());
}

// Rounds the length up to a size PostNet is drawn in, capped at 11: 0 to 5 characters give 5, 7
// give 9, 10 or more give 11.
int PostNetDigitCount(std::size_t length) {
    if (length <= 5) return 5;
    if (length <= 9) return 9;
    return 11;
}

void Dispatch(TBarCodeType type, IBarcodeOwner& owner, TCanvas& canvas, TBarDrawContext& ctx) {
    switch (type) {
        case TBarCodeType::Code39: DrawCode39(owner.GetBarcodeText(), canvas, ctx); break;
        case TBarCodeType::Interleaved2Of5: DrawInterleaved2Of5(owner.GetBarcodeText(), canvas, ctx); break;
        case TBarCodeType::Code128: DrawCode128(owner.GetBarcodeText(), canvas, false, ctx); break;
        case TBarCodeType::PostNet: {
            std::string text = owner.GetBarcodeText();
            DrawPostNet(text, canvas, PostNetDigitCount(text.size()), ctx);
            break;
        }
        case TBarCodeType::PostnetZip: DrawPostNet(owner.GetBarcodeText(), canvas, 5, ctx); break;
        case TBarCodeType::PostNetZipPlus4: DrawPostNet(owner.GetBarcodeText(), canvas, 9, ctx); break;
        case TBarCodeType::Postnet11: DrawPostNet(owner.GetBarcodeText(), canvas, 11, ctx); break;
        // DrawEAN chooses the symbol by the length of the text, not by the type, so the three
        // share one call.
        case TBarCodeType::EAN:
        case TBarCodeType::EAN8:
        case TBarCodeType::EAN13: DrawEAN(owner.GetBarcodeText(), canvas, ctx); break;
        case TBarCodeType::ITF14: DrawITF14(owner.GetBarcodeText(), canvas, ctx); break;
        // The letter is fixed by the type; the owner's text is not read for these marks.
        case TBarCodeType::FIMA: DrawFIM("A", canvas, ctx); break;
        case TBarCodeType::FIMB: DrawFIM("B", canvas, ctx); break;
        case TBarCodeType::FIMC: DrawFIM("C", canvas, ctx); break;
        case TBarCodeType::EAN128: DrawCode128(owner.GetBarcodeText(), canvas, true, ctx); break;
        default:
            ctx.Refuse(TDrawProblem::UnknownType, "the symbology value is not one of the fifteen");
            break;
    }
}

// Collects what is drawn on a canvas for as long as it lives (nothing without a canvas);
// a probe set before keeps getting it too.
class TInkWatch {
public:
    TInkWatch(TCanvas* canvas, TRect& ink) : Canvas(canvas), Ink(ink) {
        if (!Canvas) return;
        Outer = Canvas->GetInkProbe();
        // The canvas keeps this pointer until the destructor runs, so the rectangle must outlive
        // the watch.
        Canvas->SetInkProbe(&Ink);
    }
    ~TInkWatch() {
        if (!Canvas) return;
        Canvas->SetInkProbe(Outer);
        // The outer probe was replaced during the drawing, so what was collected is merged into it
        // now.
        if (Outer) *Outer = Outer->Union(Ink);
    }
    TInkWatch(const TInkWatch&) = delete;
    TInkWatch& operator=(const TInkWatch&) = delete;

private:
    TCanvas* Canvas;
    TRect& Ink;
    TRect* Outer = nullptr;
};

// A drawing partly outside the canvas's area loses the rest: decoders read nothing.
void NoteClipping(const TCanvas& canvas, const TRect& ink, TDrawReport& report) {
    const TRect area = canvas.GetClipRect();
    // An 80 x 40 symbol at left 50 in a 100 x 100 area is cut to 50 wide, so it differs from its
    // intersection and is reported; its size would fit, so the message names its position.
    if (ink.IsEmpty() || ink.Intersect(area) == ink) return;
    const std::string needs = std::to_string(ink.Width()) + " x " + std::to_string(ink.Height());
    // Only where it stands keeps it out when the area would hold its size.
    const bool misplaced = ink.Width() <= area.Width() && ink.Height() <= area.Height();
    report.Problem = TDrawProblem::Clipped;
    report.ProblemText = "clipped: the symbol needs " + needs + " pixels" +
                         (misplaced ? " at (" + std::to_string(ink.Left) + ", " +
                                          std::to_string(ink.Top) + ")"
                                    : std::string()) +
                         ", the image is " + std::to_string(area.Width()) + " x " +
                         std::to_string(area.Height());
    report.ProblemPosition = 0;
}

}  // namespace

void DrawBarCode(IBarcodeOwner& Owner, TObject* Target, int Resolution, TDrawReport* Report) {
    TBarDrawContext ctx(Owner, Owner.DrawArea(), Report);
    TControl& control = Owner.OwnerControl();

    ctx.PixelsPerInchX = Resolution < 5 ? Screen.GetPixelsPerInch() : Resolution;

    TCanvas* canvas = nullptr;
    bool onPrinter = false;
    if (auto* form = dynamic_cast<TForm*>(Target)) {
        canvas = &form->GetCanvas();
    } else if (auto* target = dynamic_cast<TCanvas*>(Target)) {
        canvas = target;
        onPrinter = target == Owner.PrinterCanvas();
        if (onPrinter) ctx.PixelsPerInchX = GetDeviceCaps(target->Handle(), LOGPIXELSX);
    } else if (auto* box = dynamic_cast<TPaintBox*>(Target)) {
        canvas = &box->GetCanvas();
    } else {
        // A null Target ends here too, because each cast of null yields null.
        canvas = &Owner.OwnCanvas();
    }

    // Must follow the target choice, since a printer canvas replaces the horizontal value there.
    ctx.PixelsPerInchY = ctx.PixelsPerInchX;
    if (onPrinter) ctx.PixelsPerInchY = GetDeviceCaps(canvas->Handle(), LOGPIXELSY);

    const bool ownCanvas = ctx.IsOwnCanvas(*canvas);
    if (!ownCanvas) {
        // On the owner's own canvas the origin stays 0, 0; elsewhere the control's position places
        // the symbol.
        ctx.OriginLeft = control.GetLeft();
        ctx.OriginTop = control.GetTop();
        if (Owner.GetAutoPosition()) {
            ctx.OriginTop = ToTarget(ctx.PixelsPerInchY, control.GetTop());
            ctx.OriginLeft = ToTarget(ctx.PixelsPerInchX, control.GetLeft());
        }
    }

    const TBarCodeType type = Owner.GetBarCodeType();
    // These two are references to the owner's class-wide pair, so the values outlast this call and
    // are set afresh by each one.
    ctx.DrawHeight = control.GetHeight();
    ctx.DrawWidth = control.GetWidth();
    // Keeps a value past the last symbology out of the Traits lookup; Dispatch then refuses it.
    const bool known = static_cast<int>(type) < BarCodeTypeCount;
    if (Owner.GetAutoSizing() && known && Traits(type).AreaConverts) {
        ctx.DrawHeight = ToTarget(ctx.PixelsPerInchY, control.GetHeight());
        ctx.DrawWidth = ToTarget(ctx.PixelsPerInchX, control.GetWidth());
    }

    TBarcodeWorkspace& work = Owner.Workspace();
    work.SavedPenColor = canvas->Pen.Color;
    work.SavedBrushColor = canvas->Brush.Color;
    work.SavedFont->Assign(canvas->Font);

    // Filled in before drawing, so a refused symbol still reports its resolution.
    if (Report) {
        Report->PixelsPerInchX = ctx.PixelsPerInchX;
        Report->PixelsPerInchY = ctx.PixelsPerInchY;
    }
    // A host that asks for a report learns whether another canvas clipped the symbol; on
    // its own canvas a control is drawn again once it has sized itself.
    const bool watchInk = Report && !ownCanvas;
    TRect ink;
    {
        // The inner block ends the watch, and so restores the previous probe, before the collected
        // area is judged.
        TInkWatch watch(watchInk ? canvas : nullptr, ink);
        Dispatch(type, Owner, *canvas, ctx);
    }
    // A refusal keeps its own reason instead of being overwritten by a clipping message.
    if (watchInk && Report->Drawn()) NoteClipping(*canvas, ink, *Report);

    canvas->Font.Assign(*work.SavedFont);
    canvas->Pen.Color = work.SavedPenColor;
    canvas->Brush.Color = work.SavedBrushColor;
}

}  // namespace barcd
