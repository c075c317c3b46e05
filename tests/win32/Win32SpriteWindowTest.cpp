#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "desktop/win32/Win32Desktop.h"
#include "desktop/win32/Win32SpriteWindow.h"
#include "tests/DesktopHarness.h"
#include "tests/PixelCheck.h"
#include "tests/SpriteWindowCheck.h"
#include "tests/win32/TestWindow.h"

namespace {

using namespace SpriteWindowCheck;

// A test window, closed when this goes.
class TOwnWindow {
public:
    TOwnWindow(const TRect& bounds, TDesktopHarness::TPaint paint, const wchar_t* title)
    {
        window_.Paint = std::move(paint);
        OpenTestWindow(window_, bounds, 0, title, SW_SHOW);
    }
    ~TOwnWindow() { ::DestroyWindow(window_.Handle); }
    TOwnWindow(const TOwnWindow&) = delete;
    TOwnWindow& operator=(const TOwnWindow&) = delete;
    HWND Handle() const { return window_.Handle; }
    const TTestWindow& Log() const { return window_; }

private:
    TTestWindow window_;
};

// The sprite window's messages, caught by subclassing it, so that what a Show did is seen.
std::vector<std::string>* spyLog = nullptr;
WNDPROC spiedProc = nullptr;

LRESULT CALLBACK SpyProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (spyLog) {
        char line[96];
        if (message == WM_WINDOWPOSCHANGING) {
            std::snprintf(line, sizeof line, "WM_WINDOWPOSCHANGING");
        } else if (message == WM_WINDOWPOSCHANGED) {
            const auto* pos = reinterpret_cast<const WINDOWPOS*>(lparam);
            std::snprintf(line, sizeof line, "WM_WINDOWPOSCHANGED%s%s%s", pos->flags & SWP_NOMOVE ? "" : " moved",
                          pos->flags & SWP_SHOWWINDOW ? " shown" : "",
                          pos->flags & SWP_NOZORDER ? "" : " restacked");
        } else if (message == WM_MOUSEACTIVATE || message == WM_ACTIVATE || message == WM_NCACTIVATE ||
                   message == WM_SETFOCUS) {
            std::snprintf(line, sizeof line, "activation 0x%04x", message);
        } else if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
            std::snprintf(line, sizeof line, "mouse 0x%04x", message);
        } else {
            line[0] = '\0';
        }
        if (line[0]) {
            spyLog->emplace_back(line);
        }
    }
    return ::CallWindowProcW(spiedProc, hwnd, message, wparam, lparam);
}

void Pump(DWORD milliseconds)
{
    const DWORD until = ::GetTickCount() + milliseconds;
    do {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(5);
    } while (static_cast<int32_t>(until - ::GetTickCount()) > 0);
}

// The Win32 desktop with a primary monitor a test may set, smaller than the screen, where Wine's
// virtual desktop is one monitor.
class TMonitorDesktop : public TWin32Desktop {
public:
    std::optional<TRect> Monitor;
    TRect PrimaryMonitor() override { return Monitor.value_or(TWin32Desktop::PrimaryMonitor()); }
};

// The sprite window of the Win32 desktop over a window of the test's own that fills the screen with
// a pattern in which every pixel differs, and is the foreground window.
class Win32SpriteWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        screenRect_ = Bounds(0, 0, desktop_.ScreenWidth(), desktop_.ScreenHeight());
        pattern_ = std::make_unique<TOwnWindow>(screenRect_, UniquePattern, L"pattern");
        ::SetForegroundWindow(pattern_->Handle());
        ASSERT_TRUE(ScreenShows(screenRect_)) << "the pattern did not come up";
        ASSERT_EQ(::GetForegroundWindow(), pattern_->Handle());
        ASSERT_EQ(desktop_.WhySpriteWindowUnavailable(), "");
        sprite_ = desktop_.CreateSpriteWindow(kWidth, kHeight);
        for (int i = 0; i < 2; ++i) {
            pictures_.push_back(Picture(i));
            ASSERT_EQ(sprite_->AddPicture(pictures_.back().View(), kTransparent), i);
        }
    }
    void TearDown() override
    {
        spyLog = nullptr;
        sprite_.reset();
        pattern_.reset();
        Pump(20);
    }

    HWND SpriteHandle() const { return dynamic_cast<TWin32SpriteWindow&>(*sprite_).Handle(); }

    void Show(int picture, TPoint p)
    {
        sprite_->Show(picture, p);
        shown_ = Bounds(p.X, p.Y, kWidth, kHeight);
        picture_ = picture;
    }

    // What the screen should show at (x, y): the picture where it is shown on the primary monitor and
    // not transparent, a window of the test's own where one covers the pattern, the pattern elsewhere.
    TColor32 Expected(int32_t x, int32_t y)
    {
        if (const auto c = ShownPictureAt(pictures_, picture_, shown_, x, y);
            c && desktop_.PrimaryMonitor().Contains(Point(x, y))) {
            return *c;
        }
        if (cover_ && cover_->Contains(Point(x, y))) {
            return coverColour_;
        }
        return UniquePattern(x, y);
    }

    // Waits until the screen shows in r what Expected says; on a timeout, says where it does not.
    ::testing::AssertionResult ScreenShows(const TRect& area)
    {
        const TRect r = Intersection(area, screenRect_);
        const DWORD deadline = ::GetTickCount() + 5000;
        TPixelBuffer seen(r.Width(), r.Height());
        for (;;) {
            Pump(0);
            desktop_.GetDC()->ReadPixels(r, seen.View(), Point(0, 0));
            ::testing::AssertionResult shown =
                ShowsPixels(seen.View(), r, [this](int32_t x, int32_t y) { return Expected(x, y); });
            if (shown || static_cast<int32_t>(deadline - ::GetTickCount()) < 0) {
                return shown;
            }
            ::Sleep(20);
        }
    }

    // How many pixels of the screen outside monitor show other than the pattern, read once.
    int DifferingOutside(const TRect& monitor)
    {
        TPixelBuffer seen(screenRect_.Width(), screenRect_.Height());
        desktop_.GetDC()->ReadPixels(screenRect_, seen.View(), Point(0, 0));
        int differing = 0;
        for (int32_t y = 0; y < screenRect_.Height(); ++y) {
            for (int32_t x = 0; x < screenRect_.Width(); ++x) {
                if (!monitor.Contains(Point(x, y)) && seen.At(x, y) != UniquePattern(x, y)) {
                    ++differing;
                }
            }
        }
        return differing;
    }

    // The whole screen, for a person to look at.
    void SaveScreen(const std::string& step)
    {
        TPixelBuffer shot(screenRect_.Width(), screenRect_.Height());
        desktop_.GetDC()->ReadPixels(screenRect_, shot.View(), Point(0, 0));
        EXPECT_TRUE(SaveScreenshot("win32-sprite-" + step, shot));
    }

    // From here on the sprite window's messages go to log as well.
    void Spy(std::vector<std::string>& log)
    {
        spyLog = &log;
        spiedProc = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(SpriteHandle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SpyProc)));
    }

    TMonitorDesktop desktop_;
    TRect screenRect_;
    std::unique_ptr<TOwnWindow> pattern_;
    std::vector<TPixelBuffer> pictures_;
    std::unique_ptr<TSpriteWindow> sprite_;
    TRect shown_;
    int picture_ = -1;
    std::optional<TRect> cover_;
    TColor32 coverColour_ = 0;
};

TEST_F(Win32SpriteWindow, ShowsEachPictureWhereItIsPutAndLeavesNothingBehind)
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

    const HWND handle = SpriteHandle();
    sprite_.reset();
    picture_ = -1;
    EXPECT_FALSE(::IsWindow(handle));
    EXPECT_TRUE(ScreenShows(screenRect_)) << "the pattern is not whole after the window went";

    // The window class stays registered for the next one.
    sprite_ = desktop_.CreateSpriteWindow(kWidth, kHeight);
    ASSERT_EQ(sprite_->AddPicture(pictures_[1].View(), kTransparent), 0);
    sprite_->Show(0, Point(300, 300));
    picture_ = 1;
    shown_ = Bounds(300, 300, kWidth, kHeight);
    EXPECT_TRUE(ScreenShows(Rect(290, 290, 340, 340)));
}

TEST_F(Win32SpriteWindow, IsAnUnownedTopMostToolWindowThatNeverTakesActivation)
{
    const HWND handle = SpriteHandle();
    EXPECT_FALSE(::IsWindowVisible(handle)) << "shown before the first Show";
    std::vector<std::string> messages;
    Spy(messages);
    Show(0, Point(200, 150));
    Show(1, Point(196, 152));
    Show(1, Point(192, 154));
    EXPECT_TRUE(::IsWindowVisible(handle));
    EXPECT_EQ(static_cast<DWORD>(::GetWindowLongW(handle, GWL_EXSTYLE)), TWin32SpriteWindow::ExtendedStyle);
    const auto style = static_cast<DWORD>(::GetWindowLongW(handle, GWL_STYLE));
    EXPECT_EQ(style & ~(WS_VISIBLE | WS_CLIPSIBLINGS), static_cast<DWORD>(WS_POPUP)) << std::hex << style;
    EXPECT_EQ(::GetWindow(handle, GW_OWNER), nullptr) << "an owned window is hidden with its owner";
    EXPECT_EQ(::GetAncestor(handle, GA_ROOTOWNER), handle);
    EXPECT_EQ(::GetForegroundWindow(), pattern_->Handle());
    EXPECT_EQ(::GetActiveWindow(), pattern_->Handle());
    for (const std::string& m : messages) {
        EXPECT_EQ(m.find("activation"), std::string::npos) << m;
    }

    // A window of the program's own comes to the front, as the control window does when clicked, and
    // is then minimised: the sprite is over it from the next Show on, and stays when it goes.
    coverColour_ = Rgb(0x20, 0xc0, 0x20);
    cover_ = Rect(150, 120, 260, 200);
    TOwnWindow control(*cover_, [this](int32_t, int32_t) { return coverColour_; }, L"control");
    ::SetForegroundWindow(control.Handle());
    ASSERT_EQ(::GetForegroundWindow(), control.Handle());
    messages.clear();
    Show(1, Point(188, 156));
    EXPECT_TRUE(ScreenShows(Rect(140, 110, 270, 210))) << "the sprite is not above a window brought to the front";
    EXPECT_EQ(::GetForegroundWindow(), control.Handle());
    for (const std::string& m : messages) {
        EXPECT_EQ(m.find("activation"), std::string::npos) << m;
    }
    ::ShowWindow(control.Handle(), SW_MINIMIZE);
    cover_.reset();
    EXPECT_TRUE(::IsIconic(control.Handle()));
    EXPECT_TRUE(::IsWindowVisible(handle));
    EXPECT_TRUE(ScreenShows(Rect(140, 110, 270, 210))) << "the sprite went with the minimised window";
}

// The click comes while another window is at the front, as the control window is once Start is
// pressed; the window beneath comes to the front with it, and the sprite stays over it.
TEST_F(Win32SpriteWindow, ClicksAndThePointerGoToTheWindowBeneath)
{
    TOwnWindow control(Bounds(700, 500, 100, 60), UniquePattern, L"control");
    ::SetForegroundWindow(control.Handle());
    std::vector<std::string> messages;
    Spy(messages);
    Show(0, Point(300, 250));
    ASSERT_TRUE(ScreenShows(shown_));
    const TPoint onPicture = Point(shown_.Left + 4, shown_.Top + 12);
    ASSERT_NE(pictures_[0].At(4, 12), kTransparent);
    EXPECT_EQ(::WindowFromPoint(POINT{onPicture.X, onPicture.Y}), pattern_->Handle());

    // A real click, through the input queue, at the centre of that pixel. Each event carries the
    // place itself: under load Wine's desktop process may hand on an older pointer position from
    // its X events between a move and the button, and the click would land there.
    messages.clear();
    INPUT input[3]{};
    const DWORD flags[3] = {0, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
    for (size_t i = 0; i < 3; ++i) {
        input[i].type = INPUT_MOUSE;
        input[i].mi.dwFlags = flags[i] | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        input[i].mi.dx = (2 * onPicture.X + 1) * 65536 / (2 * screenRect_.Width());
        input[i].mi.dy = (2 * onPicture.Y + 1) * 65536 / (2 * screenRect_.Height());
    }
    ASSERT_EQ(::SendInput(3, input, sizeof(INPUT)), 3u);
    const DWORD deadline = ::GetTickCount() + 5000;
    while (pattern_->Log().Clicks.empty() && static_cast<int32_t>(deadline - ::GetTickCount()) > 0) {
        Pump(10);
    }
    ASSERT_EQ(pattern_->Log().Clicks.size(), 1u) << "the window beneath got no click";
    EXPECT_EQ(pattern_->Log().Clicks[0], onPicture);
    EXPECT_EQ(messages, std::vector<std::string>{}) << "the sprite window saw the pointer";
    EXPECT_EQ(::GetForegroundWindow(), pattern_->Handle());
    Show(1, Point(296, 252));
    EXPECT_TRUE(ScreenShows(Rect(290, 240, 340, 290))) << "the window clicked came over the sprite";
}

// Each row: what a Show made the window do, as its own messages tell. A new picture goes to the
// window system with UpdateLayeredWindow, which places the window itself and says so as it likes
// (under Wine, not at all), so those rows check only the screen and the window's place. No GDI
// object or device context is made for any of it.
TEST_F(Win32SpriteWindow, ShowDoesOnlyWhatChangedAndMakesNoGdiObject)
{
    struct TStep {
        const char* Name;
        int Picture;
        TPoint At;
        std::optional<std::vector<std::string>> Messages;
    };
    const std::vector<TStep> steps = {
        {"first call: picture, place, on the screen", 0, {200, 200}, std::nullopt},
        {"moved", 0, {196, 202}, {{"WM_WINDOWPOSCHANGING", "WM_WINDOWPOSCHANGED moved"}}},
        {"next picture in place", 1, {196, 202}, std::nullopt},
        {"next picture, moved", 0, {192, 204}, std::nullopt},
        {"nothing changed", 0, {192, 204}, {{}}},
    };
    std::vector<std::string> messages;
    Spy(messages);
    int made = 0;  // by the Show calls alone: reading the screen back makes some
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Name);
        messages.clear();
        const int before = TGdiCounts::Made;
        Show(step.Picture, step.At);
        made += TGdiCounts::Made - before;
        if (step.Messages) {
            EXPECT_EQ(messages, *step.Messages);
        }
        for (const std::string& m : messages) {
            EXPECT_EQ(m.find("restacked"), std::string::npos) << m;
        }
        RECT r{};
        ::GetWindowRect(SpriteHandle(), &r);
        EXPECT_EQ(FromRECT(r), shown_);
        EXPECT_TRUE(ScreenShows(Rect(180, 190, 240, 240)));
    }
    EXPECT_EQ(made, 0);

    // A steady walk: a move on every call and the next picture on every other one.
    const int objects = TGdiCounts::Objects;
    const int contexts = TGdiCounts::DeviceContexts;
    const int paints = pattern_->Log().PaintCount;
    made = TGdiCounts::Made;
    for (int i = 0; i < 1000; ++i) {
        Show(i / 2 % 2, Point(100 + i % 500, 300 + i % 3));
    }
    Pump(50);
    std::printf("1000 Shows: GDI objects and device contexts made %d; the window beneath painted %d times\n",
                TGdiCounts::Made - made, pattern_->Log().PaintCount - paints);
    EXPECT_EQ(TGdiCounts::Made, made);
    EXPECT_EQ(TGdiCounts::Objects, objects);
    EXPECT_EQ(TGdiCounts::DeviceContexts, contexts);
    EXPECT_TRUE(ScreenShows(Rect(580, 280, 650, 340)));
}

// A layered window is not clipped to a monitor: the window is only the part of the picture on the
// primary monitor, one of Wine's desktop here, while the picture crosses that monitor's edges, and off the
// screen while nothing of it lies there. Each place is looked at over the whole screen; no GDI object is
// made for any of it. A change of the display fits a picture standing still to the monitor at once.
TEST_F(Win32SpriteWindow, ShowsOnlyThePartOnThePrimaryMonitor)
{
    desktop_.Monitor = Rect(200, 150, 700, 550);
    struct TPlace {
        const char* Name;
        int Picture;
        TPoint At;
    };
    const TPlace places[] = {
        {"inside", 0, {400, 300}},
        {"across the left edge", 1, {190, 300}},
        {"further across it, the same picture", 1, {186, 302}},
        {"wholly beyond it", 0, {165, 302}},
        {"back in, whole", 1, {300, 300}},
        {"across the right edge", 0, {690, 300}},
        {"across the top-left corner", 1, {185, 140}},
        {"across the bottom edge", 0, {400, 540}},
        {"wholly below", 1, {400, 560}},
        {"across the top edge, from beneath", 1, {400, 130}},
    };
    std::vector<std::string> messages;
    Spy(messages);
    int made = 0;  // by the Show calls alone: reading the screen back makes some
    TRect last;
    for (const TPlace& place : places) {
        SCOPED_TRACE(place.Name);
        const int before = TGdiCounts::Made;
        Show(place.Picture, place.At);
        made += TGdiCounts::Made - before;
        const TRect part = Intersection(shown_, *desktop_.Monitor);
        EXPECT_EQ(::IsWindowVisible(SpriteHandle()) != FALSE, !part.IsEmpty());
        if (!part.IsEmpty()) {
            RECT r{};
            ::GetWindowRect(SpriteHandle(), &r);
            EXPECT_EQ(FromRECT(r), part);
        }
        EXPECT_TRUE(ScreenShows(AroundBoth(last, shown_)));
        EXPECT_EQ(DifferingOutside(*desktop_.Monitor), 0) << "pixels of the picture off the primary monitor";
        last = shown_;
        if (place.At == Point(185, 140)) {
            SaveScreen("primary-monitor");
        }
    }
    EXPECT_EQ(made, 0);
    EXPECT_EQ(::GetForegroundWindow(), pattern_->Handle());
    for (const std::string& m : messages) {
        EXPECT_EQ(m.find("activation"), std::string::npos) << m;
    }

    Show(0, Point(600, 300));
    ASSERT_TRUE(ScreenShows(AroundBoth(last, shown_)));
    desktop_.Monitor = Rect(0, 0, 620, 768);
    ::SendMessageW(SpriteHandle(), WM_DISPLAYCHANGE, 32, MAKELPARAM(620, 768));
    EXPECT_TRUE(ScreenShows(Rect(560, 280, 680, 340))) << "a picture standing still is not fitted to the new monitor";
    desktop_.Monitor = Rect(0, 0, 560, 768);
    ::SendMessageW(SpriteHandle(), WM_DISPLAYCHANGE, 32, MAKELPARAM(560, 768));
    EXPECT_FALSE(::IsWindowVisible(SpriteHandle()));
    EXPECT_TRUE(ScreenShows(Rect(560, 280, 680, 340)));
    desktop_.Monitor.reset();
    ::SendMessageW(SpriteHandle(), WM_DISPLAYCHANGE, 32, MAKELPARAM(screenRect_.Width(), screenRect_.Height()));
    EXPECT_TRUE(ScreenShows(Rect(560, 280, 680, 340))) << "the picture is not back whole";
}

TEST_F(Win32SpriteWindow, WhatCannotBeDoneIsAnExceptionThatSaysWhat)
{
    TPixelBuffer wide(kWidth + 1, kHeight);
    struct TCase {
        const char* Name;
        std::function<void()> Call;
        const char* Says;
    };
    const TCase cases[] = {
        {"an empty window", [this] { desktop_.CreateSpriteWindow(0, kHeight); }, "0x24 pixels"},
        {"a window of negative height", [this] { desktop_.CreateSpriteWindow(kWidth, -1); }, "30x-1 pixels"},
        {"a picture of another size", [&] { sprite_->AddPicture(wide.View(), kTransparent); }, "31x24"},
        {"a picture not added", [this] { sprite_->Show(2, Point(0, 0)); }, "no picture number 2"},
        {"a negative picture number", [this] { sprite_->Show(-1, Point(0, 0)); }, "no picture number -1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            c.Call();
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
        }
    }
    EXPECT_FALSE(::IsWindowVisible(SpriteHandle())) << "a failed Show put the window on the screen";
}

}  // namespace
