#include "toolkit/win32/Win32SingleInstance.h"

#include <string>

#include "desktop/win32/Win32Guards.h"
#include "toolkit/Application.h"

namespace {

const wchar_t kControlWindowProperty[] = L"walker.ControlWindow";

// The mutex's name: the session's namespace, and the desktop, since each desktop is a screen of its own.
std::wstring ScreenName()
{
    std::wstring name = L"Local\\walker.screen";
    wchar_t desktop[256] = {};
    DWORD needed = 0;
    if (::GetUserObjectInformationW(::GetThreadDesktop(::GetCurrentThreadId()), UOI_NAME, desktop,
                                    sizeof desktop - sizeof desktop[0], &needed)) {
        name += L".";
        name += desktop;
    }
    return name;
}

BOOL CALLBACK FindControlWindow(HWND hwnd, LPARAM found)
{
    // No exception may unwind through user32's frames.
    try {
        if (::GetPropW(hwnd, kControlWindowProperty)) {
            *reinterpret_cast<HWND*>(found) = hwnd;
            return FALSE;
        }
        return TRUE;
    } catch (...) {
        Application->HandleException();
        return FALSE;
    }
}

// The running walker's window comes to the front; a program the user has just started may put
// another program's window there.
void BringRunningForward()
{
    HWND running = nullptr;
    ::EnumWindows(FindControlWindow, reinterpret_cast<LPARAM>(&running));
    if (!running) {
        return;
    }
    if (::IsIconic(running)) {
        ::ShowWindow(running, SW_RESTORE);
    }
    ::SetForegroundWindow(running);
}

}  // namespace

TWin32SingleInstance::~TWin32SingleInstance()
{
    if (property_) {
        ::GlobalDeleteAtom(property_);
    }
    if (mutex_) {
        ::CloseHandle(mutex_);
    }
}

bool TWin32SingleInstance::Acquire()
{
    if (mutex_) {
        return true;
    }
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, ScreenName().c_str());
    const DWORD error = ::GetLastError();
    if (mutex && error != ERROR_ALREADY_EXISTS) {
        mutex_ = mutex;
        return true;
    }
    if (mutex) {
        ::CloseHandle(mutex);
    } else if (error != ERROR_ACCESS_DENIED) {
        // Without the mutex nothing tells whether another walker runs; this one does.
        return true;
    }
    BringRunningForward();
    return false;
}

void TWin32SingleInstance::Announce(TForm& form)
{
    auto* hwnd = static_cast<HWND>(windows_.FormHandle(form));
    if (!mutex_ || !hwnd || property_) {
        return;
    }
    property_ = ::GlobalAddAtomW(kControlWindowProperty);
    if (property_) {
        ::SetPropW(hwnd, MAKEINTATOM(property_), reinterpret_cast<HANDLE>(1));
    }
}
