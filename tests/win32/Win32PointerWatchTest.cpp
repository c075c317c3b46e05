#include <gtest/gtest.h>

#include "desktop/win32/Win32Desktop.h"
#include "desktop/win32/Win32PointerWatch.h"

// The pointer is asked of the system only when it may have moved. The cases that the system cannot be
// made to show on demand (a motion with no input told of, a failing read) run on a pointer of the
// test's own; the main path runs on Wine's.

namespace {

struct TFakePointer {
    static inline POINT At{100, 200};
    static inline bool Readable = true;
    static inline bool InputKnown = true;
    static inline DWORD Input = 5000;
    static inline DWORD Now = 6000;

    static BOOL CursorPos(POINT* at)
    {
        *at = At;
        return Readable;
    }
    static bool LastInput(DWORD& time)
    {
        time = Input;
        return InputKnown;
    }
    static DWORD Clock() { return Now; }
    // The pointer moved by a device: an input at this moment.
    static void MoveTo(LONG x, LONG y)
    {
        At = POINT{x, y};
        Input = Now;
    }
};

class Win32PointerWatch : public ::testing::Test {
protected:
    Win32PointerWatch() : watch_({TFakePointer::CursorPos, TFakePointer::LastInput, TFakePointer::Clock})
    {
        TFakePointer::At = POINT{100, 200};
        TFakePointer::Readable = true;
        TFakePointer::InputKnown = true;
        TFakePointer::Input = 5000;
        TFakePointer::Now = 6000;
    }

    // One read a tick later; how many of the reads so far asked.
    uint64_t Tick(TPoint expected = Point(100, 200))
    {
        TFakePointer::Now += 100;
        TPoint p;
        EXPECT_TRUE(watch_.Read(p));
        EXPECT_EQ(p, expected);
        return watch_.Asked();
    }

    TWin32PointerWatch watch_;
};

TEST_F(Win32PointerWatch, StandingStillItIsAskedTwiceThenAfterEachInputAndOnceASecond)
{
    EXPECT_EQ(Tick(), 1u);
    EXPECT_EQ(Tick(), 2u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(Tick(), 2u) << "tick " << i;
    }
    TFakePointer::MoveTo(300, 400);
    EXPECT_EQ(Tick(Point(300, 400)), 3u);
    EXPECT_EQ(Tick(Point(300, 400)), 4u);
    EXPECT_EQ(Tick(Point(300, 400)), 4u);
    // An input that leaves the pointer where it is (a key) makes it asked again, as any input does.
    TFakePointer::Input = TFakePointer::Now;
    EXPECT_EQ(Tick(Point(300, 400)), 5u);
    EXPECT_EQ(Tick(Point(300, 400)), 6u);
    EXPECT_EQ(Tick(Point(300, 400)), 6u);

    TFakePointer::Now += TWin32PointerWatch::kTrustedMs;
    TPoint p;
    ASSERT_TRUE(watch_.Read(p));
    EXPECT_EQ(watch_.Asked(), 7u) << "a kept answer serves a second at most";
}

TEST_F(Win32PointerWatch, AMotionWithNoInputToldOfMakesEveryReadAsk)
{
    Tick();
    Tick();
    ASSERT_EQ(Tick(), 2u);
    // Another program puts the pointer elsewhere, or the pointer is over a window input is not told of.
    TFakePointer::At = POINT{500, 600};
    TFakePointer::Now += TWin32PointerWatch::kTrustedMs;
    EXPECT_EQ(Tick(Point(500, 600)), 3u);
    for (uint64_t asked = 4; asked < 10; ++asked) {
        EXPECT_EQ(Tick(Point(500, 600)), asked);
    }
}

TEST_F(Win32PointerWatch, WithNoInputTimeOrNoPointerEveryReadAsks)
{
    TFakePointer::InputKnown = false;
    for (uint64_t asked = 1; asked < 5; ++asked) {
        EXPECT_EQ(Tick(), asked);
    }

    TFakePointer::InputKnown = true;
    Tick();
    Tick();
    ASSERT_EQ(Tick(), 6u);
    // A locked session: the pointer cannot be read, and the answer before is not kept.
    TFakePointer::Readable = false;
    TFakePointer::Input = TFakePointer::Now + 50;
    TFakePointer::Now += 100;
    TPoint p;
    EXPECT_FALSE(watch_.Read(p));
    TFakePointer::Readable = true;
    EXPECT_EQ(Tick(), 8u);
}

// A second input in the same tick of the clock as the read would not change the input time: the read
// does not count as the pointer standing still.
TEST_F(Win32PointerWatch, AReadInTheTickOfTheInputDoesNotSettleIt)
{
    TFakePointer::Input = TFakePointer::Now + 100;
    EXPECT_EQ(Tick(), 1u);
    EXPECT_EQ(Tick(), 2u);
    EXPECT_EQ(Tick(), 3u);
    EXPECT_EQ(Tick(), 3u);
}

// Wine's own pointer: moved as a test or another program moves it, it is read where it went at once;
// standing still, it is not asked.
TEST(Win32DesktopPointer, MovedItIsReadAtOnceStandingStillItIsNotAsked)
{
    TWin32Desktop desktop;
    for (const TPoint place : {Point(300, 200), Point(310, 250), Point(20, 700)}) {
        ASSERT_TRUE(::SetCursorPos(place.X, place.Y));
        ::Sleep(30);
        TPoint p;
        ASSERT_TRUE(desktop.GetCursorPos(p));
        EXPECT_EQ(p, place);
        ASSERT_TRUE(desktop.GetCursorPos(p));
        const uint64_t asked = desktop.Pointer().Asked();
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(desktop.GetCursorPos(p));
            EXPECT_EQ(p, place);
        }
        EXPECT_EQ(desktop.Pointer().Asked(), asked) << "standing still at " << place.X << "," << place.Y;
    }
}

}  // namespace
