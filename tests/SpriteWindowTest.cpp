#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "desktop/SpriteWindow.h"
#include "desktop/sim/SimDesktop.h"
#include "tests/BackendTest.h"
#include "tests/DesktopHarness.h"
#include "toolkit/Graphics.h"
#include "walker/WindowDisplay.h"
#include "walker/Walker.h"

namespace {

constexpr TColor32 kWhite = 0x00FFFFFF;

// A 54 x 65 picture on white, marked transparent: a ring of opaque pixels with see-through holes,
// a different ring for each shape, so a stale or misplaced pixel of the one before shows.
std::unique_ptr<TBitmap> MakePicture(int shape)
{
    auto picture = std::make_unique<TBitmap>();
    picture->SetSize(54, 65);
    const TPixelView p = picture->Pixels();
    for (int32_t y = 0; y < 65; ++y) {
        for (int32_t x = 0; x < 54; ++x) {
            const int32_t dx = x - 27 - shape * 3;
            const int32_t dy = y - 32;
            const int32_t d = dx * dx + dy * dy;
            if (d > 100 && d < 700 + shape * 150 && (x + 2 * y + shape) % 7 != 0) {
                p.At(x, y) = Rgb(static_cast<uint8_t>(30 + x * 4), static_cast<uint8_t>(10 + y * 3),
                                 static_cast<uint8_t>(0x90 + shape * 0x30));
            }
        }
    }
    picture->SetTransparent(true);
    return picture;
}

// What the screen shows at (x, y): the full-screen pattern, with picture's opaque pixels at `at`.
TColor32 Expected(const TBitmap* picture, TPoint at, int32_t x, int32_t y)
{
    if (picture && Bounds(at.X, at.Y, 54, 65).Contains(Point(x, y))) {
        const TColor32 own = picture->Pixels().At(x - at.X, y - at.Y);
        if (own != picture->TransparentColor()) {
            return own;
        }
    }
    return UniquePattern(x, y);
}

// The walker shown in a sprite window of its own, on each backend, over a window of the test's own
// that fills the screen.
class SpriteWindowDisplay : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        const std::string unavailable = harness_->Surface().WhySpriteWindowUnavailable();
        if (!unavailable.empty()) {
            GTEST_SKIP() << "no sprite window here: " << unavailable;
        }
        harness_->AddWindow(Bounds(0, 0, 1024, 768), UniquePattern);
        walker_.SpriteWidth = 54;
        walker_.SpriteHeight = 65;
        walker_.PlaceSprite(1024, 768);
        display_ = std::make_unique<TWindowDisplay>(walker_);
        try {
            display_->CreateBuffers();
        } catch (const Exception& failure) {
            GTEST_SKIP() << "no sprite window made here: " << failure.what();
        }
        pictures_.push_back(MakePicture(0));
        pictures_.push_back(MakePicture(1));
    }
    void TearDown() override
    {
        display_.reset();  // the window goes before the desktop
        BackendTest::TearDown();
    }

    // Whether the band the walker crosses shows picture at at (none: no picture) over the pattern.
    ::testing::AssertionResult Shows(const TBitmap* picture, TPoint at)
    {
        const TRect band = Rect(0, 300, 1024, 460);
        return ShowsPixels(harness_->Capture(band).View(), band,
                           [picture, at](int32_t x, int32_t y) { return Expected(picture, at, x, y); });
    }

    const TBitmap* Tick(int i)
    {
        const TBitmap* picture = pictures_[static_cast<size_t>(i % 2)].get();
        display_->DrawSprite(picture);
        walker_.MoveSprite(Point(0, 420), Rect(0, 0, 1024, 768));
        harness_->ProcessMessages();
        return picture;
    }

    TWalker walker_;
    std::unique_ptr<TWindowDisplay> display_;
    std::vector<std::unique_ptr<TBitmap>> pictures_;
};

// Each tick the window shows the picture exactly where the walker was drawn, over what lies beneath,
// and what it has moved off shows again; Stop leaves it where it stands, and closing takes it away.
TEST_P(SpriteWindowDisplay, ShowsEachPictureWhereTheWalkerIsStaysOnStopAndGoesAtClose)
{
    EXPECT_TRUE(Shows(nullptr, {})) << "made, the window is not shown yet";
    for (int i = 0; i < 12; ++i) {
        const TBitmap* picture = Tick(i);
        EXPECT_TRUE(Shows(picture, walker_.LastPos)) << "tick " << i;
    }
    display_->SaveBackground();  // Stop
    harness_->ProcessMessages();
    EXPECT_TRUE(Shows(pictures_[1].get(), walker_.LastPos)) << "stopped";
    display_->SaveBackground();  // Start
    for (int i = 12; i < 15; ++i) {
        const TBitmap* picture = Tick(i);
        EXPECT_TRUE(Shows(picture, walker_.LastPos)) << "tick " << i;
    }
    display_->WipeScreen();
    display_->FreeBuffers();
    harness_->ProcessMessages();
    EXPECT_TRUE(Shows(nullptr, {})) << "closed";
}

// A picture drawn on after it was shown, in place and however it is reached, shows as it is now.
TEST_P(SpriteWindowDisplay, APictureDrawnOnSinceItWasShownShowsAsItIsNow)
{
    TBitmap& picture = *pictures_[0];
    const auto tick = [&] {
        display_->DrawSprite(&picture);
        harness_->ProcessMessages();
        return Shows(&picture, walker_.SpritePos);
    };
    EXPECT_TRUE(tick()) << "first shown";
    picture.Canvas()->FillRect(Rect(10, 20, 40, 30), Rgb(250, 30, 30));
    EXPECT_TRUE(tick()) << "a band drawn across it";
    picture.Pixels().At(27, 32) = Rgb(0, 0, 250);
    EXPECT_TRUE(tick()) << "a pixel set in the hole";
    display_->WipeScreen();
    display_->FreeBuffers();
}

INSTANTIATE_TEST_SUITE_P(Backends, SpriteWindowDisplay, ::testing::ValuesIn(HarnessNames()), BackendName);

// The walker's window display on the simulated desktop, which counts what reaches the window and the screen.
class SpriteWindowDisplayOnSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDesktop(&desktop);
        walker.SpriteWidth = 54;
        walker.SpriteHeight = 65;
        walker.PlaceSprite(1024, 768);
        display.CreateBuffers();
    }
    void TearDown() override { SetDesktop(nullptr); }

    TSimDesktop desktop{1024, 768};
    TWalker walker;
    TWindowDisplay display{walker};
};

// What the simulated desktop can count: the window's place and picture on each tick, each picture
// handed over once, and nothing written to or read from the screen, no repaint asked for.
TEST_F(SpriteWindowDisplayOnSim, EachDistinctPictureOnceNothingOnTheScreenItself)
{
    desktop.AddWindow(Bounds(0, 0, 1024, 768), UniquePattern);
    {
        ASSERT_EQ(desktop.SpriteWindows().size(), 1u);
        EXPECT_FALSE(desktop.SpriteWindows()[0].Shown);
        std::vector<std::unique_ptr<TBitmap>> pictures;
        for (int shape = 0; shape < 3; ++shape) {
            pictures.push_back(MakePicture(shape));
        }
        // An opaque picture is shown whole, white included.
        pictures.push_back(MakePicture(0));
        pictures.back()->SetTransparent(false);
        for (int i = 0; i < 20; ++i) {
            // Each tick a fresh copy, as the preview makes one for every frame it shows.
            const TBitmap& original = *pictures[static_cast<size_t>(i % 4)];
            TBitmap copy;
            copy.Assign(const_cast<TBitmap&>(original));
            display.DrawSprite(&copy);
            const TSimDesktop::TSprite& sprite = desktop.SpriteWindows()[0];
            EXPECT_TRUE(sprite.Shown);
            EXPECT_EQ(sprite.Bounds, Bounds(walker.SpritePos.X, walker.SpritePos.Y, 54, 65)) << "tick " << i;
            EXPECT_EQ(sprite.Picture, i % 4) << "tick " << i;
            EXPECT_EQ(sprite.Pictures.size(), static_cast<size_t>(std::min(i + 1, 4)));
            walker.MoveSprite(Point(0, 0), Rect(0, 0, 1024, 768));
        }
        const TSimDesktop::TSprite& sprite = desktop.SpriteWindows()[0];
        TPixelBuffer opaque = sprite.Pictures[3];
        EXPECT_TRUE(SamePixels(opaque.View(), pictures[3]->Pixels()));
        EXPECT_TRUE(sprite.Opaque(sprite.Bounds.Left, sprite.Bounds.Top)) << "white, and shown";
        TPixelBuffer ring = sprite.Pictures[1];
        EXPECT_TRUE(SamePixels(ring.View(), pictures[1]->Pixels()));
        EXPECT_EQ(sprite.Transparent[1], kWhite);
        display.WipeScreen();
        EXPECT_TRUE(desktop.SpriteWindows().empty());
        display.FreeBuffers();
    }
    EXPECT_EQ(desktop.ScreenWrites(), 0);
    EXPECT_EQ(desktop.ScreenReads(), 0);
    EXPECT_EQ(desktop.RedrawRequests(), 0);
    EXPECT_EQ(desktop.OpenContexts(), 0);
}

// The window is handed a picture once however often it is shown, and again only once it is drawn on;
// a copy made before keeps the picture as it was.
TEST_F(SpriteWindowDisplayOnSim, APictureIsHandedOverOnceAndAnewWhenDrawnOn)
{
    const TSimDesktop::TSprite& sprite = desktop.SpriteWindows()[0];
    auto picture = MakePicture(0);
    TBitmap before;
    before.Assign(*picture);
    const auto show = [&](const TBitmap& shown, int number, size_t count, const char* what) {
        display.DrawSprite(&shown);
        EXPECT_EQ(sprite.Picture, number) << what;
        EXPECT_EQ(sprite.Pictures.size(), count) << what;
        TPixelBuffer handed = sprite.Pictures[static_cast<size_t>(sprite.Picture)];
        EXPECT_TRUE(SamePixels(handed.View(), shown.Pixels())) << what;
    };
    for (int i = 0; i < 3; ++i) {
        show(*picture, 0, 1, "the same picture again");
    }
    picture->Canvas()->FillRect(Rect(10, 20, 40, 30), Rgb(250, 30, 30));
    show(*picture, 1, 2, "drawn on");
    show(*picture, 1, 2, "not drawn on since");
    show(before, 0, 2, "the copy made before");
    picture->Pixels().At(27, 32) = Rgb(0, 0, 250);
    show(*picture, 2, 3, "a pixel set");
    auto again = MakePicture(0);
    show(*again, 0, 3, "the first pixels made anew");
    display.WipeScreen();
    display.FreeBuffers();
}

// Both the screen of a simulated desktop of 200 x 150 and the scene it settles to show expected.
::testing::AssertionResult SceneIs(const TSimDesktop& desktop, const TPixelAt& expected)
{
    const TRect screen = Rect(0, 0, 200, 150);
    const ::testing::AssertionResult shown =
        PixelsMatch(screen, [&desktop](int32_t x, int32_t y) { return desktop.Pixel(x, y); }, expected);
    return shown ? PixelsMatch(screen, [&desktop](int32_t x, int32_t y) { return desktop.ScenePixel(x, y); },
                               expected)
                 : shown;
}

// The simulated sprite window as a window system keeps one: above every window, those opened,
// moved or repainted later included, and what it uncovers shows again at once.
TEST(SimSpriteWindow, StaysAboveEveryWindowAndWhatItUncoversShowsAgain)
{
    TSimDesktop desktop(200, 150);
    desktop.AddWindow(Bounds(0, 0, 200, 150), UniquePattern);
    TPixelBuffer picture(54, 65, kWhite);
    for (int32_t y = 10; y < 50; ++y) {
        for (int32_t x = 5; x < 40; ++x) {
            picture.View().At(x, y) = Rgb(200, 10, static_cast<uint8_t>(x + y));
        }
    }
    const auto sceneIs = [&desktop](const TPixelAt& expected) { return SceneIs(desktop, expected); };
    const auto with = [&picture](TPoint at, const std::function<TColor32(int32_t, int32_t)>& beneath) {
        return [&picture, at, beneath](int32_t x, int32_t y) {
            const TPoint p = Point(x - at.X, y - at.Y);
            if (picture.View().Bounds().Contains(p) && picture.At(p.X, p.Y) != kWhite) {
                return picture.At(p.X, p.Y);
            }
            return beneath(x, y);
        };
    };
    const auto inverted = [](int32_t x, int32_t y) { return UniquePattern(x, y) ^ 0x00FFFFFF; };
    {
        auto window = desktop.CreateSpriteWindow(54, 65);
        const int number = window->AddPicture(picture.View(), kWhite);
        EXPECT_TRUE(sceneIs(UniquePattern)) << "not shown yet";
        window->Show(number, Point(20, 30));
        EXPECT_TRUE(sceneIs(with(Point(20, 30), UniquePattern)));
        window->Show(number, Point(30, 35));
        EXPECT_TRUE(sceneIs(with(Point(30, 35), UniquePattern))) << "moved";
        const int other = desktop.AddWindow(Bounds(0, 0, 120, 100), [&inverted](int32_t x, int32_t y) {
            return inverted(x, y);
        });
        const auto scene = [&inverted](int32_t x, int32_t y) {
            return x < 120 && y < 100 ? inverted(x, y) : UniquePattern(x, y);
        };
        EXPECT_TRUE(sceneIs(with(Point(30, 35), scene))) << "a window opened over it";
        desktop.RedrawWindow(nullptr);
        desktop.ProcessMessages();
        EXPECT_TRUE(sceneIs(with(Point(30, 35), scene))) << "the windows repainted under it";
        desktop.RemoveWindow(other);
        desktop.ProcessMessages();
        EXPECT_TRUE(sceneIs(with(Point(30, 35), UniquePattern))) << "that window closed";
        EXPECT_THROW(window->Show(1, Point(0, 0)), Exception);
        TPixelBuffer small(10, 10);
        EXPECT_THROW(window->AddPicture(small.View(), kWhite), Exception);
    }
    EXPECT_TRUE(sceneIs(UniquePattern)) << "the window gone";
    EXPECT_EQ(desktop.ScreenWrites() + desktop.ScreenReads() + desktop.RedrawRequests(), 1) << "the test's own";
}

// The simulated sprite window shows only on the primary monitor, as the window systems' do: while it
// crosses the monitor's edge only the part on it shows, nothing of it beside it, and a change of the
// monitor shows it anew where it stands.
TEST(SimSpriteWindow, ShowsOnlyOnThePrimaryMonitorAndAnewWhenThatChanges)
{
    TSimDesktop desktop(200, 150);
    desktop.AddWindow(Bounds(0, 0, 200, 150), UniquePattern);
    desktop.ChangePrimaryMonitor(Rect(0, 0, 100, 150));
    TPixelBuffer picture(54, 65, Rgb(200, 10, 60));
    const auto sceneIs = [&desktop, &picture](TPoint at, const TRect& monitor) {
        return SceneIs(desktop, [&picture, at, monitor](int32_t x, int32_t y) {
            return monitor.Contains(Point(x, y)) && Bounds(at.X, at.Y, 54, 65).Contains(Point(x, y))
                       ? picture.At(x - at.X, y - at.Y)
                       : UniquePattern(x, y);
        });
    };
    auto window = desktop.CreateSpriteWindow(54, 65);
    const int number = window->AddPicture(picture.View(), kWhite);
    window->Show(number, Point(20, 30));
    EXPECT_TRUE(sceneIs(Point(20, 30), Rect(0, 0, 100, 150))) << "inside";
    window->Show(number, Point(80, 30));
    EXPECT_TRUE(sceneIs(Point(80, 30), Rect(0, 0, 100, 150))) << "across the right edge";
    window->Show(number, Point(110, 30));
    EXPECT_TRUE(sceneIs(Point(110, 30), Rect(0, 0, 100, 150))) << "wholly beyond it";
    desktop.ChangePrimaryMonitor(Rect(0, 0, 200, 150));
    EXPECT_TRUE(sceneIs(Point(110, 30), Rect(0, 0, 200, 150))) << "the monitor grown under it, standing still";
    window->Show(number, Point(80, 30));
    desktop.ChangePrimaryMonitor(Rect(100, 0, 200, 150));
    EXPECT_TRUE(sceneIs(Point(80, 30), Rect(100, 0, 200, 150))) << "the other monitor made primary";
    window.reset();
    EXPECT_TRUE(sceneIs(Point(80, 30), TRect{})) << "the window gone";
}

}  // namespace
