#pragma once

#include "base/Pixels.h"
#include "desktop/Desktop.h"

// A bitmap held in the program's own memory, for desktops whose window system keeps no bitmaps the
// program can draw on directly.
class TMemorySurface : public TSurface {
public:
    TMemorySurface(int32_t width, int32_t height) : pixels_(width, height), view_(pixels_.View()) {}
    TRect Bounds() const override { return view_.Bounds(); }
    const TPixelView* Pixels() override { return &view_; }

private:
    TPixelBuffer pixels_;
    TPixelView view_;
};
