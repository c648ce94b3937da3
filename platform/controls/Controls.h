#pragma once
// Controls: bounds, colour, text, visibility, cursor, mouse; paint boxes and forms.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/Component.h"
#include "platform/core/Rounding.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/NullDevice.h"
#include "platform/core/Api.h"

namespace barcd {

class TWinControl;
class TForm;

using TCursor = int;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftFlag : unsigned { ssShift = 1u, ssAlt = 2u, ssCtrl = 4u, ssLeft = 8u, ssRight = 16u,
                             ssMiddle = 32u };
using TShiftState = unsigned;

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton, TShiftState, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState, int X, int Y)>;

class BARCD_API TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    // Published: the pixel bounds, colour and visibility.
    static const TClassInfo& ClassInfo();
    const TClassInfo& ClassType() const override { return ClassInfo(); }

    TWinControl* GetParent() const { return Parent; }
    virtual void SetParent(TWinControl* value);
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* parent) override;
    // What the control held back while its file was read is painted with the form's next paint.
    void Loaded() override;

    // Bounds in pixels of the parent's surface: a form's image is at the screen's resolution.
    int GetLeft() const { return Left; }
    int GetTop() const { return Top; }
    int GetWidth() const { return Width; }
    int GetHeight() const { return Height; }
    void SetLeft(int value) { SetBounds(value, Top, Width, Height); }
    void SetTop(int value) { SetBounds(Left, value, Width, Height); }
    void SetWidth(int value) { SetBounds(Left, Top, value, Height); }
    void SetHeight(int value) { SetBounds(Left, Top, Width, value); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    // Right and bottom clamped to the 32-bit range.
    TRect BoundsRect() const {
        return {Left, Top, ClampedAdd(Left, Width), ClampedAdd(Top, Height)};
    }

    TColor GetColor() const { return Color; }
    void SetColor(TColor value);
    bool GetVisible() const { return Visible; }
    void SetVisible(bool value);
    void Hide() { SetVisible(false); }
    void Show() { SetVisible(true); }
    TCursor GetCursor() const { return Cursor; }
    void SetCursor(TCursor value) { Cursor = value; }

    // The control's text (caption). Set from a character buffer it reads up to the first NUL.
    const std::string& GetText() const { return Caption; }
    void SetTextBuf(const char* buffer);
    void SetCaption(std::string value);

    // Asks for a repaint of the control's area; a form repaints what is invalid when painted.
    void Invalidate();
    virtual void Paint() {}

    // Mouse input in the control's own coordinates (pixels). The events fire from these methods.
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

    // The form this control sits on, and its position there.
    TForm* ParentForm() const;
    TPoint OffsetInForm() const;
    // Its box there, held inside the range of int.
    TRect BoundsInForm() const;

private:
    TWinControl* Parent = nullptr;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    TColor Color = clWhite;
    bool Visible = true;
    TCursor Cursor = crDefault;
    std::string Caption;
};

class BARCD_API TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner) : TControl(AOwner) {}
    ~TWinControl() override;
    const TOrderedSet<TControl>& GetControls() const { return Controls; }

    // ---- Hit testing
    // The topmost visible child whose bounds hold P (this control's coordinates), looking
    // into windowed children; nullptr when the point is on no child.
    TControl* ControlAtPos(TPoint P) const;

private:
    friend class TControl;
    TOrderedSet<TControl> Controls;  // in z-order, bottom first; not owned
};

// A control without a window that draws on its parent's surface through its own canvas.
class BARCD_API TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* AOwner);
    // Draws into the parent form's surface at this control's place, clipped to the control.
    TCanvas& GetCanvas();
    const TCanvas& GetCanvas() const { return const_cast<TGraphicControl*>(this)->GetCanvas(); }

private:
    TCanvas Canvas;
    TNullDevice Detached;  // without a form: draws nowhere, at the screen's resolution
};

class BARCD_API TPaintBox : public TGraphicControl {
public:
    explicit TPaintBox(TComponent* AOwner);
    static const TClassInfo& ClassInfo();
    const TClassInfo& ClassType() const override { return ClassInfo(); }
    void Paint() override;
    TNotifyEvent OnPaint;
};

// TForm and TPaintBox, for files to create by name; registering again does nothing.
BARCD_API void RegisterControlClasses();

class BARCD_API TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;
    static const TClassInfo& ClassInfo();
    const TClassInfo& ClassType() const override { return ClassInfo(); }

    TCanvas& GetCanvas();
    // The surface the form and its controls draw on: an image of its own at the screen's
    // resolution, unless the host lends it another device (kept alive by the host; nullptr
    // goes back to the image). A lent device stands for the screen: give it the screen's
    // resolution, since controls measure inches through it. A form too large for an image
    // draws nowhere instead, and SurfaceProblem says why.
    TCanvasDevice& GetSurface();
    const std::string& SurfaceProblem() const { return Problem; }
    void SetSurface(TCanvasDevice* surface);
    // Paints the form's background and then every visible control.
    void Paint() override;
    void PaintIfInvalid();
    // Paints until no control changes its bounds while painting (controls that size
    // themselves to their symbol are painted again at their new size), at most a few times.
    void PaintSettled();
    // The surface as a PNG file; EDeviceError when it is not an image or cannot be written.
    void SaveToPng(const std::string& path);

    // ---- Mouse input, as the window system hands it over (form coordinates)
    // A press goes to the topmost visible control under the pointer, or to the form, and
    // captures the mouse: until the last button held is released, presses, moves and the
    // release go to that control wherever the pointer is. Each control hears of them in its
    // own coordinates. Input only invalidates; the host paints (PaintIfInvalid) once it has
    // handed over the input it has, as a window system paints when its queue is empty.
    void MouseDownAt(TMouseButton Button, TShiftState Shift, int X, int Y);
    void MouseMoveAt(TShiftState Shift, int X, int Y);
    void MouseUpAt(TMouseButton Button, TShiftState Shift, int X, int Y);
    // The topmost visible control at (X, Y), or the form itself.
    TControl* ControlAt(int X, int Y) const;
    // The control that input at (X, Y) goes to: the capturing one, else ControlAt.
    TControl* MouseTarget(int X, int Y) const;
    TControl* GetCaptureControl() const { return Capture; }
    // The pointer shape to show at (X, Y): the cursor of the control input goes to, else of
    // the nearest parent that sets one, else the arrow.
    TCursor CursorAt(int X, int Y) const;
    // True while some of the form must be painted again.
    bool NeedsPaint() const { return Invalid; }

private:
    friend class TControl;
    // A control leaving the form takes the capture with it, if it or a child of it holds it.
    BARCD_LOCAL void ReleaseCaptureWithin(const TControl* control);
    BARCD_LOCAL TPoint InControl(const TControl* control, int X, int Y) const;

    TCanvas Canvas;
    std::unique_ptr<TCanvasDevice> Image;
    TNullDevice Nowhere{96, 96, {}};
    std::string Problem;
    TCanvasDevice* Lent = nullptr;
    bool Invalid = true;
    TControl* Capture = nullptr;  // not owned; cleared when the control leaves the form
    unsigned HeldButtons = 0;     // one bit per TMouseButton
};

}  // namespace barcd
