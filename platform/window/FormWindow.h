#pragma once
// A desktop window that shows a form, over SDL2: the form's image surface on screen, the
// mouse handed to the form as a window system hands it over, and the pointer shape the form
// asks for. The form is painted when the window has handled the input it has, as a window
// system paints when its queue is empty.
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/core/Error.h"

namespace barcd {

class TForm;

class EWindowError : public EError {
public:
    explicit EWindowError(const std::string& message) : EError(TErrorKind::Window, message) {}
};

class TFormWindow {
public:
    // Opens a window of the form's size with that title and paints the form into it.
    // EWindowError with the window system's reason when there is no display to open it on,
    // or the form has no image surface to show. The form must outlive the window.
    TFormWindow(TForm& form, const std::string& title);
    ~TFormWindow();
    TFormWindow(const TFormWindow&) = delete;
    TFormWindow& operator=(const TFormWindow&) = delete;

    // Hands input to the form until the window is closed (its close button, or Escape). A
    // button still held then is released where the pointer was last seen, so a drag ends as
    // it was shown and nothing of it is left on the form.
    void Run();

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl;
};

}  // namespace barcd
