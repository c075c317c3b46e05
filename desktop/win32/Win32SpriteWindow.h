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
class TWin32SpriteWindow : public TSpriteWindow {
public:
    static constexpr DWORD ExtendedStyle =
        WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;

    TWin32SpriteWindow(int32_t width, int32_t height);

    int AddPicture(const TPixelView& pixels, TColor32 transparent) override;
    void Show(int picture, TPoint p) override;

    HWND Handle() const { return window_.Get(); }

private:
    void BackOnTop();

    int32_t width_;
    int32_t height_;
    std::vector<std::unique_ptr<TWin32Bitmap>> pictures_;
    ScopedWindow window_;  // destroyed first, while the pictures it shows are still there
    int shown_ = -1;
    TPoint at_;
    bool visible_ = false;
    HWND front_ = nullptr;  // the foreground window when this one was last put on top
};
