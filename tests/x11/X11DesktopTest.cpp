#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Exception.h"
#include "tests/PixelCheck.h"
#include "tests/x11/X11Harness.h"
#include "toolkit/Graphics.h"
#include "walker/ScreenDisplay.h"
#include "walker/Walker.h"
// Xlib's macros (None, Bool, Status ...) come last, after every other header has been read.
#include "desktop/x11/X11Guards.h"
#include "desktop/x11/X11Image.h"
#include <X11/extensions/XTest.h>

namespace {

// The ways the screen's pixels can travel: through memory shared with the server, and through the
// connection where the server has no MIT-SHM or may be on another machine.
struct TPixelPath {
    const char* Name;
    std::vector<std::string> ServerOptions;  // for a server of the test's own; none: the test server
    bool OverTcp;
    bool Shares;
};

const TPixelPath kPixelPaths[] = {
    {"shared_memory", {}, false, true},
    {"without_MIT_SHM", {"-extension", "MIT-SHM", "-nolisten", "tcp"}, false, false},
    {"over_TCP", {"-listen", "tcp"}, true, false},
};

void PrintTo(const TPixelPath& path, std::ostream* out) { *out << path.Name; }

std::unique_ptr<TPrivateXServer> ServerFor(const TPixelPath& path)
{
    return path.ServerOptions.empty() ? nullptr : std::make_unique<TPrivateXServer>(path.ServerOptions);
}

std::string DisplayOf(const TPixelPath& path, const TPrivateXServer* server)
{
    if (!server) {
        return TX11Harness::TestDisplay();
    }
    return (path.OverTcp ? "localhost:" : ":") + std::to_string(server->Number());
}

// The System V shared memory segments this process made, as the system lists them.
struct TSegment {
    int Id;
    bool MarkedForRemoval;
};

std::vector<TSegment> OwnSegments()
{
    std::ifstream list("/proc/sysvipc/shm");
    std::string line;
    std::getline(list, line);  // the column names
    std::vector<TSegment> own;
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        long key = 0;
        int id = 0;
        std::string mode;
        unsigned long size = 0;
        pid_t creator = 0;
        fields >> key >> id >> mode >> size >> creator;
        if (creator == getpid()) {
            constexpr unsigned long kDestroyWhenUnused = 01000;  // SHM_DEST
            own.push_back(TSegment{id, (std::stoul(mode, nullptr, 8) & kDestroyWhenUnused) != 0});
        }
    }
    return own;
}

class X11Desktop : public ::testing::TestWithParam<TPixelPath> {
protected:
    X11Desktop() : server_(ServerFor(GetParam())), harness_(DisplayOf(GetParam(), server_.get())) {}

    // The screen is shared by the tests that follow, so whatever a test drew goes away with it.
    void TearDown() override
    {
        harness_.Surface().RedrawWindow(nullptr);
        harness_.ProcessMessages();
    }

    std::unique_ptr<TPrivateXServer> server_;
    TX11Harness harness_;
};

TEST_P(X11Desktop, DrawingShowsOverAWindowAndTellsItNothing)
{
    const TRect window = Bounds(300, 200, 200, 150);
    harness_.AddWindow(window, UniquePattern);
    const int paints = harness_.PaintCount(0);

    // Straddles the window's left edge, and inverts what the window paints, so a write that
    // did not land shows at every pixel.
    const TRect area = Bounds(280, 220, 60, 40);
    TPixelBuffer drawn(area.Width(), area.Height());
    for (int32_t y = 0; y < drawn.Height(); ++y) {
        for (int32_t x = 0; x < drawn.Width(); ++x) {
            drawn.View().At(x, y) = UniquePattern(area.Left + x - window.Left, area.Top + y - window.Top) ^ 0xffffff;
        }
    }
    harness_.Surface().GetDC()->WritePixels(Point(area.Left, area.Top), drawn.View(), drawn.View().Bounds());
    harness_.ProcessMessages();
    EXPECT_EQ(harness_.PaintCount(0), paints) << "writing on the screen sent the window an Expose";

    const TRect inWindow = Intersection(area, window);
    const TPixelBuffer seen = harness_.WindowPixels(
        0, Bounds(inWindow.Left - window.Left, inWindow.Top - window.Top, inWindow.Width(), inWindow.Height()));
    const TPixelBuffer beside = harness_.Capture(Rect(area.Left, area.Top, window.Left, area.Bottom));
    EXPECT_TRUE(PixelsMatch(
        area,
        [&](int32_t x, int32_t y) {
            return window.Contains(Point(x, y)) ? seen.At(x - inWindow.Left, y - inWindow.Top)
                                                : beside.At(x - area.Left, y - area.Top);
        },
        [&](int32_t x, int32_t y) { return drawn.At(x - area.Left, y - area.Top); }));
}

// A tick's screen read and write leave nothing on the connection that would wake the program again: no
// event of the copies.
TEST_P(X11Desktop, AReadAndAWriteLeaveNoEventBehind)
{
    TX11Desktop& desktop = harness_.Surface();
    {
        TPixelBuffer pixels(54, 65);
        auto screen = desktop.GetDC();
        screen->ReadPixels(Bounds(500, 300, 54, 65), pixels.View(), Point(0, 0));
        screen->WritePixels(Point(500, 300), pixels.View(), pixels.View().Bounds());
    }
    desktop.Sync();
    EXPECT_EQ(XPending(desktop.Connection().Get()), 0) << "an event came of the read or the write";
}

struct ClipCase {
    const char* Name;
    TPoint At;
};

TEST_P(X11Desktop, ReadsAndWritesKeepToTheScreen)
{
    const ClipCase cases[] = {
        {"top-left corner", {-10, -8}}, {"bottom-right corner", {1004, 758}}, {"left edge", {-25, 300}},
        {"top edge", {500, -15}},       {"beyond the right", {1030, 100}},    {"above", {100, -30}},
    };
    // A part of a larger source goes to a part of a larger destination, so that every offset counts.
    const TRect part = Bounds(2, 1, 30, 20);
    const TPoint readAt = Point(5, 3);
    const TColor32 untouched = Rgb(0x12, 0x34, 0x56);
    TPixelBuffer drawn(40, 30);
    for (int32_t y = 0; y < drawn.Height(); ++y) {
        for (int32_t x = 0; x < drawn.Width(); ++x) {
            drawn.View().At(x, y) = UniquePattern(x * 5, y * 7);
        }
    }
    TX11Desktop& desktop = harness_.Surface();
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPixelBuffer back(40, 30, untouched);
        const TRect onScreen = Bounds(c.At.X, c.At.Y, part.Width(), part.Height());
        auto screen = desktop.GetDC();
        ASSERT_NO_THROW(screen->WritePixels(c.At, drawn.View(), part));
        ASSERT_NO_THROW(screen->ReadPixels(onScreen, back.View(), readAt));
        EXPECT_TRUE(ShowsPixels(back.View(), back.View().Bounds(), [&](int32_t x, int32_t y) {
            const TPoint screenPoint = Point(x - readAt.X + c.At.X, y - readAt.Y + c.At.Y);
            const bool read = onScreen.Contains(screenPoint) && screen->Bounds().Contains(screenPoint);
            return read ? drawn.At(x - readAt.X + part.Left, y - readAt.Y + part.Top) : untouched;
        }));
    }
}

TEST_P(X11Desktop, RepaintOfARegionOfManyRectanglesReachesEachAndNoMore)
{
    const TRect window = Bounds(100, 100, 200, 200);
    harness_.AddWindow(window, UniquePattern);
    const TRect scribble = Rect(50, 120, 250, 280);
    const TRect hole = Rect(90, 160, 210, 240);  // over the desktop and the window alike
    const TPixelBuffer before = harness_.Capture(scribble);
    TPixelBuffer green(scribble.Width(), scribble.Height(), Rgb(0, 255, 0));
    harness_.Surface().GetDC()->WritePixels(Point(scribble.Left, scribble.Top), green.View(), green.View().Bounds());

    // A frame of four rectangles, the outer one reaching off the screen's left edge.
    auto region = harness_.Surface().CreateRectRgnIndirect(Rect(-20, 120, 250, 280));
    auto inner = harness_.Surface().CreateRectRgnIndirect(hole);
    harness_.Surface().CombineRgnDiff(*region, *inner);
    ASSERT_GT(region->Rects().size(), 1u);
    harness_.Surface().RedrawWindow(region.get());
    harness_.ProcessMessages();

    EXPECT_TRUE(ShowsPixels(harness_.Capture(scribble).View(), scribble, [&](int32_t x, int32_t y) {
        return hole.Contains(Point(x, y)) ? Rgb(0, 255, 0) : before.At(x - scribble.Left, y - scribble.Top);
    }));
}

// Writes that follow each other with no wait between, in sizes that grow and shrink, each land
// with its own pixels, and reads of every size give them back.
TEST_P(X11Desktop, WritesInARowAndReadsOfEverySizeAreExact)
{
    struct TPiece {
        TRect OnScreen;
        int Seed;
    };
    const TPiece pieces[] = {
        {Bounds(10, 10, 20, 10), 1}, {Bounds(40, 10, 60, 40), 2}, {Bounds(110, 10, 8, 8), 3}, {Bounds(10, 60, 54, 65), 4}};
    // Each piece's own pattern, in screen coordinates.
    const auto paint = [](const TPiece& piece, int32_t x, int32_t y) {
        return UniquePattern((x - piece.OnScreen.Left) * piece.Seed, y - piece.OnScreen.Top + piece.Seed);
    };
    TX11Desktop& desktop = harness_.Surface();
    auto screen = desktop.GetDC();
    for (const TPiece& piece : pieces) {
        const TRect r = piece.OnScreen;
        TPixelBuffer drawn(r.Width(), r.Height());
        for (int32_t y = 0; y < drawn.Height(); ++y) {
            for (int32_t x = 0; x < drawn.Width(); ++x) {
                drawn.View().At(x, y) = paint(piece, r.Left + x, r.Top + y);
            }
        }
        screen->WritePixels(Point(r.Left, r.Top), drawn.View(), drawn.View().Bounds());
    }
    for (const TPiece& piece : pieces) {
        SCOPED_TRACE(piece.Seed);
        TPixelBuffer back(piece.OnScreen.Width(), piece.OnScreen.Height());
        screen->ReadPixels(piece.OnScreen, back.View(), Point(0, 0));
        EXPECT_TRUE(ShowsPixels(back, piece.OnScreen, [&](int32_t x, int32_t y) { return paint(piece, x, y); }));
    }
    // All of them in one read, larger than any before.
    const TRect all = Rect(10, 10, 118, 125);
    TPixelBuffer back(all.Width(), all.Height());
    screen->ReadPixels(all, back.View(), Point(0, 0));
    for (const TPiece& piece : pieces) {
        SCOPED_TRACE(piece.Seed);
        EXPECT_TRUE(PixelsMatch(
            piece.OnScreen, [&](int32_t x, int32_t y) { return back.At(x - all.Left, y - all.Top); },
            [&](int32_t x, int32_t y) { return paint(piece, x, y); }));
    }
}

// Shared memory is used only where the server can reach it; it is marked for removal as soon as the
// server holds it, so that nothing is left behind however the program ends, and it goes with the desktop.
TEST_P(X11Desktop, SharedMemoryOnlyWhereTheServerReachesItAndNothingLeftBehind)
{
    ASSERT_TRUE(OwnSegments().empty());
    {
        TX11Desktop desktop(DisplayOf(GetParam(), server_.get()).c_str());
        TPixelBuffer pixels(54, 65, Rgb(1, 2, 3));
        auto screen = desktop.GetDC();
        screen->ReadPixels(Bounds(500, 300, 54, 65), pixels.View(), Point(0, 0));
        screen->WritePixels(Point(500, 300), pixels.View(), pixels.View().Bounds());
        desktop.Sync();
        const std::vector<TSegment> segments = OwnSegments();
        EXPECT_EQ(segments.size(), GetParam().Shares ? 1u : 0u);
        for (const TSegment& segment : segments) {
            EXPECT_TRUE(segment.MarkedForRemoval) << "segment " << segment.Id;
        }
    }
    // The server lets go of it when it has read the connection's last requests.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!OwnSegments().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(OwnSegments().empty());
}

std::string PathName(const ::testing::TestParamInfo<TPixelPath>& path) { return path.param.Name; }

INSTANTIATE_TEST_SUITE_P(X11, X11Desktop, ::testing::ValuesIn(kPixelPaths), PathName);

TEST(X11Images, ThePaddingByteOfAScreenWordIsNotColour)
{
    // A 32-bit word of a depth-24 screen carries its colour in three bytes; whatever the fourth
    // holds (a window of 32-bit depth leaves its alpha there) must not reach the pixels read.
    ScopedXDisplay connection(TX11Harness::TestDisplay().c_str());
    Display* display = connection.Get();
    const int screen = DefaultScreen(display);
    ASSERT_EQ(DefaultDepth(display, screen), 24);
    Visual* visual = DefaultVisual(display, screen);
    const TX11PixelFormat format(*visual, 24);
    const auto colour = [](int32_t x, int32_t y) {
        return Rgb(static_cast<uint8_t>(x * 20), static_cast<uint8_t>(y), 0x5A);
    };
    // Widths on both sides of four pixels at a time, and rows that do not lie end to end.
    for (int32_t width = 1; width <= 9; ++width) {
        ScopedXImage image = CreateImage(display, visual, 24, width, 2);
        ASSERT_TRUE(format.IsNative(*image.Get()));
        for (int32_t y = 0; y < 2; ++y) {
            auto* words = reinterpret_cast<uint32_t*>(image.Get()->data + y * image.Get()->bytes_per_line);
            for (int32_t i = 0; i < width; ++i) {
                words[i] = 0xAB000000u | colour(i, y);
            }
        }
        TPixelBuffer out(width + 2, 3, Rgb(1, 2, 3));
        PixelsFromImage(*image.Get(), format, out.View(), Point(1, 1));
        for (int32_t y = 0; y < 3; ++y) {
            for (int32_t i = 0; i < width + 2; ++i) {
                const bool inside = i >= 1 && i <= width && y >= 1;
                EXPECT_EQ(out.At(i, y), inside ? colour(i - 1, y - 1) : Rgb(1, 2, 3))
                    << "width " << width << " at " << i << "," << y;
            }
        }
    }
}

// The screen's pixels go through shared memory exactly, at every size in turn, the memory growing for
// a larger one and kept for a smaller one.
TEST(X11Images, SharedMemoryCarriesThePixelsAtEverySize)
{
    ScopedXDisplay connection(TX11Harness::TestDisplay().c_str());
    Display* display = connection.Get();
    const int number = DefaultScreen(display);
    const Window root = RootWindow(display, number);
    Visual* visual = DefaultVisual(display, number);
    const int depth = DefaultDepth(display, number);
    const TX11PixelFormat format(*visual, depth);
    XGCValues values{};
    values.subwindow_mode = IncludeInferiors;
    values.graphics_exposures = False;
    ScopedXGC gc(display, root, GCSubwindowMode | GCGraphicsExposures, values);
    // Wider but lower than the first, then the first again within what that made.
    const TRect pieces[] = {Bounds(100, 100, 54, 65), Bounds(300, 120, 20, 10), Bounds(200, 300, 80, 30),
                            Bounds(400, 400, 54, 65)};
    std::unique_ptr<TX11SharedImage> shared = TX11SharedImage::Open(connection, visual, depth);
    ASSERT_TRUE(shared);
    int seed = 10;
    for (const TRect& r : pieces) {
        SCOPED_TRACE(r.Width());
        const auto put = [&](int32_t x, int32_t y) { return UniquePattern(x * seed, y + seed); };
        TPixelBuffer drawn(r.Width(), r.Height());
        for (int32_t y = 0; y < r.Height(); ++y) {
            for (int32_t x = 0; x < r.Width(); ++x) {
                drawn.View().At(x, y) = put(x, y);
            }
        }
        ScopedXImage plain = ImageFromPixels(display, visual, depth, format, drawn.View(), drawn.View().Bounds());
        XPutImage(display, root, gc.Get(), plain.Get(), 0, 0, r.Left, r.Top, static_cast<unsigned>(r.Width()),
                  static_cast<unsigned>(r.Height()));
        XImage* image = shared->Fit(r.Width(), r.Height(), TX11SharedImage::kFilledByServer, "Reading");
        ASSERT_TRUE(image);
        ASSERT_TRUE(shared->Read(root, r.Left, r.Top));
        TPixelBuffer back(r.Width(), r.Height());
        PixelsFromImage(*image, format, back.View(), Point(0, 0));
        EXPECT_TRUE(ShowsPixels(back.View(), back.View().Bounds(), put));

        ++seed;
        image = shared->Fit(r.Width(), r.Height(), TX11SharedImage::kFilledHere, "Drawing");
        ASSERT_TRUE(image);
        for (int32_t y = 0; y < r.Height(); ++y) {
            for (int32_t x = 0; x < r.Width(); ++x) {
                drawn.View().At(x, y) = put(x, y);
            }
        }
        PixelsToImage(*image, Point(0, 0), format, drawn.View(), drawn.View().Bounds());
        shared->Write(root, gc.Get(), r.Left, r.Top);
        ScopedXImage seen(XGetImage(display, root, r.Left, r.Top, static_cast<unsigned>(r.Width()),
                                    static_cast<unsigned>(r.Height()), AllPlanes, ZPixmap));
        ASSERT_TRUE(seen.Get());
        PixelsFromImage(*seen.Get(), format, back.View(), Point(0, 0));
        EXPECT_TRUE(ShowsPixels(back.View(), back.View().Bounds(), put));
    }
    shared.reset();
    connection.Check("Letting the shared memory go");
    XClearArea(display, root, 0, 0, 0, 0, True);
    connection.Check("Clearing the screen");
}

// The private X server has two more screens: 1 is 320x240 at 16 bits TrueColor, 2 is 64x64 at
// 8 bits with a colormap.
std::string OtherScreen(int number) { return TX11Harness::TestDisplay() + "." + std::to_string(number); }

TEST(X11OtherScreens, SixteenBitColoursPassThroughTheVisualMasks)
{
    TX11Desktop desktop(OtherScreen(1).c_str());
    ASSERT_EQ(desktop.ScreenWidth(), 320);

    // Another client paints each visual mask, which is that primary at full strength, so the
    // reading is checked against the server's own idea of the colours.
    {
        ScopedXDisplay other(OtherScreen(1).c_str());
        Display* display = other.Get();
        const Visual* visual = DefaultVisual(display, DefaultScreen(display));
        ASSERT_EQ(DefaultDepth(display, DefaultScreen(display)), 16);
        ScopedXGC gc(display, DefaultRootWindow(display), 0, XGCValues{});
        const unsigned long masks[] = {visual->red_mask, visual->green_mask, visual->blue_mask};
        for (int i = 0; i < 3; ++i) {
            XSetForeground(display, gc.Get(), masks[i]);
            XFillRectangle(display, DefaultRootWindow(display), gc.Get(), 10 + i, 20, 1, 1);
        }
        other.Check("Painting the primaries");
    }
    TPixelBuffer primaries(3, 1);
    desktop.GetDC()->ReadPixels(Bounds(10, 20, 3, 1), primaries.View(), Point(0, 0));
    EXPECT_EQ(primaries.At(0, 0), Rgb(255, 0, 0));
    EXPECT_EQ(primaries.At(1, 0), Rgb(0, 255, 0));
    EXPECT_EQ(primaries.At(2, 0), Rgb(0, 0, 255));

    const TColor32 colours[] = {
        Rgb(0, 0, 0),     Rgb(255, 255, 255),    Rgb(255, 0, 0),        Rgb(0, 255, 0),
        Rgb(0, 0, 255),   Rgb(0x80, 0x40, 0x20), Rgb(0x12, 0x34, 0x56), Rgb(0xfe, 0x01, 0x7f),
    };
    const int count = static_cast<int>(std::size(colours));
    TPixelBuffer drawn(count, 1);
    for (int i = 0; i < count; ++i) {
        drawn.View().At(i, 0) = colours[i];
    }
    TPixelBuffer back(count, 1);
    {
        auto screen = desktop.GetDC();
        screen->WritePixels(Point(10, 10), drawn.View(), drawn.View().Bounds());
        screen->ReadPixels(Bounds(10, 10, count, 1), back.View(), Point(0, 0));
    }
    // 5, 6 and 5 bits keep a channel to within half a step; 0 and 255 stay exact.
    const auto close = [](uint8_t got, uint8_t want, int halfStep) {
        return (want == 0 || want == 255) ? got == want : std::abs(got - want) <= halfStep;
    };
    for (int i = 0; i < count; ++i) {
        const TColor32 got = back.At(i, 0);
        EXPECT_TRUE(close(RedOf(got), RedOf(colours[i]), 5) && close(GreenOf(got), GreenOf(colours[i]), 3) &&
                    close(BlueOf(got), BlueOf(colours[i]), 5))
            << "wrote " << std::hex << colours[i] << ", read " << got;
    }
    desktop.RedrawWindow(nullptr);
    desktop.Sync();
}

TEST(X11OtherScreens, PointerOnAnotherScreenIsNotRead)
{
    TX11Harness onFirstScreen;
    onFirstScreen.SetCursorPos(Point(10, 10));
    TX11Desktop desktop(OtherScreen(1).c_str());
    TPoint p = Point(7, 7);
    EXPECT_FALSE(desktop.GetCursorPos(p));
    EXPECT_EQ(p, Point(7, 7));
}

// However the pointer moves, from another client as a user's device or another program moves it,
// the next read finds it where it went.
TEST(X11Pointer, IsReadWhereItWentHoweverItMoved)
{
    TX11Desktop desktop(TX11Harness::TestDisplay().c_str());
    ScopedXDisplay other(TX11Harness::TestDisplay().c_str());
    Display* d = other.Get();
    const Window root = RootWindow(d, 0);
    const auto read = [&desktop]() -> std::optional<TPoint> {
        TPoint p;
        return desktop.GetCursorPos(p) ? std::optional<TPoint>(p) : std::nullopt;
    };
    // A window that takes the pointer's motion events, as another program's would.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = PointerMotionMask;
    const Window taker = XCreateWindow(d, root, 300, 300, 200, 200, 0, CopyFromParent, InputOnly, CopyFromParent,
                                       CWOverrideRedirect | CWEventMask, &attributes);
    struct TCase {
        const char* How;
        std::function<void()> Move;  // from (100, 100)
        std::optional<TPoint> Expected;
    };
    const TCase cases[] = {
        {"by a device, to a place", [&] { XTestFakeMotionEvent(d, 0, 130, 140, CurrentTime); }, Point(130, 140)},
        {"by a device, by a step", [&] { XTestFakeRelativeMotionEvent(d, 30, 40, CurrentTime); }, Point(130, 140)},
        {"by a device under another client's grab",
         [&] {
             XGrabPointer(d, root, False, PointerMotionMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
             XTestFakeMotionEvent(d, 0, 130, 140, CurrentTime);
         },
         Point(130, 140)},
        {"by another program's warp over the root", [&] { XWarpPointer(d, None, root, 0, 0, 0, 0, 420, 410); },
         Point(420, 410)},
        {"by a warp under a window that takes motion events",
         [&] {
             XMapRaised(d, taker);
             XWarpPointer(d, None, root, 0, 0, 0, 0, 420, 410);
         },
         Point(420, 410)},
        {"to another screen of the display", [&] { XWarpPointer(d, None, RootWindow(d, 1), 0, 0, 0, 0, 10, 10); },
         std::nullopt},
    };
    for (const TCase& c : cases) {
        XWarpPointer(d, None, root, 0, 0, 0, 0, 100, 100);
        other.Check("Placing the pointer");
        ASSERT_EQ(read(), Point(100, 100)) << c.How;
        c.Move();
        other.Check("Moving the pointer");
        EXPECT_EQ(read(), c.Expected) << "moved " << c.How;
        XUngrabPointer(d, CurrentTime);
        XUnmapWindow(d, taker);
        other.Check("Letting the pointer go");
    }
    // Moving on and on, it is read where it is at every read.
    XWarpPointer(d, None, root, 0, 0, 0, 0, 100, 300);
    for (int i = 1; i <= 20; ++i) {
        XTestFakeMotionEvent(d, 0, 100 + 7 * i, 300 - 3 * i, CurrentTime);
        other.Check("Moving the pointer");
        ASSERT_EQ(read(), Point(100 + 7 * i, 300 - 3 * i)) << "motion " << i;
    }
    XDestroyWindow(d, taker);
    other.Check("Closing the window");
}

// A 16-bit screen rounds the colours of the walker's picture. The walker still knows its own
// picture on the screen when it sees it again, so it leaves no ghost of itself in the sprite's
// see-through pixels while it walks, and no trail.
TEST(X11OtherScreens, OnASixteenBitScreenTheWalkerKnowsItsOwnPicture)
{
    TX11Harness harness(OtherScreen(1));
    SetDesktop(&harness.Surface());
    harness.AddWindow(Bounds(0, 0, 320, 240), UniquePattern);
    const TPixelBuffer clean = harness.Capture(Rect(0, 0, 320, 240));
    constexpr TColor32 kKey = 0x00FFFFFF;
    TBitmap picture;
    picture.SetSize(54, 65);
    for (int32_t y = 0; y < 65; ++y) {
        for (int32_t x = 0; x < 54; ++x) {
            if ((x / 3 + y / 3) % 2 == 0) {
                picture.Pixels().At(x, y) = Rgb(static_cast<uint8_t>(13 + x * 4), static_cast<uint8_t>(7 + y * 3), 0x93);
            }
        }
    }
    picture.SetTransparent(true);
    harness.SetCursorPos(Point(0, 120));
    int ghost = 0;
    TPoint at;
    {
        TWalker walker;
        walker.SpriteWidth = 54;
        walker.SpriteHeight = 65;
        TScreenDisplay drawing(walker);
        drawing.CreateBuffers();
        walker.SpritePos = walker.LastPos = Point(240, 80);
        drawing.SaveBackground();
        for (int tick = 0; tick < 30; ++tick) {
            at = walker.SpritePos;
            drawing.DrawSprite(&picture);
            const TPixelBuffer shown = harness.Capture(Bounds(at.X, at.Y, 54, 65));
            for (int32_t y = 0; y < 65; ++y) {
                for (int32_t x = 0; x < 54; ++x) {
                    const TPoint p = Point(at.X + x, at.Y + y);
                    if (picture.Pixels().At(x, y) == kKey && p.X >= 0 && p.X < 320 &&
                        shown.At(x, y) != clean.At(p.X, p.Y)) {
                        ++ghost;
                    }
                }
            }
            walker.MoveSprite(harness.Surface().PointerPosition(), Rect(0, 0, 320, 240));
            harness.ProcessMessages();
        }
    }
    EXPECT_EQ(ghost, 0) << "see-through pixels of the sprite that did not show the window beneath";
    const TPixelBuffer after = harness.Capture(Rect(0, 0, 320, 240));
    int trail = 0;
    for (int32_t y = 0; y < 240; ++y) {
        for (int32_t x = 0; x < 320; ++x) {
            trail += !Bounds(at.X, at.Y, 54, 65).Contains(Point(x, y)) && after.At(x, y) != clean.At(x, y);
        }
    }
    EXPECT_EQ(trail, 0);
    harness.Surface().RedrawWindow(nullptr);
    harness.ProcessMessages();
    SetDesktop(nullptr);
}

// With the pointer on another screen of the display the walker has nothing to follow: it goes
// straight for as long as that lasts, and follows again as soon as the pointer is back.
TEST(X11OtherScreens, WithThePointerOnAnotherScreenTheWalkerGoesStraight)
{
    TX11Harness first;
    TX11Harness second(OtherScreen(1));
    SetDesktop(&first.Surface());
    TWalker walker;
    walker.SpriteWidth = 54;
    walker.SpriteHeight = 65;
    walker.PlaceSprite(1024, 768);
    first.SetCursorPos(Point(10, 700));
    for (int i = 0; i < 3; ++i) {
        walker.MoveSprite(first.Surface().PointerPosition(), Rect(0, 0, 1024, 768));
    }
    ASSERT_EQ(walker.SpritePos.Y, 357);
    second.SetCursorPos(Point(10, 10));
    for (int i = 0; i < 50; ++i) {
        walker.MoveSprite(first.Surface().PointerPosition(), Rect(0, 0, 1024, 768));
        ASSERT_EQ(walker.SpritePos.Y, 357) << "move " << i << " with the pointer on screen 1";
    }
    first.SetCursorPos(Point(10, 100));
    walker.MoveSprite(first.Surface().PointerPosition(), Rect(0, 0, 1024, 768));
    EXPECT_EQ(walker.SpritePos.Y, 355);
    SetDesktop(nullptr);
}

TEST(X11OtherScreens, AColormappedScreenRefusesItsDrawingContext)
{
    TX11Desktop desktop(OtherScreen(2).c_str());
    EXPECT_EQ(desktop.ScreenWidth(), 64);
    try {
        desktop.GetDC();
        ADD_FAILURE() << "GetDC gave a context on a colormapped screen";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("TrueColor"), std::string::npos) << e.what();
    }
}

// The events and errors read in with the pointer's answer reach the queue and the error handler in
// order, each after the request it followed, so the loop finds the event without reading and the error
// is thrown under its request's name.
TEST(X11Errors, WhatComesInWithThePointersAnswerIsQueuedInOrder)
{
    TX11Desktop desktop(TX11Harness::TestDisplay().c_str());
    ScopedXDisplay& display = desktop.Connection();
    Display* d = display.Get();
    const Window root = DefaultRootWindow(d);
    const Window window = XCreateSimpleWindow(d, root, 0, 0, 10, 10, 0, 0, 0);
    XSelectInput(d, window, StructureNotifyMask);
    display.Check("Making a window");
    const unsigned long moved = NextRequest(d);
    XMoveWindow(d, window, 5, 6);
    const unsigned long mapped = NextRequest(d);
    XMapWindow(d, 0x1fffffff);  // no such window
    display.SentUnchecked(mapped, "Mapping nothing");
    TPoint p;
    EXPECT_TRUE(desktop.GetCursorPos(p));
    EXPECT_EQ(LastKnownRequestProcessed(d), NextRequest(d) - 1);
    ASSERT_EQ(XEventsQueued(d, QueuedAlready), 1);
    XEvent event;
    XNextEvent(d, &event);
    EXPECT_EQ(event.type, ConfigureNotify);
    EXPECT_EQ(event.xconfigure.x, 5);
    EXPECT_EQ(event.xany.serial, moved);
    try {
        display.ThrowReceived("Reading the pointer");
        ADD_FAILURE() << "the bad window's error did not come";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("Mapping nothing"), std::string::npos) << e.what();
    }
    XDestroyWindow(d, window);
    display.Check("Removing the window");
}

// An event that waits on the connection when the program flushes is read in by the flush: it is then
// in Xlib's queue, where the loop looks, for the descriptor no longer shows it.
TEST(X11Errors, AnEventReadInWhileWritingIsQueued)
{
    ScopedXDisplay display(TX11Harness::TestDisplay().c_str());
    ScopedXDisplay other(TX11Harness::TestDisplay().c_str());
    Display* d = display.Get();
    const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    XSelectInput(d, window, StructureNotifyMask);
    display.Check("Making a window");
    XMoveWindow(other.Get(), window, 7, 8);
    other.Check("Moving the window");
    pollfd waiting{ConnectionNumber(d), POLLIN, 0};
    ASSERT_EQ(poll(&waiting, 1, 5000), 1) << "the move's event did not come";
    XNoOp(d);
    display.Flush();
    EXPECT_EQ(XEventsQueued(d, QueuedAlready), 1);
    XDestroyWindow(d, window);
    display.Check("Removing the window");
}

TEST(X11Errors, AnXErrorBecomesAnExceptionNamingTheRequest)
{
    ScopedXDisplay display(TX11Harness::TestDisplay().c_str());
    XMapWindow(display.Get(), 0x1fffffff);  // no such window
    try {
        display.Check("Showing a window");
        ADD_FAILURE() << "no exception for a bad window";
    } catch (const Exception& e) {
        const std::string message = e.what();
        for (const char* part : {"Showing a window", "BadWindow", "X_MapWindow"}) {
            EXPECT_NE(message.find(part), std::string::npos) << "no " << part << " in: " << message;
        }
    }
    // It was told once, and the connection goes on.
    EXPECT_NO_THROW(display.Check("Doing nothing"));
}

}  // namespace
