#include <gtest/gtest.h>

#include "desktop/win32/Win32Desktop.h"

namespace {

// SM_CXSCREEN and SM_CYSCREEN are the primary monitor's: the screen the walker walks on and draws on
// is the monitor the system marks primary, at the origin.
TEST(Win32Screen, IsThePrimaryMonitorAsTheSystemListsIt)
{
    TWin32Desktop desktop;
    MONITORINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info));
    EXPECT_NE(info.dwFlags & MONITORINFOF_PRIMARY, 0u);
    EXPECT_EQ(desktop.PrimaryMonitor(), FromRECT(info.rcMonitor));
    EXPECT_EQ(desktop.GetDC()->Bounds(), FromRECT(info.rcMonitor));
    EXPECT_EQ(desktop.PrimaryMonitor().Left, 0);
    EXPECT_EQ(desktop.PrimaryMonitor().Top, 0);
}

}  // namespace
