#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "base/Exception.h"
#include "tests/DesktopHarness.h"
#include "tests/PixelCheck.h"
#include "tests/SpriteWindowCheck.h"
#include "tests/x11/X11Harness.h"
#include "toolkit/x11/X11Backend.h"
// Xlib's macros (None, Bool, Status ...) come last, after every other header has been read.
#include "desktop/x11/X11Guards.h"
#include "desktop/x11/X11Image.h"
#include "desktop/x11/X11SpriteWindow.h"
#include <X11/Xproto.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>
#include <X11/extensions/shapeproto.h>

namespace {

using TClock = std::chrono::steady_clock;

// A compositing manager on the test server's screen 0, as real desktops run one: it repaints the
// whole screen on each frame, so what is drawn on the root itself is not seen.
class TCompositor {
public:
    TCompositor() : watch_(TX11Harness::TestDisplay().c_str()) { Start(); }
    ~TCompositor() { Stop(); }
    TCompositor(const TCompositor&) = delete;
    TCompositor& operator=(const TCompositor&) = delete;

    bool Running() const { return pid_ > 0; }

    void Start()
    {
        std::vector<std::string> env = EnvironmentOn(TX11Harness::TestDisplay());
        std::vector<char*> envp = SpawnStrings(env);
        const char* argv[] = {"picom", "--backend", "xrender", "--no-use-damage", "--config", "/dev/null", nullptr};
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        const int failed =
            posix_spawnp(&pid_, "picom", &files, nullptr, const_cast<char* const*>(argv), envp.data());
        posix_spawn_file_actions_destroy(&files);
        if (failed) {
            pid_ = -1;
            throw std::runtime_error("picom could not be started; tools/install-deps.sh installs it");
        }
        if (!WaitForOwner(true)) {
            Stop();
            throw std::runtime_error("picom did not claim the screen within 10 s");
        }
    }

    void Stop()
    {
        if (pid_ <= 0) {
            return;
        }
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        WaitForOwner(false);
    }

private:
    bool WaitForOwner(bool owned)
    {
        const Atom selection = XInternAtom(watch_.Get(), "_NET_WM_CM_S0", False);
        const TClock::time_point deadline = TClock::now() + std::chrono::seconds(10);
        while (TClock::now() < deadline) {
            if ((XGetSelectionOwner(watch_.Get(), selection) != None) == owned) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    ScopedXDisplay watch_;
    pid_t pid_ = -1;
};

// The requests one client sends, as the server's RECORD extension reports them to a third party.
class TRequestRecorder {
public:
    struct TRequest {
        int Major;
        int Minor;
        size_t Bytes;
        std::vector<uint8_t> Data;
    };

    // client: any resource of the client to watch, such as one of its windows.
    explicit TRequestRecorder(XID client)
        : control_(TX11Harness::TestDisplay().c_str()), data_(TX11Harness::TestDisplay().c_str())
    {
        XRecordRange* range = XRecordAllocRange();
        range->core_requests.first = 1;
        range->core_requests.last = 127;
        range->ext_requests.ext_major.first = 128;
        range->ext_requests.ext_major.last = 255;
        range->ext_requests.ext_minor.first = 0;
        range->ext_requests.ext_minor.last = 0xffff;
        XRecordClientSpec recorded = client;
        context_ = XRecordCreateContext(control_.Get(), 0, &recorded, 1, &range, 1);
        XFree(range);
        control_.Check("Making a recording context");
        if (!XRecordEnableContextAsync(data_.Get(), context_, Intercept, reinterpret_cast<XPointer>(this))) {
            throw std::runtime_error("RECORD would not start");
        }
    }

    ~TRequestRecorder()
    {
        // The data connection has the rest of the recording until the server marks its end, and
        // would hand it to Intercept even while it closes.
        XRecordDisableContext(control_.Get(), context_);
        XSync(control_.Get(), False);
        WaitForData([this] { return ended_; });
        XRecordFreeContext(control_.Get(), context_);
        XSync(control_.Get(), False);
    }

    // The requests recorded until the client's next round trip (GetInputFocus, which XSync sends),
    // that one left out.
    std::vector<TRequest> UntilSync()
    {
        const auto sync = [this] {
            return std::find_if(recorded_.begin(), recorded_.end(),
                                [](const TRequest& r) { return r.Major == X_GetInputFocus; });
        };
        if (!WaitForData([&] { return sync() != recorded_.end(); })) {
            throw std::runtime_error("the recording did not reach the client's round trip");
        }
        const auto count = static_cast<size_t>(sync() - recorded_.begin());
        std::vector<TRequest> before;
        std::vector<TRequest> after;
        for (size_t i = 0; i < recorded_.size(); ++i) {
            if (i != count) {
                (i < count ? before : after).push_back(std::move(recorded_[i]));
            }
        }
        recorded_ = std::move(after);
        return before;
    }

private:
    bool WaitForData(const std::function<bool()>& done)
    {
        const TClock::time_point deadline = TClock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (TClock::now() > deadline) {
                return false;
            }
            pollfd data{ConnectionNumber(data_.Get()), POLLIN, 0};
            poll(&data, 1, 20);
            XRecordProcessReplies(data_.Get());
        }
        return true;
    }

    static void Intercept(XPointer self, XRecordInterceptData* data)
    {
        if (data->category == XRecordEndOfData) {
            reinterpret_cast<TRequestRecorder*>(self)->ended_ = true;
        }
        if (data->category == XRecordFromClient && data->data_len > 0) {
            const uint8_t* bytes = data->data;
            auto& recorded = reinterpret_cast<TRequestRecorder*>(self)->recorded_;
            recorded.push_back(TRequest{bytes[0], bytes[1], static_cast<size_t>(data->data_len) * 4,
                                        std::vector<uint8_t>(bytes, bytes + data->data_len * 4)});
        }
        XRecordFreeData(data);
    }

    std::vector<TRequest> recorded_;
    bool ended_ = false;
    ScopedXDisplay control_;
    ScopedXDisplay data_;
    XRecordContext context_ = 0;
};

using namespace SpriteWindowCheck;

enum class TMode { Shaped, Composited };

void PrintTo(TMode mode, std::ostream* os) { *os << (mode == TMode::Composited ? "picom" : "shape"); }

std::string ModeName(const ::testing::TestParamInfo<TMode>& info) { return ::testing::PrintToString(info.param); }

// The sprite window of a desktop on the test server over a window of another program that fills
// the screen with a pattern in which every pixel differs; with a compositing manager running, or
// none.
class X11SpriteWindow : public ::testing::TestWithParam<TMode> {
protected:
    void SetUp() override
    {
        if (GetParam() == TMode::Composited) {
            compositor_ = std::make_unique<TCompositor>();
        }
        const int screen = DefaultScreen(Other());
        screenRect_ = Bounds(0, 0, DisplayWidth(Other(), screen), DisplayHeight(Other(), screen));
        primary_ = screenRect_;
        pattern_ = PatternWindow();
        ASSERT_TRUE(ScreenShows(screenRect_)) << "the pattern did not come up";
        ASSERT_EQ(desktop_.WhySpriteWindowUnavailable(), "");
        sprite_ = desktop_.CreateSpriteWindow(kWidth, kHeight);
        for (int i = 0; i < 2; ++i) {
            pictures_.push_back(Picture(i));
            ASSERT_EQ(sprite_->AddPicture(pictures_.back().View(), kTransparent), i);
        }
    }

    Display* Other() const { return other_.Get(); }
    Window Root() const { return DefaultRootWindow(Other()); }
    Window SpriteHandle() const { return dynamic_cast<TX11SpriteWindow&>(*sprite_).Handle(); }

    void Show(int picture, TPoint p)
    {
        sprite_->Show(picture, p);
        shown_ = Bounds(p.X, p.Y, kWidth, kHeight);
        picture_ = picture;
    }

    // What the screen should show at (x, y): the picture where it is shown and not transparent,
    // a window of the test's own where one covers it, the pattern elsewhere.
    TColor32 Expected(int32_t x, int32_t y) const
    {
        for (auto it = covers_.rbegin(); it != covers_.rend(); ++it) {
            if (it->OverSprite && it->Bounds.Contains(Point(x, y))) {
                return it->Colour;
            }
        }
        if (const auto c = ShownPictureAt(pictures_, picture_, shown_, x, y); c && primary_.Contains(Point(x, y))) {
            return *c;
        }
        for (auto it = covers_.rbegin(); it != covers_.rend(); ++it) {
            if (it->Bounds.Contains(Point(x, y))) {
                return it->Colour;
            }
        }
        return UniquePattern(x, y);
    }

    // Waits until the screen shows in r what Expected says; on a timeout, says where it does not.
    // Without a compositing manager the server has drawn everything once it answers. picom shows
    // a window just mapped without its alpha for a tenth of a second or so, so under it the
    // picture must hold for longer than that.
    ::testing::AssertionResult ScreenShows(const TRect& area)
    {
        const TRect r = Intersection(area, screenRect_);
        const auto settle = std::chrono::milliseconds(compositor_ && compositor_->Running() ? 400 : 0);
        const TClock::time_point deadline = TClock::now() + std::chrono::seconds(5) + settle;
        std::optional<TClock::time_point> matching;
        TPixelBuffer seen(r.Width(), r.Height());
        for (;;) {
            desktop_.HandleEvents();
            ReadScreen(r, seen);
            ::testing::AssertionResult shown =
                ShowsPixels(seen.View(), r, [this](int32_t x, int32_t y) { return Expected(x, y); });
            if (shown) {
                matching = matching.value_or(TClock::now());
                if (TClock::now() - *matching >= settle) {
                    return ::testing::AssertionSuccess();
                }
            } else {
                matching.reset();
            }
            if (TClock::now() > deadline) {
                return shown;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // The whole screen, for a person to look at.
    void SaveScreen(const std::string& step)
    {
        TPixelBuffer shot(screenRect_.Width(), screenRect_.Height());
        ReadScreen(screenRect_, shot);
        EXPECT_TRUE(SaveScreenshot(std::string("x11-sprite-") +
                                       (GetParam() == TMode::Composited ? "picom" : "shape") + "-" + step,
                                   shot));
    }

    // What the server shows in r, read by the other program: the desktop's own reads reach only the
    // primary monitor.
    void ReadScreen(const TRect& r, TPixelBuffer& into)
    {
        const int screen = DefaultScreen(Other());
        ScopedXImage image(XGetImage(Other(), Root(), r.Left, r.Top, static_cast<unsigned>(r.Width()),
                                     static_cast<unsigned>(r.Height()), AllPlanes, ZPixmap));
        ASSERT_NE(image.Get(), nullptr);
        PixelsFromImage(*image.Get(), TX11PixelFormat(*DefaultVisual(Other(), screen), DefaultDepth(Other(), screen)),
                        into.View(), Point(0, 0));
    }

    TRect Placed(Window w)
    {
        XWindowAttributes attributes{};
        XGetWindowAttributes(Other(), w, &attributes);
        return Bounds(attributes.x, attributes.y, attributes.width, attributes.height);
    }

    // The root's children from the bottom up.
    std::vector<Window> Stacking()
    {
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(Other(), Root(), &root, &parent, &children, &count);
        std::vector<Window> order(children, children + count);
        XFree(children);
        return order;
    }
    bool IsAbove(Window upper, Window lower)
    {
        const std::vector<Window> order = Stacking();
        const auto u = std::find(order.begin(), order.end(), upper);
        const auto l = std::find(order.begin(), order.end(), lower);
        return u != order.end() && l != order.end() && u > l;
    }

    struct TCover {
        std::unique_ptr<ScopedXWindow> Handle;
        TRect Bounds;
        TColor32 Colour;
        bool OverSprite;  // expected over the sprite
    };

    // A window of a single colour from the other program: an ordinary window, or an
    // override-redirect one such as a menu.
    Window AddCover(const TRect& r, TColor32 colour, bool overrideRedirect, bool expectedAbove)
    {
        const int screen = DefaultScreen(Other());
        const TX11PixelFormat format(*DefaultVisual(Other(), screen), DefaultDepth(Other(), screen));
        XSetWindowAttributes attributes{};
        attributes.background_pixel = format.ToPixel(colour);
        attributes.override_redirect = overrideRedirect ? True : False;
        const Window w = XCreateWindow(Other(), Root(), r.Left, r.Top, static_cast<unsigned>(r.Width()),
                                       static_cast<unsigned>(r.Height()), 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
        covers_.push_back(TCover{std::make_unique<ScopedXWindow>(Other(), w), r, colour, expectedAbove});
        other_.Check("Making a window over the sprite");
        return w;
    }

    std::unique_ptr<TCompositor> compositor_;
    ScopedXDisplay other_{TX11Harness::TestDisplay().c_str()};
    TX11Desktop desktop_{TX11Harness::TestDisplay().c_str()};
    TRect screenRect_;
    TRect primary_;  // where the picture shows: the primary monitor
    std::unique_ptr<ScopedXWindow> pattern_;
    std::vector<TPixelBuffer> pictures_;
    std::unique_ptr<TSpriteWindow> sprite_;
    std::vector<TCover> covers_;
    TRect shown_;
    int picture_ = -1;

private:
    // The pattern as the window's background, so that the server repaints it itself wherever it is
    // uncovered; the window takes clicks.
    std::unique_ptr<ScopedXWindow> PatternWindow()
    {
        Display* display = Other();
        const int screen = DefaultScreen(display);
        Visual* visual = DefaultVisual(display, screen);
        const int depth = DefaultDepth(display, screen);
        TPixelBuffer pixels(screenRect_.Width(), screenRect_.Height());
        for (int32_t y = 0; y < pixels.Height(); ++y) {
            for (int32_t x = 0; x < pixels.Width(); ++x) {
                pixels.View().At(x, y) = UniquePattern(x, y);
            }
        }
        ScopedXImage image = ImageFromPixels(display, visual, depth, TX11PixelFormat(*visual, depth), pixels.View(),
                                             pixels.View().Bounds());
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.event_mask = ButtonPressMask;
        auto window = std::make_unique<ScopedXWindow>(
            display, XCreateWindow(display, Root(), 0, 0, static_cast<unsigned>(pixels.Width()),
                                   static_cast<unsigned>(pixels.Height()), 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes));
        ScopedXPixmap background(display, window->Get(), pixels.Width(), pixels.Height(), depth);
        {
            ScopedXGC gc(display, background.Get(), 0, XGCValues{});
            XPutImage(display, background.Get(), gc.Get(), image.Get(), 0, 0, 0, 0,
                      static_cast<unsigned>(pixels.Width()), static_cast<unsigned>(pixels.Height()));
        }
        XSetWindowBackgroundPixmap(display, window->Get(), background.Get());
        XMapRaised(display, window->Get());
        other_.Check("Showing the pattern");
        return window;
    }
};

INSTANTIATE_TEST_SUITE_P(X11, X11SpriteWindow, ::testing::Values(TMode::Shaped, TMode::Composited), ModeName);

TEST_P(X11SpriteWindow, ShowsEachPictureWhereItIsPutAndLeavesNothingBehind)
{
    TRect last;
    for (const TShowStep& step : Walk()) {
        SCOPED_TRACE(step.Name);
        Show(step.Picture, step.At);
        EXPECT_TRUE(ScreenShows(AroundBoth(last, shown_)));
        last = shown_;
        if (step.Screenshot) {
            SaveScreen("shown");
        }
    }

    // Under a compositing manager the window has alpha; without one, the screen's own visual.
    XWindowAttributes attributes{};
    XGetWindowAttributes(Other(), SpriteHandle(), &attributes);
    EXPECT_EQ(attributes.depth, GetParam() == TMode::Composited ? 32 : DefaultDepth(Other(), DefaultScreen(Other())));
    EXPECT_EQ(attributes.override_redirect, True);

    const Window handle = SpriteHandle();
    sprite_.reset();
    picture_ = -1;
    EXPECT_TRUE(ScreenShows(screenRect_)) << "the pattern is not whole after the window went";
    const std::vector<Window> order = Stacking();
    EXPECT_EQ(std::find(order.begin(), order.end(), handle), order.end()) << "the window is still there";
}

TEST_P(X11SpriteWindow, ShowSendsAFewSmallRequestsAndNoPixels)
{
    // One table row per call: the requests it sends, by name, in order. Without a compositing
    // manager the picture moves in a frame that is cut to it; under one, the picture's window has
    // alpha and is not cut.
    struct TStep {
        const char* Name;
        int Picture;
        TPoint At;
        std::vector<std::string> Framed;
        std::vector<std::string> Composited;
    };
    const std::vector<std::string> firstFramed = {"ChangeWindowAttributes", "ConfigureWindow x y", "ShapeMask",
                                                  "ConfigureWindow stack", "MapWindow"};
    const std::vector<std::string> first = {"ChangeWindowAttributes", "ConfigureWindow x y", "ConfigureWindow stack",
                                            "MapWindow"};
    const std::vector<std::string> nextFramed = {"UnmapWindow", "ChangeWindowAttributes", "ConfigureWindow x y",
                                                 "ShapeMask", "MapWindow"};
    const std::vector<std::string> next = {"ChangeWindowAttributes", "ConfigureWindow x y", "ClearArea"};
    const std::vector<std::string> inPlaceFramed = {"ChangeWindowAttributes", "ShapeMask", "ClearArea"};
    const std::vector<std::string> inPlace = {"ChangeWindowAttributes", "ClearArea"};
    const std::vector<TStep> steps = {
        {"first call: picture, place, on the screen raised", 0, {200, 200}, firstFramed, first},
        {"moved", 0, {196, 202}, {"ConfigureWindow x y", "ShapeOffset"}, {"ConfigureWindow x y"}},
        {"next picture, moved", 1, {192, 204}, nextFramed, next},
        {"next picture in place", 0, {192, 204}, inPlaceFramed, inPlace},
        {"nothing changed", 0, {192, 204}, {}, {}},
    };
    int shapeMajor = 0;
    int firstEvent = 0;
    int firstError = 0;
    ASSERT_TRUE(XQueryExtension(Other(), "SHAPE", &shapeMajor, &firstEvent, &firstError));
    const auto name = [shapeMajor](const TRequestRecorder::TRequest& r) -> std::string {
        if (r.Major == shapeMajor) {
            return r.Minor == X_ShapeMask     ? "ShapeMask"
                   : r.Minor == X_ShapeOffset ? "ShapeOffset"
                                              : "Shape " + std::to_string(r.Minor);
        }
        switch (r.Major) {
        case X_ChangeWindowAttributes: return "ChangeWindowAttributes";
        case X_MapWindow: return "MapWindow";
        case X_UnmapWindow: return "UnmapWindow";
        case X_ClearArea: return "ClearArea";
        case X_PutImage: return "PutImage";
        case X_ConfigureWindow: {
            const unsigned mask = r.Data[8] | (r.Data[9] << 8);
            return mask == (CWX | CWY) ? "ConfigureWindow x y" : mask == CWStackMode ? "ConfigureWindow stack"
                                                                                       : "ConfigureWindow other";
        }
        default: return "request " + std::to_string(r.Major);
        }
    };
    TRequestRecorder recorder(SpriteHandle());
    desktop_.Sync();
    recorder.UntilSync();
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Name);
        Show(step.Picture, step.At);
        desktop_.Sync();
        const std::vector<TRequestRecorder::TRequest> sent = recorder.UntilSync();
        std::vector<std::string> names;
        size_t bytes = 0;
        for (const auto& r : sent) {
            names.push_back(name(r));
            bytes += r.Bytes;
        }
        EXPECT_EQ(names, GetParam() == TMode::Composited ? step.Composited : step.Framed);
        EXPECT_LE(bytes, 100u) << "a picture is " << kWidth * kHeight * 4 << " bytes";
    }
    EXPECT_TRUE(ScreenShows(shown_));
}

// The root's watchers, this program among them, would otherwise be told of every move, which costs
// a wake-up and a write of the server's on each tick; a screen that grows widens the frame.
TEST_P(X11SpriteWindow, MovesAreNotToldToTheRootsWatchers)
{
    if (GetParam() == TMode::Composited) {
        GTEST_SKIP() << "under a compositing manager the picture's window is the root's child, and its moves are told";
    }
    XSelectInput(Other(), Root(), SubstructureNotifyMask);
    other_.Check("Watching the root");
    for (const TShowStep& step : Walk()) {
        Show(step.Picture, step.At);
    }
    EXPECT_TRUE(ScreenShows(screenRect_));
    desktop_.Sync();
    other_.Check("Reading what the root's watchers were told");
    std::vector<int> told;
    while (XPending(Other())) {
        XEvent event;
        XNextEvent(Other(), &event);
        told.push_back(event.type);
    }
    EXPECT_EQ(told, std::vector<int>{MapNotify}) << "the frame's map, and nothing after it";
}

// Monitors of different sizes side by side, the left one at the origin: the picture shows only on it,
// however far it goes beyond its edges, and only on the right one once that one is made primary.
TEST_P(X11SpriteWindow, ShowsOnlyOnThePrimaryMonitorAndFollowsIt)
{
    struct TMonitors {
        explicit TMonitors(std::string display) : Display(std::move(display))
        {
            RunXrandr(Display, {"--setmonitor", "A", "512/130x768/195+0+0", "screen"});
            RunXrandr(Display, {"--setmonitor", "B", "512/130x600/150+512+0", "none"});
        }
        ~TMonitors()
        {
            for (const char* name : {"B", "A"}) {
                try {
                    RunXrandr(Display, {"--delmonitor", name});
                } catch (const std::exception& failure) {
                    ADD_FAILURE() << failure.what();
                }
            }
        }
        TMonitors(const TMonitors&) = delete;
        TMonitors& operator=(const TMonitors&) = delete;
        std::string Display;
    } monitors(TX11Harness::TestDisplay());
    const auto takeIn = [this](const TRect& primary) {
        desktop_.Sync();
        desktop_.HandleEvents();
        primary_ = primary;
    };
    struct TPlace {
        TRect Primary;
        int Picture;
        TPoint At;
    };
    const TRect left = Rect(0, 0, 512, 768);
    const TRect right = Rect(512, 0, 1024, 600);
    const TPlace places[] = {
        {left, 0, Point(200, 300)},  {left, 1, Point(490, 300)}, {left, 1, Point(494, 710)},
        {left, 0, Point(560, 300)},  {left, 0, Point(-20, 300)}, {right, 1, Point(490, 300)},
        {right, 1, Point(700, 570)}, {right, 0, Point(990, 100)}, {right, 0, Point(300, 100)},
    };
    takeIn(left);
    for (const TPlace& place : places) {
        if (place.Primary != primary_) {
            RunXrandr(TX11Harness::TestDisplay(), {"--delmonitor", "B"});
            RunXrandr(TX11Harness::TestDisplay(), {"--setmonitor", "*B", "512/130x600/150+512+0", "none"});
            takeIn(place.Primary);
        }
        Show(place.Picture, place.At);
        EXPECT_TRUE(ScreenShows(screenRect_)) << "picture " << place.Picture << " at " << place.At;
        if (GetParam() == TMode::Composited) {
            // A Wayland compositor shows the window's whole buffer, whatever its shape: the window is only
            // the part on the monitor, and unmapped while no part lies there.
            const TRect part = Intersection(Bounds(place.At.X, place.At.Y, kWidth, kHeight), place.Primary);
            desktop_.Sync();
            XWindowAttributes attributes{};
            ASSERT_TRUE(XGetWindowAttributes(Other(), SpriteHandle(), &attributes));
            EXPECT_EQ(attributes.map_state == IsViewable, !part.IsEmpty()) << "picture at " << place.At;
            if (!part.IsEmpty()) {
                EXPECT_EQ(Bounds(attributes.x, attributes.y, attributes.width, attributes.height), part)
                    << "picture at " << place.At;
            }
        }
        if (place.At == Point(700, 570)) {
            SaveScreen("primary-monitor");
        }
    }
}

TEST_P(X11SpriteWindow, ClicksAndThePointerGoToTheWindowBeneath)
{
    Show(0, Point(300, 250));
    ASSERT_TRUE(ScreenShows(shown_));
    // Well inside the frame, on a pixel the picture covers.
    const TPoint onPicture = Point(shown_.Left + 4, shown_.Top + 12);
    ASSERT_NE(pictures_[0].At(4, 12), kTransparent);

    // XTest moves the pointer only within its screen, where a test before may have left it.
    XWarpPointer(Other(), None, Root(), 0, 0, 0, 0, onPicture.X, onPicture.Y);
    XTestFakeMotionEvent(Other(), DefaultScreen(Other()), onPicture.X, onPicture.Y, CurrentTime);
    other_.Check("Moving the pointer");
    Window root = None;
    Window child = None;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned buttons = 0;
    XQueryPointer(Other(), Root(), &root, &child, &rootX, &rootY, &x, &y, &buttons);
    EXPECT_EQ(child, pattern_->Get()) << "the pointer is over another window than the one beneath";

    XTestFakeButtonEvent(Other(), 1, True, CurrentTime);
    XTestFakeButtonEvent(Other(), 1, False, CurrentTime);
    other_.Check("Clicking");
    std::optional<XButtonEvent> press;
    const TClock::time_point deadline = TClock::now() + std::chrono::seconds(5);
    while (!press && TClock::now() < deadline) {
        while (XPending(Other())) {
            XEvent event;
            XNextEvent(Other(), &event);
            if (event.type == ButtonPress) {
                press = event.xbutton;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(press) << "the window beneath got no click";
    EXPECT_EQ(press->window, pattern_->Get());
    EXPECT_EQ(Point(press->x, press->y), onPicture);
}

TEST_P(X11SpriteWindow, ComesBackOverWindowsOfOtherProgramsButNotOverMenus)
{
    Show(0, Point(400, 300));
    ASSERT_TRUE(ScreenShows(shown_));
    const TRect over = Rect(390, 290, 420, 330);

    {
        SCOPED_TRACE("an ordinary window mapped over it");
        const Window mapped = AddCover(over, Rgb(0x20, 0xc0, 0x20), false, false);
        XMapRaised(Other(), mapped);
        other_.Check("Mapping a window over the sprite");
        EXPECT_TRUE(ScreenShows(Rect(380, 280, 440, 340)));
        EXPECT_TRUE(IsAbove(SpriteHandle(), mapped));
    }
    {
        SCOPED_TRACE("a window at the bottom raised over it");
        const Window raised = AddCover(Rect(410, 310, 460, 340), Rgb(0xc0, 0x20, 0x20), false, false);
        XLowerWindow(Other(), raised);
        XMapWindow(Other(), raised);
        XRaiseWindow(Other(), raised);
        other_.Check("Raising a window over the sprite");
        EXPECT_TRUE(ScreenShows(Rect(380, 280, 470, 350)));
        EXPECT_TRUE(IsAbove(SpriteHandle(), raised));
        SaveScreen("raised-back");
    }
    {
        SCOPED_TRACE("a menu over it stays over it");
        const Window menu = AddCover(Rect(395, 305, 415, 315), Rgb(0x20, 0x20, 0xc0), true, true);
        XMapRaised(Other(), menu);
        other_.Check("Opening a menu over the sprite");
        // Once the desktop has had the events, whatever it would do about them has reached the server.
        desktop_.Sync();
        desktop_.HandleEvents();
        desktop_.Sync();
        EXPECT_TRUE(IsAbove(menu, SpriteHandle()));
        EXPECT_TRUE(ScreenShows(Rect(380, 280, 470, 350)));
    }
}

TEST_P(X11SpriteWindow, ACompositingManagerComingOrGoingKeepsThePicture)
{
    Show(1, Point(500, 300));
    ASSERT_TRUE(ScreenShows(shown_));
    if (compositor_) {
        compositor_->Stop();
    } else {
        compositor_ = std::make_unique<TCompositor>();
    }
    EXPECT_TRUE(ScreenShows(Rect(480, 280, 560, 350)));
    if (compositor_->Running()) {
        // The frame, whose pixels the compositing manager would copy whole, is gone.
        EXPECT_EQ(Placed(SpriteHandle()), shown_);
        EXPECT_TRUE(IsAbove(SpriteHandle(), pattern_->Get()));
    }
    Show(0, Point(510, 305));
    EXPECT_TRUE(ScreenShows(Rect(480, 280, 560, 350)));
}

// The program's loop, on the desktop's connection, hands the desktop its events, those Xlib has
// already read off the connection as well, so the window comes back on top while the loop only waits.
TEST_P(X11SpriteWindow, TheProgramsLoopKeepsItOnTop)
{
    TX11WindowBackend windows(desktop_);
    Show(0, Point(250, 150));
    ASSERT_TRUE(ScreenShows(shown_));
    const Window cover = AddCover(Rect(240, 140, 300, 200), Rgb(0xc0, 0xc0, 0x20), false, false);
    XMapRaised(Other(), cover);
    other_.Check("Mapping a window over the sprite");
    // The round trip reads the MapNotify into Xlib's queue, so the descriptor stays quiet.
    desktop_.Sync();
    EXPECT_TRUE(windows.RunUntil(
        [&] {
            desktop_.Sync();
            return IsAbove(SpriteHandle(), cover);
        },
        std::chrono::seconds(10)));
}

TEST(X11SpriteWindowUnavailable, AColormappedScreenSaysWhyAndMakesNone)
{
    TX11Desktop desktop((TX11Harness::TestDisplay() + ".2").c_str());
    const std::string why = desktop.WhySpriteWindowUnavailable();
    for (const char* part : {"GrayScale", "TrueColor"}) {
        EXPECT_NE(why.find(part), std::string::npos) << "no " << part << " in: " << why;
    }
    try {
        desktop.CreateSpriteWindow(kWidth, kHeight);
        ADD_FAILURE() << "a sprite window was made on a colormapped screen";
    } catch (const Exception& e) {
        EXPECT_EQ(e.what(), why);
    }
}

}  // namespace
