#include "platform/controls/Controls.h"

#include <algorithm>
#include <cstring>

#include "platform/controls/Screen.h"
#include "platform/graphics/CairoDevice.h"

namespace barcd {

// ---- TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() { SetParent(nullptr); }

void TControl::SetParent(TWinControl* value) {
    if (value == Parent) return;
    if (Parent) {
        Invalidate();
        auto& list = Parent->Controls;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    Parent = value;
    if (Parent) {
        Parent->Controls.push_back(this);
        Invalidate();
    }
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

TPoint TControl::OffsetInForm() const {
    TPoint p{Left, Top};
    for (const TControl* c = Parent; c && !dynamic_cast<const TForm*>(c); c = c->Parent) {
        p.X += c->Left;
        p.Y += c->Top;
    }
    return p;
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

TCanvasDevice& TForm::GetSurface() {
    if (Lent) return *Lent;
    const int ppi = Screen.GetPixelsPerInch();
    TRect want{0, 0, std::max(GetWidth(), 1), std::max(GetHeight(), 1)};
    if (!Image || Image->Extent() != want || Image->PixelsPerInchX() != ppi) {
        Image = std::make_unique<TImageDevice>(want.Right, want.Bottom, ppi, ppi, GetColor());
        Invalid = true;
    }
    return *Image;
}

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
    Invalid = false;
    // A control may resize itself while painting; copy the list, painting order stays z-order.
    auto controls = GetControls();
    for (TControl* control : controls)
        if (control->GetVisible()) control->Paint();
}

void TForm::PaintIfInvalid() {
    if (Invalid) Paint();
}

bool TForm::SaveToPng(const std::string& path, std::string* error) {
    auto* image = dynamic_cast<TImageDevice*>(&GetSurface());
    if (!image) {
        if (error) *error = "the form's surface is not an image";
        return false;
    }
    return image->SavePng(path, error);
}

}  // namespace barcd

namespace barcd {

// ---- published properties

const TClassInfo& TControl::ClassInfo() {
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

const TClassInfo& TForm::ClassInfo() {
    static const TClassInfo info{"TForm", &TControl::ClassInfo(), {},
                                 [](TComponent* owner) -> TComponent* { return new TForm(owner); }};
    return info;
}

}  // namespace barcd
