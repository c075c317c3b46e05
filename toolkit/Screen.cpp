#include "toolkit/Screen.h"

#include "desktop/Desktop.h"
#include "toolkit/WindowBackend.h"

int32_t TScreen::Width() const { return Desktop().ScreenWidth(); }
int32_t TScreen::Height() const { return Desktop().ScreenHeight(); }
int32_t TScreen::PixelsPerInch() const { return WindowBackend().PixelsPerInch(); }
TRect TScreen::PrimaryMonitorRect() const { return Desktop().PrimaryMonitor(); }

namespace {
TScreen screen;
}

TScreen* Screen = &screen;
