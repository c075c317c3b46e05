#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <utility>

#include "base/RectList.h"
#include "desktop/sim/SimDesktop.h"
#include "tests/BackendTest.h"
#include "toolkit/Graphics.h"
#include "walker/ScreenDisplay.h"
#include "walker/Walker.h"

namespace {

constexpr TColor32 kWhite = 0x00FFFFFF;
constexpr TColor32 kRed = 0x00FF0000;

// A 54 x 65 sprite on white: opaque pixels in an ellipse with holes, so transparency shows inside too.
std::unique_ptr<TBitmap> MakePicture()
{
    auto picture = std::make_unique<TBitmap>();
    picture->SetSize(54, 65);
    const TPixelView p = picture->Pixels();
    for (int32_t y = 0; y < 65; ++y) {
        for (int32_t x = 0; x < 54; ++x) {
            const int32_t dx = x - 27;
            const int32_t dy = y - 30;
            const bool inside = dx * dx * 30 * 30 + dy * dy * 25 * 25 < 25 * 25 * 30 * 30;
            if (inside && (x + y) % 5 != 0) {
                p.At(x, y) = Rgb(static_cast<uint8_t>(20 + x * 3), static_cast<uint8_t>(y * 2), 90);
            }
        }
    }
    picture->SetTransparent(true);
    return picture;
}

class CompositorFixture : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        harness_->AddWindow(Bounds(0, 0, 1024, 768), UniquePattern);
        picture_ = MakePicture();
        FreshWalker();
    }
    void TearDown() override
    {
        drawing_->FreeBuffers();
        picture_.reset();
        // Leave the screen clean for whoever comes next.
        harness_->Surface().RedrawWindow(nullptr);
        harness_->ProcessMessages();
        BackendFixture::TearDown();
    }

    bool Opaque(int32_t x, int32_t y) { return picture_->Pixels().At(x, y) != kWhite; }

    void FreshWalker()
    {
        drawing_.reset();
        walker_ = std::make_unique<TWalker>();
        walker_->SpriteWidth = 54;
        walker_->SpriteHeight = 65;
        drawing_ = std::make_unique<TScreenDisplay>(*walker_);
        drawing_->CreateBuffers();
    }

    void Move() { walker_->MoveSprite(harness_->Surface().PointerPosition(), Rect(0, 0, 1024, 768)); }

    // A walker that has saved the clean background under last, drawn its picture there when
    // pictureAtLast, and goes to next.
    void StartAt(TPoint last, TPoint next, bool pictureAtLast)
    {
        FreshWalker();
        walker_->SpritePos = walker_->LastPos = last;
        drawing_->SaveBackground();
        if (pictureAtLast) {
            drawing_->DrawSprite(picture_.get());
        }
        walker_->SpritePos = next;
    }

    void Scribble(const TRect& r, TColor32 colour)
    {
        TPixelBuffer fill(r.Width(), r.Height(), colour);
        harness_->Surface().GetDC()->WritePixels(Point(r.Left, r.Top), fill.View(), fill.View().Bounds());
    }

    // Whether the screen shows expected(x, y) in area (clipped to the screen).
    ::testing::AssertionResult ScreenShows(const TRect& area, const TExpectedAt& expected)
    {
        const TRect clip = Intersection(area, Rect(0, 0, 1024, 768));
        return ShowsPixels(harness_->Capture(clip).View(), clip, expected);
    }

    // What NewRect shows right after a draw over a clean background: the pattern, the picture on top.
    TColor32 Composed(TPoint at, int32_t x, int32_t y)
    {
        const int32_t px = x - at.X;
        const int32_t py = y - at.Y;
        if (px >= 0 && px < 54 && py >= 0 && py < 65 && Opaque(px, py)) {
            return picture_->Pixels().At(px, py);
        }
        return scene_(x, y);
    }

    // Whether the sprite drawn at at shows exactly over what the windows show now.
    ::testing::AssertionResult SpriteShows(TPoint at)
    {
        return ScreenShows(Bounds(at.X, at.Y, 54, 65), [&](int32_t x, int32_t y) { return Composed(at, x, y); });
    }

    // The last draw and what settles after it: the sprite exactly over a clean background (no stale
    // fragment inside its rectangle), and once the windows beneath have repainted, the pattern
    // everywhere else (no trail). Real windows may repaint the bounding box of the strip they are
    // asked for, so the sprite itself is checked before they do.
    ::testing::AssertionResult LastDrawLeavesNoTrail()
    {
        const TPoint at = walker_->SpritePos;
        drawing_->DrawSprite(picture_.get());
        const ::testing::AssertionResult sprite = SpriteShows(at);
        Move();
        harness_->ProcessMessages();
        const TRect drawn = Bounds(at.X, at.Y, 54, 65);
        const ::testing::AssertionResult rest =
            ScreenShows(Rect(0, 0, 1024, 768), [&](int32_t x, int32_t y) -> std::optional<TColor32> {
                if (drawn.Contains(Point(x, y))) {
                    return std::nullopt;
                }
                return scene_(x, y);
            });
        if (sprite && rest) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << (sprite ? "" : "the sprite: ") << (sprite ? "" : sprite.message())
                                             << (rest ? "" : "\nbeside it: ") << (rest ? "" : rest.message());
    }

    void Tick()
    {
        drawing_->DrawSprite(picture_.get());
        Move();
        harness_->ProcessMessages();
    }

    // Started from its first place with the pointer level with it, so it walks straight, and
    // walked for a few ticks, each checked.
    void StartAndWalkAFewTicks()
    {
        walker_->PlaceSprite(1024, 768);
        harness_->SetCursorPos(Point(10, 351));
        drawing_->SaveBackground();
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(CheckedTick()) << "tick " << i;
        }
    }

    // One tick whose draw is checked: the sprite exactly over what the windows show now.
    ::testing::AssertionResult CheckedTick()
    {
        const TPoint at = walker_->SpritePos;
        drawing_->DrawSprite(picture_.get());
        ::testing::AssertionResult shown = SpriteShows(at);
        Move();
        harness_->ProcessMessages();
        return shown;
    }

    std::unique_ptr<TBitmap> picture_;
    std::unique_ptr<TWalker> walker_;
    std::unique_ptr<TScreenDisplay> drawing_;  // the save-under drawing of walker_
    // What the windows show where the walker is not: the full-screen pattern, unless a test changes it.
    TDesktopHarness::TPaint scene_ = UniquePattern;
};

// Content of a window that differs from the pattern at every pixel.
TColor32 InvertedPattern(int32_t x, int32_t y) { return UniquePattern(x, y) ^ 0x00FFFFFF; }

class Compositor : public OnEachBackend<CompositorFixture> {
protected:
    // The window beneath updates a band of what lies under the picture at LastPos.
    void ChangeBandUnderThePicture()
    {
        const TPoint at = walker_->LastPos;
        const TRect band = Bounds(at.X + 10, at.Y + 20, 30, 25);
        const TDesktopHarness::TPaint updated = [band](int32_t x, int32_t y) {
            return band.Contains(Point(x, y)) ? InvertedPattern(x, y) : UniquePattern(x, y);
        };
        harness_->SetWindowPaint(0, updated, band);
        scene_ = updated;
    }
};

struct StepCase {
    const char* Name;
    TPoint Last;
    TPoint Next;
    bool PictureAtLast;  // false: the first draw after the first start, with nothing of ours on the screen
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.Name; }

const StepCase kStepCases[] = {
    {"WorkedStep", {485, 351}, {481, 353}, true},
    {"AgainInTheSamePlace", {485, 351}, {485, 351}, true},
    {"FirstTickAfterTheFirstStart", {485, 351}, {485, 351}, false},
    {"MovingUp", {300, 200}, {296, 198}, true},
    {"AfterAWrap", {-51, 100}, {1024, 102}, true},
    {"EnteringFromTheRight", {1004, 198}, {1000, 200}, true},
};

class CompositorStep : public OnEachBackendWithCase<CompositorFixture, StepCase> {};

// One draw over a screen scribbled all around the previous picture: inside NewRect the saved
// background where the previous picture still shows and the capture elsewhere, the picture on top;
// exactly OldRect minus NewRect marked for repaint.
TEST_P(CompositorStep, OneDrawRestoresComposesAndRequestsExactlyTheStripLeft)
{
    const StepCase& c = Case();
    const TRect screen = Rect(0, 0, 1024, 768);
    StartAt(c.Last, c.Next, c.PictureAtLast);
    const TRect oldRect = Bounds(c.Last.X, c.Last.Y, 54, 65);
    const TRect newRect = Bounds(c.Next.X, c.Next.Y, 54, 65);
    const TRect around = Rect(std::min(oldRect.Left, newRect.Left) - 3, std::min(oldRect.Top, newRect.Top) - 3,
                              std::max(oldRect.Right, newRect.Right) + 3, std::max(oldRect.Bottom, newRect.Bottom) + 3);
    // Where the previous picture is on the screen; everything else around it changes.
    const auto underPicture = [&](TPoint p) { return c.PictureAtLast && oldRect.Contains(p); };
    for (const TRect& r : SubtractRect(Intersection(around, screen), c.PictureAtLast ? oldRect : TRect{})) {
        Scribble(r, kRed);
    }

    drawing_->DrawSprite(picture_.get());
    // The saved background, in the sprite's own coordinates; what was captured off the screen is unspecified.
    EXPECT_TRUE(ShowsPixels(drawing_->BackBitmap->Pixels(), Rect(0, 0, 54, 65),
                            [&](int32_t x, int32_t y) -> std::optional<TColor32> {
                                const TPoint p = Point(c.Next.X + x, c.Next.Y + y);
                                if (!screen.Contains(p)) {
                                    return std::nullopt;
                                }
                                return underPicture(p) ? UniquePattern(p.X, p.Y) : kRed;
                            }))
        << "the saved background";
    EXPECT_TRUE(ScreenShows(around, [&](int32_t x, int32_t y) {
        const TPoint p = Point(x, y);
        if (newRect.Contains(p) && Opaque(x - newRect.Left, y - newRect.Top)) {
            return picture_->Pixels().At(x - newRect.Left, y - newRect.Top);
        }
        if (newRect.Contains(p)) {
            return underPicture(p) ? UniquePattern(x, y) : kRed;
        }
        // The rest of the previous picture stays until the windows repaint.
        return underPicture(p) ? Composed(c.Last, x, y) : kRed;
    })) << "right after the draw";
    TPixelSet strip;
    for (const auto& p : PixelsOf({Intersection(oldRect, screen)})) {
        if (!newRect.Contains(Point(p.first, p.second))) {
            strip.insert(p);
        }
    }
    EXPECT_EQ(PixelsOf(harness_->PendingRepaint(0)), strip);

    const TRect visible = Intersection(around, screen);
    const TPixelBuffer drawn = harness_->Capture(visible);
    harness_->ProcessMessages();
    EXPECT_TRUE(harness_->PendingRepaint(0).empty());
    // The strip is repainted. Elsewhere the sim repaints nothing more; Wine's windows flush the
    // bounding box of what they repaint, so there the rest is not held to it.
    const bool exact = Backend() == "sim";
    const TPixelBuffer settled = harness_->Capture(visible);
    EXPECT_TRUE(ScreenShows(around, [&](int32_t x, int32_t y) {
        if (strip.count({x, y})) {
            return UniquePattern(x, y);
        }
        return (exact ? drawn : settled).At(x - visible.Left, y - visible.Top);
    })) << "once the windows have repainted";
}

INSTANTIATE_TEST_SUITE_P(Backends, CompositorStep,
                         ::testing::Combine(::testing::ValuesIn(HarnessNames()), ::testing::ValuesIn(kStepCases)),
                         BackendAndCaseName<StepCase>);

TEST_P(Compositor, ManyTicksLeaveNoTrail)
{
    walker_->PlaceSprite(1024, 768);
    drawing_->SaveBackground();
    // The pointer sits low, then high, so the walker turns while it goes.
    harness_->SetCursorPos(Point(10, 420));
    for (int i = 0; i < 20; ++i) {
        Tick();
    }
    harness_->SetCursorPos(Point(10, 300));
    for (int i = 0; i < 20; ++i) {
        Tick();
    }
    EXPECT_TRUE(LastDrawLeavesNoTrail());
}

TEST_P(Compositor, StopAndRestartLeaveNoTraceOfAnEarlierPicture)
{
    walker_->PlaceSprite(1024, 768);
    harness_->SetCursorPos(Point(10, 500));
    for (int round = 0; round < 3; ++round) {
        drawing_->SaveBackground();  // Start
        for (int i = 0; i < 6; ++i) {
            Tick();
        }
        EXPECT_TRUE(LastDrawLeavesNoTrail()) << "round " << round;
        drawing_->SaveBackground();  // Stop: the picture stays frozen where it was drawn
        harness_->ProcessMessages();
    }
    drawing_->SaveBackground();
    for (int i = 0; i < 15; ++i) {
        Tick();
    }
    EXPECT_TRUE(LastDrawLeavesNoTrail());
}

// A window of another program opens over the walking sprite, the walker walks on over it and stops
// there, then the window moves away or closes and takes the frozen picture with it: from Start on,
// no piece of the window comes back with the sprite, at any tick.
TEST_P(Compositor, AWindowGoneFromUnderTheStoppedWalkerLeavesNothingAfterStart)
{
    const TRect window = Bounds(380, 320, 160, 140);
    const auto over = [](const TRect& w) {
        return [w](int32_t x, int32_t y) {
            return w.Contains(Point(x, y)) ? InvertedPattern(x - w.Left, y - w.Top) : UniquePattern(x, y);
        };
    };
    size_t windows = 1;  // the full-screen pattern
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "moved away");
        const size_t other = windows++;
        FreshWalker();
        walker_->PlaceSprite(1024, 768);
        scene_ = UniquePattern;
        harness_->SetCursorPos(Point(10, 380));
        drawing_->SaveBackground();  // Start
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(CheckedTick()) << "tick " << i;
        }
        harness_->AddWindow(window, InvertedPattern);
        scene_ = over(window);
        for (int i = 0; i < 16; ++i) {
            EXPECT_TRUE(CheckedTick()) << "over the window, tick " << i;
        }
        drawing_->SaveBackground();  // Stop
        if (closed) {
            harness_->RemoveWindow(other);
            scene_ = UniquePattern;
        } else {
            harness_->MoveWindow(other, Point(700, 40));
            scene_ = over(Bounds(700, 40, window.Width(), window.Height()));
        }
        drawing_->SaveBackground();  // Start
        for (int i = 0; i < 16; ++i) {
            EXPECT_TRUE(CheckedTick()) << "after Start, tick " << i;
        }
        EXPECT_TRUE(LastDrawLeavesNoTrail());
        if (!closed) {
            harness_->RemoveWindow(other);
        }
        harness_->Surface().RedrawWindow(nullptr);
        harness_->ProcessMessages();
    }
}

// The window beneath updates part of what lies under the sprite between two ticks: the next draws
// keep the new content there, and the saved background where the picture still shows.
TEST_P(Compositor, ContentChangingUnderTheSpriteBetweenTicksIsKept)
{
    StartAndWalkAFewTicks();
    ChangeBandUnderThePicture();
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(CheckedTick()) << "after the change, tick " << i;
    }
    EXPECT_TRUE(LastDrawLeavesNoTrail());
}

// The picture is drawn on between ticks where it left every pixel out before: the next draws take
// the new pixels for the picture's, and leave none of them behind.
TEST_P(Compositor, APictureDrawnOnBetweenTicksLeavesNothingBehind)
{
    StartAndWalkAFewTicks();
    picture_->Canvas()->FillRect(Rect(0, 0, 2, 6), kRed);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(CheckedTick()) << "after the change, tick " << i;
    }
    EXPECT_TRUE(LastDrawLeavesNoTrail());
}

// Closing puts back what the picture covers before any window has repainted, as a compositing
// manager that repaints only what it is told has changed needs, and keeps what changed beneath it.
TEST_P(Compositor, WipeScreenPutsBackWhatThePictureCoversBeforeAnyRepaint)
{
    StartAndWalkAFewTicks();
    const TPoint at = walker_->LastPos;
    ChangeBandUnderThePicture();
    drawing_->WipeScreen();
    EXPECT_TRUE(ScreenShows(Bounds(at.X - 8, at.Y - 8, 54 + 16, 65 + 16), scene_));
}

INSTANTIATE_TEST_SUITE_P(Backends, Compositor, ::testing::ValuesIn(HarnessNames()), BackendName);

// Exact figures the simulated desktop can count: one screen write per tick, the repaint area of the
// worked step, and nothing of the screen held between ticks.
TEST(CompositorOnSim, WorkedStepWritesOnceAndRequestsTheLShapedStrip)
{
    TSimDesktop desktop(1024, 768);
    SetDesktop(&desktop);
    {
        auto picture = MakePicture();
        TWalker walker;
        walker.SpriteWidth = 54;
        walker.SpriteHeight = 65;
        TScreenDisplay drawing(walker);
        drawing.CreateBuffers();
        walker.PlaceSprite(1024, 768);
        drawing.SaveBackground();
        drawing.DrawSprite(picture.get());
        EXPECT_EQ(desktop.ScreenWrites(), 1);
        EXPECT_TRUE(desktop.LastRedrawArea().empty()) << "first tick repaints nothing";

        walker.MoveSprite(Point(0, 400), Rect(0, 0, 1024, 768));
        ASSERT_EQ(walker.SpritePos, Point(481, 353));
        drawing.DrawSprite(picture.get());
        EXPECT_EQ(desktop.ScreenWrites(), 2);
        EXPECT_EQ(desktop.OpenContexts(), 0);
        EXPECT_EQ(desktop.OpenRegions(), 0);
        EXPECT_FALSE(drawing.ScreenCanvas);

        EXPECT_EQ(PixelsOf(desktop.LastRedrawArea()),
                  PixelsOf({Rect(535, 351, 539, 416), Rect(485, 351, 535, 353)}));
        drawing.FreeBuffers();
    }
    SetDesktop(nullptr);
}

}  // namespace
