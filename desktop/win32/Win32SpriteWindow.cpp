#include "desktop/win32/Win32SpriteWindow.h"

#include "base/Exception.h"
#include "base/Format.h"

namespace {

LRESULT CALLBACK SpriteWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // No exception may unwind through user32's frames; below the toolkit, none can be shown either.
    try {
        // A click that did reach it would otherwise activate it and take the focus from the user's window.
        if (message == WM_MOUSEACTIVATE) {
            return MA_NOACTIVATE;
        }
        if (message == WM_DISPLAYCHANGE) {
            ScreenChanged();
            if (auto* sprite = reinterpret_cast<TWin32SpriteWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
                sprite->DisplayChanged();
            }
        }
        return ::DefWindowProcW(hwnd, message, wparam, lparam);
    } catch (...) {
        ReportCurrentFailure("in the walker's own window");
        return 0;
    }
}

const wchar_t kClassName[] = L"WalkerSpriteWindow";

// Registered once for the process; a failed attempt is tried again by the next window.
void RegisterSpriteWindowClass()
{
    static bool registered = false;
    if (registered) {
        return;
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = SpriteWindowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        ThrowLastError("The window class of the walker's own window cannot be registered");
    }
    registered = true;
}

HWND CreateSpriteWindow(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0) {
        throw Exception(Format("A window of %dx%d pixels for the walker cannot be made", width, height));
    }
    RegisterSpriteWindowClass();
    HWND hwnd = ::CreateWindowExW(TWin32SpriteWindow::ExtendedStyle, kClassName, L"", WS_POPUP, 0, 0, width, height,
                                  nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) {
        ThrowLastError("The walker's own window cannot be made");
    }
    return hwnd;
}

}  // namespace

TWin32SpriteWindow::TWin32SpriteWindow(TDesktop& desktop, int32_t width, int32_t height)
    : desktop_(desktop), width_(width), height_(height), window_(CreateSpriteWindow(width, height))
{
    ::SetWindowLongPtrW(window_.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

int TWin32SpriteWindow::AddPicture(const TPixelView& pixels, TColor32 transparent)
{
    if (pixels.Width != width_ || pixels.Height != height_) {
        throw Exception(Format("A picture of %dx%d pixels does not fit the walker's window of %dx%d", pixels.Width,
                               pixels.Height, width_, height_));
    }
    auto picture = std::make_unique<TWin32Bitmap>(width_, height_);
    const TPixelView& bits = *picture->Pixels();
    const TColor32 hidden = transparent & 0xffffff;
    for (int32_t y = 0; y < height_; ++y) {
        const TColor32* from = pixels.Row(y);
        TColor32* to = bits.Row(y);
        for (int32_t x = 0; x < width_; ++x) {
            const TColor32 colour = from[x] & 0xffffff;
            // Premultiplied alpha: a pixel left out is 0 in every channel, one shown is opaque.
            to[x] = colour == hidden ? 0 : colour | 0xff000000u;
        }
    }
    pictures_.push_back(std::move(picture));
    return static_cast<int>(pictures_.size()) - 1;
}

void TWin32SpriteWindow::Show(int picture, TPoint p)
{
    if (picture < 0 || picture >= static_cast<int>(pictures_.size())) {
        throw Exception(Format("The walker's window has no picture number %d", picture));
    }
    HWND hwnd = window_.Get();
    // The desktop keeps the monitor from one display change to the next: no call to the system here.
    const TRect part = PartInside(p, width_, height_, desktop_.PrimaryMonitor());
    POINT at{p.X + part.Left, p.Y + part.Top};
    if (part.IsEmpty()) {
        if (visible_ && !hidden_) {
            ::ShowWindow(hwnd, SW_HIDE);
            hidden_ = true;
        }
    } else if (picture != shown_ || part != part_) {
        SIZE size{part.Width(), part.Height()};
        POINT from{part.Left, part.Top};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        if (!::UpdateLayeredWindow(hwnd, nullptr, &at, &size,
                                   pictures_[static_cast<size_t>(picture)]->Dc(), &from, 0, &blend, ULW_ALPHA)) {
            ThrowLastError("The walker's window cannot show its picture");
        }
    } else if (p != at_) {
        if (!::SetWindowPos(hwnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)) {
            ThrowLastError("The walker's window cannot be moved");
        }
    }
    shown_ = picture;
    at_ = p;
    part_ = part;
    if (part.IsEmpty()) {
        return;
    }
    if (!visible_) {
        ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        visible_ = true;
        front_ = ::GetForegroundWindow();
        return;
    }
    if (hidden_) {
        ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        hidden_ = false;
    }
    if (HWND front = ::GetForegroundWindow(); front != front_) {
        front_ = front;
        BackOnTop();
    }
}

void TWin32SpriteWindow::DisplayChanged()
{
    if (shown_ >= 0) {
        Show(shown_, at_);
    }
}

// Wine shows the window that comes to the front above every other, top-most ones too, though its
// own order keeps this one first; only a change of that order, out of the top-most band and back,
// puts this window over it again. On Windows it only goes over a top-most window come to the front.
void TWin32SpriteWindow::BackOnTop()
{
    const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    if (!::SetWindowPos(window_.Get(), HWND_NOTOPMOST, 0, 0, 0, 0, flags) ||
        !::SetWindowPos(window_.Get(), HWND_TOPMOST, 0, 0, 0, 0, flags)) {
        ThrowLastError("The walker's window cannot be put back on top");
    }
}
