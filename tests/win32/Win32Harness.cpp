#include <memory>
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

    void ProcessMessages() override
    {
        // The desktop itself repaints in another process, so give it a moment after our own windows.
        for (int round = 0; round < 8; ++round) {
            Pump();
            ::Sleep(25);
        }
        Pump();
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
