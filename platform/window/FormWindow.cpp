#include "platform/window/FormWindow.h"

#include <SDL.h>
#include <dlfcn.h>

#include <array>
#include <cstdlib>
#include <type_traits>

#include "platform/controls/Controls.h"
#include "platform/graphics/ImageDevice.h"

namespace barcd {

namespace {

// SDL is loaded when a window is first shown, not with the program: only barcd design shows
// one, and SDL's libraries take longer to load than the rest of a symbol takes to draw.
struct TSdl {
    decltype(&SDL_CaptureMouse) CaptureMouse = nullptr;
    decltype(&SDL_CreateRenderer) CreateRenderer = nullptr;
    decltype(&SDL_CreateSystemCursor) CreateSystemCursor = nullptr;
    decltype(&SDL_CreateTexture) CreateTexture = nullptr;
    decltype(&SDL_CreateWindow) CreateWindow = nullptr;
    decltype(&SDL_DestroyRenderer) DestroyRenderer = nullptr;
    decltype(&SDL_DestroyTexture) DestroyTexture = nullptr;
    decltype(&SDL_DestroyWindow) DestroyWindow = nullptr;
    decltype(&SDL_FreeCursor) FreeCursor = nullptr;
    decltype(&SDL_GetError) GetError = nullptr;
    decltype(&SDL_GetModState) GetModState = nullptr;
    decltype(&SDL_Init) Init = nullptr;
    decltype(&SDL_PollEvent) PollEvent = nullptr;
    decltype(&SDL_Quit) Quit = nullptr;
    decltype(&SDL_RenderClear) RenderClear = nullptr;
    decltype(&SDL_RenderCopy) RenderCopy = nullptr;
    decltype(&SDL_RenderPresent) RenderPresent = nullptr;
    decltype(&SDL_SetCursor) SetCursor = nullptr;
    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_SetWindowSize) SetWindowSize = nullptr;
    decltype(&SDL_UpdateTexture) UpdateTexture = nullptr;
    decltype(&SDL_WaitEvent) WaitEvent = nullptr;
};

const TSdl& Sdl() {
    static const TSdl* api = []() -> const TSdl* {
        void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return nullptr;
        static TSdl loaded;
        bool complete = true;
        auto Load = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            complete = complete && function != nullptr;
        };
        TSdl& api = loaded;
        Load(api.CaptureMouse, "SDL_CaptureMouse");
        Load(api.CreateRenderer, "SDL_CreateRenderer");
        Load(api.CreateSystemCursor, "SDL_CreateSystemCursor");
        Load(api.CreateTexture, "SDL_CreateTexture");
        Load(api.CreateWindow, "SDL_CreateWindow");
        Load(api.DestroyRenderer, "SDL_DestroyRenderer");
        Load(api.DestroyTexture, "SDL_DestroyTexture");
        Load(api.DestroyWindow, "SDL_DestroyWindow");
        Load(api.FreeCursor, "SDL_FreeCursor");
        Load(api.GetError, "SDL_GetError");
        Load(api.GetModState, "SDL_GetModState");
        Load(api.Init, "SDL_Init");
        Load(api.PollEvent, "SDL_PollEvent");
        Load(api.Quit, "SDL_Quit");
        Load(api.RenderClear, "SDL_RenderClear");
        Load(api.RenderCopy, "SDL_RenderCopy");
        Load(api.RenderPresent, "SDL_RenderPresent");
        Load(api.SetCursor, "SDL_SetCursor");
        Load(api.SetHint, "SDL_SetHint");
        Load(api.SetWindowSize, "SDL_SetWindowSize");
        Load(api.UpdateTexture, "SDL_UpdateTexture");
        Load(api.WaitEvent, "SDL_WaitEvent");
        return complete ? &loaded : nullptr;
    }();
    if (api == nullptr)
        throw EWindowError("cannot load the window system library libSDL2-2.0.so.0 (package "
                           "libsdl2-2.0-0)");
    return *api;
}

std::string SdlReason() {
    const char* why = Sdl().GetError();
    return why && *why ? why : "no reason given";
}

// The platform's pointer shapes as the system's cursors; anything else shows the arrow.
constexpr std::array<std::pair<TCursor, SDL_SystemCursor>, 4> CursorShapes{{
    {crSizeWE, SDL_SYSTEM_CURSOR_SIZEWE},
    {crSizeNS, SDL_SYSTEM_CURSOR_SIZENS},
    {crSizeNWSE, SDL_SYSTEM_CURSOR_SIZENWSE},
    {crSizeNESW, SDL_SYSTEM_CURSOR_SIZENESW},
}};

SDL_SystemCursor SystemCursor(TCursor cursor) {
    for (const auto& [platform, system] : CursorShapes)
        if (platform == cursor) return system;
    return SDL_SYSTEM_CURSOR_ARROW;
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool ButtonOf(Uint8 sdlButton, TMouseButton* button) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: *button = TMouseButton::mbLeft; return true;
        case SDL_BUTTON_RIGHT: *button = TMouseButton::mbRight; return true;
        case SDL_BUTTON_MIDDLE: *button = TMouseButton::mbMiddle; return true;
        default: return false;  // the side buttons mean nothing to a form
    }
}

TShiftState ButtonFlag(TMouseButton button) {
    switch (button) {
        case TMouseButton::mbLeft: return ssLeft;
        case TMouseButton::mbRight: return ssRight;
        case TMouseButton::mbMiddle: return ssMiddle;
    }
    return 0;
}

TShiftState KeyFlags() {
    const SDL_Keymod mod = Sdl().GetModState();
    TShiftState shift = 0;
    if (mod & KMOD_SHIFT) shift |= ssShift;
    if (mod & KMOD_ALT) shift |= ssAlt;
    if (mod & KMOD_CTRL) shift |= ssCtrl;
    return shift;
}

}  // namespace

struct TFormWindow::TImpl {
    TForm& Form;
    bool VideoUp = false;
    SDL_Window* Window = nullptr;
    SDL_Renderer* Renderer = nullptr;
    SDL_Texture* Texture = nullptr;
    int TextureWidth = 0;
    int TextureHeight = 0;
    std::array<SDL_Cursor*, SDL_NUM_SYSTEM_CURSORS> Cursors{};
    SDL_SystemCursor Shown = SDL_NUM_SYSTEM_CURSORS;
    TShiftState Held = 0;  // the buttons pressed in this window and not yet released
    TPoint Last{0, 0};     // where the pointer was last seen, in form coordinates
    bool Running = true;
    bool Dirty = true;     // the surface may differ from what the window shows

    explicit TImpl(TForm& form) : Form(form) {}

    ~TImpl() {
        if (Held) Sdl().CaptureMouse(SDL_FALSE);
        for (SDL_Cursor* cursor : Cursors)
            if (cursor) Sdl().FreeCursor(cursor);
        if (Texture) Sdl().DestroyTexture(Texture);
        if (Renderer) Sdl().DestroyRenderer(Renderer);
        if (Window) Sdl().DestroyWindow(Window);
        if (VideoUp) Sdl().Quit();
    }

    TImageDevice& Image() {
        auto* image = dynamic_cast<TImageDevice*>(&Form.GetSurface());
        if (!image)
            throw EWindowError(Form.SurfaceProblem().empty() ? "the form's surface is not an image"
                                                             : Form.SurfaceProblem());
        return *image;
    }

    void Show(const std::string& title) {
        const TImageDevice::TPixels pixels = Image().Pixels();
        // The terminal's Ctrl-C stays with the program; the screen saver may still run.
        Sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        Sdl().SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        // The click that activates the window is a press like any other.
        Sdl().SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        const std::string x11 = Environment("DISPLAY");
        const std::string wayland = Environment("WAYLAND_DISPLAY");
        if (Environment("SDL_VIDEODRIVER").empty()) {
            // Only a window on a display will do: SDL would otherwise fall back to drawing
            // off-screen, or on the console's frame buffer, and wait for input that never comes.
            if (x11.empty() && wayland.empty())
                throw EWindowError("no display (DISPLAY is not set)");
            Sdl().SetHint(SDL_HINT_VIDEODRIVER, x11.empty()       ? "wayland"
                                              : wayland.empty() ? "x11"
                                                                : "x11,wayland");
        }
        if (Sdl().Init(SDL_INIT_VIDEO) != 0)
            throw EWindowError(SdlReason() + (x11.empty() ? "" : " (DISPLAY is " + x11 + ")"));
        VideoUp = true;
        Window = Sdl().CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  pixels.Width, pixels.Height, SDL_WINDOW_SHOWN);
        if (!Window) throw EWindowError(SdlReason());
        Renderer = Sdl().CreateRenderer(Window, -1, 0);
        if (!Renderer) Renderer = Sdl().CreateRenderer(Window, -1, SDL_RENDERER_SOFTWARE);
        if (!Renderer) throw EWindowError(SdlReason());
        SetCursor(crArrow);
        PaintPending();
    }

    void Present() {
        const TImageDevice::TPixels pixels = Image().Pixels();
        if (!Texture || pixels.Width != TextureWidth || pixels.Height != TextureHeight) {
            if (Texture) Sdl().DestroyTexture(Texture);
            Texture = Sdl().CreateTexture(Renderer, SDL_PIXELFORMAT_RGB888,
                                        SDL_TEXTUREACCESS_STREAMING, pixels.Width, pixels.Height);
            if (!Texture) throw EWindowError("the window cannot show the form: " + SdlReason());
            TextureWidth = pixels.Width;
            TextureHeight = pixels.Height;
            Sdl().SetWindowSize(Window, pixels.Width, pixels.Height);
        }
        // Cairo's RGB24 words are SDL's RGB888: 32 bits each, red in bits 16 to 23.
        Sdl().UpdateTexture(Texture, nullptr, pixels.Data, pixels.Stride);
        Sdl().RenderClear(Renderer);
        Sdl().RenderCopy(Renderer, Texture, nullptr, nullptr);
        Sdl().RenderPresent(Renderer);
    }

    // Paints what is invalid (again, a few times at most, for controls that size themselves
    // while painting).
    void PaintInvalid() {
        for (int pass = 0; pass < 4 && Form.NeedsPaint(); ++pass) {
            Form.PaintIfInvalid();
            Dirty = true;
        }
    }

    // ... and shows the result.
    void PaintPending() {
        PaintInvalid();
        if (!Dirty) return;
        Present();
        Dirty = false;
    }

    void SetCursor(TCursor cursor) {
        const SDL_SystemCursor shape = SystemCursor(cursor);
        if (shape == Shown) return;
        if (!Cursors[shape]) Cursors[shape] = Sdl().CreateSystemCursor(shape);
        if (!Cursors[shape]) return;  // the pointer keeps its shape; nothing else depends on it
        Sdl().SetCursor(Cursors[shape]);
        Shown = shape;
    }

    void Press(TMouseButton button, int x, int y) {
        if (!Held) Sdl().CaptureMouse(SDL_TRUE);  // moves outside the window still arrive
        Held |= ButtonFlag(button);
        Last = {x, y};
        Form.MouseDownAt(button, KeyFlags() | Held, x, y);
    }

    void Release(TMouseButton button, int x, int y) {
        Held &= ~ButtonFlag(button);
        if (!Held) Sdl().CaptureMouse(SDL_FALSE);
        Last = {x, y};
        Form.MouseUpAt(button, KeyFlags() | Held, x, y);
    }

    void Handle(const SDL_Event& e) {
        // What a control draws straight onto the surface (a drag's rubber band) must land on
        // a painted form, or the late paint of an earlier change would wipe it out again.
        if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP ||
            e.type == SDL_MOUSEMOTION)
            PaintInvalid();
        TMouseButton button{};
        switch (e.type) {
            case SDL_QUIT: Running = false; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) Running = false;
                else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) Dirty = true;
                break;
            case SDL_KEYDOWN:
                if (e.key.keysym.sym == SDLK_ESCAPE) Running = false;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (!ButtonOf(e.button.button, &button)) break;
                Press(button, e.button.x, e.button.y);
                Dirty = true;
                SetCursor(Form.CursorAt(e.button.x, e.button.y));
                break;
            case SDL_MOUSEBUTTONUP:
                // A release of a press the window did not see is not the form's.
                if (!ButtonOf(e.button.button, &button) || !(Held & ButtonFlag(button))) break;
                Release(button, e.button.x, e.button.y);
                Dirty = true;
                SetCursor(Form.CursorAt(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                Last = {e.motion.x, e.motion.y};
                Form.MouseMoveAt(KeyFlags() | Held, e.motion.x, e.motion.y);
                Dirty = true;  // a drag draws its rubber band straight onto the surface
                SetCursor(Form.CursorAt(e.motion.x, e.motion.y));
                break;
            default: break;
        }
    }

    void Run() {
        while (Running) {
            SDL_Event e;
            if (!Sdl().WaitEvent(&e)) throw EWindowError("the window stopped: " + SdlReason());
            Handle(e);
            while (Running && Sdl().PollEvent(&e)) Handle(e);
            PaintPending();
        }
        for (TMouseButton button : {TMouseButton::mbLeft, TMouseButton::mbRight,
                                    TMouseButton::mbMiddle})
            if (Held & ButtonFlag(button)) Release(button, Last.X, Last.Y);
        PaintPending();
    }
};

TFormWindow::TFormWindow(TForm& form, const std::string& title)
    : Impl(std::make_unique<TImpl>(form)) {
    Impl->Show(title);
}

TFormWindow::~TFormWindow() = default;

void TFormWindow::Run() { Impl->Run(); }

}  // namespace barcd
