#pragma once

#include "desktop/win32/Win32Desktop.h"
#include "tests/DesktopHarness.h"

// Answers WM_PAINT for a test window by painting its whole client area with paint.
inline void PaintPattern(HWND hwnd, const TDesktopHarness::TPaint& paint)
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd, &ps);
    RECT client;
    ::GetClientRect(hwnd, &client);
    TWin32Bitmap pixels(client.right, client.bottom);
    const TPixelView& view = *pixels.Pixels();
    for (int32_t y = 0; y < view.Height; ++y) {
        for (int32_t x = 0; x < view.Width; ++x) {
            view.At(x, y) = paint(x, y);
        }
    }
    ::BitBlt(dc, 0, 0, client.right, client.bottom, pixels.Dc(), 0, 0, SRCCOPY);
    ::EndPaint(hwnd, &ps);
}
