#include <windows.h>

#include <cstdio>

#include "base/Exception.h"

// A program without a console has no stderr that anyone reads; a debugger, or DebugView, reads the
// debug output.
void ReportUnshownFailure(const char* line) noexcept
{
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
    try {
        const int size = ::MultiByteToWideChar(CP_UTF8, 0, line, -1, nullptr, 0);
        if (size > 0) {
            std::wstring wide(static_cast<size_t>(size), L'\n');
            ::MultiByteToWideChar(CP_UTF8, 0, line, -1, wide.data(), size);
            wide.back() = L'\n';
            ::OutputDebugStringW(wide.c_str());
        }
    } catch (...) {
        ::OutputDebugStringW(L"A failure could not be shown.\n");
    }
}
