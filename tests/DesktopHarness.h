#pragma once

#include <functional>
#include <set>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "desktop/Desktop.h"

// A desktop with windows of the test's own on it, on one backend: the simulated desktop, or a
// real one (GDI under Wine, an X server).
class TDesktopHarness {
public:
    using TPaint = std::function<TColor32(int32_t x, int32_t y)>;

    virtual ~TDesktopHarness() = default;
    virtual TDesktop& Surface() = 0;
    // Shows a top-level window at bounds that paints itself with paint (client coordinates).
    virtual void AddWindow(const TRect& bounds, TPaint paint) = 0;
    // Moves the i-th window added so its top-left corner is at to, where it paints itself whole, or
    // closes it; what it uncovers repaints.
    virtual void MoveWindow(size_t window, TPoint to) = 0;
    virtual void RemoveWindow(size_t window) = 0;
    // The i-th window's content becomes paint, and the window paints it at once within area
    // (screen coordinates), as a program updating part of its window does.
    virtual void SetWindowPaint(size_t window, TPaint paint, const TRect& area) = 0;
    // Puts the pointer at p.
    virtual void SetCursorPos(TPoint p) = 0;
    // Lets every window process its messages until the screen has settled.
    virtual void ProcessMessages() = 0;
    // How many times the i-th window added has painted.
    virtual int PaintCount(size_t window) = 0;
    // The part of the i-th window (screen coordinates) marked for repaint and not yet repainted.
    virtual std::vector<TRect> PendingRepaint(size_t window) = 0;

    // The screen's pixels in r, read through the whole-screen context.
    TPixelBuffer Capture(const TRect& r);
    TColor32 PixelAt(int32_t x, int32_t y);
};

std::vector<std::string> HarnessNames();
std::unique_ptr<TDesktopHarness> MakeHarness(const std::string& name);

// A pattern in which every pixel differs (up to 2048 x 2048), so a misplaced pixel shows.
inline TColor32 UniquePattern(int32_t x, int32_t y)
{
    return Rgb(static_cast<uint8_t>(x), static_cast<uint8_t>(y),
               static_cast<uint8_t>(0x40 | (((x >> 8) & 7) << 3) | ((y >> 8) & 7)));
}

// The pixels a list of rectangles covers, so areas made of different rectangles compare equal.
using TPixelSet = std::set<std::pair<int32_t, int32_t>>;
TPixelSet PixelsOf(const std::vector<TRect>& rects);
