#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <string>

// One small guard per Win32 acquire/release pair, so that a leak or a wrong release order
// cannot be written.

// How many device contexts and GDI objects the guards hold now: every one the program makes goes
// through them, so these show a leak even where the platform keeps no count of its own. Made counts
// both kinds ever taken, so that one made and freed within an operation shows too.
struct TGdiCounts {
    static inline int DeviceContexts = 0;
    static inline int Objects = 0;
    static inline int Made = 0;

    static void Took(int& kind, bool taken)
    {
        kind += taken ? 1 : 0;
        Made += taken ? 1 : 0;
    }
};

class ScopedGetDC {
public:
    explicit ScopedGetDC(HWND hwnd) : hwnd_(hwnd), dc_(::GetDC(hwnd))
    {
        TGdiCounts::Took(TGdiCounts::DeviceContexts, dc_ != nullptr);
    }
    ~ScopedGetDC()
    {
        if (dc_) {
            ::ReleaseDC(hwnd_, dc_);
            --TGdiCounts::DeviceContexts;
        }
    }
    ScopedGetDC(const ScopedGetDC&) = delete;
    ScopedGetDC& operator=(const ScopedGetDC&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
};

class ScopedMemoryDC {
public:
    explicit ScopedMemoryDC(HDC compatible) : dc_(::CreateCompatibleDC(compatible))
    {
        TGdiCounts::Took(TGdiCounts::DeviceContexts, dc_ != nullptr);
    }
    ~ScopedMemoryDC()
    {
        if (dc_) {
            ::DeleteDC(dc_);
            --TGdiCounts::DeviceContexts;
        }
    }
    ScopedMemoryDC(const ScopedMemoryDC&) = delete;
    ScopedMemoryDC& operator=(const ScopedMemoryDC&) = delete;
    HDC Get() const { return dc_; }

private:
    HDC dc_;
};

class ScopedSelectObject {
public:
    ScopedSelectObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(::SelectObject(dc, object)) {}
    ~ScopedSelectObject()
    {
        if (previous_ && previous_ != HGDI_ERROR) {
            ::SelectObject(dc_, previous_);
        }
    }
    ScopedSelectObject(const ScopedSelectObject&) = delete;
    ScopedSelectObject& operator=(const ScopedSelectObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

template <typename Handle>
class ScopedGdiObject {
public:
    explicit ScopedGdiObject(Handle object = nullptr) : object_(object)
    {
        TGdiCounts::Took(TGdiCounts::Objects, object_ != nullptr);
    }
    ~ScopedGdiObject() { Reset(); }
    ScopedGdiObject(const ScopedGdiObject&) = delete;
    ScopedGdiObject& operator=(const ScopedGdiObject&) = delete;
    Handle Get() const { return object_; }
    void Reset(Handle object = nullptr)
    {
        if (object_) {
            ::DeleteObject(object_);
            --TGdiCounts::Objects;
        }
        object_ = object;
        TGdiCounts::Took(TGdiCounts::Objects, object_ != nullptr);
    }

private:
    Handle object_;
};

class ScopedWindow {
public:
    explicit ScopedWindow(HWND window) : window_(window) {}
    ~ScopedWindow()
    {
        if (window_) {
            ::DestroyWindow(window_);
        }
    }
    ScopedWindow(const ScopedWindow&) = delete;
    ScopedWindow& operator=(const ScopedWindow&) = delete;
    HWND Get() const { return window_; }

private:
    HWND window_;
};

// The header of a 32-bit top-down DIB of the size, the form the program's bitmaps and readings take.
inline BITMAPINFO TopDownInfo(int32_t width, int32_t height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// The text Windows gives for an error code, in UTF-8.
std::string SystemErrorText(DWORD code);

// Throws an Exception saying what failed and why, from GetLastError.
[[noreturn]] void ThrowLastError(const char* what);

std::string Utf8FromWide(const wchar_t* text);
std::wstring WideFromUtf8(const std::string& text);
// The same into out, whose storage is reused.
void WideFromUtf8(const std::string& text, std::wstring& out);
