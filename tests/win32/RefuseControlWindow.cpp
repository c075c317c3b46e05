// A hook for the end-to-end check of a failure at start: loaded into every program of the desktop
// (WindowProbe.exe refuse), it makes the system refuse to create the walker's control window.
#include <windows.h>

extern "C" __declspec(dllexport) LRESULT CALLBACK RefuseControlWindow(int code, WPARAM wparam, LPARAM lparam)
{
    if (code == HCBT_CREATEWND) {
        const wchar_t* windowClass = reinterpret_cast<const CBT_CREATEWNDW*>(lparam)->lpcs->lpszClass;
        if (!IS_INTRESOURCE(windowClass) && ::lstrcmpW(windowClass, L"TForm") == 0) {
            return 1;
        }
    }
    return ::CallNextHookEx(nullptr, code, wparam, lparam);
}
