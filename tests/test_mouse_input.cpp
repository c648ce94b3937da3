// Mouse input in the host layer: the form hands presses, moves and releases to the control
// under the pointer in its own coordinates, captures the mouse from press to release, reports
// the pointer shape, and repaints what a freed control covered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/Controls.h"
#include "platform/controls/Screen.h"
#include "platform/graphics/ImageDevice.h"

using namespace barcd;

namespace {

constexpr TColor Red = 0x0000FF;

// Who heard what, in the order heard.
struct THeard {
    std::string Who;
    std::string What;  // "down", "move", "up"
    int X = 0;
    int Y = 0;
    TMouseButton Button = TMouseButton::mbLeft;
    TShiftState Shift = 0;
    friend bool operator==(const THeard&, const THeard&) = default;
};

std::ostream& operator<<(std::ostream& os, const THeard& h) {
    return os << h.Who << ' ' << h.What << " (" << h.X << ", " << h.Y << ") button "
              << static_cast<int>(h.Button) << " shift " << h.Shift;
}

// A form 200 × 100 with, bottom to top: box A at (10, 10) 60 × 40, box B at (50, 30) 60 × 40
// over part of A, a hidden box on top of both, and a panel at (120, 10) holding box C at
// (5, 5) 20 × 20. Every control and the form say what they hear.
class MouseInputTest : public ::testing::Test {
protected:
    MouseInputTest()
        : Form(nullptr), A(nullptr), B(nullptr), Hidden(nullptr), Panel(nullptr), C(nullptr) {
        Form.SetBounds(0, 0, 200, 100);
        Place(A, &Form, 10, 10, 60, 40);
        Place(B, &Form, 50, 30, 60, 40);
        Place(Hidden, &Form, 0, 0, 200, 100);
        Hidden.Hide();
        Place(Panel, &Form, 120, 10, 70, 60);
        Place(C, &Panel, 5, 5, 20, 20);
        Listen(Form, "form");
        Listen(A, "A");
        Listen(B, "B");
        Listen(Hidden, "hidden");
        Listen(Panel, "panel");
        Listen(C, "C");
    }

    static void Place(TControl& c, TWinControl* parent, int l, int t, int w, int h) {
        c.SetParent(parent);
        c.SetBounds(l, t, w, h);
    }

    void Listen(TControl& c, std::string who) {
        c.SetName(who);
        c.OnMouseDown = [this, who](TObject*, TMouseButton b, TShiftState s, int x, int y) {
            Heard.push_back({who, "down", x, y, b, s});
        };
        c.OnMouseMove = [this, who](TObject*, TShiftState s, int x, int y) {
            Heard.push_back({who, "move", x, y, TMouseButton::mbLeft, s});
        };
        c.OnMouseUp = [this, who](TObject*, TMouseButton b, TShiftState s, int x, int y) {
            Heard.push_back({who, "up", x, y, b, s});
        };
    }

    THeard Last() const { return Heard.empty() ? THeard{} : Heard.back(); }

    TForm Form;
    TPaintBox A;
    TPaintBox B;
    TPaintBox Hidden;
    TWinControl Panel;
    TPaintBox C;
    std::vector<THeard> Heard;
};

TEST_F(MouseInputTest, InputGoesToTheTopmostVisibleControlInItsOwnCoordinates) {
    struct Case {
        int x, y;        // form coordinates
        const char* who;
        int cx, cy;      // what that control hears
    };
    const Case cases[] = {
        {15, 12, "A", 5, 2},       // A alone
        {55, 35, "B", 5, 5},       // where B lies over A
        {69, 29, "A", 59, 19},     // A's last pixel outside B
        {70, 20, "form", 70, 20},  // just right of A: bounds exclude the right edge
        {5, 5, "form", 5, 5},      // the hidden box covers it but takes nothing
        {130, 20, "C", 5, 5},      // in the panel, on its child
        {150, 50, "panel", 30, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Heard.clear();
        Form.MouseMoveAt(0, c.x, c.y);
        Form.MouseDownAt(TMouseButton::mbRight, ssRight | ssShift, c.x, c.y);
        Form.MouseUpAt(TMouseButton::mbRight, ssShift, c.x, c.y);
        const std::vector<THeard> want{
            {c.who, "move", c.cx, c.cy, TMouseButton::mbLeft, 0},
            {c.who, "down", c.cx, c.cy, TMouseButton::mbRight, ssRight | ssShift},
            {c.who, "up", c.cx, c.cy, TMouseButton::mbRight, ssShift},
        };
        EXPECT_EQ(Heard, want);
        EXPECT_EQ(Form.ControlAt(c.x, c.y)->GetName(), c.who);
    }
}

TEST_F(MouseInputTest, PressCapturesTheMouseUntilTheLastButtonIsReleased) {
    Form.MouseDownAt(TMouseButton::mbLeft, ssLeft, 20, 20);  // on A
    EXPECT_EQ(Form.GetCaptureControl(), &A);

    // Over B, past the form's edge, at negative coordinates: all of it still goes to A.
    Form.MouseMoveAt(ssLeft, 60, 40);
    EXPECT_EQ(Last(), (THeard{"A", "move", 50, 30, TMouseButton::mbLeft, ssLeft}));
    Form.MouseMoveAt(ssLeft, 250, 150);
    EXPECT_EQ(Last(), (THeard{"A", "move", 240, 140, TMouseButton::mbLeft, ssLeft}));
    Form.MouseMoveAt(ssLeft, -5, -8);
    EXPECT_EQ(Last(), (THeard{"A", "move", -15, -18, TMouseButton::mbLeft, ssLeft}));

    // A second button pressed over C goes to A too; releasing the first keeps the capture.
    Form.MouseDownAt(TMouseButton::mbRight, ssLeft | ssRight, 130, 20);
    EXPECT_EQ(Last(), (THeard{"A", "down", 120, 10, TMouseButton::mbRight, ssLeft | ssRight}));
    Form.MouseUpAt(TMouseButton::mbLeft, ssRight, 130, 20);
    EXPECT_EQ(Last(), (THeard{"A", "up", 120, 10, TMouseButton::mbLeft, ssRight}));
    EXPECT_EQ(Form.GetCaptureControl(), &A);
    Form.MouseMoveAt(ssRight, 130, 21);
    EXPECT_EQ(Last().Who, "A");

    // The release outside A still reaches it, and ends the capture.
    Form.MouseUpAt(TMouseButton::mbRight, 0, 130, 21);
    EXPECT_EQ(Last(), (THeard{"A", "up", 120, 11, TMouseButton::mbRight, 0}));
    EXPECT_EQ(Form.GetCaptureControl(), nullptr);
    Form.MouseMoveAt(0, 130, 22);
    EXPECT_EQ(Last(), (THeard{"C", "move", 5, 7, TMouseButton::mbLeft, 0}));
}

TEST_F(MouseInputTest, PressOnTheFormCapturesForTheForm) {
    Form.MouseDownAt(TMouseButton::mbLeft, ssLeft, 5, 90);
    Form.MouseMoveAt(ssLeft, 20, 20);  // over A
    EXPECT_EQ(Last(), (THeard{"form", "move", 20, 20, TMouseButton::mbLeft, ssLeft}));
    Form.MouseUpAt(TMouseButton::mbLeft, 0, 20, 20);
    EXPECT_EQ(Last(), (THeard{"form", "up", 20, 20, TMouseButton::mbLeft, 0}));
}

TEST_F(MouseInputTest, ReleaseWithoutAPressGoesToTheControlUnderThePointer) {
    // Pressed outside the window, released over B.
    Form.MouseUpAt(TMouseButton::mbLeft, 0, 100, 60);
    EXPECT_EQ(Last(), (THeard{"B", "up", 50, 30, TMouseButton::mbLeft, 0}));
    EXPECT_EQ(Form.GetCaptureControl(), nullptr);
}

TEST_F(MouseInputTest, ControlLeavingTheFormDuringADragTakesTheCaptureWithIt) {
    // Freed by its own mouse-down handler, and a panel taken off the form with its child.
    auto* doomed = new TPaintBox(&Form);
    Place(*doomed, &Form, 0, 80, 20, 20);
    doomed->OnMouseDown = [doomed](TObject*, TMouseButton, TShiftState, int, int) {
        delete doomed;
    };
    Form.MouseDownAt(TMouseButton::mbLeft, ssLeft, 5, 85);
    EXPECT_EQ(Form.GetCaptureControl(), nullptr);
    Form.MouseMoveAt(ssLeft, 20, 20);
    EXPECT_EQ(Last(), (THeard{"A", "move", 10, 10, TMouseButton::mbLeft, ssLeft}));
    Form.MouseUpAt(TMouseButton::mbLeft, 0, 20, 20);

    Form.MouseDownAt(TMouseButton::mbLeft, ssLeft, 130, 20);
    EXPECT_EQ(Form.GetCaptureControl(), &C);
    Panel.SetParent(nullptr);
    EXPECT_EQ(Form.GetCaptureControl(), nullptr);
    Form.MouseMoveAt(ssLeft, 20, 20);
    EXPECT_EQ(Last().Who, "A");
}

TEST_F(MouseInputTest, PointerShapeIsTheOneTheControlUnderItOrTheCapturingOneAsksFor) {
    A.SetCursor(crSizeWE);
    C.SetCursor(crSizeNS);
    Panel.SetCursor(crSizeNWSE);
    EXPECT_EQ(Form.CursorAt(20, 20), crSizeWE);
    EXPECT_EQ(Form.CursorAt(55, 35), crArrow) << "B asks for nothing: the form's default";
    EXPECT_EQ(Form.CursorAt(130, 20), crSizeNS);
    EXPECT_EQ(Form.CursorAt(150, 50), crSizeNWSE);
    Panel.SetCursor(crDefault);
    Form.SetCursor(crSizeNESW);
    EXPECT_EQ(Form.CursorAt(150, 50), crSizeNESW) << "a control without one shows its parent's";
    EXPECT_EQ(Form.CursorAt(55, 35), crSizeNESW);

    Form.MouseDownAt(TMouseButton::mbLeft, ssLeft, 20, 20);
    EXPECT_EQ(Form.CursorAt(130, 20), crSizeWE) << "during a drag: the capturing control's";
    Form.MouseUpAt(TMouseButton::mbLeft, 0, 130, 20);
    EXPECT_EQ(Form.CursorAt(130, 20), crSizeNS);
}

TEST(MouseInputFreeTest, FreedControlIsRepaintedAwayOnceTheFormPaints) {
    Screen.SetPixelsPerInch(96);
    TForm form(nullptr);
    form.SetBounds(0, 0, 80, 60);
    const TColor background = form.GetColor();
    // A paint box made at run time, owned by the form, drawn on directly (not in a paint
    // handler): what it drew is only pixels on the form's surface.
    auto* box = new TPaintBox(&form);
    box->SetParent(&form);
    box->SetBounds(0, 0, 79, 59);
    form.PaintIfInvalid();
    auto& image = dynamic_cast<TImageDevice&>(form.GetSurface());
    EXPECT_EQ(image.PixelAt(30, 30), background) << "a paint box paints nothing of its own";
    EXPECT_FALSE(form.NeedsPaint());

    TCanvas& canvas = box->GetCanvas();
    canvas.Pen.Color = Red;
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Rectangle(10, 10, 50, 40);
    ASSERT_EQ(image.PixelAt(10, 20), Red);
    EXPECT_FALSE(form.NeedsPaint()) << "drawing on a canvas invalidates nothing";

    delete box;
    EXPECT_TRUE(form.NeedsPaint());
    EXPECT_TRUE(form.GetControls().empty());
    form.PaintIfInvalid();
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) ASSERT_EQ(image.PixelAt(x, y), background) << x << "," << y;
}

}  // namespace
