#pragma once

#include <vector>

#include "desktop/win32/Win32Desktop.h"

// Counts the WM_SETTEXT a window is sent, in front of its own window procedure.
class TSetTextCounter {
public:
    explicit TSetTextCounter(HWND hwnd) : hwnd_(hwnd)
    {
        ::SetPropW(hwnd_, kProperty, this);
        previous_ = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TSetTextCounter::Proc)));
    }
    ~TSetTextCounter()
    {
        ::SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
        ::RemovePropW(hwnd_, kProperty);
    }
    TSetTextCounter(const TSetTextCounter&) = delete;
    TSetTextCounter& operator=(const TSetTextCounter&) = delete;

    int Count = 0;

private:
    static constexpr const wchar_t* kProperty = L"TSetTextCounter";
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
    {
        auto* self = static_cast<TSetTextCounter*>(::GetPropW(hwnd, kProperty));
        self->Count += message == WM_SETTEXT ? 1 : 0;
        return ::CallWindowProcW(self->previous_, hwnd, message, wparam, lparam);
    }

    HWND hwnd_;
    WNDPROC previous_ = nullptr;
};

// The parts of a window's client area waiting to be repainted.
inline std::vector<TRect> UpdateRects(HWND hwnd)
{
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    std::vector<TRect> rects;
    if (::GetUpdateRgn(hwnd, region, FALSE) != NULLREGION) {
        std::vector<char> data(::GetRegionData(region, 0, nullptr));
        auto* rgn = reinterpret_cast<RGNDATA*>(data.data());
        ::GetRegionData(region, static_cast<DWORD>(data.size()), rgn);
        const auto* list = reinterpret_cast<const RECT*>(rgn->Buffer);
        for (DWORD i = 0; i < rgn->rdh.nCount; ++i) {
            rects.push_back(FromRECT(list[i]));
        }
    }
    ::DeleteObject(region);
    return rects;
}
