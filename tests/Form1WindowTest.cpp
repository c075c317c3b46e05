#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Format.h"
#include "tests/BackendTest.h"
#include "tests/DesktopHarness.h"
#include "tests/SimProgram.h"
#include "toolkit/Graphics.h"

namespace {

// The whole program on the simulated desktop showing the walker in its window, over a window of
// the test's own, the pointer below the walker.
class Form1WindowOnSim : public ::testing::Test {
protected:
    void Start()
    {
        desktop_.AddWindow(Bounds(0, 0, 1024, 768), UniquePattern);
        desktop_.SetCursorPos(Point(900, 600));
        program_ = std::make_unique<TSimProgram>(desktop_, windows_, nullptr, TShowing::Window);
    }
    void TearDown() override { program_.reset(); }

    const TSimDesktop::TSprite* Sprite() const
    {
        return desktop_.SpriteWindows().empty() ? nullptr : &desktop_.SpriteWindows()[0];
    }
    // Pixels of the screen that are neither the pattern nor the walker's picture in its window.
    int Stray()
    {
        int stray = 0;
        for (int32_t y = 0; y < 768; ++y) {
            for (int32_t x = 0; x < 1024; ++x) {
                stray += desktop_.Pixel(x, y) != desktop_.ScenePixel(x, y);
            }
        }
        return stray;
    }
    bool NothingOnTheScreenItself() const
    {
        return desktop_.ScreenWrites() == 0 && desktop_.ScreenReads() == 0 && desktop_.RedrawRequests() == 0 &&
               desktop_.OpenContexts() == 0;
    }

    TSimDesktop desktop_{1024, 768};
    TSimWindowBackend windows_;
    std::unique_ptr<TSimProgram> program_;
};

TEST_F(Form1WindowOnSim, EachTickTheWindowShowsTheFrameWhereTheTitleSaidAndStopLeavesIt)
{
    Start();
    ASSERT_NE(Sprite(), nullptr);
    EXPECT_FALSE(Sprite()->Shown) << "made with the window, shown from the first tick";
    Form1->BitBtn1->Click();
    std::string title = Form1->Caption();
    for (int tick = 1; tick <= 9; ++tick) {
        windows_.AdvanceTime(100);
        desktop_.ProcessMessages();
        SCOPED_TRACE("tick " + std::to_string(tick));
        ASSERT_TRUE(Sprite()->Shown);
        // The window stands where the previous title said the walker would be drawn.
        const TPoint at = Form1->LastPos;
        EXPECT_EQ(Sprite()->Bounds, Bounds(at.X, at.Y, 54, 65));
        EXPECT_EQ(title, tick == 1 ? "Form1" : Format("(X:%d,Y:%d)", at.X, at.Y));
        EXPECT_EQ(Form1->SpritePos, Point(485 - 4 * tick, 351 + 2 * tick));
        title = Form1->Caption();
        auto* preview = dynamic_cast<TBitmap*>(Form1->Image1->Picture()->Graphic());
        ASSERT_NE(preview, nullptr);
        TPixelBuffer shown = Sprite()->Pictures[static_cast<size_t>(Sprite()->Picture)];
        EXPECT_TRUE(SamePixels(shown.View(), preview->Pixels())) << "frame " << Form1->Timer1->Tag();
        EXPECT_EQ(Sprite()->Transparent[static_cast<size_t>(Sprite()->Picture)], preview->TransparentColor());
    }
    EXPECT_EQ(Sprite()->Pictures.size(), 4u) << "each frame handed to the window once";
    EXPECT_EQ(Stray(), 0);
    Form1->BitBtn1->Click();  // Stop
    const TRect stopped = Sprite()->Bounds;
    windows_.AdvanceTime(1000);
    desktop_.ProcessMessages();
    EXPECT_TRUE(Sprite()->Shown);
    EXPECT_EQ(Sprite()->Bounds, stopped) << "stopped, it stays where it stands";
    EXPECT_EQ(Form1->Caption(), title);
    windows_.PressEnter();  // Start
    windows_.AdvanceTime(100);
    EXPECT_EQ(Sprite()->Bounds, Bounds(stopped.Left - 4, stopped.Top + 2, 54, 65)) << "and walks on from there";
    EXPECT_EQ(Sprite()->Pictures.size(), 4u);
    EXPECT_EQ(Stray(), 0);
    EXPECT_TRUE(NothingOnTheScreenItself());
}

TEST_F(Form1WindowOnSim, CloseTakesTheWindowAwayAndAsksNoWindowToRepaint)
{
    for (const bool started : {false, true}) {
        SCOPED_TRACE(started ? "walking" : "never started");
        Start();
        if (started) {
            Form1->BitBtn1->Click();
            windows_.AdvanceTime(500);
        }
        ASSERT_NE(Sprite(), nullptr);
        Form1->Close();
        EXPECT_EQ(Sprite(), nullptr);
        EXPECT_TRUE(NothingOnTheScreenItself());
        EXPECT_EQ(Stray(), 0);
        for (int32_t x = 400; x < 500; ++x) {
            ASSERT_EQ(desktop_.Pixel(x, 380), UniquePattern(x, 380)) << "the pattern is whole again at x " << x;
        }
        program_.reset();
    }
}

TEST_F(Form1WindowOnSim, AWindowThatCannotBeMadeIsReportedOnceAndTheProgramGoesOn)
{
    desktop_.SetSpriteWindowsFail(true);
    Start();
    EXPECT_EQ(windows_.Messages, std::vector<std::string>{"The walker's window cannot be made."});
    const TPoint before = Form1->SpritePos;
    Form1->BitBtn1->Click();
    windows_.AdvanceTime(300);
    EXPECT_EQ(Form1->SpritePos.X, before.X - 12) << "the walker walks on, unseen";
    EXPECT_EQ(Form1->Caption(), Form1->PositionText());
    EXPECT_EQ(windows_.Messages.size(), 1u);
    EXPECT_TRUE(desktop_.SpriteWindows().empty());
    Form1->Close();
    EXPECT_TRUE(NothingOnTheScreenItself());
}

}  // namespace
