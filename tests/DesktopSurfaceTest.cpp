#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "tests/BackendTest.h"

namespace {

// Rectangles of one region do not overlap.
void ExpectDisjoint(const std::vector<TRect>& rects)
{
    size_t total = 0;
    for (const TRect& r : rects) {
        total += static_cast<size_t>(r.Width()) * static_cast<size_t>(r.Height());
    }
    EXPECT_EQ(PixelsOf(rects).size(), total);
}

class DesktopSurfaceFixture : public BackendFixture {
protected:
    TDesktop& Surface() { return harness_->Surface(); }
};

class DesktopSurface : public OnEachBackend<DesktopSurfaceFixture> {};

TEST_P(DesktopSurface, ScreenSizeAndPointer)
{
    EXPECT_EQ(Surface().ScreenWidth(), 1024);
    EXPECT_EQ(Surface().ScreenHeight(), 768);
    // One monitor: the primary, which the screen context reaches, is the whole screen.
    EXPECT_EQ(Surface().PrimaryMonitor(), Rect(0, 0, 1024, 768));
    EXPECT_EQ(Surface().GetDC()->Bounds(), Rect(0, 0, 1024, 768));
    harness_->SetCursorPos(Point(300, 200));
    TPoint p;
    ASSERT_TRUE(Surface().GetCursorPos(p));
    EXPECT_EQ(p, Point(300, 200));
}

TEST_P(DesktopSurface, PixelsWrittenThroughTheScreenContextReadBack)
{
    const TRect area = Bounds(200, 150, 54, 65);
    TPixelBuffer drawn(area.Width(), area.Height());
    for (int32_t y = 0; y < drawn.Height(); ++y) {
        for (int32_t x = 0; x < drawn.Width(); ++x) {
            drawn.View().At(x, y) = UniquePattern(x * 3, y * 5);
        }
    }
    {
        auto screen = Surface().GetDC();
        screen->WritePixels(Point(area.Left, area.Top), drawn.View(), drawn.View().Bounds());
    }
    EXPECT_TRUE(SamePixels(harness_->Capture(area).View(), drawn.View()));
    Surface().RedrawWindow(nullptr);
    harness_->ProcessMessages();
}

TEST_P(DesktopSurface, RepaintRequestRepaintsOnlyTheRegionOnceWindowsProcessMessages)
{
    const TRect window = Bounds(100, 100, 300, 200);
    harness_->AddWindow(window, UniquePattern);
    const TRect screenArea = Bounds(50, 50, 400, 300);
    const TPixelBuffer before = harness_->Capture(screenArea);
    const int paintsBefore = harness_->PaintCount(0);

    // Scribble over the window and the desktop beside it, as the walker's drawing does.
    const TRect scribble = Bounds(60, 120, 200, 100);
    TPixelBuffer red(scribble.Width(), scribble.Height(), Rgb(255, 0, 0));
    Surface().GetDC()->WritePixels(Point(scribble.Left, scribble.Top), red.View(), red.View().Bounds());

    // Ask for a repaint of the left part of the scribble only (desktop and window alike).
    const TRect repaint = Bounds(60, 120, 120, 100);
    auto region = Surface().CreateRectRgnIndirect(repaint);
    Surface().RedrawWindow(region.get());
    // The request returns at once: nothing has repainted yet.
    EXPECT_EQ(harness_->PixelAt(150, 150), Rgb(255, 0, 0));
    harness_->ProcessMessages();
    EXPECT_GT(harness_->PaintCount(0), paintsBefore);

    EXPECT_TRUE(ShowsPixels(harness_->Capture(screenArea).View(), screenArea, [&](int32_t x, int32_t y) {
        const TPoint p = Point(x, y);
        const TColor32 was = before.At(x - screenArea.Left, y - screenArea.Top);
        return repaint.Contains(p) || !scribble.Contains(p) ? was : Rgb(255, 0, 0);
    }));
    Surface().RedrawWindow(nullptr);
    harness_->ProcessMessages();
}

TEST_P(DesktopSurface, NullRegionRepaintsTheWholeScreen)
{
    harness_->AddWindow(Bounds(500, 400, 200, 150), UniquePattern);
    const TRect whole = Bounds(0, 0, 1024, 768);
    TPixelBuffer before = harness_->Capture(whole);
    TPixelBuffer blue(1024, 768, Rgb(0, 0, 255));
    Surface().GetDC()->WritePixels(Point(0, 0), blue.View(), blue.View().Bounds());
    Surface().RedrawWindow(nullptr);
    harness_->ProcessMessages();
    EXPECT_TRUE(SamePixels(harness_->Capture(whole).View(), before.View()));
}

struct IntersectCase {
    TRect A, B, Expected;
};

TEST_P(DesktopSurface, IntersectRect)
{
    const IntersectCase cases[] = {
        {{481, 353, 535, 418}, {485, 351, 539, 416}, {485, 353, 535, 416}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}},      // touching edges do not meet
        {{1024, 10, 1078, 75}, {-54, 10, 0, 75}, {0, 0, 0, 0}},  // after a wrap
        {{5, 5, 5, 9}, {0, 0, 10, 10}, {0, 0, 0, 0}},          // no area
    };
    for (const IntersectCase& c : cases) {
        EXPECT_EQ(Surface().IntersectRect(c.A, c.B), c.Expected) << c.A << " and " << c.B;
    }
}

TEST_P(DesktopSurface, RegionDifferenceLeavesTheLShapedRemainder)
{
    auto oldRegion = Surface().CreateRectRgnIndirect(Rect(485, 351, 539, 416));
    auto newRegion = Surface().CreateRectRgnIndirect(Rect(481, 353, 535, 418));
    Surface().CombineRgnDiff(*oldRegion, *newRegion);
    TPixelSet expected = PixelsOf({Rect(535, 351, 539, 416), Rect(485, 351, 535, 353)});
    ExpectDisjoint(oldRegion->Rects());
    EXPECT_EQ(PixelsOf(oldRegion->Rects()), expected);
    EXPECT_EQ(PixelsOf(newRegion->Rects()), PixelsOf({Rect(481, 353, 535, 418)}));

    // Wholly covered leaves nothing; disjoint leaves all.
    auto inner = Surface().CreateRectRgnIndirect(Rect(10, 10, 20, 20));
    auto outer = Surface().CreateRectRgnIndirect(Rect(0, 0, 30, 30));
    Surface().CombineRgnDiff(*inner, *outer);
    EXPECT_TRUE(inner->Rects().empty());
    auto far = Surface().CreateRectRgnIndirect(Rect(100, 0, 130, 30));
    Surface().CombineRgnDiff(*outer, *far);
    EXPECT_EQ(PixelsOf(outer->Rects()), PixelsOf({Rect(0, 0, 30, 30)}));
}

INSTANTIATE_TEST_SUITE_P(Backends, DesktopSurface, ::testing::ValuesIn(HarnessNames()), BackendName);

}  // namespace
