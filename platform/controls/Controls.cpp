/*
 * Places controls inside windowed controls, paints them through the form they sit on and hands the
 * form's mouse input to them. A setter that changes something calls Invalidate, which marks the
 * nearest form above; PaintIfInvalid then paints the background and the visible controls in order.
 * Drawing goes to the surface GetSurface picks: a lent one, the form's own image, or one that
 * draws nowhere when the image cannot be made. A pressed button gives the control under the
 * pointer the capture, and moves and releases go to it until the last held button is up or it
 * leaves the form.
 */
#include "platform/controls/Controls.h"

#include <algorithm>
#include <cstring>

#include "platform/controls/Screen.h"
#include "platform/core/Rounding.h"
#include "platform/graphics/ImageDevice.h"

namespace barcd {

// ---- TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() { SetParent(nullptr); }

void TControl::SetParent(TWinControl* value) {
    if (value == Parent) return;
    if (Parent) {
        // Both calls find the form through Parent, so they must run before the link is cut. When a
        // form is being destroyed, ~TWinControl gets here after the TForm part is gone, and
        // ParentForm does not find it.
        if (TForm* form = ParentForm()) form->ReleaseCaptureWithin(this);
        Invalidate();
        Parent->Controls.Erase(this);
    }
    Parent = value;
    if (Parent) {
        Parent->Controls.Insert(this);
        Invalidate();
    }
}

TComponent* TControl::GetParentComponent() const { return Parent; }

// A parent that is not a window makes the base class throw, unless it is the owner; then the
// control is left with no parent.
void TControl::SetParentComponent(TComponent* parent) {
    auto* window = dynamic_cast<TWinControl*>(parent);
    if (parent && !window) TComponent::SetParentComponent(parent);  // says why
    SetParent(window);
}

void TControl::Loaded() {
    TComponent::Loaded();
    Invalidate();
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (ALeft == Left && ATop == Top && AWidth == Width && AHeight == Height) return;
    Invalidate();
    Left = ALeft;
    Top = ATop;
    Width = AWidth;
    Height = AHeight;
    Invalidate();
}

void TControl::SetColor(TColor value) {
    if (value == Color) return;
    Color = value;
    Invalidate();
}

void TControl::SetVisible(bool value) {
    if (value == Visible) return;
    Visible = value;
    Invalidate();
}

void TControl::SetTextBuf(const char* buffer) { SetCaption(buffer ? buffer : ""); }

// The text is cut at its first NUL before the comparison, so setting "ab\0cd" over "ab" changes
// nothing and does not repaint.
void TControl::SetCaption(std::string value) {
    auto nul = value.find('\0');
    if (nul != std::string::npos) value.resize(nul);
    if (value == Caption) return;
    Caption = std::move(value);
    Invalidate();
}

void TControl::Invalidate() {
    if (TForm* form = ParentForm()) form->Invalid = true;
}

TForm* TControl::ParentForm() const {
    for (TControl* c = Parent; c; c = c->Parent)
        if (auto* form = dynamic_cast<TForm*>(c)) return form;
    return nullptr;
}

// Adds up positions as far as the form but leaves out the form's own, since its surface and mouse
// points start at its corner: Left 5 inside a parent at Left 20 gives 25.
TPoint TControl::OffsetInForm() const {
    TPoint p{Left, Top};
    // Held at the edge of the range: nested controls may each stand near its end.
    for (const TControl* c = Parent; c && !dynamic_cast<const TForm*>(c); c = c->Parent) {
        p.X = ClampedAdd(p.X, c->Left);
        p.Y = ClampedAdd(p.Y, c->Top);
    }
    return p;
}

TRect TControl::BoundsInForm() const {
    const TPoint at = OffsetInForm();
    return {at.X, at.Y, ClampedAdd(at.X, Width), ClampedAdd(at.Y, Height)};
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

// ---- TWinControl

TWinControl::~TWinControl() {
    // Children that outlive this control (owned elsewhere) lose their parent.
    while (!Controls.empty()) Controls.back()->SetParent(nullptr);
}

// P is relative to this control. The walk goes from last painted to first, so the topmost control
// wins, and a hidden one also hides what is in it. A point {25, 40} over a child at {20, 10} is
// searched inside that child as {5, 30}.
TControl* TWinControl::ControlAtPos(TPoint P) const {
    for (auto it = Controls.rbegin(); it != Controls.rend(); ++it) {
        TControl* control = *it;
        if (!control->GetVisible()) continue;
        const TRect r = control->BoundsRect();
        if (P.X < r.Left || P.X >= r.Right || P.Y < r.Top || P.Y >= r.Bottom) continue;
        if (auto* windowed = dynamic_cast<const TWinControl*>(control))
            if (TControl* inner = windowed->ControlAtPos({P.X - r.Left, P.Y - r.Top}))
                return inner;
        return control;
    }
    return nullptr;
}

// ---- TGraphicControl

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), Detached(96, 96, {}) {}

TCanvas& TGraphicControl::GetCanvas() {
    // Bound afresh on every use: the control may have moved, resized or changed parent.
    if (TForm* form = ParentForm()) {
        Canvas.SetDevice(&form->GetSurface());
        Canvas.SetOffset(OffsetInForm());
    } else {
        const int ppi = Screen.GetPixelsPerInch();
        Detached.Set(ppi, ppi, {0, 0, GetWidth(), GetHeight()});
        Canvas.SetDevice(&Detached);
        Canvas.SetOffset({0, 0});
    }
    Canvas.SetClip({0, 0, GetWidth(), GetHeight()});
    return Canvas;
}

// ---- TPaintBox

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 105, 105); }

void TPaintBox::Paint() {
    if (OnPaint) OnPaint(this);
}

// ---- TForm

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
    SetColor(RGBColor(0xF0, 0xF0, 0xF0));
    SetBounds(0, 0, 640, 480);
}

TForm::~TForm() = default;

// A change of size or resolution replaces the image, so callers must ask again rather than keep
// the reference. A width or height below 1 counts as 1.
TCanvasDevice& TForm::GetSurface() {
    if (Lent) return *Lent;
    const int ppi = Screen.GetPixelsPerInch();
    TRect want{0, 0, std::max(GetWidth(), 1), std::max(GetHeight(), 1)};
    // A failure is remembered for this size and resolution; without this test each call would try
    // to make the same image again.
    if (!Problem.empty() && Nowhere.Extent() == want && Nowhere.PixelsPerInchX() == ppi)
        return Nowhere;
    if (!Image || Image->Extent() != want || Image->PixelsPerInchX() != ppi) {
        Invalid = true;
        // Frees the old image first, so two are not held at once and none of the wrong size stays
        // behind if the new one fails.
        Image.reset();
        Problem.clear();
        try {
            Image = std::make_unique<TImageDevice>(want.Right, want.Bottom, ppi, ppi, GetColor());
        } catch (const EDeviceError& e) {
            // Components draw on whatever they are given and raise nothing: the form keeps
            // its size and draws nowhere, and a host asking for its picture learns why.
            Problem = e.what();
            Nowhere.Set(ppi, ppi, want);
            return Nowhere;
        }
    }
    return *Image;
}

// The form does not free a lent surface, which must outlive its use here; nullptr goes back to the
// form's own image.
void TForm::SetSurface(TCanvasDevice* surface) {
    Lent = surface;
    Invalid = true;
}

TCanvas& TForm::GetCanvas() {
    Canvas.SetDevice(&GetSurface());
    Canvas.SetClip({0, 0, GetWidth(), GetHeight()});
    return Canvas;
}

void TForm::Paint() {
    TCanvas& canvas = GetCanvas();
    canvas.Pen.Color = GetColor();
    canvas.Brush.Color = GetColor();
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Rectangle(0, 0, GetWidth(), GetHeight());
    // Cleared before the controls paint, so a change one of them makes while painting marks the
    // form again for the next PaintIfInvalid.
    Invalid = false;
    // A control may resize itself while painting; copy the list, painting order stays z-order.
    const auto controls = GetControls().ToVector();
    for (TControl* control : controls)
        if (control->GetVisible()) control->Paint();
}

void TForm::PaintIfInvalid() {
    if (Invalid) Paint();
}

// Paints until a pass leaves the bounds of the form's direct controls as they were: if one resizes
// itself in the first pass and then stays, the second pass is the last. After four passes it stops
// even if they still change.
void TForm::PaintSettled() {
    for (int pass = 0; pass < 4; ++pass) {
        std::vector<TRect> before;
        for (const TControl* c : GetControls()) before.push_back(c->BoundsRect());
        Paint();
        std::vector<TRect> after;
        for (const TControl* c : GetControls()) after.push_back(c->BoundsRect());
        if (after == before) return;
    }
}

// ---- TForm: mouse input

namespace {
unsigned ButtonBit(TMouseButton button) { return 1u << static_cast<unsigned>(button); }
}  // namespace

TControl* TForm::ControlAt(int X, int Y) const {
    if (TControl* control = ControlAtPos({X, Y})) return control;
    return const_cast<TForm*>(this);
}

TControl* TForm::MouseTarget(int X, int Y) const { return Capture ? Capture : ControlAt(X, Y); }

// The result may lie outside the control while it has the capture: X 15 for one at 40 gives -25.
// The offset is widened before it is negated, as negating the lowest int would overflow.
TPoint TForm::InControl(const TControl* control, int X, int Y) const {
    if (control == this) return {X, Y};
    const TPoint at = control->OffsetInForm();
    return {ClampedAdd(X, -std::int64_t{at.X}), ClampedAdd(Y, -std::int64_t{at.Y})};
}

void TForm::MouseDownAt(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // A second button pressed during a drag goes to the control that has the capture. Capture is
    // set before the handler runs, so a control that leaves the form in it is dropped by
    // ReleaseCaptureWithin.
    if (!Capture) Capture = ControlAt(X, Y);
    HeldButtons |= ButtonBit(Button);
    TControl* target = Capture;
    const TPoint p = InControl(target, X, Y);
    target->MouseDown(Button, Shift, p.X, p.Y);
}

void TForm::MouseMoveAt(TShiftState Shift, int X, int Y) {
    TControl* target = MouseTarget(X, Y);
    const TPoint p = InControl(target, X, Y);
    target->MouseMove(Shift, p.X, p.Y);
}

// Target and point are worked out while the capture still stands. With bits 1 and 2 held,
// HeldButtons is 3; releasing the first leaves 2, so the capture stays until the second is up.
void TForm::MouseUpAt(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TControl* target = MouseTarget(X, Y);
    const TPoint p = InControl(target, X, Y);
    // The capture ends before the control hears of the release, as on the platform, so a
    // control may free itself in its handler.
    HeldButtons &= ~ButtonBit(Button);
    if (HeldButtons == 0) Capture = nullptr;
    target->MouseUp(Button, Shift, p.X, p.Y);
}

// The first cursor set on the way up from the target wins, so a control without one shows its
// parent's.
TCursor TForm::CursorAt(int X, int Y) const {
    for (const TControl* c = MouseTarget(X, Y); c; c = c->GetParent())
        if (c->GetCursor() != crDefault) return c->GetCursor();
    return crArrow;
}

// Walks up from the capture, so taking out a parent also ends a capture held by a control nested
// in it.
void TForm::ReleaseCaptureWithin(const TControl* control) {
    for (const TControl* c = Capture; c; c = c->GetParent())
        if (c == control) {
            Capture = nullptr;
            return;
        }
}

// Saves what is on the image and does not paint, so paint first. If the image could not be made,
// GetSurface gives Nowhere, the cast fails and Problem becomes the message.
void TForm::SaveToPng(const std::string& path) {
    auto* image = dynamic_cast<TImageDevice*>(&GetSurface());
    if (!image) throw EDeviceError(Problem.empty() ? "the form's surface is not an image" : Problem);
    image->SavePng(path);
}

}  // namespace barcd

namespace barcd {

// ---- published properties

const TClassInfo& TControl::ClassInfo() {
    // Has no factory, so RegisterClass would refuse it; it serves as the base that other infos
    // point to.
    static const TClassInfo info{
        "TControl",
        &TComponent::ClassInfo(),
        {
            IntegerProperty<&TControl::GetLeft, &TControl::SetLeft>("Left"),
            IntegerProperty<&TControl::GetTop, &TControl::SetTop>("Top"),
            IntegerProperty<&TControl::GetWidth, &TControl::SetWidth>("Width"),
            IntegerProperty<&TControl::GetHeight, &TControl::SetHeight>("Height"),
            BooleanProperty<&TControl::GetVisible, &TControl::SetVisible>("Visible", true),
            ColorProperty<&TControl::GetColor, &TControl::SetColor>("Color"),
        }};
    return info;
}

const TClassInfo& TPaintBox::ClassInfo() {
    static const TClassInfo info{"TPaintBox", &TControl::ClassInfo(), {},
                                 [](TComponent* owner) -> TComponent* { return new TPaintBox(owner); }};
    return info;
}

// The base given here is TComponent, not TControl, so the shared properties are listed again and
// Visible is not published for a form.
const TClassInfo& TForm::ClassInfo() {
    // A form stands at the screen's top left unless placed: its position defaults to 0.
    static const TClassInfo info{
        "TForm",
        &TComponent::ClassInfo(),
        {
            IntegerProperty<&TControl::GetLeft, &TControl::SetLeft>("Left", 0),
            IntegerProperty<&TControl::GetTop, &TControl::SetTop>("Top", 0),
            IntegerProperty<&TControl::GetWidth, &TControl::SetWidth>("Width"),
            IntegerProperty<&TControl::GetHeight, &TControl::SetHeight>("Height"),
            ColorProperty<&TControl::GetColor, &TControl::SetColor>("Color"),
        },
        [](TComponent* owner) -> TComponent* { return new TForm(owner); }};
    return info;
}

// May be called more than once, since RegisterClass ignores an info it already holds.
void RegisterControlClasses() {
    RegisterClass(TForm::ClassInfo());
    RegisterClass(TPaintBox::ClassInfo());
}

}  // namespace barcd
