#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/DesktopHarness.h"
#include "tests/Form1Drawing.h"
#include "tests/SimProgram.h"

namespace {

// The whole program on a simulated desktop whose failures a test switches on.
class Faults : public ::testing::Test {
protected:
    void Start(int32_t width = 1024, int32_t height = 768)
    {
        desktop_ = std::make_unique<TSimDesktop>(width, height);
        desktop_->AddWindow(Bounds(0, 0, width, height), UniquePattern);
        desktop_->SetCursorPos(Point(0, height / 2 + 40));
        if (beforeCreate_) {
            beforeCreate_();
        }
        program_ = std::make_unique<TSimProgram>(*desktop_, windows_);
    }
    void TearDown() override { program_.reset(); }
    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i) {
            windows_.AdvanceTime(100);
            desktop_->ProcessMessages();
        }
    }
    // Pixels that are neither the scene beneath nor the last picture's opaque pixels at its place.
    int Stray()
    {
        const TPoint at = Form1->LastPos;
        auto* picture = dynamic_cast<TBitmap*>(Form1->Image1->Picture()->Graphic());
        const bool drawn = desktop_->ScreenWrites() > 0 && picture;
        int stray = 0;
        const TPixelBuffer& screen = desktop_->ScreenPixels();
        for (int32_t y = 0; y < screen.Height(); ++y) {
            for (int32_t x = 0; x < screen.Width(); ++x) {
                TColor32 want = desktop_->ScenePixel(x, y);
                if (drawn && Bounds(at.X, at.Y, 54, 65).Contains(Point(x, y))) {
                    const TColor32 own = picture->Pixels().At(x - at.X, y - at.Y);
                    if (own != picture->TransparentColor()) {
                        want = own;
                    }
                }
                stray += screen.At(x, y) != want;
            }
        }
        return stray;
    }

    std::unique_ptr<TSimDesktop> desktop_;
    TSimWindowBackend windows_;
    std::unique_ptr<TSimProgram> program_;  // goes before the desktop and the toolkit it runs on
    std::function<void()> beforeCreate_;
};

const char* const kLost =
    "The screen's drawing context cannot be had. The walker walks on, unseen until the screen can be drawn on again.";

TEST_F(Faults, NoScreenContextSkipsTheDrawsReportsOnceAndTheWalkerWalksOn)
{
    Start();
    desktop_->SetScreenContextAvailable(false);
    Form1->BitBtn1->Click();
    Ticks(20);
    EXPECT_EQ(windows_.Messages, std::vector<std::string>{kLost});
    EXPECT_EQ(Form1->SpritePos, Point(485 - 20 * 4, 351 + 20 * 2)) << "not drawn, yet walking";
    EXPECT_EQ(Form1->Caption(), Form1->PositionText());
    EXPECT_EQ(desktop_->ScreenWrites(), 0);
    desktop_->SetScreenContextAvailable(true);
    Ticks(3);
    EXPECT_EQ(Stray(), 0) << "the first draw after the failure used a clean capture";
    Ticks(27);
    EXPECT_EQ(windows_.Messages.size(), 1u);
    EXPECT_EQ(Form1->SpritePos.X, 485 - 50 * 4);
    EXPECT_EQ(Stray(), 0);
    EXPECT_EQ(desktop_->OpenContexts(), 0);
}

// The screen lost while the walker is seen, back, and lost again: the picture it stood at is
// repainted away, the failure is said once, and the walker walks on throughout.
TEST_F(Faults, AScreenLostWhileWalkingLeavesNoPictureAndIsSaidOnce)
{
    Start();
    Form1->BitBtn1->Click();
    Ticks(5);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const TPoint before = Form1->SpritePos;
        desktop_->SetScreenContextAvailable(false);
        Ticks(10);
        // The one tick that says so does not get to its move.
        EXPECT_EQ(Form1->SpritePos.X, before.X - (round == 0 ? 9 : 10) * 4);
        int left = 0;
        for (int32_t y = 0; y < 768; ++y) {
            for (int32_t x = 0; x < 1024; ++x) {
                left += desktop_->Pixel(x, y) != desktop_->ScenePixel(x, y);
            }
        }
        EXPECT_EQ(left, 0) << "pixels of the walker left on the screen while it cannot be drawn";
        desktop_->SetScreenContextAvailable(true);
        Ticks(3);
        EXPECT_EQ(Stray(), 0);
    }
    EXPECT_EQ(windows_.Messages, std::vector<std::string>{kLost});
}

TEST_F(Faults, NoBitmapsAtCreationReportsOnceAndNeverDraws)
{
    beforeCreate_ = [this] { desktop_->SetBitmapsAvailable(false); };
    Start();
    ASSERT_EQ(windows_.Messages, std::vector<std::string>{"Out of system resources."});
    Form1->BitBtn1->Click();
    Ticks(10);
    EXPECT_EQ(windows_.Messages.size(), 1u) << windows_.Messages.back();
    EXPECT_EQ(desktop_->ScreenWrites(), 0);
    EXPECT_EQ(Stray(), 0);
    Form1->Close();
}

TEST_F(Faults, ClosingWhileAFailureIsShownStopsEverything)
{
    Start();
    Form1->BitBtn1->Click();
    Ticks(5);
    windows_.WhileMessageBoxOpen = [] { Form1->Close(); };
    desktop_->SetScreenContextAvailable(false);
    Ticks(1);
    desktop_->SetScreenContextAvailable(true);
    const std::string title = Form1->Caption();
    Ticks(10);
    EXPECT_TRUE(Form1->Closed());
    EXPECT_EQ(Form1->Caption(), title) << "no tick after close";
    EXPECT_FALSE(ScreenDrawing(*Form1).WorkBitmap);
}

TEST_F(Faults, ManyQuickPressesLeaveNoTrace)
{
    Start();
    for (int i = 0; i < 51; ++i) {
        Form1->BitBtn1->Click();
        windows_.AdvanceTime(i % 3 == 0 ? 100 : 7);
        desktop_->ProcessMessages();
    }
    EXPECT_TRUE(Form1->Timer1->Enabled());
    Ticks(5);
    EXPECT_EQ(Stray(), 0);
    EXPECT_TRUE(windows_.Messages.empty());
}

struct ScreenCase {
    const char* Name;
    int32_t Width, Height;
    int TickCount;
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.Name; }

class OddScreens : public Faults, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(OddScreens, TheWalkerRunsWrapsAndLeavesNoTrail)
{
    const ScreenCase& c = GetParam();
    Start(c.Width, c.Height);
    Form1->BitBtn1->Click();
    Ticks(c.TickCount);
    EXPECT_TRUE(windows_.Messages.empty());
    EXPECT_EQ(desktop_->OpenContexts(), 0);
    EXPECT_EQ(Stray(), 0);
    EXPECT_GE(Form1->SpritePos.X, -54);
    EXPECT_LE(Form1->SpritePos.X, c.Width);
}

INSTANTIATE_TEST_SUITE_P(Sizes, OddScreens,
                         ::testing::Values(ScreenCase{"OnePixel", 1, 1, 40}, ScreenCase{"Tiny", 40, 30, 60},
                                           ScreenCase{"Huge", 7680, 4320, 20}),
                         [](const ::testing::TestParamInfo<ScreenCase>& p) { return std::string(p.param.Name); });

}  // namespace
