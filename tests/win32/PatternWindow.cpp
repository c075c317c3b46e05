// A window for end-to-end checks: a borderless window whose every pixel differs, so a stray pixel
// of the walker shows in a screenshot; a click closes it.  PatternWindow.exe LEFT TOP WIDTH HEIGHT
// With a TITLE after them it has the control window's frame and caption, and that title: the
// caption as the system draws it for a window wide enough for all of it.
#include <cstdlib>
#include <cwchar>
#include <string>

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
    if (argc != 5 && argc != 6) {
        return 2;
    }
    WNDCLASSW wc{};
    wc.lpfnWndProc = PatternProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"WalkerPatternWindow";
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    ::RegisterClassW(&wc);
    const bool titled = argc == 6;
    const std::wstring title = titled ? WideFromUtf8(argv[5]) : L"walker test pattern";
    const DWORD style = titled ? WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE
                               : WS_POPUP | WS_VISIBLE;
    HWND hwnd = ::CreateWindowExW(titled ? 0 : WS_EX_TOOLWINDOW, wc.lpszClassName, title.c_str(), style,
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
