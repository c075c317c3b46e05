#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/Form1.h"
#include "base/Pixels.h"
#include "desktop/win32/Win32Desktop.h"
#include "tests/Form1Drawing.h"
#include "tests/PixelCheck.h"
#include "tests/UnshownFailure.h"
#include "tests/win32/WindowMessages.h"
#include "toolkit/win32/Win32Backend.h"
#include "toolkit/win32/Win32ImageList.h"
#include "toolkit/win32/Win32SingleInstance.h"

// A way of showing the walker by its name, in the suites' names and in what they print.
void PrintTo(TSpriteMode mode, std::ostream* os) { *os << (mode == TSpriteMode::Screen ? "Screen" : "Window"); }

namespace {

std::string SpriteModeName(const ::testing::TestParamInfo<TSpriteMode>& info)
{
    return ::testing::PrintToString(info.param);
}

// The control window as a real Win32 window in the Wine virtual desktop.
class Form1OnWin32 : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDesktop(&desktop_);
        SetWindowBackend(&windows_);
        SetImageListStoreFactory(CreateComctlImageListStore);
        windows_.MessageBoxHook = [this](const std::string&, const std::string& text) { messages_.push_back(text); };
        Application->CreateForm(Form1, SpriteMode());
        Form1->Show();
        Pump(100);
    }
    void TearDown() override
    {
        // Closed as the program closes, so that no picture of the walker is left on the screen for
        // the next test to take for the desktop's; the desktop's thread repaints in its own time.
        if (!Form1->Closed()) {
            const TPoint drawnAt = Form1->LastPos;
            Form1->Close();
            WaitUntilPlain(drawnAt);
        }
        delete Form1;
        Form1 = nullptr;
        Pump(50);
        SetImageListStoreFactory(nullptr);
        SetWindowBackend(nullptr);
        SetDesktop(nullptr);
    }

    virtual TSpriteMode SpriteMode() const { return TSpriteMode::Screen; }
    HWND FormWindow() { return static_cast<HWND>(windows_.FormHandle(*Form1)); }
    HWND ButtonWindow() { return static_cast<HWND>(windows_.ButtonHandle(*Form1->BitBtn1)); }
    std::wstring ButtonText()
    {
        wchar_t text[64] = {};
        ::GetWindowTextW(ButtonWindow(), text, 64);
        return text;
    }

    // Runs the message loop's work for a while, as the program's loop does.
    void Pump(DWORD milliseconds)
    {
        const DWORD until = ::GetTickCount() + milliseconds;
        do {
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) {
                    quit_ = true;
                    continue;
                }
                if (!windows_.PreTranslate(&msg)) {
                    ::TranslateMessage(&msg);
                    ::DispatchMessageW(&msg);
                }
            }
            ::Sleep(5);
        } while (static_cast<int32_t>(until - ::GetTickCount()) > 0);
    }

    // What the screen shows where the walker was drawn at.
    TPixelBuffer SpriteArea(TPoint at)
    {
        TPixelBuffer pixels(54, 65);
        desktop_.GetDC()->ReadPixels(Bounds(at.X, at.Y, 54, 65), pixels.View(), Point(0, 0));
        return pixels;
    }

    // How many pixels of area are of the colour of its top-left one.
    int Uniform(const TPixelBuffer& area)
    {
        int uniform = 0;
        for (int32_t y = 0; y < 65; ++y) {
            for (int32_t x = 0; x < 54; ++x) {
                uniform += area.At(x, y) == area.At(0, 0);
            }
        }
        return uniform;
    }

    // The desktop's thread paints in its own time: the screen is looked at until the sprite's
    // rectangle at at shows the plain desktop, for a few seconds at most.
    TPixelBuffer WaitUntilPlain(TPoint at)
    {
        const DWORD until = ::GetTickCount() + 3000;
        for (;;) {
            ShowPainting();
            TPixelBuffer area = SpriteArea(at);
            if (Uniform(area) == 54 * 65 || static_cast<int32_t>(until - ::GetTickCount()) <= 0) {
                return area;
            }
        }
    }

    // The whole-screen repaint has put the plain desktop back where the walker's picture was.
    void ExpectWiped(TPoint at, const TPixelBuffer& before)
    {
        const TPixelBuffer after = WaitUntilPlain(at);
        int changed = 0;
        for (int32_t y = 0; y < 65; ++y) {
            for (int32_t x = 0; x < 54; ++x) {
                changed += before.At(x, y) != after.At(x, y);
            }
        }
        EXPECT_GT(changed, 100) << "the walker's picture was not wiped";
        EXPECT_EQ(Uniform(after), 54 * 65) << "only the plain desktop remains";
    }

    // Wine puts a window's painting on the screen when its thread waits for messages, not in Sleep.
    void ShowPainting()
    {
        for (int i = 0; i < 3; ++i) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            Pump(0);
        }
    }

    void Key(HWND target, WPARAM key)
    {
        ::PostMessageW(target, WM_KEYDOWN, key, 1);
        ::PostMessageW(target, WM_KEYUP, key, 0xC0000001);
        Pump(50);
    }

    TWin32Desktop desktop_;
    TWin32WindowBackend windows_;
    std::vector<std::string> messages_;
    bool quit_ = false;
};

TEST_F(Form1OnWin32, WindowIsFixedSizeWithSystemMenuAndMinimizeOnly)
{
    const LONG style = ::GetWindowLongW(FormWindow(), GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    const int32_t ppi = windows_.PixelsPerInch();
    RECT client;
    ::GetClientRect(FormWindow(), &client);
    EXPECT_EQ(client.right, MulDivRound(146, ppi, 96));
    EXPECT_EQ(client.bottom, MulDivRound(79, ppi, 96));
    RECT window;
    ::GetWindowRect(FormWindow(), &window);
    EXPECT_EQ(window.left, 197);
    EXPECT_EQ(window.top, 117);
    wchar_t title[64] = {};
    ::GetWindowTextW(FormWindow(), title, 64);
    EXPECT_EQ(std::wstring(title), L"Form1");
}

// The caption's small icon has an alpha channel, which Wine draws without asking its server for the
// display devices on every repaint of the caption, and shows what the small icon the system makes
// from the program's icon shows, over any background.
TEST_F(Form1OnWin32, TheCaptionsSmallIconHasAlphaAndTheSystemsPixels)
{
    const auto small = reinterpret_cast<HICON>(::GetClassLongPtrW(FormWindow(), GCLP_HICONSM));
    const auto big = reinterpret_cast<HICON>(::GetClassLongPtrW(FormWindow(), GCLP_HICON));
    ASSERT_TRUE(small && big);
    const int32_t w = ::GetSystemMetrics(SM_CXSMICON);
    const int32_t h = ::GetSystemMetrics(SM_CYSMICON);
    ICONINFO parts{};
    ASSERT_TRUE(::GetIconInfo(small, &parts));
    BITMAP colour{};
    ::GetObjectW(parts.hbmColor, sizeof(colour), &colour);
    ::DeleteObject(parts.hbmColor);
    ::DeleteObject(parts.hbmMask);
    EXPECT_EQ(colour.bmBitsPixel, 32);
    EXPECT_EQ(colour.bmWidth, w);
    const HICON system = static_cast<HICON>(::CopyImage(big, IMAGE_ICON, w, h, LR_COPYFROMRESOURCE));
    ASSERT_TRUE(system);
    for (const TColor32 background : {Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(0x12, 0x34, 0x56)}) {
        SCOPED_TRACE(background);
        TWin32Bitmap ours(w, h);
        TWin32Bitmap systems(w, h);
        for (TWin32Bitmap* b : {&ours, &systems}) {
            for (int32_t y = 0; y < h; ++y) {
                FillRow(b->Pixels()->Row(y), w, background);
            }
        }
        ::DrawIconEx(ours.Dc(), 0, 0, small, w, h, 0, nullptr, DI_NORMAL);
        ::DrawIconEx(systems.Dc(), 0, 0, system, w, h, 0, nullptr, DI_NORMAL);
        ::GdiFlush();
        // Blending leaves an alpha in the top byte, which shows nowhere; the colours are compared.
        for (TWin32Bitmap* b : {&ours, &systems}) {
            for (int32_t y = 0; y < h; ++y) {
                for (int32_t x = 0; x < w; ++x) {
                    b->Pixels()->At(x, y) &= 0xffffff;
                }
            }
        }
        EXPECT_TRUE(SamePixels(*ours.Pixels(), *systems.Pixels()));
    }
    ::DestroyIcon(system);
}

// The button has the keyboard focus once the window opens, as in a dialog, and has it again when the
// window itself is given the focus: Space presses it, Tab keeps the focus there, Enter presses it
// whatever its kind and Esc presses it as the cancel button.
TEST_F(Form1OnWin32, TheButtonHasTheFocusAndSpaceEnterEscAndTabWorkIt)
{
    ASSERT_EQ(::GetFocus(), ButtonWindow()) << "the new window's button has no focus";
    EXPECT_EQ(ButtonText(), L"开始");
    Key(::GetFocus(), VK_SPACE);
    EXPECT_TRUE(Form1->Timer1->Enabled()) << "Space on the new window";
    EXPECT_EQ(ButtonText(), L"停止");
    Key(::GetFocus(), VK_TAB);
    EXPECT_EQ(::GetFocus(), ButtonWindow()) << "Tab took the focus off the button";
    Key(::GetFocus(), VK_ESCAPE);
    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_EQ(ButtonText(), L"开始");
    Key(::GetFocus(), VK_ESCAPE);
    EXPECT_FALSE(Form1->Timer1->Enabled()) << "Esc while stopped";
    Key(::GetFocus(), VK_RETURN);
    EXPECT_TRUE(Form1->Timer1->Enabled());
    Key(::GetFocus(), VK_RETURN);
    EXPECT_FALSE(Form1->Timer1->Enabled()) << "Enter on the focused cancel button";
    ::SetFocus(FormWindow());
    EXPECT_EQ(::GetFocus(), ButtonWindow()) << "the window's focus goes on to its button";
    ::SendMessageW(ButtonWindow(), BM_CLICK, 0, 0);
    Pump(20);
    EXPECT_TRUE(Form1->Timer1->Enabled());
    // A key that reaches the window itself still finds the default and cancel buttons.
    Key(FormWindow(), VK_RETURN);
    EXPECT_TRUE(Form1->Timer1->Enabled()) << "Enter on the window while running";
    Key(FormWindow(), VK_ESCAPE);
    EXPECT_FALSE(Form1->Timer1->Enabled());
    Key(FormWindow(), VK_RETURN);
    EXPECT_TRUE(Form1->Timer1->Enabled());
    Key(FormWindow(), VK_ESCAPE);
}

// The control window at a scale: laid out as the toolkit lays it out for that many pixels per inch,
// its window as large (or wider, where the system keeps it wide enough for its caption's buttons),
// its button window where the button is, with the font of that scale, and every pixel of the client
// area painted.
class Form1ScaledOnWin32 : public Form1OnWin32 {
protected:
    void ExpectLaidOutAt(int32_t ppi)
    {
        EXPECT_EQ(Form1->PixelsPerInch(), ppi);
        const int32_t w = MulDivRound(146, ppi, 96);
        const int32_t h = MulDivRound(79, ppi, 96);
        EXPECT_EQ(Form1->BoundsRect(), Rect(0, 0, w, h));
        RECT client;
        ::GetClientRect(FormWindow(), &client);
        EXPECT_GE(client.right, w);
        EXPECT_EQ(client.bottom, h);
        RECT button;
        ::GetWindowRect(ButtonWindow(), &button);
        ::MapWindowPoints(nullptr, FormWindow(), reinterpret_cast<POINT*>(&button), 2);
        EXPECT_EQ(FromRECT(button), Form1->BitBtn1->BoundsRect());
        EXPECT_EQ(Form1->BitBtn1->BoundsRect(), Rect(MulDivRound(66, ppi, 96), MulDivRound(6, ppi, 96),
                                                      MulDivRound(141, ppi, 96), MulDivRound(73, ppi, 96)));
        LOGFONTW font{};
        const auto handle = reinterpret_cast<HFONT>(::SendMessageW(ButtonWindow(), WM_GETFONT, 0, 0));
        ASSERT_TRUE(handle);
        ::GetObjectW(handle, sizeof(font), &font);
        EXPECT_EQ(font.lfHeight, MulDivRound(-11, ppi, 96));
        EXPECT_EQ(Form1->BitBtn1->Glyph()->Width(), MulDivRound(18, ppi, 96));

        ::RedrawWindow(FormWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        ShowPainting();
        TBitmap expected;
        expected.SetSize(w, h);
        Form1->PaintContent(*expected.Canvas());
        POINT origin{0, 0};
        ::ClientToScreen(FormWindow(), &origin);
        TPixelBuffer shown(client.right, client.bottom);
        desktop_.GetDC()->ReadPixels(Bounds(origin.x, origin.y, client.right, client.bottom), shown.View(),
                                     Point(0, 0));
        const TRect face = Form1->BitBtn1->BoundsRect();
        EXPECT_TRUE(ShowsPixels(shown, Bounds(0, 0, client.right, client.bottom),
                                [&](int32_t x, int32_t y) -> std::optional<TColor32> {
                                    if (face.Contains(Point(x, y))) {
                                        return std::nullopt;
                                    }
                                    return x < w ? expected.Pixels().At(x, y) : Form1->Color();
                                }));
        // The button's own face: its dark frame at its corners and its face colour inside.
        EXPECT_EQ(shown.At(face.Left, face.Top), cl3DDkShadow);
        EXPECT_EQ(shown.At(face.Right - 1, face.Bottom - 1), cl3DDkShadow);
        EXPECT_EQ(shown.At(face.Left + 3, face.Top + face.Height() / 2), clBtnFace);
    }
};

TEST_F(Form1ScaledOnWin32, TheWindowIsLaidOutAtTheSystemsScaleAndPaintedWhole)
{
    ExpectLaidOutAt(windows_.PixelsPerInch());
}

// Moved to a monitor of another scale, the window is laid out anew for it at the place the system
// suggests, and back on the first one it is as it was.
TEST_F(Form1ScaledOnWin32, AMoveToAMonitorOfAnotherScaleLaysTheWindowOutForIt)
{
    const int32_t system = windows_.PixelsPerInch();
    for (const int32_t ppi : {144, 192, 120, system}) {
        SCOPED_TRACE(ppi);
        RECT suggested{300, 200, 600, 400};
        ::SendMessageW(FormWindow(), WM_DPICHANGED, MAKEWPARAM(ppi, ppi), reinterpret_cast<LPARAM>(&suggested));
        Pump(20);
        RECT window;
        ::GetWindowRect(FormWindow(), &window);
        EXPECT_EQ(Point(window.left, window.top), Point(300, 200));
        ExpectLaidOutAt(ppi);
    }
    EXPECT_EQ(Form1->SpriteWidth, 54 * WholeScale(system)) << "the walker keeps its scale";
}

// The control window made for one way of showing the walker: drawn on the screen, or in its own
// window where the desktop offers one.
class Form1WaysOnWin32 : public Form1OnWin32, public ::testing::WithParamInterface<TSpriteMode> {
protected:
    void SetUp() override
    {
        if (GetParam() == TSpriteMode::Window && !desktop_.WhySpriteWindowUnavailable().empty()) {
            GTEST_SKIP() << desktop_.WhySpriteWindowUnavailable();
        }
        Form1OnWin32::SetUp();
    }
    TSpriteMode SpriteMode() const override { return GetParam(); }
};

TEST_P(Form1WaysOnWin32, TicksArriveAndGoOnWhileMinimized)
{
    ::SendMessageW(ButtonWindow(), BM_CLICK, 0, 0);
    Pump(650);
    wchar_t title[64] = {};
    ::GetWindowTextW(FormWindow(), title, 64);
    EXPECT_EQ(title[0], L'(') << "the title shows the position after a tick";
    const TPoint moved = Form1->SpritePos;
    EXPECT_LT(moved.X, 485);
    ::ShowWindow(FormWindow(), SW_MINIMIZE);
    Pump(650);
    EXPECT_TRUE(::IsIconic(FormWindow()));
    EXPECT_LT(Form1->SpritePos.X, moved.X) << "minimized, the walker goes on";
    ::SendMessageW(ButtonWindow(), BM_CLICK, 0, 0);
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

INSTANTIATE_TEST_SUITE_P(Ways, Form1WaysOnWin32, ::testing::Values(TSpriteMode::Screen, TSpriteMode::Window),
                         SpriteModeName);

TEST_F(Form1OnWin32, NoTimerLeftShowsTheMessageAndTheLoopGoesOn)
{
    windows_.FailTimers = true;
    ::SendMessageW(ButtonWindow(), BM_CLICK, 0, 0);
    Pump(20);
    EXPECT_EQ(messages_, std::vector<std::string>{"Not enough timers available."});
    EXPECT_EQ(ButtonText(), L"开始");
    windows_.FailTimers = false;
    ::SendMessageW(ButtonWindow(), BM_CLICK, 0, 0);
    Pump(20);
    EXPECT_EQ(ButtonText(), L"停止");
}

// What a handler throws never unwinds through user32's frames, even when it is not a std::exception
// and no message box can open to show it: stderr says it, and the ticks and clicks go on.
TEST_F(Form1OnWin32, AFailureThatCannotBeShownIsSaidOnStderrAndTheLoopGoesOn)
{
    windows_.MessageBoxHook = NoBoxCanOpen;
    TFailingTimer failing(20);
    int clicks = 0;
    Form1->BitBtn1->OnClick = [&](TObject*) {
        ++clicks;
        throw 43;
    };
    ::testing::internal::CaptureStderr();
    for (DWORD waited = 0; waited < 10000 && failing.Ticks < 3; waited += 20) {
        Pump(20);
    }
    ::SendMessageW(ButtonWindow(), BM_CLICK, 0, 0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_GE(failing.Ticks, 3);
    EXPECT_EQ(clicks, 1);
    EXPECT_NE(said.find(kUnshownFailure), std::string::npos) << said;
}

TEST_F(Form1OnWin32, ClosingWhileRunningWipesTheWalkerAndEndsTheLoop)
{
    ::SendMessageW(ButtonWindow(), BM_CLICK, 0, 0);
    Pump(450);
    const TPoint drawnAt = Form1->LastPos;
    const std::string title = Form1->Caption();
    const TPixelBuffer before = SpriteArea(drawnAt);
    ::PostMessageW(FormWindow(), WM_CLOSE, 0, 0);
    windows_.RunMessageLoop();  // returns once the main window has gone
    EXPECT_TRUE(Form1->Closed());
    EXPECT_FALSE(::IsWindow(FormWindow()));
    EXPECT_FALSE(ScreenDrawing(*Form1).WorkBitmap);
    Pump(400);
    EXPECT_EQ(Form1->Caption(), title) << "no tick after close";
    ExpectWiped(drawnAt, before);
}

// Ending the session closes the program as a close does, which wipes the walker; a session end
// that is called off leaves it walking.
TEST_F(Form1OnWin32, EndingTheSessionWipesTheWalkerAsCloseDoes)
{
    ::SendMessageW(ButtonWindow(), BM_CLICK, 0, 0);
    Pump(450);
    EXPECT_EQ(::SendMessageW(FormWindow(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    ::SendMessageW(FormWindow(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    const TPoint walking = Form1->SpritePos;
    Pump(250);
    EXPECT_FALSE(Form1->Closed());
    EXPECT_LT(Form1->SpritePos.X, walking.X) << "the walker stopped when the session end was called off";
    const TPoint drawnAt = Form1->LastPos;
    const TPixelBuffer before = SpriteArea(drawnAt);
    ::SendMessageW(FormWindow(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_TRUE(Form1->Closed());
    EXPECT_FALSE(ScreenDrawing(*Form1).WorkBitmap) << "FormClose did not run";
    Pump(400);
    ExpectWiped(drawnAt, before);
}

// One walker per desktop: a second instance finds the running one's control window and brings it
// to the front, minimized or not, and does not take the desktop; once the first has gone it is free.
TEST_F(Form1OnWin32, ASecondInstanceBringsTheRunningOneToTheFront)
{
    {
        TWin32SingleInstance first(windows_);
        ASSERT_TRUE(first.Acquire());
        first.Announce(*Form1);
        HWND other = ::CreateWindowExW(0, L"STATIC", L"another program", WS_POPUP | WS_VISIBLE, 600, 100, 120, 80,
                                       nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ::SetForegroundWindow(other);
        Pump(50);
        ASSERT_EQ(::GetForegroundWindow(), other);
        TWin32SingleInstance second(windows_);
        EXPECT_FALSE(second.Acquire());
        Pump(50);
        EXPECT_EQ(::GetForegroundWindow(), FormWindow());
        ::ShowWindow(FormWindow(), SW_MINIMIZE);
        Pump(50);
        TWin32SingleInstance third(windows_);
        EXPECT_FALSE(third.Acquire());
        Pump(50);
        EXPECT_FALSE(::IsIconic(FormWindow()));
        ::DestroyWindow(other);
    }
    TWin32SingleInstance next(windows_);
    EXPECT_TRUE(next.Acquire());
}

TEST_F(Form1OnWin32, GdiAndUserObjectsStayFlatOverThousandsOfTicks)
{
    ::SendMessageW(ButtonWindow(), BM_CLICK, 0, 0);
    Form1->Timer1->SetEnabled(false);  // the ticks below are driven directly, as fast as they go
    auto tick = [this](int count) {
        for (int i = 0; i < count; ++i) {
            Form1->Timer1Timer(Form1->Timer1);
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                ::DispatchMessageW(&msg);
            }
        }
    };
    tick(100);
    // The platform's own counts (Wine's GetGuiResources answers 0), and the guards' counts.
    const DWORD gdi = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
    const DWORD user = ::GetGuiResources(::GetCurrentProcess(), GR_USEROBJECTS);
    const int objects = TGdiCounts::Objects;
    const int contexts = TGdiCounts::DeviceContexts;
    tick(2900);
    const DWORD gdiAfter = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
    const DWORD userAfter = ::GetGuiResources(::GetCurrentProcess(), GR_USEROBJECTS);
    std::printf("after 100 and 3000 ticks: GetGuiResources GDI %lu, %lu; USER %lu, %lu; "
                "held GDI objects %d, %d; device contexts %d, %d\n",
                gdi, gdiAfter, user, userAfter, objects, TGdiCounts::Objects, contexts, TGdiCounts::DeviceContexts);
    EXPECT_GT(objects, 0);
    EXPECT_EQ(TGdiCounts::Objects, objects);
    EXPECT_EQ(TGdiCounts::DeviceContexts, contexts);
    EXPECT_EQ(gdiAfter, gdi);
    EXPECT_EQ(userAfter, user);
}

// The control window started in one way of showing the walker, its ticks driven by the test one at
// a time, each followed by the repaints it asked for.
class Form1TicksOnWin32 : public Form1WaysOnWin32 {
protected:
    void SetUp() override
    {
        Form1WaysOnWin32::SetUp();
        if (IsSkipped()) {
            return;
        }
        ::SendMessageW(ButtonWindow(), BM_CLICK, 0, 0);
        Form1->Timer1->SetEnabled(false);
        Pump(0);
    }
    void TearDown() override
    {
        EXPECT_TRUE(messages_.empty()) << messages_.front();
        Form1WaysOnWin32::TearDown();
    }
    void Tick(int count)
    {
        for (int i = 0; i < count; ++i) {
            Form1->Timer1Timer(Form1->Timer1);
            Pump(0);
        }
    }
};

// Every bitmap and region a tick and the repaint of the preview need takes over one freed before.
// Each tick takes the control window's device context from the system for the preview and gives it
// back, and drawing on the screen, the screen's for the draw: those are counted, and no other.
TEST_P(Form1TicksOnWin32, ASteadyTickMakesNoGdiObject)
{
    const int perTick = GetParam() == TSpriteMode::Screen ? 2 : 1;
    Tick(8);
    const int made = TGdiCounts::Made;
    const int objects = TGdiCounts::Objects;
    const int contexts = TGdiCounts::DeviceContexts;
    Tick(100);
    std::printf("GDI objects and device contexts taken over 100 ticks: %d; held before and after: %d, %d; %d, %d\n",
                TGdiCounts::Made - made, objects, TGdiCounts::Objects, contexts, TGdiCounts::DeviceContexts);
    EXPECT_EQ(TGdiCounts::Made - made, 100 * perTick);
    EXPECT_EQ(TGdiCounts::Objects, objects);
    EXPECT_EQ(TGdiCounts::DeviceContexts, contexts);
}

// A tick changes the preview's frame and the title: the preview is painted on the screen at once,
// and nothing else of the window: the rest of the client area keeps a mark drawn over it, the button
// is not asked to repaint and nothing is left for a WM_PAINT to paint again. The title is given once.
TEST_P(Form1TicksOnWin32, ATickPaintsThePreviewAloneAndGivesTheTitleOnce)
{
    Tick(3);
    RECT client;
    ::GetClientRect(FormWindow(), &client);
    const TColor32 mark = Rgb(0x12, 0x34, 0x56);
    {
        ScopedGetDC dc(FormWindow());
        ScopedGdiObject<HBRUSH> brush(::CreateSolidBrush(RGB(0x12, 0x34, 0x56)));
        ::FillRect(dc.Get(), &client, brush.Get());
    }
    TSetTextCounter title(FormWindow());
    Form1->Timer1Timer(Form1->Timer1);
    EXPECT_EQ(UpdateRects(FormWindow()), std::vector<TRect>{}) << "a part was left to be painted again";
    EXPECT_FALSE(::GetUpdateRect(ButtonWindow(), nullptr, FALSE)) << "the button was asked to repaint";
    EXPECT_EQ(title.Count, 1);
    wchar_t text[64] = {};
    ::GetWindowTextW(FormWindow(), text, 64);
    EXPECT_EQ(Utf8FromWide(text), Form1->PositionText());

    ShowPainting();
    TBitmap expected;
    expected.SetSize(client.right, client.bottom);
    Form1->PaintContent(*expected.Canvas());
    POINT origin{0, 0};
    ::ClientToScreen(FormWindow(), &origin);
    const TRect onScreen = Bounds(origin.x, origin.y, client.right, client.bottom);
    TPixelBuffer shown(client.right, client.bottom);
    desktop_.GetDC()->ReadPixels(onScreen, shown.View(), Point(0, 0));
    const TRect preview = PreviewRect(*Form1);
    const TRect button = Form1->BitBtn1->BoundsRect();
    EXPECT_TRUE(ShowsPixels(shown, Bounds(0, 0, client.right, client.bottom),
                            [&](int32_t x, int32_t y) -> std::optional<TColor32> {
                                if (button.Contains(Point(x, y))) {
                                    return std::nullopt;
                                }
                                return preview.Contains(Point(x, y)) ? expected.Pixels().At(x, y) : mark;
                            }));

    Form1->SetCaption(Form1->Caption());
    EXPECT_EQ(title.Count, 1) << "the same title was given again";
}

// The button is given its caption, and repainted, when its kind or caption changes, and only then.
TEST_P(Form1TicksOnWin32, TheButtonIsRepaintedOnlyWhenItsStatusChanges)
{
    TSetTextCounter button(ButtonWindow());
    Form1->ShowStatus();  // the timer was stopped behind the button's back: Start is shown again
    EXPECT_GT(button.Count, 0);
    EXPECT_TRUE(::GetUpdateRect(ButtonWindow(), nullptr, FALSE));
    Pump(0);
    button.Count = 0;
    Form1->ShowStatus();
    Tick(2);
    EXPECT_EQ(button.Count, 0);
    EXPECT_FALSE(::GetUpdateRect(ButtonWindow(), nullptr, FALSE)) << "the button was asked to repaint";
    EXPECT_EQ(ButtonText(), L"开始");
}

INSTANTIATE_TEST_SUITE_P(Ways, Form1TicksOnWin32, ::testing::Values(TSpriteMode::Screen, TSpriteMode::Window),
                         SpriteModeName);

}  // namespace
