#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "desktop/win32/Win32Desktop.h"
#include "tests/DesktopHarness.h"
#include "tests/win32/TestWindow.h"
#include "toolkit/win32/Win32ImageList.h"

namespace {

class TWin32Harness : public TDesktopHarness {
public:
    ~TWin32Harness() override
    {
        for (auto& w : windows_) {
            if (w->Handle) {
                ::DestroyWindow(w->Handle);
            }
        }
        Pump();
    }
    TDesktop& Surface() override { return desktop_; }

    void AddWindow(const TRect& bounds, TPaint paint) override
    {
        auto window = std::make_unique<TTestWindow>();
        window->Paint = std::move(paint);
        OpenTestWindow(*window, bounds, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"pattern", SW_SHOWNOACTIVATE);
        windows_.push_back(std::move(window));
        ProcessMessages();
    }

    void MoveWindow(size_t window, TPoint to) override
    {
        ::SetWindowPos(windows_.at(window)->Handle, nullptr, to.X, to.Y, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
        ProcessMessages();
    }

    void RemoveWindow(size_t window) override
    {
        TTestWindow& target = *windows_.at(window);
        ::DestroyWindow(target.Handle);
        target.Handle = nullptr;
        ProcessMessages();
    }

    void SetWindowPaint(size_t window, TPaint paint, const TRect& area) override
    {
        TTestWindow& target = *windows_.at(window);
        target.Paint = std::move(paint);
        POINT origin{0, 0};
        ::ClientToScreen(target.Handle, &origin);
        const RECT part{area.Left - origin.x, area.Top - origin.y, area.Right - origin.x, area.Bottom - origin.y};
        ::InvalidateRect(target.Handle, &part, FALSE);
        ::UpdateWindow(target.Handle);
        ProcessMessages();
    }

    void SetCursorPos(TPoint p) override { ::SetCursorPos(p.X, p.Y); }

    // Settled: nothing left to paint in our windows or the desktop's, the desktop's thread (in
    // another process) has answered a message since, and the screen reads the same twice running,
    // since Wine puts a window's painting on the screen when its thread next goes idle. The
    // desktop's thread may put its painting there a while after it has answered, on a busy machine
    // later than the next reading, so after it has painted the screen must stay the same longer.
    void ProcessMessages() override
    {
        const DWORD deadline = ::GetTickCount() + 10000;
        const TRect screen = Rect(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
        TPixelBuffer last;
        DWORD sameSince = 0;
        bool desktopPainted = false;
        for (;;) {
            Pump();
            desktopPainted = desktopPainted || ::GetUpdateRect(::GetDesktopWindow(), nullptr, FALSE);
            if (!AnythingToPaint() && DesktopAnswers() && !AnythingToPaint()) {
                TPixelBuffer now = Capture(screen);
                if (!SameScreen(last, now)) {
                    last = std::move(now);
                    sameSince = ::GetTickCount();
                } else if (!desktopPainted || ::GetTickCount() - sameSince >= kDesktopSettles) {
                    return;
                }
            } else {
                last = TPixelBuffer();
            }
            if (static_cast<int32_t>(deadline - ::GetTickCount()) < 0) {
                throw std::runtime_error("the windows did not finish repainting");
            }
            // Waiting for messages, unlike Sleep, lets Wine put our own painting on the screen.
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
    }

    int PaintCount(size_t window) override { return windows_.at(window)->PaintCount; }

    std::vector<TRect> PendingRepaint(size_t window) override
    {
        HWND hwnd = windows_.at(window)->Handle;
        auto update = Surface().CreateRectRgnIndirect(TRect{});
        ::GetUpdateRgn(hwnd, RegionHandle(*update), FALSE);
        POINT origin{0, 0};
        ::ClientToScreen(hwnd, &origin);
        std::vector<TRect> area;
        for (const TRect& r : update->Rects()) {
            area.push_back(TRect{r.Left + origin.x, r.Top + origin.y, r.Right + origin.x, r.Bottom + origin.y});
        }
        return area;
    }

private:
    // How long the screen must stay the same after the desktop's thread has painted.
    static constexpr DWORD kDesktopSettles = 150;

    bool AnythingToPaint() const
    {
        if (::GetUpdateRect(::GetDesktopWindow(), nullptr, FALSE)) {
            return true;
        }
        for (const auto& w : windows_) {
            if (w->Handle && ::GetUpdateRect(w->Handle, nullptr, FALSE)) {
                return true;
            }
        }
        return false;
    }

    // The desktop's thread takes a sent message only between two of its own, so an answer means
    // any painting it had begun is over.
    static bool DesktopAnswers()
    {
        DWORD_PTR result = 0;
        return ::SendMessageTimeoutW(::GetDesktopWindow(), WM_NULL, 0, 0, SMTO_NORMAL, 2000, &result) != 0;
    }

    static bool SameScreen(const TPixelBuffer& a, const TPixelBuffer& b)
    {
        if (a.Width() != b.Width() || a.Height() != b.Height() || a.Width() == 0) {
            return false;
        }
        for (int32_t y = 0; y < a.Height(); ++y) {
            for (int32_t x = 0; x < a.Width(); ++x) {
                if (a.At(x, y) != b.At(x, y)) {
                    return false;
                }
            }
        }
        return true;
    }

    static void Pump()
    {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }

    TWin32Desktop desktop_;
    std::vector<std::unique_ptr<TTestWindow>> windows_;
};

}  // namespace

std::unique_ptr<TDesktopHarness> MakeWin32Harness() { return std::make_unique<TWin32Harness>(); }

TImageListStoreFactory Win32ImageLists() { return CreateComctlImageListStore; }
