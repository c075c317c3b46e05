#pragma once

#include <memory>
#include <vector>

#include "desktop/SpriteWindow.h"
#include "desktop/win32/Win32Desktop.h"

// A layered, top-most tool window that never takes activation, is in neither the taskbar nor
// Alt+Tab, and lets every click through to the windows beneath it. It has no owner: an owned window
// is hidden while its owner is minimised, and the walker stays when the control window is.
// Each picture is uploaded once as a premultiplied-alpha DIB section in a memory DC; Show hands the
// window system the picture that changed, or only moves the window, and puts it back on top when
// another window has come to the front since.
//
// A layered window is not clipped to a monitor, so the window shows only the part of the picture on the
// primary monitor, desktop.PrimaryMonitor(): while the picture crosses the monitor's edge it is that
// part's size, with the picture handed over from an offset into it, and it is hidden while nothing of
// the picture lies there. A change of the display fits it again at once, so a stopped walker too keeps
// to the monitor.
class TWin32SpriteWindow : public TSpriteWindow {
public:
    static constexpr DWORD ExtendedStyle =
        WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;

    // desktop: where each Show asks for the primary monitor, which the Win32 desktop keeps from one
    // WM_DISPLAYCHANGE to the next; it must outlive the window.
    TWin32SpriteWindow(TDesktop& desktop, int32_t width, int32_t height);

    int AddPicture(const TPixelView& pixels, TColor32 transparent) override;
    void Show(int picture, TPoint p) override;

    HWND Handle() const { return window_.Get(); }
    // The display has changed (WM_DISPLAYCHANGE): the picture shown is fitted to the primary monitor again.
    void DisplayChanged();

private:
    void BackOnTop();

    TDesktop& desktop_;
    int32_t width_;
    int32_t height_;
    std::vector<std::unique_ptr<TWin32Bitmap>> pictures_;
    ScopedWindow window_;  // destroyed first, while the pictures it shows are still there
    int shown_ = -1;
    TPoint at_;
    TRect part_;            // the part of picture shown_ the window holds; empty while it holds none
    bool visible_ = false;  // put on the screen by the first Show
    bool hidden_ = false;   // off the screen since, as nothing of the picture lies on the monitor
    HWND front_ = nullptr;  // the foreground window when this one was last put on top
};
