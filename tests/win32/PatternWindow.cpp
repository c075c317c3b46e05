// A window for end-to-end checks: a borderless window whose every pixel differs, so a stray pixel
// of the walker shows in a screenshot; a click closes it.  PatternWindow.exe LEFT TOP WIDTH HEIGHT
#include <cstdlib>
#include <cwchar>

#include "desktop/win32/Win32Desktop.h"
#include "tests/DesktopHarness.h"
#include "tests/win32/PaintPattern.h"

namespace {

LRESULT CALLBACK PatternProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        PaintPattern(hwnd, UniquePattern);
        return 0;
    case WM_LBUTTONUP:
        ::DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        return 2;
    }
    WNDCLASSW wc{};
    wc.lpfnWndProc = PatternProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"WalkerPatternWindow";
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    ::RegisterClassW(&wc);
    HWND hwnd = ::CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"walker test pattern", WS_POPUP | WS_VISIBLE,
                                  std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                                  nullptr, nullptr, wc.hInstance, nullptr);
    if (!hwnd) {
        return 1;
    }
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return 0;
}
