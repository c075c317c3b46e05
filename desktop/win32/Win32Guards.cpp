#include "desktop/win32/Win32Guards.h"

#include "base/Exception.h"

std::string Utf8FromWide(const wchar_t* text)
{
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) {
        return {};
    }
    std::string out(static_cast<size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), bytes, nullptr, nullptr);
    out.resize(static_cast<size_t>(bytes) - 1);
    return out;
}

std::wstring WideFromUtf8(const std::string& text)
{
    std::wstring out;
    WideFromUtf8(text, out);
    return out;
}

void WideFromUtf8(const std::string& text, std::wstring& out)
{
    const int chars = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (chars <= 1) {
        out.clear();
        return;
    }
    out.resize(static_cast<size_t>(chars));
    ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), chars);
    out.resize(static_cast<size_t>(chars) - 1);
}

std::string SystemErrorText(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length ? Utf8FromWide(buffer) : "error " + std::to_string(code);
    if (buffer) {
        ::LocalFree(buffer);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) {
        text.pop_back();
    }
    return text;
}

void ThrowLastError(const char* what)
{
    // A call can fail without setting an error, and the text of 0 would call the failure a success.
    const DWORD code = ::GetLastError();
    throw Exception(code ? std::string(what) + ": " + SystemErrorText(code) : std::string(what));
}
