// Looks into the Wine desktop for the end-to-end checks, as a user would:
//   WindowProbe.exe box CAPTION    waits for a message box, prints its text, then presses its OK;
//                                  says so as well when the walker's control window is showing
//   WindowProbe.exe close TITLE    waits for a window and closes it as its close box does
//   WindowProbe.exe refuse DLL     has the hook of DLL (RefuseControlWindow) refuse the walker's
//                                  control window in every program of the desktop; says "ready"
//                                  once it does, and stops when its input ends
#include <windows.h>

#include <cstdio>
#include <iterator>
#include <string>

namespace {

const DWORD kWaitMs = 20000;
// The static control that holds a message box's text, on Windows and under Wine alike.
const int kMessageBoxTextId = 0xFFFF;

HWND WaitForWindow(const wchar_t* windowClass, const wchar_t* title)
{
    for (DWORD waited = 0; waited < kWaitMs; waited += 50) {
        if (HWND hwnd = ::FindWindowW(windowClass, title)) {
            return hwnd;
        }
        ::Sleep(50);
    }
    return nullptr;
}

void PrintUtf8(const std::wstring& text)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(), size, nullptr,
                          nullptr);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        return 2;
    }
    const std::wstring command = argv[1];
    if (command == L"box") {
        HWND box = WaitForWindow(L"#32770", argv[2]);
        if (!box) {
            std::fputs("no message box appeared\n", stdout);
            return 1;
        }
        wchar_t text[4096] = {};
        ::GetDlgItemTextW(box, kMessageBoxTextId, text, static_cast<int>(std::size(text)));
        PrintUtf8(text);
        std::fputs("\n", stdout);
        if (::FindWindowW(nullptr, L"Form1")) {
            std::fputs("[the control window is showing too]\n", stdout);
        }
        std::fflush(stdout);
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(box, IDOK)));
        return 0;
    }
    if (command == L"close") {
        HWND window = WaitForWindow(nullptr, argv[2]);
        if (!window) {
            std::fputs("no such window appeared\n", stdout);
            return 1;
        }
        ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    }
    if (command == L"refuse") {
        HMODULE hook = ::LoadLibraryW(argv[2]);
        // Through void*, as GetProcAddress's answer is meant to be cast to the function's own type.
        void* found = hook ? reinterpret_cast<void*>(::GetProcAddress(hook, "RefuseControlWindow")) : nullptr;
        auto* proc = reinterpret_cast<HOOKPROC>(found);
        HHOOK installed = proc ? ::SetWindowsHookExW(WH_CBT, proc, hook, 0) : nullptr;
        if (!installed) {
            std::fputs("the hook could not be set\n", stdout);
            return 1;
        }
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        while (std::fgetc(stdin) != EOF) {
        }
        ::UnhookWindowsHookEx(installed);
        return 0;
    }
    return 2;
}
