#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/Form1.h"
#include "base/Exception.h"
#include "resources/EmbeddedFiles.h"
#include "tests/Form1Drawing.h"
#include "tests/PixelCheck.h"
#include "tests/UnshownFailure.h"
#include "tests/x11/X11Harness.h"
#include "toolkit/IcoDecoder.h"
#include "toolkit/TimerQueue.h"
#include "toolkit/x11/X11Backend.h"
#include "toolkit/x11/X11SingleInstance.h"
// Xlib's macros (None, Bool, Status ...) come last, after every other header has been read.
#include "desktop/x11/X11Guards.h"
#include "desktop/x11/X11Image.h"
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;

// How long a wait for the loop to catch up may take before the test gives up: far more than it
// ever needs, since each wait ends on its condition.
constexpr std::chrono::milliseconds kPatience = 10s;

// The timers' clock in these tests: the steady clock, or held still and moved on by the test, so
// that the ticks come exactly where the test puts them.
class TTestClock {
public:
    TTimerQueue::TTime Now() const { return held_ ? *held_ : TTimerQueue::TClock::now(); }
    void Hold() { held_ = TTimerQueue::TClock::now(); }
    void Advance(std::chrono::milliseconds by) { *held_ += by; }
    TTimerQueue::TNow Source()
    {
        return [this] { return Now(); };
    }

private:
    std::optional<TTimerQueue::TTime> held_;
};

// The loop handles what the server has sent so far, the input another client made through XTest
// included, with the painting and the due ticks it brings.
void Settle(TX11WindowBackend& windows)
{
    EXPECT_TRUE(windows.RunUntil([] { return true; }, kPatience)) << "the loop did not catch up";
}

int64_t Milliseconds(TTimerQueue::TTime::duration d)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// What another client of the server sees and does: it reads properties and pixels, and moves
// the pointer and presses keys through XTest as a user would.
class TOtherClient {
public:
    explicit TOtherClient(const std::string& display = TX11Harness::TestDisplay()) : x_(display.c_str()) {}
    Display* Get() const { return x_.Get(); }
    Window Root() const { return DefaultRootWindow(x_.Get()); }

    std::vector<unsigned long> Cardinals(Window w, const char* name, const char* type = nullptr)
    {
        const Atom property = XInternAtom(Get(), name, False);
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> out;
        if (XGetWindowProperty(Get(), w, property, 0, 1 << 20, False, AnyPropertyType, &actualType, &format, &count,
                               &after, &data) == Success &&
            data) {
            if (format == 32 && (!type || actualType == XInternAtom(Get(), type, False))) {
                // Xlib hands 32-bit items over as longs, sign-extended on a 64-bit machine.
                const auto* longs = reinterpret_cast<const unsigned long*>(data);
                for (unsigned long i = 0; i < count; ++i) {
                    out.push_back(longs[i] & 0xFFFFFFFFul);
                }
            }
            XFree(data);
        }
        return out;
    }

    std::string Text(Window w, const char* name, const char* type)
    {
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::string out = "<none>";
        if (XGetWindowProperty(Get(), w, XInternAtom(Get(), name, False), 0, 4096, False,
                               XInternAtom(Get(), type, False), &actualType, &format, &count, &after, &data) == Success &&
            data) {
            out.assign(reinterpret_cast<const char*>(data), count);
            XFree(data);
        }
        return out;
    }

    std::string Title(Window w) { return Text(w, "_NET_WM_NAME", "UTF8_STRING"); }

    bool Exists(Window w)
    {
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(Get(), Root(), &root, &parent, &children, &count);
        bool found = false;
        for (unsigned i = 0; i < count; ++i) {
            found = found || children[i] == w;
        }
        XFree(children);
        return found;
    }

    TRect Geometry(Window w)
    {
        XWindowAttributes attributes{};
        XGetWindowAttributes(Get(), w, &attributes);
        int left = 0;
        int top = 0;
        Window child = None;
        XTranslateCoordinates(Get(), w, Root(), 0, 0, &left, &top, &child);
        x_.Check("Reading a window's place");
        return Bounds(left, top, attributes.width, attributes.height);
    }

    TPixelBuffer Pixels(Window w, const TRect& r)
    {
        ScopedXImage image(XGetImage(Get(), w, r.Left, r.Top, static_cast<unsigned>(r.Width()),
                                     static_cast<unsigned>(r.Height()), AllPlanes, ZPixmap));
        x_.ThrowReceived("Reading a window");
        TPixelBuffer out(r.Width(), r.Height());
        const int screen = DefaultScreen(Get());
        PixelsFromImage(*image.Get(), TX11PixelFormat(*DefaultVisual(Get(), screen), DefaultDepth(Get(), screen)),
                        out.View(), Point(0, 0));
        return out;
    }

    void MoveTo(TPoint p)
    {
        // XTest moves the pointer only within the screen it is on, and a test before may have left
        // it on another screen of the display; the clicks would go to that screen's root.
        XWarpPointer(Get(), None, Root(), 0, 0, 0, 0, p.X, p.Y);
        XTestFakeMotionEvent(Get(), DefaultScreen(Get()), p.X, p.Y, CurrentTime);
        x_.Check("Moving the pointer");
    }
    void Mouse(bool down)
    {
        XTestFakeButtonEvent(Get(), 1, down ? True : False, CurrentTime);
        x_.Check("Pressing the mouse button");
    }
    // Focus goes to w, as a window manager gives it, then the key goes down and up, with Shift
    // held when asked.
    void Key(Window w, KeySym key, bool shift = false)
    {
        XSetInputFocus(Get(), w, RevertToPointerRoot, CurrentTime);
        const KeyCode code = XKeysymToKeycode(Get(), key);
        const KeyCode shiftCode = XKeysymToKeycode(Get(), XK_Shift_L);
        if (shift) {
            XTestFakeKeyEvent(Get(), shiftCode, True, CurrentTime);
        }
        XTestFakeKeyEvent(Get(), code, True, CurrentTime);
        XTestFakeKeyEvent(Get(), code, False, CurrentTime);
        if (shift) {
            XTestFakeKeyEvent(Get(), shiftCode, False, CurrentTime);
        }
        x_.Check("Pressing a key");
    }
    // What a window manager sends when the user closes the window.
    void AskToClose(Window w)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = XInternAtom(Get(), "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(Get(), "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(Get(), w, False, NoEventMask, &event);
        x_.Check("Asking a window to close");
    }
    void Destroy(Window w)
    {
        XDestroyWindow(Get(), w);
        x_.Check("Destroying a window");
    }
    // A window of this client's own on top of the others at r, until this client goes.
    Window Cover(const TRect& r)
    {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        const Window w = XCreateWindow(Get(), Root(), r.Left, r.Top, static_cast<unsigned>(r.Width()),
                                       static_cast<unsigned>(r.Height()), 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect, &attributes);
        covers_.push_back(std::make_unique<ScopedXWindow>(Get(), w));
        XMapRaised(Get(), w);
        x_.Check("Covering the screen");
        return w;
    }
    // Whether upper lies above lower among the root's children.
    bool Stacked(Window upper, Window lower)
    {
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(Get(), Root(), &root, &parent, &children, &count);
        int up = -1;
        int low = -1;
        for (unsigned i = 0; i < count; ++i) {
            up = children[i] == upper ? static_cast<int>(i) : up;
            low = children[i] == lower ? static_cast<int>(i) : low;
        }
        XFree(children);
        return up >= 0 && low >= 0 && up > low;
    }

private:
    ScopedXDisplay x_;
    std::vector<std::unique_ptr<ScopedXWindow>> covers_;
};

std::vector<TIconImage> ProgramIcon()
{
    const TEmbeddedFile ico = WalkerIco();
    return DecodeIco(ico.Data, ico.Size);
}

// The control window on the X server, with the program's icon, as the program makes it. Its timers'
// clock stands still unless the test moves it.
class X11Form1 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (HoldsTheClock()) {
            clock_.Hold();
        }
        SetDesktop(&desktop_);
        SetWindowBackend(&windows_);
        windows_.MessageBoxHook = [this](const std::string&, const std::string& text) { messages_.push_back(text); };
        windows_.SetIcon(ProgramIcon());
        Application->CreateForm(Form1, SpriteMode());
        Application->MainForm()->Show();
        Settle();
        window_ = windows_.FormWindow(*Form1);
        ASSERT_NE(window_, 0u);
    }
    void TearDown() override
    {
        delete Form1;
        Form1 = nullptr;
        // The screen is shared with the tests that follow: no picture of the walker stays on it.
        desktop_.RedrawWindow(nullptr);
        desktop_.Sync();
        SetWindowBackend(nullptr);
        SetDesktop(nullptr);
    }

    virtual bool HoldsTheClock() const { return true; }
    virtual TSpriteMode SpriteMode() const { return TSpriteMode::Screen; }
    void Settle() { ::Settle(windows_); }
    // One tick of Timer1 where the test wants it: the clock moves on an interval.
    void Tick()
    {
        clock_.Advance(std::chrono::milliseconds(Form1->Timer1->Interval()));
        Settle();
    }

    TPoint ButtonCentre() const
    {
        const TRect b = Form1->BitBtn1->BoundsRect();
        return Point(Form1->Position().X + b.Left + b.Width() / 2, Form1->Position().Y + b.Top + b.Height() / 2);
    }
    void Click()
    {
        other_.MoveTo(ButtonCentre());
        other_.Mouse(true);
        other_.Mouse(false);
        Settle();
    }
    TPixelBuffer ButtonPixels() { return other_.Pixels(window_, Form1->BitBtn1->BoundsRect()); }

    TTestClock clock_;
    TX11Desktop desktop_{TX11Harness::TestDisplay().c_str()};
    TX11WindowBackend windows_{desktop_, clock_.Source()};
    TOtherClient other_;
    std::vector<std::string> messages_;
    Window window_ = None;
};

TEST_F(X11Form1, WindowHasTheLayoutsPlaceSizeTitleAndFixedSizeHints)
{
    EXPECT_EQ(other_.Geometry(window_), Bounds(197, 117, 146, 79));
    EXPECT_EQ(other_.Title(window_), "Form1");
    EXPECT_EQ(other_.Text(window_, "WM_NAME", "STRING"), "Form1");
    EXPECT_EQ(other_.Text(window_, "WM_CLASS", "STRING"), std::string("walker\0Walker\0", 14));

    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(other_.Get(), window_, &hints, &supplied));
    EXPECT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize)) << "flags " << hints.flags;
    EXPECT_EQ(hints.min_width, 146);
    EXPECT_EQ(hints.max_width, 146);
    EXPECT_EQ(hints.min_height, 79);
    EXPECT_EQ(hints.max_height, 79);
    EXPECT_TRUE(hints.flags & USPosition);
    EXPECT_EQ(hints.x, 197);
    EXPECT_EQ(hints.y, 117);

    // Motif hints: the functions word offers moving, minimizing and closing, but no resize or maximize.
    const std::vector<unsigned long> motif = other_.Cardinals(window_, "_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS");
    ASSERT_EQ(motif.size(), 5u);
    EXPECT_EQ(motif[1] & (2 | 16), 0u) << "resize or maximize offered: " << motif[1];
    EXPECT_EQ(motif[1] & (4 | 8 | 32), 4u | 8u | 32u) << "functions " << motif[1];

    const std::vector<unsigned long> protocols = other_.Cardinals(window_, "WM_PROTOCOLS", "ATOM");
    EXPECT_EQ(protocols, std::vector<unsigned long>{XInternAtom(other_.Get(), "WM_DELETE_WINDOW", False)});

    // The program's 32 x 32 icon: transparent in its corner, opaque in its body.
    const std::vector<unsigned long> icon = other_.Cardinals(window_, "_NET_WM_ICON", "CARDINAL");
    ASSERT_EQ(icon.size(), 2u + 32 * 32);
    EXPECT_EQ(icon[0], 32u);
    EXPECT_EQ(icon[1], 32u);
    EXPECT_EQ(icon[2] >> 24, 0u) << "top-left pixel " << std::hex << icon[2];
    EXPECT_EQ(icon[2 + 16 * 32 + 16] >> 24, 0xFFu) << "centre pixel " << std::hex << icon[2 + 16 * 32 + 16];
}

TEST_F(X11Form1, PaintsTheFormsContentAndAClassicButtonWithItsCaptionInChinese)
{
    // Everything but the button is the form's own painting, pixel for pixel.
    TBitmap expected;
    expected.SetSize(146, 79);
    Form1->PaintContent(*expected.Canvas());
    const TPixelBuffer shown = other_.Pixels(window_, Bounds(0, 0, 146, 79));
    const TRect button = Form1->BitBtn1->BoundsRect();
    EXPECT_TRUE(ShowsPixels(shown, Rect(0, 0, 146, 79), [&](int32_t x, int32_t y) -> std::optional<TColor32> {
        if (button.Contains(Point(x, y))) {
            return std::nullopt;
        }
        return expected.Pixels().At(x, y);
    }));

    // The default button: a dark frame, then the raised edge; the green tick left of the caption.
    const TPixelBuffer start = ButtonPixels();
    EXPECT_EQ(start.At(0, 0), cl3DDkShadow);
    EXPECT_EQ(start.At(1, 1), clBtnHighlight);
    EXPECT_EQ(start.At(73, 65), cl3DDkShadow);
    int green = 0;
    int ink = 0;
    for (int32_t y = 3; y < 64; ++y) {
        for (int32_t x = 3; x < 72; ++x) {
            const TColor32 c = start.At(x, y);
            green += GreenOf(c) > 0x60 && RedOf(c) < 0x30;
            ink += x >= 37 && RedOf(c) < 0x80 && GreenOf(c) < 0x80 && BlueOf(c) < 0x80;
        }
    }
    EXPECT_GT(green, 20) << "no tick glyph";
    EXPECT_GT(ink, 30) << "no caption right of the glyph";

    // Missing glyphs would draw the same boxes for both captions; real ones differ.
    Click();
    ASSERT_EQ(Form1->BitBtn1->Caption(), "停止");
    const TPixelBuffer stop = ButtonPixels();
    int differ = 0;
    for (int32_t y = 20; y < 47; ++y) {
        for (int32_t x = 40; x < 72; ++x) {
            differ += start.At(x, y) != stop.At(x, y);
        }
    }
    EXPECT_GT(differ, 30) << "the two captions look alike";
    Click();
}

// After a Start and a Stop, and after an Expose, each caption comes out as it did the first time.
TEST_F(X11Form1, EachCaptionComesOutAsBeforeEveryTimeItIsDrawnAgain)
{
    // Every look below is the focused button's, as the window has the keyboard focus throughout.
    XSetInputFocus(other_.Get(), window_, RevertToPointerRoot, CurrentTime);
    XSync(other_.Get(), False);
    Settle();
    TPixelBuffer start = ButtonPixels();
    other_.Key(window_, XK_Return);
    Settle();
    ASSERT_EQ(Form1->BitBtn1->Caption(), "停止");
    TPixelBuffer stop = ButtonPixels();
    const struct {
        const char* What;
        std::function<void()> Change;
        TPixelBuffer* Shows;
    } cases[] = {
        {"stopped again", [&] { other_.Key(window_, XK_Escape); }, &start},
        {"started again", [&] { other_.Key(window_, XK_Return); }, &stop},
        {"the whole window exposed", [&] { XClearArea(other_.Get(), window_, 0, 0, 0, 0, True); }, &stop},
        {"stopped a third time", [&] { other_.Key(window_, XK_Escape); }, &start},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        c.Change();
        XSync(other_.Get(), False);
        Settle();
        TPixelBuffer shown = ButtonPixels();
        EXPECT_TRUE(SamePixels(shown.View(), c.Shows->View()));
    }
}

struct TMouseCase {
    const char* Name;
    TPoint PressAt;    // relative to the button's centre
    TPoint ReleaseAt;
    bool Clicks;
};

TEST_F(X11Form1, AClickIsAPressAndAReleaseInsideAndShowsThePressedLookMeanwhile)
{
    const TMouseCase cases[] = {
        {"press and release inside", {0, 0}, {10, 20}, true},
        {"dragged off before the release", {0, 0}, {0, 60}, false},
        {"pressed on the panel, released on the button", {-60, 0}, {0, 0}, false},
    };
    for (const TMouseCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const bool running = Form1->Timer1->Enabled();
        other_.MoveTo(Point(ButtonCentre().X + c.PressAt.X, ButtonCentre().Y + c.PressAt.Y));
        other_.Mouse(true);
        Settle();
        const bool onButton = c.PressAt == Point(0, 0);
        // Held down, the face loses its raised edge: the frame inside the dark one is the shadow.
        EXPECT_EQ(ButtonPixels().At(1, 1), onButton ? clBtnShadow : clBtnHighlight);
        other_.MoveTo(Point(ButtonCentre().X + c.ReleaseAt.X, ButtonCentre().Y + c.ReleaseAt.Y));
        Settle();
        const bool stillInside = onButton && Form1->BitBtn1->BoundsRect().Contains(
                                                 Point(ButtonCentre().X + c.ReleaseAt.X - Form1->Position().X,
                                                       ButtonCentre().Y + c.ReleaseAt.Y - Form1->Position().Y));
        EXPECT_EQ(ButtonPixels().At(1, 1), stillInside ? clBtnShadow : clBtnHighlight);
        other_.Mouse(false);
        Settle();
        EXPECT_EQ(Form1->Timer1->Enabled(), c.Clicks ? !running : running);
        EXPECT_EQ(ButtonPixels().At(1, 1), clBtnHighlight);
    }
}

struct TKeyCase {
    const char* Name;
    KeySym Key;
    bool Running;  // afterwards
};

TEST_F(X11Form1, TheButtonHasTheFocusWithTheWindowAndEnterEscSpaceAndTabWorkIt)
{
    // Before the window has the keyboard focus, the button shows none.
    EXPECT_EQ(ButtonPixels().At(4, 4), clBtnFace);
    // With the window's focus, as a window manager gives it to a window it opens, the button has the
    // focus, shown by the dotted rectangle. Space and Enter press it whatever its kind, Esc presses
    // the cancel button and Tab keeps the focus on the one button.
    const TKeyCase keys[] = {
        {"Space starts", XK_space, true},
        {"Tab keeps the focus on the button", XK_Tab, true},
        {"Space stops", XK_space, false},
        {"Enter presses the focused default button", XK_Return, true},
        {"Enter presses the focused cancel button", XK_Return, false},
        {"Esc while stopped does nothing", XK_Escape, false},
        {"keypad Enter starts", XK_KP_Enter, true},
        {"Esc stops", XK_Escape, false},
    };
    for (const TKeyCase& c : keys) {
        SCOPED_TRACE(c.Name);
        other_.Key(window_, c.Key);
        Settle();
        EXPECT_EQ(Form1->Timer1->Enabled(), c.Running);
        EXPECT_EQ(Form1->BitBtn1->Caption(), c.Running ? "停止" : "开始");
        EXPECT_EQ(ButtonPixels().At(4, 4), clBtnFace ^ 0x00FFFFFF) << "no focus rectangle";
    }
    other_.Key(window_, XK_Tab, true);
    Settle();
    EXPECT_EQ(ButtonPixels().At(4, 4), clBtnFace ^ 0x00FFFFFF) << "Shift+Tab took the focus off the button";
    // Losing the keyboard focus takes the button's look with it; given it back, the button has it again.
    XSetInputFocus(other_.Get(), PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(other_.Get(), False);
    Settle();
    EXPECT_EQ(ButtonPixels().At(4, 4), clBtnFace);
    other_.Key(window_, XK_space);
    Settle();
    EXPECT_TRUE(Form1->Timer1->Enabled()) << "Space on the window given the focus again";
    other_.Key(window_, XK_Escape);
    Settle();
}

// Xft.dpi as the X resources hold it (xrdb, a desktop's settings daemon): rounded, and 96 where it is
// missing or no number a screen could have.
TEST(X11Resources, XftDpiGivesThePixelsPerInch)
{
    const struct {
        const char* Resources;
        int32_t Dpi;
    } cases[] = {
        {"Xft.dpi:\t144\n", 144},
        {"Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 192},
        {"Xft.dpi: 120.4\n", 120},
        {"Xft.dpi: 143.6\n", 144},
        {"*dpi: 168\n", 168},
        {"Xft.hinting:\t1\n", 96},
        {"", 96},
        {"Xft.dpi: none\n", 96},
        {"Xft.dpi: 0\n", 96},
        {"Xft.dpi: -144\n", 96},
        {"Xft.dpi: 1e9\n", 96},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PixelsPerInchFromResources(c.Resources), c.Dpi) << c.Resources;
    }
    EXPECT_EQ(PixelsPerInchFromResources(nullptr), 96);
}

// The X resources of the server as xrdb sets them (RESOURCE_MANAGER on the first screen's root),
// while this lives; none after it.
class TServerResources {
public:
    explicit TServerResources(const std::string& resources)
    {
        XChangeProperty(other_.Get(), other_.Root(), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
        XSync(other_.Get(), False);
    }
    ~TServerResources()
    {
        XDeleteProperty(other_.Get(), other_.Root(), XA_RESOURCE_MANAGER);
        XSync(other_.Get(), False);
    }
    TServerResources(const TServerResources&) = delete;
    TServerResources& operator=(const TServerResources&) = delete;

private:
    TOtherClient other_;
};

// With Xft.dpi at 150 %, the control window is laid out at that scale: its size, its fixed size for
// the window manager, its font and glyph; a program started with none has 96.
TEST(X11Scaled, XftDpiLaysTheControlWindowOutAtItsScale)
{
    TOtherClient other;
    {
        TX11WindowBackend unscaled(TX11Harness::TestDisplay().c_str());
        EXPECT_EQ(unscaled.PixelsPerInch(), 96);
    }
    TServerResources resources("Xft.antialias:\t1\nXft.dpi:\t144\n");
    TTestClock clock;
    clock.Hold();
    TX11Desktop desktop(TX11Harness::TestDisplay().c_str());
    TX11WindowBackend windows(desktop, clock.Source());
    ASSERT_EQ(windows.PixelsPerInch(), 144);
    SetDesktop(&desktop);
    SetWindowBackend(&windows);
    Application->CreateForm(Form1, TSpriteMode::Screen);
    Form1->Show();
    Settle(windows);
    const Window window = windows.FormWindow(*Form1);
    EXPECT_EQ(other.Geometry(window), Bounds(197, 117, 219, 119));
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(other.Get(), window, &hints, &supplied));
    EXPECT_EQ(Point(hints.min_width, hints.min_height), Point(219, 119));
    EXPECT_EQ(Point(hints.max_width, hints.max_height), Point(219, 119));
    EXPECT_EQ(Form1->FontHeight(), -17);
    // The glyph and the caption as large as the scale makes them: ink taller than the 12 pixels of the
    // font at 96 and a glyph 27 pixels wide.
    const TRect button = Form1->BitBtn1->BoundsRect();
    const TPixelBuffer face = other.Pixels(window, button);
    int32_t greenLeft = face.Width();
    int32_t greenRight = 0;
    for (int32_t y = 6; y < face.Height() - 6; ++y) {
        for (int32_t x = 6; x < face.Width() - 6; ++x) {
            const TColor32 c = face.At(x, y);
            if (GreenOf(c) > 0x60 && RedOf(c) < 0x30) {
                greenLeft = std::min(greenLeft, x);
                greenRight = std::max(greenRight, x + 1);
            }
        }
    }
    int32_t inkTop = face.Height();
    int32_t inkBottom = 0;
    for (int32_t y = 6; y < face.Height() - 6; ++y) {
        for (int32_t x = greenRight + 3; x < face.Width() - 6; ++x) {
            const TColor32 c = face.At(x, y);
            if (RedOf(c) < 0x80 && GreenOf(c) < 0x80 && BlueOf(c) < 0x80) {
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y + 1);
            }
        }
    }
    EXPECT_GT(inkBottom - inkTop, 13) << "the caption's ink";
    EXPECT_GT(greenRight - greenLeft, 16) << "the tick's width";
    delete Form1;
    Form1 = nullptr;
    SetWindowBackend(nullptr);
    SetDesktop(nullptr);
}

TEST_F(X11Form1, TicksMoveTheWalkerAndTheTitleSaysWhereUntilStopped)
{
    // Started from the keyboard, so the pointer stays below the walker.
    other_.MoveTo(Point(900, 700));
    other_.Key(window_, XK_Return);
    Settle();
    ASSERT_TRUE(Form1->Timer1->Enabled());
    clock_.Advance(99ms);
    Settle();
    EXPECT_EQ(other_.Title(window_), "Form1") << "no title change before the first tick";
    clock_.Advance(1ms);
    Settle();
    EXPECT_EQ(Form1->SpritePos, Point(481, 353)) << "one step, toward the pointer below";
    EXPECT_EQ(other_.Title(window_), Form1->PositionText());
    EXPECT_EQ(other_.Text(window_, "WM_NAME", "STRING"), Form1->PositionText());
    // The loop held up for more than three intervals runs the late tick once, and the next one
    // on the cadence of the start: 500 ms after it.
    clock_.Advance(360ms);
    Settle();
    EXPECT_EQ(Form1->SpritePos, Point(477, 355)) << "not one step per missed interval";
    clock_.Advance(39ms);
    Settle();
    EXPECT_EQ(Form1->SpritePos, Point(477, 355)) << "a tick before the cadence";
    clock_.Advance(1ms);
    Settle();
    EXPECT_EQ(Form1->SpritePos, Point(473, 357));
    EXPECT_EQ(other_.Title(window_), Form1->PositionText());
    other_.Key(window_, XK_Escape);
    Settle();
    const std::string stopped = other_.Title(window_);
    clock_.Advance(250ms);
    Settle();
    EXPECT_EQ(other_.Title(window_), stopped) << "a tick after the stop";
}

TEST_F(X11Form1, ATickRepaintsThePreviewAndNothingElseOfTheWindow)
{
    other_.Key(window_, XK_Return);
    Settle();
    ASSERT_TRUE(Form1->Timer1->Enabled());
    // Another client marks the whole window; only what the program paints again loses the mark.
    constexpr TColor32 kMark = 0x00123456;
    const auto mark = [&] {
        XGCValues values{};
        values.foreground = kMark;  // the test screen is TrueColor at depth 24
        ScopedXGC gc(other_.Get(), window_, GCForeground, values);
        XFillRectangle(other_.Get(), window_, gc.Get(), 0, 0, 146, 79);
        XSync(other_.Get(), False);
    };
    const TRect preview = PreviewRect(*Form1);
    const struct {
        const char* What;
        std::function<void()> Change;
        TRect Repainted;
    } cases[] = {
        {"a tick", [&] { Tick(); }, preview},
        {"five ticks more, back to a frame shown before", [&] {
             for (int i = 0; i < 5; ++i) {
                 Tick();
             }
         }, preview},
        {"the button given the caption it has", [&] {
             Form1->BitBtn1->SetCaption(Form1->BitBtn1->Caption());
             Form1->BitBtn1->SetKind(Form1->BitBtn1->Kind());
             Settle();
         }, TRect{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        mark();
        c.Change();
        TBitmap expected;
        expected.SetSize(146, 79);
        Form1->PaintContent(*expected.Canvas());
        const TPixelBuffer shown = other_.Pixels(window_, Bounds(0, 0, 146, 79));
        int wrong = 0;
        for (int32_t y = 0; y < 79; ++y) {
            for (int32_t x = 0; x < 146; ++x) {
                const TColor32 want = c.Repainted.Contains(Point(x, y)) ? expected.Pixels().At(x, y) : kMark;
                if (shown.At(x, y) != want && ++wrong <= 5) {
                    ADD_FAILURE() << "pixel " << Point(x, y) << " is " << std::hex << shown.At(x, y) << ", not "
                                  << want;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// A tick paints the preview's part of the window's picture and no other control; an Expose of
// the whole window still paints all of it, as a whole repaint does.
TEST_F(X11Form1, ATickPaintsNoControlOutsideThePreviewAndAnExposePaintsThemAll)
{
    TPaintCounter counter(*Form1);
    Settle();
    EXPECT_EQ(counter.Paints, 1) << "the new control's place was asked for";
    other_.Key(window_, XK_Return);
    Settle();
    ASSERT_TRUE(Form1->Timer1->Enabled());
    counter.Paints = 0;
    Tick();
    Tick();
    EXPECT_EQ(counter.Paints, 0);

    XClearArea(other_.Get(), window_, 0, 0, 0, 0, True);
    XSync(other_.Get(), False);
    Settle();
    EXPECT_EQ(counter.Paints, 1);
    TBitmap expected;
    expected.SetSize(146, 79);
    Form1->PaintContent(*expected.Canvas());
    const TRect button = Form1->BitBtn1->BoundsRect();
    EXPECT_TRUE(ShowsPixels(other_.Pixels(window_, Bounds(0, 0, 146, 79)), Rect(0, 0, 146, 79),
                            [&](int32_t x, int32_t y) -> std::optional<TColor32> {
                                if (button.Contains(Point(x, y))) {
                                    return std::nullopt;
                                }
                                return expected.Pixels().At(x, y);
                            }));
}

// Whatever changes what the preview looks like shows the change, on a tick and between ticks, and a
// small part that takes in the button still paints it.
TEST_F(X11Form1, ThePreviewShowsEveryChangeOfWhatItDraws)
{
    other_.Key(window_, XK_Return);
    Settle();
    ASSERT_TRUE(Form1->Timer1->Enabled());
    const auto ticks = [&](int n) {
        for (int i = 0; i < n; ++i) {
            Tick();
        }
    };
    ticks(4);
    const struct {
        const char* What;
        std::function<void()> Change;
    } cases[] = {
        {"the frame shown drawn on", [&] {
             Form1->Image1->Picture()->Bitmap()->Canvas()->FillRect(Bounds(20, 20, 8, 8), 0x00FF0000);
             Form1->Image1->Invalidate();
             Settle();
         }},
        {"ticks round to that frame again", [&] { ticks(4); }},
        {"the panel's colour", [&] {
             Form1->Panel1->SetColor(0x00C0E0FF);
             Settle();
         }},
        {"a tick in the new colour", [&] { ticks(1); }},
        {"the image moved", [&] {
             Form1->Image1->SetBounds(3, 3, Form1->Image1->Width(), Form1->Image1->Height());
             Settle();
         }},
        {"ticks after the move", [&] { ticks(4); }},
        {"a small part over the button's edge", [&] {
             Form1->InvalidateRect(Bounds(Form1->BitBtn1->Left() - 4, 10, 10, 10));
             Settle();
         }},
    };
    const TRect button = Form1->BitBtn1->BoundsRect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TPixelBuffer buttonBefore = ButtonPixels();
        c.Change();
        TBitmap expected;
        expected.SetSize(146, 79);
        Form1->PaintContent(*expected.Canvas());
        EXPECT_TRUE(ShowsPixels(other_.Pixels(window_, Bounds(0, 0, 146, 79)), Rect(0, 0, 146, 79),
                                [&](int32_t x, int32_t y) {
                                    if (button.Contains(Point(x, y))) {
                                        return buttonBefore.At(x - button.Left, y - button.Top);
                                    }
                                    return expected.Pixels().At(x, y);
                                }));
    }
}

// On a server without MIT-SHM the window's pixels go through the connection, and show the same: the
// whole window when it is shown, the preview's part when that changes.
TEST(X11Painting, WithoutSharedMemoryTheWindowShowsWhatTheFormPaints)
{
    TPrivateXServer server({"-extension", "MIT-SHM"});
    const std::string display = ":" + std::to_string(server.Number());
    TX11Desktop desktop(display.c_str());
    TX11WindowBackend windows(desktop);
    SetDesktop(&desktop);
    SetWindowBackend(&windows);
    Application->CreateForm(Form1);
    Form1->Show();
    TOtherClient other(display);
    const Window window = windows.FormWindow(*Form1);
    const TRect button = Form1->BitBtn1->BoundsRect();
    const auto showsThePaint = [&] {
        Settle(windows);
        TBitmap expected;
        expected.SetSize(146, 79);
        Form1->PaintContent(*expected.Canvas());
        // The button's caption is drawn by the server; its pixels are checked elsewhere.
        return ShowsPixels(other.Pixels(window, Bounds(0, 0, 146, 79)), Rect(0, 0, 146, 79),
                           [&](int32_t x, int32_t y) -> std::optional<TColor32> {
                               if (button.Contains(Point(x, y))) {
                                   return std::nullopt;
                               }
                               return expected.Pixels().At(x, y);
                           });
    };
    EXPECT_TRUE(showsThePaint()) << "shown";
    Form1->Image1->Picture()->Bitmap()->Canvas()->FillRect(Bounds(20, 20, 8, 8), 0x00FF0000);
    Form1->Image1->Invalidate();
    EXPECT_TRUE(showsThePaint()) << "the preview drawn on";
    delete Form1;
    Form1 = nullptr;
    SetWindowBackend(nullptr);
    SetDesktop(nullptr);
}

TEST_F(X11Form1, ClosingThroughTheWindowManagerRunsFormCloseAndEndsTheLoop)
{
    Click();
    Tick();
    Tick();
    const std::string title = other_.Title(window_);
    other_.AskToClose(window_);
    windows_.RunMessageLoop();  // returns once the main window has gone
    EXPECT_TRUE(Form1->Closed());
    EXPECT_FALSE(ScreenDrawing(*Form1).WorkBitmap) << "FormClose did not run";
    EXPECT_FALSE(other_.Exists(window_));
    const std::string caption = Form1->Caption();
    Tick();
    EXPECT_EQ(Form1->Caption(), caption) << "a tick after the close";
}

// What a handler's round trip reads off the connection is in Xlib's queue, not on the descriptor:
// the loop handles it before it waits. Here the window manager's close is read in so, and nothing
// else would wake the loop but a watchdog, after five seconds.
struct TRoundTrip {
    const char* Name;
    void (*Make)();
};

const TRoundTrip kRoundTrips[] = {
    {"showing_the_window", [] { Form1->Show(); }},
    {"reading_the_pointer", [] { Desktop().PointerPosition(); }},
};

void PrintTo(const TRoundTrip& trip, std::ostream* out) { *out << trip.Name; }

class X11Form1RoundTrip : public X11Form1, public ::testing::WithParamInterface<TRoundTrip> {};

TEST_P(X11Form1RoundTrip, AnEventReadInByAHandlersRoundTripIsHandledBeforeTheLoopWaits)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    windows_.WatchDescriptor(ends[0], [&](bool readable) {
        if (readable) {
            Form1->Close();
        }
    });
    std::atomic<bool> watchdog = false;
    std::thread writer([&] {
        pollfd closed{ends[1], POLLERR, 0};
        if (poll(&closed, 1, 5000) == 0) {
            watchdog = true;
            EXPECT_EQ(write(ends[1], "x", 1), 1);
        }
    });
    TTimer handler(nullptr);
    handler.SetEnabled(false);
    handler.SetInterval(20);
    handler.SetOnTimer([&](TObject*) {
        handler.SetEnabled(false);
        other_.AskToClose(window_);
        GetParam().Make();  // waits for the server's answer, which comes after the close
    });
    handler.SetEnabled(true);
    clock_.Advance(20ms);
    windows_.RunMessageLoop();  // returns once the main window has gone
    close(ends[0]);
    writer.join();
    close(ends[1]);
    EXPECT_TRUE(Form1->Closed());
    EXPECT_FALSE(watchdog) << "the loop waited with the close in Xlib's queue";
}

std::string RoundTripName(const ::testing::TestParamInfo<TRoundTrip>& trip) { return trip.param.Name; }

INSTANTIATE_TEST_SUITE_P(X11, X11Form1RoundTrip, ::testing::ValuesIn(kRoundTrips), RoundTripName);

// The program walking in its own window, where a tick reads nothing from the screen but the pointer.
class X11Form1InItsWindow : public X11Form1 {
protected:
    TSpriteMode SpriteMode() const override { return TSpriteMode::Window; }
};

// Stopped, the pointer's motions send the program nothing, so they do not wake it.
TEST_F(X11Form1InItsWindow, StoppedThePointersMotionsSendTheProgramNothing)
{
    other_.MoveTo(Point(900, 700));
    other_.Key(window_, XK_Return);
    Settle();
    ASSERT_TRUE(Form1->Timer1->Enabled());
    for (int i = 0; i < 4; ++i) {
        Tick();
    }
    other_.Key(window_, XK_Escape);
    Settle();
    ASSERT_FALSE(Form1->Timer1->Enabled());
    other_.MoveTo(Point(880, 690));
    desktop_.Sync();
    EXPECT_EQ(XEventsQueued(desktop_.Connection().Get(), QueuedAfterReading), 0)
        << "the stopped program was told of the pointer's motion";
}

// A terminating signal closes the program as Close does, but from within the loop: the handler
// itself touches nothing, FormClose runs once the loop sees the signal, and the loop ends.
TEST_F(X11Form1, ATerminatingSignalClosesTheFormFromTheLoop)
{
    windows_.CloseOnSignals({SIGTERM, SIGINT, SIGHUP});
    Click();
    Tick();
    Tick();
    std::raise(SIGHUP);
    EXPECT_FALSE(Form1->Closed()) << "closed within the signal handler";
    windows_.RunMessageLoop();  // returns once the main window has gone
    EXPECT_TRUE(Form1->Closed());
    EXPECT_FALSE(ScreenDrawing(*Form1).WorkBitmap) << "FormClose did not run";
    EXPECT_FALSE(other_.Exists(window_));
    EXPECT_EQ(windows_.ClosingSignal(), SIGHUP);
}

// One walker per screen: a second instance on the screen finds the first, brings its control
// window to the front and does not take the screen; another screen of the display is free, and so
// is this one once the first has gone.
TEST_F(X11Form1, ASecondInstanceOnTheScreenBringsTheFirstForwardAndStaysOut)
{
    const std::string display = TX11Harness::TestDisplay();
    {
        TX11SingleInstance first(windows_, display.c_str());
        ASSERT_TRUE(first.Acquire());
        first.Announce(*Form1);
        const Window cover = other_.Cover(Bounds(150, 100, 300, 200));
        ASSERT_TRUE(other_.Stacked(cover, window_));
        TX11SingleInstance second(windows_, display.c_str());
        EXPECT_FALSE(second.Acquire());
        EXPECT_TRUE(other_.Stacked(window_, cover)) << "the running walker's window is still covered";
        TX11SingleInstance onScreen1(windows_, (display + ".1").c_str());
        EXPECT_TRUE(onScreen1.Acquire());
    }
    TX11SingleInstance next(windows_, display.c_str());
    EXPECT_TRUE(next.Acquire());
}

TEST_F(X11Form1, AnXErrorInAHandlerIsShownAndAVanishedWindowClosesTheForm)
{
    // The tick finds its window destroyed by someone else, so setting the title fails on the server.
    TTimer saboteur(nullptr);
    saboteur.SetEnabled(false);
    saboteur.SetInterval(20);
    saboteur.SetOnTimer([&](TObject*) {
        saboteur.SetEnabled(false);
        other_.Destroy(window_);
        Form1->SetCaption("gone");
    });
    saboteur.SetEnabled(true);
    clock_.Advance(20ms);
    windows_.RunMessageLoop();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("Setting the window title"), std::string::npos) << messages_[0];
    EXPECT_NE(messages_[0].find("BadWindow"), std::string::npos) << messages_[0];
    EXPECT_TRUE(Form1->Closed()) << "the form outlived its window";
    EXPECT_FALSE(ScreenDrawing(*Form1).WorkBitmap);
}

TEST_F(X11Form1, NoTimerLeftShowsTheMessageAndTheProgramGoesOn)
{
    windows_.FailTimers = true;
    Click();
    EXPECT_EQ(messages_, std::vector<std::string>{"Not enough timers available."});
    EXPECT_EQ(Form1->BitBtn1->Caption(), "开始");
    windows_.FailTimers = false;
    Click();
    EXPECT_EQ(Form1->BitBtn1->Caption(), "停止");
    Click();
}

// Timers without any window: ticks come from the event loop alone, on the steady clock unless a
// test holds the clock.
class X11Timers : public ::testing::Test {
protected:
    void SetUp() override { SetWindowBackend(&windows_); }
    void TearDown() override { SetWindowBackend(nullptr); }
    TTestClock clock_;
    TX11WindowBackend windows_{TX11Harness::TestDisplay().c_str(), clock_.Source()};
};

TEST_F(X11Timers, ALateTickFiresOnceAndTheCadenceStays)
{
    clock_.Hold();
    const TTimerQueue::TTime start = clock_.Now();
    std::vector<int64_t> ticks;  // ms after the start
    TTimer timer(nullptr);
    timer.SetEnabled(false);
    timer.SetInterval(50);
    timer.SetOnTimer([&](TObject*) {
        ticks.push_back(Milliseconds(clock_.Now() - start));
        // The second tick takes the time of five intervals.
        if (ticks.size() == 2) {
            clock_.Advance(250ms);
        }
    });
    timer.SetEnabled(true);
    for (int i = 0; i < 6; ++i) {
        clock_.Advance(50ms);
        Settle(windows_);
    }
    timer.SetEnabled(false);
    EXPECT_EQ(ticks, (std::vector<int64_t>{50, 100, 350, 400, 450, 500, 550}));
}

// On the steady clock: the loop sleeps until a tick is due and wakes for it.
TEST_F(X11Timers, TicksComeOnTheSteadyClockAndStoppedTimersTickNoMore)
{
    int first = 0;
    int second = 0;
    TTimer a(nullptr);
    TTimer b(nullptr);
    a.SetEnabled(false);
    b.SetEnabled(false);
    a.SetInterval(30);
    b.SetInterval(30);
    a.SetOnTimer([&](TObject*) {
        ++first;
        b.SetEnabled(false);  // one timer stops another, due with it, in its tick
    });
    b.SetOnTimer([&](TObject*) { ++second; });
    a.SetEnabled(true);
    b.SetEnabled(true);
    EXPECT_TRUE(windows_.RunUntil([&] { return first >= 4; }, kPatience)) << first << " ticks";
    EXPECT_EQ(second, 0);
}

// Another descriptor in the loop, such as the desktop's own connection to the X server: what
// arrives on it is handled while the loop waits, and handling it, which happens all the time, does
// not let a tick that keeps failing show its box again.
TEST_F(X11Timers, AWatchedDescriptorWakesTheLoopAndHidesNoRepeatedFailure)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::string received;
    windows_.WatchDescriptor(ends[0], [&](bool readable) {
        if (!readable) {
            return;
        }
        pollfd ready{ends[0], POLLIN, 0};
        char c = 0;
        ASSERT_EQ(poll(&ready, 1, 0), 1) << "told readable when it was not";
        if (read(ends[0], &c, 1) == 1) {
            received += c;
        }
    });
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(write(ends[1], "x", 1), 1);
    });
    EXPECT_TRUE(windows_.RunUntil([&] { return !received.empty(); }, kPatience));
    writer.join();
    EXPECT_EQ(received, "x") << "the loop slept through the descriptor";

    std::vector<std::string> boxes;
    windows_.MessageBoxHook = [&](const std::string&, const std::string& text) { boxes.push_back(text); };
    TTimer failing(nullptr);
    failing.SetEnabled(false);
    failing.SetInterval(20);
    failing.SetOnTimer([](TObject*) { throw Exception("Tick failed"); });
    failing.SetEnabled(true);
    const int suppressed = Application->SuppressedFailures();
    EXPECT_TRUE(windows_.RunUntil([&] { return Application->SuppressedFailures() >= suppressed + 3; }, kPatience));
    failing.SetEnabled(false);
    EXPECT_EQ(boxes, std::vector<std::string>{"Tick failed."});
    close(ends[0]);
    close(ends[1]);
}

// A tick that throws what is not even a std::exception, while no message box can open: what could
// not be shown goes to stderr, and the loop goes on ticking.
TEST_F(X11Timers, AFailureThatCannotBeShownIsSaidOnStderrAndTheLoopGoesOn)
{
    windows_.MessageBoxHook = NoBoxCanOpen;
    TFailingTimer failing(20);
    ::testing::internal::CaptureStderr();
    bool wentOn = false;
    try {
        wentOn = windows_.RunUntil([&] { return failing.Ticks >= 3; }, kPatience);
    } catch (...) {
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    windows_.MessageBoxHook = nullptr;
    EXPECT_TRUE(wentOn) << failing.Ticks << " ticks";
    EXPECT_NE(said.find(kUnshownFailure), std::string::npos) << said;
}

// The modal message box, on the server, with the control window as its owner. Its loop runs
// inside ShowMessageBox, where only ticks on the steady clock reach the test.
class X11MessageBox : public X11Form1 {
protected:
    bool HoldsTheClock() const override { return false; }
    void SetUp() override
    {
        X11Form1::SetUp();
        windows_.MessageBoxHook = nullptr;
    }
    // Shows the box with a timer running beside it; the timer's action closes it.
    void ShowWhile(const std::function<void(Window box)>& action)
    {
        TTimer helper(nullptr);
        helper.SetEnabled(false);
        helper.SetInterval(60);
        helper.SetOnTimer([&](TObject*) {
            box_ = windows_.MessageBoxWindow();
            if (box_ == None) {
                return;
            }
            helper.SetEnabled(false);
            title_ = other_.Title(box_);
            owner_ = 0;
            Window owner = None;
            if (XGetTransientForHint(other_.Get(), box_, &owner)) {
                owner_ = owner;
            }
            type_ = other_.Cardinals(box_, "_NET_WM_WINDOW_TYPE", "ATOM");
            geometry_ = other_.Geometry(box_);
            action(box_);
        });
        helper.SetEnabled(true);
        windows_.ShowMessageBox("walker", "Something failed.", TMessageKind::Failure);
    }

    Window box_ = None;
    std::string title_;
    Window owner_ = None;
    std::vector<unsigned long> type_;
    TRect geometry_;
};

struct TCloser {
    const char* Name;
    std::function<void(TOtherClient& other, Window box, const TRect& geometry)> Close;
};

TEST_F(X11MessageBox, IsAModalDialogOverTheFormAndClosesOnEnterEscOkOrTheWindowManager)
{
    const TCloser closers[] = {
        {"Enter", [](TOtherClient& o, Window box, const TRect&) { o.Key(box, XK_Return); }},
        {"Esc", [](TOtherClient& o, Window box, const TRect&) { o.Key(box, XK_Escape); }},
        {"Space", [](TOtherClient& o, Window box, const TRect&) { o.Key(box, XK_space); }},
        {"a click on OK",
         [](TOtherClient& o, Window, const TRect& g) {
             o.MoveTo(Point(g.Left + g.Width() / 2, g.Bottom - 12 - 11));
             o.Mouse(true);
             o.Mouse(false);
         }},
        {"the window manager's close", [](TOtherClient& o, Window box, const TRect&) { o.AskToClose(box); }},
    };
    for (const TCloser& c : closers) {
        SCOPED_TRACE(c.Name);
        ShowWhile([&](Window box) { c.Close(other_, box, geometry_); });
        ASSERT_NE(box_, 0u) << "no box appeared";
        EXPECT_EQ(windows_.MessageBoxWindow(), 0u);
        EXPECT_FALSE(other_.Exists(box_));
        EXPECT_EQ(title_, "walker");
        EXPECT_EQ(owner_, window_);
        EXPECT_EQ(type_, std::vector<unsigned long>{XInternAtom(other_.Get(), "_NET_WM_WINDOW_TYPE_DIALOG", False)});
        // Centred over the control window.
        EXPECT_NEAR(geometry_.Left + geometry_.Width() / 2, Form1->Position().X + 146 / 2, 1);
        EXPECT_NEAR(geometry_.Top + geometry_.Height() / 2, Form1->Position().Y + 79 / 2, 1);
    }
}

TEST_F(X11MessageBox, KeepsTheFormFromInputButNotFromTicksAndDoesNotStack)
{
    Click();
    ASSERT_TRUE(Form1->Timer1->Enabled());
    // Every tick from here fails; the first failure's box stays the only one.
    TTimer failing(nullptr);
    failing.SetEnabled(false);
    failing.SetInterval(20);
    failing.SetOnTimer([](TObject*) { throw Exception("Tick failed"); });
    failing.SetEnabled(true);
    int boxes = 0;
    TTimer helper(nullptr);
    helper.SetEnabled(false);
    helper.SetInterval(300);
    const TPoint walkerBefore = Form1->SpritePos;
    std::optional<TPoint> walkerDuring;
    helper.SetOnTimer([&](TObject*) {
        helper.SetEnabled(false);
        failing.SetEnabled(false);
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(other_.Get(), other_.Root(), &root, &parent, &children, &count);
        for (unsigned i = 0; i < count; ++i) {
            boxes += other_.Title(children[i]) == "walker";
        }
        XFree(children);
        // A click on the form's button does nothing while the box is open.
        other_.MoveTo(ButtonCentre());
        other_.Mouse(true);
        other_.Mouse(false);
        walkerDuring = Form1->SpritePos;
        other_.Key(windows_.MessageBoxWindow(), XK_Return);
    });
    helper.SetEnabled(true);
    const int suppressed = Application->SuppressedFailures();
    ASSERT_TRUE(windows_.RunUntil([&] { return walkerDuring && windows_.MessageBoxWindow() == 0; }, kPatience));
    EXPECT_EQ(boxes, 1);
    EXPECT_GT(Application->SuppressedFailures(), suppressed);
    EXPECT_LT(walkerDuring->X, walkerBefore.X) << "the walker stood still while the box was open";
    Settle();
    EXPECT_TRUE(Form1->Timer1->Enabled()) << "the click reached the form under the box";
    Click();
}

// One environment variable set, or unset for a null value, for as long as the guard lives.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name)
    {
        const char* before = std::getenv(name);
        if (before) {
            before_ = before;
        }
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnvironment()
    {
        if (before_) {
            setenv(name_, before_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> before_;
};

// What the program says when it cannot start on an X display: that DISPLAY names none, and of a
// screen whose pixels index a colormap, what it needs, in words true in either way of showing the walker.
TEST(X11Refusals, SayWhatIsMissing)
{
    {
        ScopedEnvironment noDisplay("DISPLAY", nullptr);
        try {
            TX11WindowBackend windows;
            ADD_FAILURE() << "a connection without DISPLAY";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Cannot open the X display: DISPLAY is not set");
        }
    }
    try {
        TX11WindowBackend windows((TX11Harness::TestDisplay() + ".2").c_str());
        ADD_FAILURE() << "a control window on a colormapped screen";
    } catch (const Exception& e) {
        const std::string why = e.what();
        for (const char* part : {"GrayScale", "depth 8", "TrueColor"}) {
            EXPECT_NE(why.find(part), std::string::npos) << "no " << part << " in: " << why;
        }
        EXPECT_EQ(why.find("drawing on the screen"), std::string::npos) << why;
    }
}

// What the program learns at its start about drawing on the screen: a compositing manager may hide
// it, and the environment's word for a Wayland session is not taken for one, as this server is no
// Xwayland whatever the environment says.
TEST(X11Visibility, ACompositingManagerMayHideTheWalkerAndTheEnvironmentIsNotAsked)
{
    const std::string display = TX11Harness::TestDisplay();
    TX11Desktop desktop(display.c_str());
    EXPECT_EQ(desktop.WhyDrawingIsHidden(), "");
    {
        // Another client takes the compositing manager's selection for screen 0.
        TOtherClient compositor;
        ScopedXWindow owner(compositor.Get(), XCreateSimpleWindow(compositor.Get(), compositor.Root(), 0, 0, 1, 1, 0,
                                                                  0, 0));
        XSetSelectionOwner(compositor.Get(), XInternAtom(compositor.Get(), "_NET_WM_CM_S0", False), owner.Get(),
                           CurrentTime);
        XSync(compositor.Get(), False);
        EXPECT_EQ(desktop.WhyDrawingIsHidden(),
                  "A compositing manager runs: the walker drawn on the screen may not be seen, or may flicker.");
        EXPECT_EQ(desktop.WhyDrawingCannotWork(), "");
    }
    EXPECT_EQ(desktop.WhyDrawingIsHidden(), "") << "the selection went with its owner";

    const ScopedEnvironment session("XDG_SESSION_TYPE", "wayland");
    const ScopedEnvironment wayland("WAYLAND_DISPLAY", "wayland-0");
    EXPECT_EQ(desktop.WhyDrawingIsHidden(), "");
    EXPECT_EQ(desktop.WhyDrawingCannotWork(), "");
    EXPECT_EQ(desktop.WhySpriteWindowUnavailable(), "");
}

}  // namespace
