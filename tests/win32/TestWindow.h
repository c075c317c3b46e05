#pragma once

#include <vector>

#include "desktop/win32/Win32Desktop.h"
#include "tests/DesktopHarness.h"
#include "tests/win32/PaintPattern.h"

// A top-level window of a test's own: it paints itself with Paint and keeps count of what it gets.
struct TTestWindow {
    TDesktopHarness::TPaint Paint;
    int PaintCount = 0;
    std::vector<TPoint> Clicks;  // client coordinates of each WM_LBUTTONDOWN
    HWND Handle = nullptr;
};

inline LRESULT CALLBACK TestWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto* window = reinterpret_cast<TTestWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers every pixel
    case WM_PAINT:
        if (window) {
            PaintPattern(hwnd, window->Paint);
            ++window->PaintCount;
        } else {
            ::ValidateRect(hwnd, nullptr);
        }
        return 0;
    case WM_LBUTTONDOWN:
        if (window) {
            window->Clicks.push_back(
                Point(static_cast<int16_t>(LOWORD(lparam)), static_cast<int16_t>(HIWORD(lparam))));
        }
        return 0;
    default:
        return ::DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

inline const wchar_t* TestWindowClass()
{
    static const wchar_t* name = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = TestWindowProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"WalkerTestWindow";
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        ::RegisterClassW(&wc);
        return L"WalkerTestWindow";
    }();
    return name;
}

// Makes window's popup at bounds, shows it with show and has it paint at once.
inline void OpenTestWindow(TTestWindow& window, const TRect& bounds, DWORD exStyle, const wchar_t* title, int show)
{
    window.Handle = ::CreateWindowExW(exStyle, TestWindowClass(), title, WS_POPUP, bounds.Left, bounds.Top,
                                      bounds.Width(), bounds.Height(), nullptr, nullptr, ::GetModuleHandleW(nullptr),
                                      nullptr);
    ::SetWindowLongPtrW(window.Handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&window));
    ::ShowWindow(window.Handle, show);
    ::UpdateWindow(window.Handle);
}
