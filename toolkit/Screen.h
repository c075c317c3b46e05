#pragma once

#include <cstdint>

// The screen object: the primary screen's size, read from the desktop each time it is asked, and
// its pixels per inch, as the window backend has them.
class TScreen {
public:
    int32_t Width() const;
    int32_t Height() const;
    int32_t PixelsPerInch() const;
};

extern TScreen* Screen;
