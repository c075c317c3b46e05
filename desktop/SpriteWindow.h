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

    // Shows picture number picture with the window's top-left corner at p, in screen
    // coordinates; the first call puts the window on the screen. It sends no pixels.
    virtual void Show(int picture, TPoint p) = 0;

protected:
    TSpriteWindow() = default;
};
