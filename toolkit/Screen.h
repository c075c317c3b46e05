#pragma once

#include <cstdint>

#include "base/Geometry.h"

// The screen object: the primary monitor's size and place, read from the desktop each time they are
// asked, and its pixels per inch, as the window backend has them.
class TScreen {
public:
    int32_t Width() const;
    int32_t Height() const;
    int32_t PixelsPerInch() const;
    // In screen coordinates: at the origin on Windows, anywhere on an X server's screen.
    TRect PrimaryMonitorRect() const;
};

extern TScreen* Screen;
