// DrawBarCode for every type, with any text (up to 400 bytes, NULs and bytes past 127
// included), sizes, magnification, resolution (0, negative, huge) and target: the control's
// own canvas, another canvas with an offset and a clip, the printer's canvas, a form, a paint
// box. Both kinds of owner draw: the screen component and one drawing as the report element
// does. Properties checked on every drawing:
//   - the target canvas's pen, brush and font are as they were before the call;
//   - everything lands on the target's device, within its extent and the canvas's clip, and
//     an image device given the same operations changes no pixel outside that area;
//   - no rectangle is drawn with its right edge left of its left edge by a control whose own
//     size is not negative (one that is has no area to draw in: a rectangle's corners may come
//     in either order, and its elements go where its size says). Heights are left alone: the
//     fitted EAN rule gives a control lower than 12 modules bars of negative height, as the
//     rule is written;
//   - on any target but its own canvas the control keeps its bounds;
//   - a Code 128 value list holds values below 106 and ends in its check character.
#include <memory>
#include <string>
#include <vector>

#include "Barcd4/PrintBarcode.h"
#include "fuzz/FuzzSupport.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Screen.h"
#include "platform/graphics/ImageDevice.h"
#include "platform/graphics/RecordingDevice.h"
#include "platform/printer/Printer.h"
#include "symbology/DrawContext.h"

using namespace barcd;
using barcd::fuzz::TFuzzInput;

namespace {

// Draws as the report element does: no automatic position, size or magnification.
class TReportStandIn : public TPrintBarcode {
public:
    TReportStandIn() : TPrintBarcode(nullptr) {}
    TOwnerKind OwnerKind() const override { return TOwnerKind::Report; }
    bool GetAutoPosition() const override { return false; }
    bool GetAutoSizing() const override { return false; }
    double GetMagnification() const override { return 1.0; }
};

enum class TTarget { Self, Nothing, OtherCanvas, Printer, Form, PaintBox, Count };

// Untouched pixels of the image check.
constexpr TColor Sentinel = RGBColor(0xFF, 0x00, 0xFF);
constexpr int MaxCheckedImageSide = 384;

std::string Show(const TRect& r) {
    std::string s = "(";
    for (int side : {r.Left, r.Top, r.Right, r.Bottom}) s += std::to_string(side) + ", ";
    s.resize(s.size() - 2);
    return s + ")";
}

bool Within(const TRect& inner, const TRect& outer) {
    return inner.IsEmpty() || (inner.Left >= outer.Left && inner.Top >= outer.Top &&
                               inner.Right <= outer.Right && inner.Bottom <= outer.Bottom);
}

TColor PickColor(TFuzzInput& in) {
    static constexpr TColor Palette[] = {clBlack, clWhite, RGBColor(0x80, 0, 0),
                                         RGBColor(0, 0x80, 0x80), RGBColor(0x12, 0x34, 0x56)};
    const std::uint8_t b = in.Byte();
    if (b < 200) return Palette[b % std::size(Palette)];
    return static_cast<TColor>(in.U32() & 0xFFFFFF);
}

void FuzzCanvasState(TFuzzInput& in, TCanvas& canvas) {
    canvas.Pen.Color = PickColor(in);
    canvas.Pen.Width = static_cast<int>(in.In(-3, 40));
    canvas.Pen.Style = static_cast<TPenStyle>(in.Byte() % 4);
    canvas.Brush.Color = PickColor(in);
    canvas.Brush.Style = in.Bool() ? TBrushStyle::bsSolid : TBrushStyle::bsClear;
    static const char* const Names[] = {"Liberation Sans", "Ariel", "Liberation Mono", "serif", ""};
    const std::uint8_t name = in.Byte();
    canvas.Font.Name = name < 200 ? Names[name % std::size(Names)] : in.Bytes(24);
    canvas.Font.Height = in.Int();
    canvas.Font.Style = in.Byte() & 0x0F;
    canvas.Font.Color = PickColor(in);
}

struct TCanvasState {
    TPen Pen;
    TBrush Brush;
    TFont Font;
    explicit TCanvasState(const TCanvas& c) : Pen(c.Pen), Brush(c.Brush), Font(c.Font) {}
};

void CheckRestored(const TCanvasState& before, const TCanvas& canvas) {
    FUZZ_CHECK(canvas.Pen.Color == before.Pen.Color && canvas.Pen.Width == before.Pen.Width &&
                   canvas.Pen.Style == before.Pen.Style,
               "the pen is not restored");
    FUZZ_CHECK(canvas.Brush.Color == before.Brush.Color && canvas.Brush.Style == before.Brush.Style,
               "the brush is not restored");
    FUZZ_CHECK(canvas.Font == before.Font, "the font is not restored: " + canvas.Font.Name + " " +
                                               std::to_string(canvas.Font.Height) + " instead of " +
                                               before.Font.Name + " " +
                                               std::to_string(before.Font.Height));
}

// Every operation within the device and the area the canvas may draw on.
void CheckOps(const TRecordingDevice& device, const TRect& allowed, bool hasArea,
              const char* where) {
    for (const TRecordedOp& op : device.Ops()) {
        FUZZ_CHECK(Within(op.Clip, device.Extent()), std::string(where) + ": clip " +
                                                         Show(op.Clip) + " outside the extent " +
                                                         Show(device.Extent()));
        FUZZ_CHECK(Within(op.Clip, allowed), std::string(where) + ": clip " + Show(op.Clip) +
                                                 " outside the canvas's area " + Show(allowed));
        if (op.Kind == TRecordedOp::TKind::Rect && hasArea)
            FUZZ_CHECK(op.Rect.Right >= op.Rect.Left,
                       std::string(where) + ": an inverted rectangle " + Show(op.Rect));
    }
}

// The recording replayed on an image: nothing outside the allowed area may change.
void CheckPixels(const TRecordingDevice& device, const TRect& allowed) {
    const TRect extent = device.Extent();
    if (extent.IsEmpty() || extent.Width() > MaxCheckedImageSide ||
        extent.Height() > MaxCheckedImageSide || device.Ops().empty())
        return;
    TImageDevice image(extent.Right, extent.Bottom, 96, 96, Sentinel);
    device.ReplayOn(image, 0, 0);
    const TRect inside = allowed.Intersect(extent);
    for (int y = 0; y < extent.Bottom; ++y)
        for (int x = 0; x < extent.Right; ++x) {
            if (x >= inside.Left && x < inside.Right && y >= inside.Top && y < inside.Bottom)
                continue;
            FUZZ_CHECK(image.PixelAt(x, y) == Sentinel,
                       "pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                           ") outside the canvas's area " + Show(inside) + " was drawn");
        }
}

void CheckCode128(const TDrawReport& report) {
    const auto& v = report.Values;
    if (v.empty()) return;
    FUZZ_CHECK(v.size() >= 2, "a value list without a check character");
    long sum = v[0];
    for (std::size_t i = 0; i < v.size(); ++i) {
        FUZZ_CHECK(v[i] < 106, "value " + std::to_string(v[i]) + " past 105");
        if (i > 0 && i + 1 < v.size()) sum += static_cast<long>(i) * v[i];
    }
    FUZZ_CHECK(v.back() == sum % 103, "the value list does not end in its check character");
}

TRect AreaOf(TPoint offset, const TRect& clip) { return clip.Offset(offset.X, offset.Y); }

// The printer's canvas draws into a recording of its page while this lives.
class TPrinterOnRecording {
public:
    TPrinterOnRecording(int ppiX, int ppiY) {
        Printer().SetResolution(ppiX, ppiY);
        Device = std::make_unique<TRecordingDevice>(
            Printer().GetPageWidth(), Printer().GetPageHeight(), Printer().GetResolutionX(),
            Printer().GetResolutionY());
        Idle = Printer().GetCanvas().GetDevice();
        Printer().GetCanvas().SetDevice(Device.get());
    }
    ~TPrinterOnRecording() {
        Printer().GetCanvas().SetDevice(Idle);
        Printer().SetResolution(600);
    }
    std::unique_ptr<TRecordingDevice> Device;

private:
    TCanvasDevice* Idle = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TFuzzInput in(data, size);
    const int screenPpi = in.Bool() ? 96 : static_cast<int>(in.In(1, 20000));
    Screen.SetPixelsPerInch(screenPpi);

    const bool reportOwner = in.Bool();
    std::unique_ptr<TPrintBarcode> bc;
    if (reportOwner)
        bc = std::make_unique<TReportStandIn>();
    else
        bc = std::make_unique<TPrintBarcode>(nullptr);
    // Set up hidden, as a host configures a control before showing it.
    bc->Hide();
    bc->SetBarCodeType(static_cast<TBarCodeType>(in.Byte() % (BarCodeTypeCount + 2)));
    bc->SetText(in.Bytes(400));
    bc->SetClearZone(in.Bool());
    bc->SetAutoSizing(in.Bool());
    bc->SetAutoPosition(in.Bool());
    bc->SetMagnification(in.Double());
    bc->SetBarColor(PickColor(in));
    bc->SetColor(PickColor(in));
    {
        const int left = in.Int(), top = in.Int(), width = in.Int(), height = in.Int();
        bc->SetBounds(left, top, width, height);
    }
    if (in.Bool()) bc->SetWidthInInches(in.Double());
    if (in.Bool()) bc->SetHeightInInches(in.Double());
    if (in.Bool()) bc->SetLeftInInches(in.Double());

    const int resolution = in.Int();
    const auto target = static_cast<TTarget>(in.Byte() % static_cast<int>(TTarget::Count));
    const bool onForm = target == TTarget::Self || target == TTarget::Nothing ||
                        target == TTarget::Form || target == TTarget::PaintBox || in.Bool();

    // The form's surface: a recording lent by the host, at the screen's resolution.
    TForm form(nullptr);
    const int formW = static_cast<int>(in.In(0, 1 << 16));
    const int formH = static_cast<int>(in.In(0, 1 << 16));
    form.SetBounds(0, 0, formW, formH);
    TRecordingDevice formDevice(in.Bool() ? formW : static_cast<int>(in.In(0, 600)),
                                in.Bool() ? formH : static_cast<int>(in.In(0, 600)), screenPpi,
                                screenPpi);
    form.SetSurface(&formDevice);
    if (onForm) bc->SetParent(&form);
    TPaintBox box(nullptr);
    if (target == TTarget::PaintBox) {
        const int left = in.Int(), top = in.Int(), width = in.Int(), height = in.Int();
        box.SetBounds(left, top, width, height);
        box.SetParent(&form);
    }

    // Another canvas, on a device of its own, moved and clipped as a host may have it.
    const int otherW = static_cast<int>(in.In(0, 1 << 20));
    const int otherH = static_cast<int>(in.In(0, 1 << 20));
    TRecordingDevice otherDevice(in.Bool() ? otherW : static_cast<int>(in.In(0, 300)),
                                 in.Bool() ? otherH : static_cast<int>(in.In(0, 300)),
                                 static_cast<int>(in.In(1, 4800)),
                                 static_cast<int>(in.In(1, 4800)));
    TCanvas other(&otherDevice);
    // What the canvas may touch, in device pixels: its clip moved by its offset, or all.
    TRect otherAllowed = otherDevice.Extent();
    TPoint otherOffset{};
    if (in.Bool()) {
        otherOffset = {in.Int(), in.Int()};
        other.SetOffset(otherOffset);
    }
    if (in.Bool()) {
        const int l = in.Int(), t = in.Int(), r = in.Int(), b = in.Int();
        other.SetClip({l, t, r, b});
        otherAllowed = AreaOf(otherOffset, TRect{l, t, r, b});
    }

    const int printerX = in.Int();
    const int printerY = in.Bool() ? printerX : in.Int();
    TPrinterOnRecording printer(printerX, printerY);

    bc->Show();

    TObject* targetObject = nullptr;
    TCanvas* canvas = nullptr;
    TRecordingDevice* device = nullptr;
    switch (target) {
        case TTarget::Self:
            targetObject = bc.get();
            [[fallthrough]];
        case TTarget::Nothing:
            canvas = &bc->GetCanvas();
            device = &formDevice;
            break;
        case TTarget::OtherCanvas:
            targetObject = &other;
            canvas = &other;
            device = &otherDevice;
            break;
        case TTarget::Printer:
            canvas = &Printer().GetCanvas();
            targetObject = canvas;
            device = printer.Device.get();
            break;
        case TTarget::Form:
            targetObject = &form;
            canvas = &form.GetCanvas();
            device = &formDevice;
            break;
        case TTarget::PaintBox:
            targetObject = &box;
            canvas = &box.GetCanvas();
            device = &formDevice;
            break;
        case TTarget::Count:
            break;
    }
    FuzzCanvasState(in, *canvas);
    const TCanvasState before(*canvas);
    const TRect boundsBefore = bc->BoundsRect();
    const int widthBefore = bc->GetWidth();
    const int heightBefore = bc->GetHeight();
    const bool hasArea = widthBefore >= 0 && heightBefore >= 0;
    formDevice.Clear();
    otherDevice.Clear();
    printer.Device->Clear();

    {
        std::string& c = fuzz::Context();
        c = "type " + std::to_string(static_cast<int>(bc->GetBarCodeType())) + ", text \"" +
            bc->GetText() + "\", " + (reportOwner ? "report owner" : "screen owner") + ", bounds " +
            Show(boundsBefore) + ", magnification " + std::to_string(bc->GetMagnification()) +
            ", auto sizing " + std::to_string(bc->GetAutoSizing()) + ", auto position " +
            std::to_string(bc->GetAutoPosition()) + ", clear zone " +
            std::to_string(bc->GetClearZone()) + ", resolution " + std::to_string(resolution) +
            ", screen " + std::to_string(screenPpi) + ", target " +
            std::to_string(static_cast<int>(target)) + ", printer " +
            std::to_string(Printer().GetResolutionX()) + "x" +
            std::to_string(Printer().GetResolutionY()) + ", on form " + std::to_string(onForm);
    }
    TDrawReport report;
    bc->DrawBarCode(targetObject, resolution, report);

    CheckRestored(before, *canvas);
    CheckCode128(report);
    FUZZ_CHECK(report.Drawn() || !report.ProblemText.empty(), "nothing drawn and no reason given");

    // What the call was allowed to touch, in device pixels.
    TRect allowed;
    switch (target) {
        case TTarget::Self:
        case TTarget::Nothing:
            // The control may have resized itself to its symbol: its bounds as they were
            // when it drew, which a resize only makes larger or smaller around (0, 0).
            allowed = AreaOf(bc->OffsetInForm(), TRect{0, 0, std::max(widthBefore, bc->GetWidth()),
                                                       std::max(heightBefore, bc->GetHeight())});
            break;
        case TTarget::OtherCanvas:
            allowed = otherAllowed;
            break;
        case TTarget::Printer:
            allowed = printer.Device->Extent();
            break;
        case TTarget::Form:
            allowed = {0, 0, form.GetWidth(), form.GetHeight()};
            break;
        case TTarget::PaintBox:
            allowed = AreaOf(box.OffsetInForm(), TRect{0, 0, box.GetWidth(), box.GetHeight()});
            break;
        case TTarget::Count:
            break;
    }
    const bool ownCanvas = target == TTarget::Self || target == TTarget::Nothing;
    if (ownCanvas && !onForm) allowed = {};
    CheckOps(*device, allowed, hasArea, "the target");
    for (TRecordingDevice* d : {&formDevice, &otherDevice, printer.Device.get()})
        if (d != device) FUZZ_CHECK(d->Ops().empty(), "drawn on a device that is not the target's");
    CheckPixels(*device, allowed);
    if (!ownCanvas)
        FUZZ_CHECK(bc->BoundsRect() == boundsBefore,
                   "the control moved or resized while drawing elsewhere: " + Show(boundsBefore) +
                       " to " + Show(bc->BoundsRect()));

    bc->SetParent(nullptr);
    box.SetParent(nullptr);
    Screen.SetPixelsPerInch(96);
    fuzz::Context().clear();
    return 0;
}
