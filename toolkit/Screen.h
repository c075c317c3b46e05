#pragma once

#include <cstdint>

// The screen object: the primary screen's size, read from the desktop each time it is asked.
class TScreen {
public:
    int32_t Width() const;
    int32_t Height() const;
};

extern TScreen* Screen;
