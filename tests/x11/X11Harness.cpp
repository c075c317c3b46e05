#include "tests/x11/X11Harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/Exception.h"
#include "base/RectList.h"
#include "desktop/x11/X11Guards.h"
#include "desktop/x11/X11Image.h"

extern char** environ;

namespace {

struct TTestWindow {
    TTestWindow(Display* display, Window handle, ScopedXImage image, TRect bounds)
        : Handle(display, handle), Image(std::move(image)), Bounds(bounds)
    {
    }
    ScopedXWindow Handle;
    ScopedXImage Image;  // the whole client area, painted once, put back wherever it is exposed
    TRect Bounds;
    int PaintCount = 0;
};

}  // namespace

struct TX11Harness::TImpl {
    explicit TImpl(const std::string& name)
        : Desktop(name.c_str()),
          Connection(name.c_str()),
          ScreenNumber(DefaultScreen(Connection.Get())),
          Format(*DefaultVisual(Connection.Get(), ScreenNumber), DefaultDepth(Connection.Get(), ScreenNumber))
    {
    }
    Display* Get() const { return Connection.Get(); }
    Window Root() const { return RootWindow(Get(), ScreenNumber); }

    // A window's whole client area as paint gives it, in the screen's format.
    ScopedXImage PaintedImage(const TRect& bounds, const TDesktopHarness::TPaint& paint)
    {
        TPixelBuffer pixels(bounds.Width(), bounds.Height());
        for (int32_t y = 0; y < pixels.Height(); ++y) {
            for (int32_t x = 0; x < pixels.Width(); ++x) {
                pixels.View().At(x, y) = paint(x, y);
            }
        }
        return ImageFromPixels(Get(), DefaultVisual(Get(), ScreenNumber), DefaultDepth(Get(), ScreenNumber), Format,
                               pixels.View(), pixels.View().Bounds());
    }

    TX11Desktop Desktop;
    ScopedXDisplay Connection;
    int ScreenNumber;
    TX11PixelFormat Format;
    std::vector<std::unique_ptr<TTestWindow>> Windows;
};

std::string TX11Harness::TestDisplay()
{
    const char* name = std::getenv("WALKER_TEST_DISPLAY");
    if (!name || !*name) {
        throw std::runtime_error(
            "WALKER_TEST_DISPLAY is not set: the X11 tests draw on a private X server; run them through "
            "tools/x11-session.sh");
    }
    return name;
}

TX11Harness::TX11Harness(const std::string& displayName) : impl_(std::make_unique<TImpl>(displayName)) {}

TX11Harness::~TX11Harness()
{
    impl_->Windows.clear();
    XSync(impl_->Get(), False);
}

TX11Desktop& TX11Harness::Surface() { return impl_->Desktop; }

void TX11Harness::AddWindow(const TRect& bounds, TPaint paint)
{
    Display* display = impl_->Get();
    ScopedXImage image = impl_->PaintedImage(bounds, paint);

    // No background, so that the server leaves a repaint wholly to the window, as a window that
    // erases nothing on Windows does; override-redirect puts it exactly at bounds.
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;
    attributes.override_redirect = True;
    attributes.event_mask = ExposureMask;
    const Window handle = XCreateWindow(display, impl_->Root(), bounds.Left, bounds.Top,
                                        static_cast<unsigned>(bounds.Width()), static_cast<unsigned>(bounds.Height()),
                                        0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWBackPixmap | CWOverrideRedirect | CWEventMask, &attributes);
    impl_->Windows.push_back(std::make_unique<TTestWindow>(display, handle, std::move(image), bounds));
    XMapRaised(display, handle);
    impl_->Connection.Check("Showing a test window");
    ProcessMessages();
}

void TX11Harness::MoveWindow(size_t window, TPoint to)
{
    TTestWindow& target = *impl_->Windows.at(window);
    XMoveWindow(impl_->Get(), target.Handle.Get(), to.X, to.Y);
    // The server moves what the window showed along with it, the walker's drawing over it included.
    XClearArea(impl_->Get(), target.Handle.Get(), 0, 0, 0, 0, True);
    target.Bounds = ::Bounds(to.X, to.Y, target.Bounds.Width(), target.Bounds.Height());
    impl_->Connection.Check("Moving a test window");
    ProcessMessages();
}

void TX11Harness::RemoveWindow(size_t window)
{
    impl_->Windows.at(window).reset();
    impl_->Connection.Check("Closing a test window");
    ProcessMessages();
}

void TX11Harness::SetWindowPaint(size_t window, TPaint paint, const TRect& area)
{
    TTestWindow& target = *impl_->Windows.at(window);
    target.Image = impl_->PaintedImage(target.Bounds, paint);
    const TRect part = Intersection(area, target.Bounds);
    if (!part.IsEmpty()) {
        XClearArea(impl_->Get(), target.Handle.Get(), part.Left - target.Bounds.Left, part.Top - target.Bounds.Top,
                   static_cast<unsigned>(part.Width()), static_cast<unsigned>(part.Height()), True);
    }
    impl_->Connection.Check("Repainting a test window");
    ProcessMessages();
}

void TX11Harness::SetCursorPos(TPoint p)
{
    XWarpPointer(impl_->Get(), None, impl_->Root(), 0, 0, 0, 0, p.X, p.Y);
    impl_->Connection.Check("Moving the pointer");
}

bool TX11Harness::HandleEvents()
{
    Display* display = impl_->Get();
    bool handled = false;
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        handled = true;
        if (event.type != Expose) {
            continue;
        }
        const XExposeEvent& expose = event.xexpose;
        for (auto& window : impl_->Windows) {
            if (!window || window->Handle.Get() != expose.window) {
                continue;
            }
            XPutImage(display, expose.window, DefaultGC(display, impl_->ScreenNumber), window->Image.Get(), expose.x,
                      expose.y, expose.x, expose.y, static_cast<unsigned>(expose.width),
                      static_cast<unsigned>(expose.height));
            // The last Expose of a series ends one paint, as WM_PAINT covers its whole update region.
            if (expose.count == 0) {
                ++window->PaintCount;
            }
        }
    }
    return handled;
}

void TX11Harness::ProcessMessages()
{
    // Once both connections are synced, every Expose the desktop's requests caused is in our
    // queue, and our own painting causes none; so a round that finds no event means settled.
    for (int round = 0; round < 50; ++round) {
        impl_->Desktop.Sync();
        impl_->Connection.Check("Painting the test windows");
        if (!HandleEvents()) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    throw std::runtime_error("the test windows kept receiving events");
}

int TX11Harness::PaintCount(size_t window) { return impl_->Windows.at(window)->PaintCount; }

std::vector<TRect> TX11Harness::PendingRepaint(size_t window)
{
    // What is marked is what the queued Expose events name; they are read and put back in order.
    impl_->Desktop.Sync();
    Display* display = impl_->Get();
    XSync(display, False);
    const TTestWindow& target = *impl_->Windows.at(window);
    std::vector<XEvent> queued;
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        queued.push_back(event);
    }
    std::vector<TRect> area;
    for (const XEvent& event : queued) {
        if (event.type == Expose && event.xexpose.window == target.Handle.Get()) {
            const XExposeEvent& e = event.xexpose;
            const TRect r = ::Bounds(target.Bounds.Left + e.x, target.Bounds.Top + e.y, e.width, e.height);
            for (const TRect& piece : SubtractRects({r}, area)) {
                area.push_back(piece);
            }
        }
    }
    for (auto it = queued.rbegin(); it != queued.rend(); ++it) {
        XPutBackEvent(display, &*it);
    }
    return area;
}

TPixelBuffer TX11Harness::WindowPixels(size_t window, const TRect& r)
{
    Display* display = impl_->Get();
    ScopedXImage image(XGetImage(display, impl_->Windows.at(window)->Handle.Get(), r.Left, r.Top,
                                 static_cast<unsigned>(r.Width()), static_cast<unsigned>(r.Height()), AllPlanes,
                                 ZPixmap));
    impl_->Connection.ThrowReceived("Reading a test window");
    if (!image.Get()) {
        throw Exception("Reading a test window: the X server sent no image");
    }
    TPixelBuffer out(r.Width(), r.Height());
    PixelsFromImage(*image.Get(), impl_->Format, out.View(), Point(0, 0));
    return out;
}

TPrivateXServer::TPrivateXServer(const std::vector<std::string>& options)
{
    int numberPipe[2];
    if (pipe(numberPipe) != 0) {
        throw std::runtime_error("no pipe for the X server's display number");
    }
    // Xvfb picks a free display number itself and writes it on descriptor 3.
    std::vector<std::string> args{"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-noreset"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv = SpawnStrings(args);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // The reading end goes first: it may be descriptor 3 itself.
    posix_spawn_file_actions_addclose(&files, numberPipe[0]);
    posix_spawn_file_actions_adddup2(&files, numberPipe[1], 3);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    const int failed = posix_spawnp(&pid_, "Xvfb", &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    close(numberPipe[1]);
    if (failed) {
        close(numberPipe[0]);
        pid_ = -1;
        throw std::runtime_error("Xvfb could not be started");
    }
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd readable{numberPipe[0], POLLIN, 0};
        if (poll(&readable, 1, 100) <= 0) {
            continue;
        }
        char chunk[16];
        const ssize_t got = read(numberPipe[0], chunk, sizeof chunk);
        if (got <= 0) {
            break;
        }
        number.append(chunk, static_cast<size_t>(got));
    }
    close(numberPipe[0]);
    if (number.find('\n') == std::string::npos) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("Xvfb did not come up within 10 s");
    }
    number_ = std::stoi(number);
}

TPrivateXServer::~TPrivateXServer()
{
    kill(pid_, SIGTERM);
    // Xvfb can miss a SIGTERM that comes just before it goes to sleep, and then sleeps for minutes.
    for (int waited = 0; waited < 40; ++waited) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (waited == 20) {
            kill(pid_, SIGTERM);
        }
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

std::vector<std::string> EnvironmentOn(const std::string& display)
{
    std::vector<std::string> env{"DISPLAY=" + display};
    for (char** e = environ; *e; ++e) {
        if (std::string(*e).rfind("DISPLAY=", 0) != 0) {
            env.emplace_back(*e);
        }
    }
    return env;
}

std::vector<char*> SpawnStrings(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

void RunXrandr(const std::string& display, const std::vector<std::string>& args)
{
    std::vector<std::string> env = EnvironmentOn(display);
    std::vector<char*> envp = SpawnStrings(env);
    std::vector<std::string> all{"xrandr"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv = SpawnStrings(all);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, "xrandr", &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    int status = 0;
    if (failed || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string command = "xrandr";
        for (const std::string& a : args) {
            command += " " + a;
        }
        throw std::runtime_error(command + " failed on " + display);
    }
}

std::unique_ptr<TDesktopHarness> MakeX11Harness() { return std::make_unique<TX11Harness>(); }
