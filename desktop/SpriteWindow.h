#pragma once

#include <cstdint>

#include "base/Geometry.h"
#include "base/Pixels.h"

// A borderless, click-through window of its own above every other window, the size of the
// sprite, showing one picture at a time with its transparent pixels left out. The window system
// keeps what lies beneath it: nothing is read from or written to the screen, and no window is
// asked to repaint. The window goes, and its picture with it, when this object is destroyed.
class TSpriteWindow {
public:
    virtual ~TSpriteWindow() = default;
    TSpriteWindow(const TSpriteWindow&) = delete;
    TSpriteWindow& operator=(const TSpriteWindow&) = delete;

    // Keeps pixels (the window's size) for Show, made ready for the window system once, and
    // returns the picture's number. Pixels of the colour transparent are left out.
    virtual int AddPicture(const TPixelView& pixels, TColor32 transparent) = 0;

    // Shows picture number picture with its top-left corner at p, in screen coordinates, and only
    // what of it lies on the primary monitor; the first call puts the window on the screen. It sends
    // no pixels.
    virtual void Show(int picture, TPoint p) = 0;

protected:
    TSpriteWindow() = default;
};

// The part of a picture of width x height, its top-left at `at`, that lies inside area (the primary
// monitor), in the picture's own coordinates; empty where nothing of it does. A window showing only
// that part stands at `at` plus the part's top-left, the part's size.
inline TRect PartInside(TPoint at, int32_t width, int32_t height, const TRect& area)
{
    const TRect shown = Intersection(Bounds(at.X, at.Y, width, height), area);
    if (shown.IsEmpty()) {
        return TRect{};
    }
    return Rect(shown.Left - at.X, shown.Top - at.Y, shown.Right - at.X, shown.Bottom - at.Y);
}
