#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/x11/X11Harness.h"
// Xlib's macros (None, Bool, Status ...) come last, after every other header has been read.
#include "desktop/x11/X11Guards.h"

// The screen's size and monitors as a user changes them with xrandr, on X servers of the tests' own
// (1024 x 768), so that no other test sees the change.

namespace {

std::string DisplayOf(const TPrivateXServer& server) { return ":" + std::to_string(server.Number()); }

struct TMonitorCase {
    const char* Name;
    std::vector<std::string> ServerOptions;
    std::vector<std::vector<std::string>> Xrandr;  // run in turn before the desktop is made
    TRect Primary;
};

void PrintTo(const TMonitorCase& c, std::ostream* os) { *os << c.Name; }

// Two monitors of different sizes side by side, as DESKTOPS.md sets them up; the part of the root
// right of x = 640 below y = 480 no monitor shows.
const std::vector<std::string> kLeft = {"--setmonitor", "A", "640/160x768/190+0+0", "screen"};
const std::vector<std::string> kRight = {"--setmonitor", "B", "384/100x480/120+640+0", "none"};
const std::vector<std::string> kRightPrimary = {"--setmonitor", "*B", "384/100x480/120+640+0", "none"};

const TMonitorCase kMonitorCases[] = {
    {"TheServersOwnOverTheWholeRoot", {}, {}, Rect(0, 0, 1024, 768)},
    {"TheOneAtTheOrigin", {}, {kLeft, kRight}, Rect(0, 0, 640, 768)},
    {"TheOneMarkedPrimary", {}, {kLeft, kRightPrimary}, Rect(640, 0, 1024, 480)},
    {"OnlyWhatLiesOnTheRoot", {}, {{"--setmonitor", "*W", "1200/300x768/190+0+0", "none"}}, Rect(0, 0, 1024, 768)},
    {"TheWholeRootWithoutRandR", {"-extension", "RANDR"}, {}, Rect(0, 0, 1024, 768)},
};

class X11PrimaryMonitor : public ::testing::TestWithParam<TMonitorCase> {};

TEST_P(X11PrimaryMonitor, IsWhereTheWalkerWalksAndIsDrawn)
{
    const TMonitorCase& c = GetParam();
    TPrivateXServer server(c.ServerOptions);
    for (const std::vector<std::string>& args : c.Xrandr) {
        RunXrandr(DisplayOf(server), args);
    }
    TX11Desktop desktop(DisplayOf(server).c_str());
    EXPECT_EQ(desktop.PrimaryMonitor(), c.Primary);
    EXPECT_EQ(desktop.ScreenWidth(), c.Primary.Width());
    EXPECT_EQ(desktop.ScreenHeight(), c.Primary.Height());
    EXPECT_EQ(desktop.GetDC()->Bounds(), c.Primary);
}

INSTANTIATE_TEST_SUITE_P(Cases, X11PrimaryMonitor, ::testing::ValuesIn(kMonitorCases),
                         [](const ::testing::TestParamInfo<TMonitorCase>& p) { return std::string(p.param.Name); });

// A server with a smaller mode to go to, as Xvfb takes one.
class X11ScreenChange : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunXrandr(Display(), {"--newmode", "640x480", "0", "640", "0", "0", "0", "480", "0", "0", "0"});
        RunXrandr(Display(), {"--addmode", "screen", "640x480"});
    }
    std::string Display() const { return DisplayOf(server_); }

    TPrivateXServer server_{{}};
};

// Each change is taken in from the events the server sends (the root's ConfigureNotify) and told to
// the screen's watches; nothing is told when nothing changed.
TEST_F(X11ScreenChange, TheSizeAndThePrimaryMonitorAreFollowedAndTold)
{
    TX11Desktop desktop(Display().c_str());
    int told = 0;
    const auto watch = desktop.WatchScreen([&told] { ++told; });
    struct TStep {
        const char* What;
        std::vector<std::string> Xrandr;
        TRect Primary;
    };
    const TStep steps[] = {
        {"shrunk", {"--output", "screen", "--mode", "640x480"}, Rect(0, 0, 640, 480)},
        {"a primary monitor beside another", {"--setmonitor", "*B", "240/60x300/75+400+0", "none"}, Rect(400, 0, 640, 300)},
        {"that one gone", {"--delmonitor", "B"}, Rect(0, 0, 640, 480)},
        {"grown", {"--output", "screen", "--mode", "1024x768"}, Rect(0, 0, 1024, 768)},
    };
    for (const TStep& step : steps) {
        told = 0;
        RunXrandr(Display(), step.Xrandr);
        desktop.Sync();
        desktop.HandleEvents();
        EXPECT_EQ(desktop.PrimaryMonitor(), step.Primary) << step.What;
        EXPECT_EQ(desktop.GetDC()->Bounds(), step.Primary) << step.What;
        EXPECT_GE(told, 1) << step.What;
        told = 0;
        desktop.Sync();
        desktop.HandleEvents();
        EXPECT_EQ(told, 0) << step.What << ": told again of nothing new";
    }
}

// The screen shrinks while the program reads near its old edge, before the news of it came in: what
// is still there is read, the rest left as it was, and no error comes of it.
TEST_F(X11ScreenChange, AReadAcrossANewEdgeBeforeTheNewsCameInReadsWhatIsThere)
{
    TX11Desktop desktop(Display().c_str());
    RunXrandr(Display(), {"--output", "screen", "--mode", "640x480"});
    constexpr TColor32 kUnread = 0x00010203;
    TPixelBuffer seen(100, 100, kUnread);
    ASSERT_EQ(desktop.PrimaryMonitor(), Rect(0, 0, 1024, 768)) << "the desktop took the change in already";
    EXPECT_NO_THROW(desktop.GetDC()->ReadPixels(Bounds(600, 400, 100, 100), seen.View(), Point(0, 0)));
    int unreadThere = 0;
    int readBeyond = 0;
    for (int32_t y = 0; y < 100; ++y) {
        for (int32_t x = 0; x < 100; ++x) {
            const bool there = x < 40 && y < 80;
            const bool unread = seen.View().At(x, y) == kUnread;
            unreadThere += there && unread ? 1 : 0;
            readBeyond += !there && !unread ? 1 : 0;
        }
    }
    EXPECT_EQ(unreadThere, 0) << "pixels still on the screen were not read";
    EXPECT_EQ(readBeyond, 0) << "pixels beyond the screen were written";
}

}  // namespace
