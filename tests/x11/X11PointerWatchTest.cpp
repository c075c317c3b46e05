#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <poll.h>
#include <thread>

#include "base/Geometry.h"
#include "base/Pixels.h"
#include "tests/x11/X11Harness.h"
// Xlib's macros (None, Bool, Status ...) come last, after every other header has been read.
#include "desktop/x11/X11Guards.h"
#include <X11/extensions/XTest.h>

// The desktop reads the pointer without asking the server while it stands still. These tests move it
// from another client, as a user's device or another program does, and read it as a tick does, after
// the desktop has handled its events as the program's loop hands them over before each tick.

namespace {

using namespace std::chrono_literals;

class X11PointerWatch : public ::testing::Test {
protected:
    X11PointerWatch() : desktop_(TX11Harness::TestDisplay().c_str()), other_(TX11Harness::TestDisplay().c_str()) {}

    Display* Other() const { return other_.Get(); }
    Window OtherRoot(int screen = 0) const { return RootWindow(Other(), screen); }

    // Where the pointer is, put there as a device puts it; XTest moves it only within its screen.
    void PlaceAt(TPoint p)
    {
        XWarpPointer(Other(), None, OtherRoot(), 0, 0, 0, 0, p.X, p.Y);
        XTestFakeMotionEvent(Other(), 0, p.X, p.Y, CurrentTime);
        Settle();
    }
    // The other client's requests are done, and the desktop has handled what they told it.
    void Settle()
    {
        other_.Check("Moving the pointer");
        desktop_.Sync();
        desktop_.HandleEvents();
    }
    std::optional<TPoint> Read()
    {
        TPoint p;
        return desktop_.GetCursorPos(p) ? std::optional<TPoint>(p) : std::nullopt;
    }
    // Reads until the pointer has stood still for two of them, when the answer is kept.
    void ReadStill(const std::optional<TPoint>& expected)
    {
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(Read(), expected) << "read " << i;
        }
    }
    unsigned long RequestsSoFar() { return NextRequest(desktop_.Connection().Get()); }

    TX11Desktop desktop_;
    ScopedXDisplay other_;
};

// Standing still, the pointer is read with no request at all; moved by a device, it is read where it
// went at the next read, however the device moved it and even while another client holds the pointer.
TEST_F(X11PointerWatch, StandingStillItIsNotAskedMovedItIsReadWhereItWent)
{
    struct TCase {
        const char* How;
        std::function<void(Display*)> Move;  // from (100, 100) to (130, 140)
    };
    const TCase cases[] = {
        {"to a place", [](Display* d) { XTestFakeMotionEvent(d, 0, 130, 140, CurrentTime); }},
        {"by a step", [](Display* d) { XTestFakeRelativeMotionEvent(d, 30, 40, CurrentTime); }},
        {"under another client's grab",
         [](Display* d) {
             XGrabPointer(d, DefaultRootWindow(d), False, PointerMotionMask, GrabModeAsync, GrabModeAsync, None, None,
                          CurrentTime);
             XTestFakeMotionEvent(d, 0, 130, 140, CurrentTime);
         }},
    };
    for (const TCase& c : cases) {
        PlaceAt(Point(100, 100));
        ReadStill(Point(100, 100));
        const unsigned long before = RequestsSoFar();
        for (int i = 0; i < 5; ++i) {
            ASSERT_EQ(Read(), Point(100, 100)) << c.How;
        }
        EXPECT_EQ(RequestsSoFar(), before) << "requests sent while the pointer stood still, before it moved " << c.How;
        c.Move(Other());
        Settle();
        EXPECT_EQ(Read(), Point(130, 140)) << "moved " << c.How;
        XUngrabPointer(Other(), CurrentTime);
        other_.Check("Letting the pointer go");
    }
}

// After a wait that found nothing to read, a tick takes the kept answer without reading the connection:
// a motion that came since is read where it went after the next wait, which it ends at once.
TEST_F(X11PointerWatch, AfterAQuietWaitAMotionIsReadAfterTheNextWait)
{
    PlaceAt(Point(400, 200));
    ReadStill(Point(400, 200));
    XTestFakeMotionEvent(Other(), 0, 430, 220, CurrentTime);
    other_.Check("Moving the pointer");
    pollfd wait{ConnectionNumber(desktop_.Connection().Get()), POLLIN, 0};
    ASSERT_EQ(poll(&wait, 1, 5000), 1) << "the motion's event never came";
    desktop_.Connection().EndTurn(true);
    EXPECT_EQ(Read(), Point(400, 200));
    EXPECT_EQ(XEventsQueued(desktop_.Connection().Get(), QueuedAlready), 0) << "the connection was read";
    desktop_.Connection().EndTurn();
    EXPECT_EQ(Read(), Point(430, 220));
}

// Drawing on the screen, a tick reads the screen before the pointer: a motion told of in the
// screen's answer, not yet handed over by the loop, is read where it went.
TEST_F(X11PointerWatch, AMotionThatCameWithTheScreensPixelsIsRead)
{
    PlaceAt(Point(500, 500));
    ReadStill(Point(500, 500));
    XTestFakeMotionEvent(Other(), 0, 520, 480, CurrentTime);
    other_.Check("Moving the pointer");
    TPixelBuffer pixels(8, 8);
    desktop_.GetDC()->ReadPixels(Bounds(0, 0, 8, 8), pixels.View(), Point(0, 0));
    EXPECT_EQ(Read(), Point(520, 480));
}

// Where the screen is read through shared memory, each screen read asks where the pointer is anyway, as
// the sign that the pixels are in: then no motion is told of, which would only wake the program.
TEST_F(X11PointerWatch, WhereEachScreenReadAsksNoMotionIsToldOf)
{
    PlaceAt(Point(300, 300));
    TPixelBuffer pixels(8, 8);
    const auto tick = [&] {
        desktop_.GetDC()->ReadPixels(Bounds(0, 0, 8, 8), pixels.View(), Point(0, 0));
        return Read();
    };
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(tick(), Point(300, 300)) << "tick " << i;
    }
    XTestFakeMotionEvent(Other(), 0, 310, 290, CurrentTime);
    other_.Check("Moving the pointer");
    desktop_.Sync();
    EXPECT_EQ(XEventsQueued(desktop_.Connection().Get(), QueuedAlready), 0) << "events came for the motion";
    EXPECT_EQ(tick(), Point(310, 290));
}

// Moving on and on, the pointer is read where it is at every read.
TEST_F(X11PointerWatch, DuringContinuousMotionEachReadIsFresh)
{
    PlaceAt(Point(100, 300));
    ReadStill(Point(100, 300));
    for (int i = 1; i <= 20; ++i) {
        XTestFakeMotionEvent(Other(), 0, 100 + 7 * i, 300 - 3 * i, CurrentTime);
        Settle();
        ASSERT_EQ(Read(), Point(100 + 7 * i, 300 - 3 * i)) << "motion " << i;
    }
}

// Another program's warp moves the pointer with no device motion. Over the bare root its motion event
// tells where at once; where a window under the pointer takes the motion events, the answer kept is
// asked again within the second.
TEST_F(X11PointerWatch, AWarpByAnotherClientIsSeenWithinTheSecond)
{
    struct TCase {
        const char* Over;
        bool WindowTakesMotion;
        std::chrono::milliseconds SeenWithin;
    };
    for (const TCase& c : {TCase{"the root", false, 0ms}, TCase{"a window that takes motion events", true, 1100ms}}) {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.event_mask = PointerMotionMask;
        const Window window =
            XCreateWindow(Other(), OtherRoot(), 300, 300, 200, 200, 0, CopyFromParent, InputOnly, CopyFromParent,
                          CWOverrideRedirect | CWEventMask, &attributes);
        if (c.WindowTakesMotion) {
            XMapRaised(Other(), window);
        }
        PlaceAt(Point(350, 350));
        ReadStill(Point(350, 350));
        XWarpPointer(Other(), None, OtherRoot(), 0, 0, 0, 0, 420, 410);
        Settle();
        std::this_thread::sleep_for(c.SeenWithin);
        EXPECT_EQ(Read(), Point(420, 410)) << "warped over " << c.Over;
        XDestroyWindow(Other(), window);
        other_.Check("Closing the window");
    }
}

// The pointer going to another screen of the display, and coming back, is seen at the next read.
TEST_F(X11PointerWatch, ThePointerOnAnotherScreenIsSeenAtOnce)
{
    PlaceAt(Point(200, 200));
    ReadStill(Point(200, 200));
    XWarpPointer(Other(), None, OtherRoot(1), 0, 0, 0, 0, 10, 10);
    Settle();
    ReadStill(std::nullopt);
    XWarpPointer(Other(), None, OtherRoot(0), 0, 0, 0, 0, 250, 260);
    Settle();
    EXPECT_EQ(Read(), Point(250, 260));
}

// With no read for a while (the walker stopped), the first motion ends the watch: motions after it
// send the program nothing, so they do not wake it. The next read asks again.
TEST_F(X11PointerWatch, WithNoReadsTheFirstMotionEndsTheWatch)
{
    PlaceAt(Point(600, 100));
    ReadStill(Point(600, 100));
    std::this_thread::sleep_for(300ms);
    XTestFakeMotionEvent(Other(), 0, 610, 100, CurrentTime);
    Settle();
    desktop_.Sync();  // what the desktop asked on handling it is done before the next motion
    XTestFakeMotionEvent(Other(), 0, 620, 100, CurrentTime);
    other_.Check("Moving the pointer");
    desktop_.Sync();
    EXPECT_EQ(XEventsQueued(desktop_.Connection().Get(), QueuedAlready), 0)
        << "events came for a motion after the watch ended";
    EXPECT_EQ(Read(), Point(620, 100));
}

}  // namespace
