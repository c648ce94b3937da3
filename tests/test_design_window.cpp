// barcd design in a real window on a virtual X server (Xvfb), driven with xdotool: a control
// moved and resized, the pointer shapes over its grab zones, a close during a drag, the
// bounds written back with the old file kept; and no window, and no change, without a
// display. The window tests are skipped when Xvfb or xdotool is missing or cannot start.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

using namespace barcd::test;
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto StartTimeout = std::chrono::seconds(15);
constexpr auto ExitTimeout = std::chrono::seconds(20);

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool OnPath(const std::string& program) {
    return RunCommand("command -v " + ShellQuote(program) + " >/dev/null").ExitCode == 0;
}

// A child process, killed and reaped when it goes out of scope.
class TChild {
public:
    TChild() = default;
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;
    ~TChild() { Kill(); }

    // Runs argv with the environment changed as given ("NAME=value" sets, "NAME" unsets),
    // standard output and error into files; keepFd stays open in the child.
    void Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& outPath, const std::string& errPath, int keepFd = -1) {
        Pid = ::fork();
        if (Pid != 0) return;
        for (const std::string& e : env) {
            const auto eq = e.find('=');
            if (eq == std::string::npos) ::unsetenv(e.c_str());
            else ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        for (int fd = 3; fd < 256; ++fd)
            if (fd != keepFd) ::close(fd);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }

    // The exit code once the process has ended by itself, -1 when it did not end in time.
    int Wait(std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        while (Pid > 0) {
            int status = 0;
            if (::waitpid(Pid, &status, WNOHANG) == Pid) {
                Pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (Clock::now() > deadline) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    void Kill() {
        if (Pid <= 0) return;
        ::kill(Pid, SIGKILL);
        ::waitpid(Pid, nullptr, 0);
        Pid = -1;
    }

private:
    pid_t Pid = -1;
};

// A virtual X server on a display number it picks itself (-displayfd), so that tests
// running side by side never race for one.
class TXvfb {
public:
    // False, with the reason, when it cannot start.
    bool Start(const std::string& dir, std::string* why) {
        int fds[2];
        if (::pipe(fds) != 0) {
            *why = "no pipe";
            return false;
        }
        LogPath = dir + "/xvfb.log";
        Server.Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "800x600x24",
                      "-nolisten", "tcp"},
                     {}, "/dev/null", LogPath, fds[1]);
        ::close(fds[1]);
        std::string number;
        const auto deadline = Clock::now() + StartTimeout;
        while (Clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char c;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (number.empty()) {
            *why = "Xvfb did not start: " + ReadAll(LogPath);
            return false;
        }
        DisplayName = ":" + number;
        return true;
    }
    std::string DisplayName;

private:
    std::string LogPath;
    TChild Server;  // killed when the test ends, passed or not
};

// What the X server shows: the pointer shape's name (XFixes) and a window's pixels. The X
// libraries are loaded at run time, so that no other test program links them.
class TScreenProbe {
public:
    explicit TScreenProbe(const std::string& display) {
        X11 = ::dlopen("libX11.so.6", RTLD_NOW);
        Xfixes = ::dlopen("libXfixes.so.3", RTLD_NOW);
        if (!X11 || !Xfixes) return;
        auto open = Symbol<Display* (*)(const char*)>(X11, "XOpenDisplay");
        auto onError = Symbol<XErrorHandler (*)(XErrorHandler)>(X11, "XSetErrorHandler");
        CloseDisplay = Symbol<int (*)(Display*)>(X11, "XCloseDisplay");
        Free = Symbol<int (*)(void*)>(X11, "XFree");
        AtomName = Symbol<char* (*)(Display*, Atom)>(X11, "XGetAtomName");
        GetImage = Symbol<XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned,
                                      unsigned long, int)>(X11, "XGetImage");
        GetCursor = Symbol<XFixesCursorImage* (*)(Display*)>(Xfixes, "XFixesGetCursorImage");
        InternAtom = Symbol<Atom (*)(Display*, const char*, Bool)>(X11, "XInternAtom");
        SendEvent = Symbol<Status (*)(Display*, Window, Bool, long, XEvent*)>(X11, "XSendEvent");
        Flush = Symbol<int (*)(Display*)>(X11, "XFlush");
        if (!open || !onError || !CloseDisplay || !Free || !AtomName || !GetImage || !GetCursor ||
            !InternAtom || !SendEvent || !Flush)
            return;
        // An X error fails the request, not the test program.
        onError([](Display*, XErrorEvent*) { return 0; });
        Dpy = open(display.c_str());
    }
    ~TScreenProbe() {
        if (Dpy) CloseDisplay(Dpy);
        if (Xfixes) ::dlclose(Xfixes);
        if (X11) ::dlclose(X11);
    }
    bool Ok() const { return Dpy != nullptr; }

    std::string CursorName() {
        XFixesCursorImage* image = GetCursor(Dpy);
        if (!image) return "";
        std::string name;
        if (image->atom) {
            if (char* n = AtomName(Dpy, image->atom)) {
                name = n;
                Free(n);
            }
        }
        Free(image);
        return name;
    }

    // The pixel at (x, y) of a window as 0xRRGGBB; -1 when it cannot be read.
    long PixelAt(const std::string& window, int x, int y) {
        XImage* image = GetImage(Dpy, std::stoul(window), x, y, 1, 1, ~0UL, ZPixmap);
        if (!image) return -1;
        const long pixel = static_cast<long>(image->f.get_pixel(image, 0, 0) & 0xFFFFFF);
        image->f.destroy_image(image);
        return pixel;
    }

    // What a window manager sends when the window's close button is clicked.
    void PressCloseButton(const std::string& window) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = std::stoul(window);
        e.xclient.message_type = InternAtom(Dpy, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(InternAtom(Dpy, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        SendEvent(Dpy, e.xclient.window, False, NoEventMask, &e);
        Flush(Dpy);
    }

private:
    template <typename F>
    static F Symbol(void* library, const char* name) {
        return reinterpret_cast<F>(::dlsym(library, name));
    }

    void* X11 = nullptr;
    void* Xfixes = nullptr;
    Display* Dpy = nullptr;
    int (*CloseDisplay)(Display*) = nullptr;
    int (*Free)(void*) = nullptr;
    char* (*AtomName)(Display*, Atom) = nullptr;
    XImage* (*GetImage)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long,
                        int) = nullptr;
    XFixesCursorImage* (*GetCursor)(Display*) = nullptr;
    Atom (*InternAtom)(Display*, const char*, Bool) = nullptr;
    Status (*SendEvent)(Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*Flush)(Display*) = nullptr;
};

// Polls until done() holds, for at most a few seconds: the window answers input in its own
// time.
template <typename F>
bool Eventually(F done) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The shape a cursor name stands for; X cursor themes know several names for each.
std::string ShapeOf(const std::string& name) {
    static const std::vector<std::pair<std::string, std::set<std::string>>> shapes = {
        {"arrow", {"left_ptr", "default", "arrow"}},
        {"west-east", {"sb_h_double_arrow", "ew-resize", "size_hor", "h_double_arrow"}},
        {"north-south", {"sb_v_double_arrow", "ns-resize", "size_ver", "v_double_arrow"}},
        {"northwest-southeast",
         {"top_left_corner", "bottom_right_corner", "nwse-resize", "size_fdiag"}},
        {"northeast-southwest",
         {"top_right_corner", "bottom_left_corner", "nesw-resize", "size_bdiag"}},
    };
    for (const auto& [shape, names] : shapes)
        if (names.count(name)) return shape;
    return "unknown cursor '" + name + "'";
}

// The example label form and its sample database, laid out as the example expects
// (../out/sample.db beside the form's folder).
struct TFormCopy {
    explicit TFormCopy(const std::string& name) : Dir(TempDir(name)) {
        fs::create_directories(Dir + "/forms");
        fs::create_directories(Dir + "/out");
        MakeSampleDatabase(Dir + "/out");
        fs::copy_file(ExampleFile("label-form.json"), Form);
        Original = ReadAll(Form);
    }
    std::string Dir;
    std::string Form = Dir + "/forms/label-form.json";
    std::string Original;

    // The saved properties of the named component.
    json Properties(const std::string& component) const {
        const json doc = json::parse(ReadAll(Form));
        for (const json& child : doc["object"]["children"])
            if (child["name"] == component) return child["properties"];
        ADD_FAILURE() << component << " is not in the saved form";
        return json::object();
    }
};

// A form copy, a virtual X server and barcd design running on it.
class DesignWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
        if (!OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
        Copy = std::make_unique<TFormCopy>(
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::string why;
        if (!Server.Start(Copy->Dir, &why)) GTEST_SKIP() << why;
    }

    // Starts barcd design on the copy and waits for its window; the window's id.
    std::string Open(const std::vector<std::string>& more = {}) {
        std::vector<std::string> argv = {BARCD_EXE, "design", Copy->Form};
        argv.insert(argv.end(), more.begin(), more.end());
        OutPath = Copy->Dir + "/design.out";
        ErrPath = Copy->Dir + "/design.err";
        Design.Start(argv, {"DISPLAY=" + Server.DisplayName, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
                     OutPath, ErrPath);
        const TCommandResult found =
            Xdotool("search --sync --onlyvisible --name 'barcd design: label-form.json'",
                    /*timeoutSeconds=*/15);
        std::string id = found.Out.substr(0, found.Out.find('\n'));
        EXPECT_FALSE(id.empty()) << "no window appeared: " << found.Err << ReadAll(ErrPath);
        return id;
    }

    TCommandResult Xdotool(const std::string& arguments, int timeoutSeconds = 10) {
        return RunCommand("DISPLAY=" + Server.DisplayName + " timeout " +
                          std::to_string(timeoutSeconds) + " xdotool " + arguments);
    }

    // Waits for barcd to end once its window was told to close; its exit code.
    int Ended() {
        const int code = Design.Wait(ExitTimeout);
        if (code == -1) ADD_FAILURE() << "barcd design did not end when its window was closed";
        return code;
    }

    // Closes the window with Escape.
    int Close() {
        Xdotool("key Escape");
        return Ended();
    }

    std::unique_ptr<TFormCopy> Copy;
    TXvfb Server;
    TChild Design;
    std::string OutPath;
    std::string ErrPath;
};

// The window lies at the form's origin: window coordinates are form coordinates. Number, the
// Code 39 control that keeps its size, starts at (16, 120), 300 × 60.
TEST_F(DesignWindowTest, DragAndRightEdgeResizeAreWrittenBackWithTheOldFileKept) {
    const std::string shot = Copy->Dir + "/shot.png";
    const std::string w = Open({"--screenshot", shot});
    ASSERT_FALSE(w.empty());
    // Move by (+15, −5) in steps from a point inside it; its right edge is then at 331 and
    // its right grab zone (more than Width − 7 from its left) at 325..330.
    TCommandResult r = Xdotool("mousemove --window " + w + " 116 150 mousedown 1 "
                               "mousemove --window " + w + " 121 148 "
                               "mousemove --window " + w + " 126 146 "
                               "mousemove --window " + w + " 131 145 mouseup 1 "
                               "mousemove --window " + w + " 327 140 mousedown 1 "
                               "mousemove --window " + w + " 337 140 "
                               "mousemove --window " + w + " 347 140 "
                               "mousemove --window " + w + " 357 140 mouseup 1");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    ASSERT_EQ(Close(), 0) << ReadAll(ErrPath);

    const json number = Copy->Properties("Number");
    EXPECT_EQ(number["Left"], 31);
    EXPECT_EQ(number["Top"], 115);
    EXPECT_EQ(number["Width"], 330);
    EXPECT_EQ(number["Height"], 60);
    const json code = Copy->Properties("Code");
    EXPECT_EQ(code["Left"], 16);
    EXPECT_EQ(code["Top"], 16);
    EXPECT_EQ(ReadAll(Copy->Form + ".bak"), Copy->Original);
    EXPECT_NE(ReadAll(OutPath).find("Saved"), std::string::npos) << ReadAll(OutPath);

    // The screenshot is the form as the saved file paints it: nothing of the drags is left.
    ASSERT_TRUE(fs::exists(shot));
    const std::string fresh = Copy->Dir + "/fresh.png";
    r = RunBarcd("form " + ShellQuote(Copy->Form) + " -o " + ShellQuote(fresh));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(ReadAll(shot), ReadAll(fresh));
    // Read back, the saved file is a form like any other.
    r = RunBarcd("form " + ShellQuote(Copy->Form) + " --save " +
                 ShellQuote(Copy->Dir + "/again.json"));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
}

// Closed with its close button, the window leaves the file alone when nothing moved.
TEST_F(DesignWindowTest, PointerShowsWhatAPressWouldGrabAndHoveringChangesNothing) {
    const std::string w = Open();
    ASSERT_FALSE(w.empty());
    TScreenProbe probe(Server.DisplayName);
    if (!probe.Ok()) GTEST_SKIP() << "the X libraries cannot be loaded to read the pointer";
    struct TCase {
        int X, Y;
        const char* Shape;
    };
    // Number at (16, 120), 300 × 60: left zone x < 19, right x > 309, top y < 123, bottom
    // y > 173.
    const TCase cases[] = {
        {116, 150, "arrow"},         {313, 150, "west-east"},
        {17, 150, "west-east"},      {116, 121, "north-south"},
        {116, 178, "north-south"},   {17, 121, "northwest-southeast"},
        {314, 178, "northwest-southeast"}, {314, 121, "northeast-southwest"},
        {17, 178, "northeast-southwest"},  {400, 280, "arrow"},
    };
    for (const TCase& c : cases) {
        ASSERT_EQ(Xdotool("mousemove --window " + w + " " + std::to_string(c.X) + " " +
                          std::to_string(c.Y)).ExitCode, 0);
        std::string shape;
        Eventually([&] { return (shape = ShapeOf(probe.CursorName())) == c.Shape; });
        EXPECT_EQ(shape, c.Shape) << "at " << c.X << "," << c.Y;
    }
    probe.PressCloseButton(w);
    ASSERT_EQ(Ended(), 0) << ReadAll(ErrPath);
    EXPECT_NE(ReadAll(OutPath).find("Nothing moved"), std::string::npos) << ReadAll(OutPath);
    EXPECT_EQ(ReadAll(Copy->Form), Copy->Original);
    EXPECT_FALSE(fs::exists(Copy->Form + ".bak"));
}

// While the button is held the window shows the rubber band at the proposed bounds; Escape
// then ends the drag where the band shows it, and the drag's overlay is not written to the
// file.
TEST_F(DesignWindowTest, ClosingDuringADragEndsItAsTheRubberBandShowsIt) {
    const std::string w = Open();
    ASSERT_FALSE(w.empty());
    TScreenProbe probe(Server.DisplayName);
    ASSERT_EQ(Xdotool("mousemove --window " + w + " 116 150 mousedown 1 "
                      "mousemove --window " + w + " 126 160 "
                      "mousemove --window " + w + " 136 170").ExitCode, 0);
    if (probe.Ok()) {
        // Proposed bounds (36, 140)-(336, 200): the band in the control's colour, white,
        // where the control is not; the form's own colour just beside it.
        constexpr long White = 0xFFFFFF;
        constexpr long FormColour = 0xF0F0F0;
        EXPECT_TRUE(Eventually([&] { return probe.PixelAt(w, 336, 150) == White; }))
            << std::hex << probe.PixelAt(w, 336, 150);
        EXPECT_EQ(probe.PixelAt(w, 100, 200), White);
        EXPECT_EQ(probe.PixelAt(w, 340, 150), FormColour);
        EXPECT_EQ(probe.PixelAt(w, 100, 204), FormColour);
    }
    const int code = Close();
    Xdotool("mouseup 1");
    ASSERT_EQ(code, 0) << ReadAll(ErrPath);
    const json number = Copy->Properties("Number");
    EXPECT_EQ(number["Left"], 36);
    EXPECT_EQ(number["Top"], 140);
    const json doc = json::parse(ReadAll(Copy->Form));
    std::vector<std::string> classes;
    for (const json& child : doc["object"]["children"]) classes.push_back(child["class"]);
    EXPECT_EQ(classes, (std::vector<std::string>{"TSQLiteQuery", "TDataSource", "TPrintBarcode",
                                                 "TPrintBarcode"}));
}

// Without a display, or with a form that cannot be read, nothing opens and nothing changes.
TEST(DesignWithoutWindow, FailsWithOneClearLineAndLeavesTheFileAlone) {
    struct TCase {
        const char* Name;
        const char* Environment;
        bool WithDatabase;
        const char* Error;
    };
    const TCase cases[] = {
        {"no-display", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", true,
         "barcd: cannot open a window: no display (DISPLAY is not set)\n"},
        // No X server listens on display 9999.
        {"dead-display", "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:9999", true,
         "barcd: cannot open a window: "},
        // The data set opens before any window: its error comes first.
        {"no-database", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", false,
         "no such database file"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFormCopy copy(std::string("design-") + c.Name);
        if (!c.WithDatabase) fs::remove(copy.Dir + "/out/sample.db");
        const std::string shot = copy.Dir + "/shot.png";
        const TCommandResult r =
            // A window opened somewhere unseen would wait for input for ever.
            RunCommand(std::string(c.Environment) + " timeout 20 " + ShellQuote(BARCD_EXE) +
                       " design " +
                       ShellQuote(copy.Form) + " --screenshot " + ShellQuote(shot));
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_NE(r.Err.find(c.Error), std::string::npos) << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
        EXPECT_EQ(ReadAll(copy.Form), copy.Original);
        EXPECT_FALSE(fs::exists(copy.Form + ".bak"));
        EXPECT_FALSE(fs::exists(shot));
    }
}

}  // namespace
