#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "tests/Form1Drawing.h"
#include "tests/PixelCheck.h"
#include "tests/SimProgram.h"
#include "toolkit/Screen.h"

namespace {

// The program drawing on the screen of a simulated desktop whose primary monitor is one part of the
// screen, the rest shown by other monitors: the walker walks on the primary, and nothing of it is
// drawn anywhere else.
class PrimaryMonitorOnSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        desktop_.ChangePrimaryMonitor(kMonitor);
        desktop_.SetCursorPos(Point(700, 300));
        program_ = std::make_unique<TSimProgram>(desktop_, windows_);
    }
    void TearDown() override { program_.reset(); }

    void Tick() { windows_.AdvanceTime(Form1->Timer1->Interval()); }

    // The screen in r is the scene wherever r is outside monitor; where expected says, the screen
    // holds those pixels.
    ::testing::AssertionResult ShowsWithin(const TRect& monitor, const TRect& r, const TPixelAt& inside = nullptr)
    {
        return PixelsMatch(
            r, [this](int32_t x, int32_t y) { return desktop_.Pixel(x, y); },
            [&](int32_t x, int32_t y) -> std::optional<TColor32> {
                if (!monitor.Contains(Point(x, y))) {
                    return desktop_.ScenePixel(x, y);
                }
                return inside ? std::optional<TColor32>(inside(x, y)) : std::nullopt;
            });
    }

    static constexpr TRect kMonitor{400, 0, 900, 600};
    TSimDesktop desktop_{1024, 768};
    TSimWindowBackend windows_;
    std::unique_ptr<TSimProgram> program_;
};

TEST_F(PrimaryMonitorOnSim, PlacedAtItsCentreGoneAtItsLeftEdgeBackInFromItsRight)
{
    EXPECT_EQ(Form1->SpritePos, Point(623, 267));
    EXPECT_EQ(Screen->Width(), 500);
    Form1->BitBtn1->Click();
    bool wrapped = false;
    for (int tick = 0; tick < 100; ++tick) {
        Tick();
        ASSERT_TRUE(ShowsWithin(kMonitor, Form1->SpriteRect(Form1->LastPos))) << "tick " << tick;
        wrapped = wrapped || Form1->SpritePos.X == kMonitor.Right;
    }
    EXPECT_TRUE(wrapped) << "the walker did not come back in at X=" << kMonitor.Right;
    // Off on the left after 70 ticks, back in at once.
    EXPECT_EQ(Form1->SpritePos.X, kMonitor.Right - 4 * (100 - 70));
}

// A change of the display's mode paints the screen anew and takes the stopped walker's picture with
// it: the picture is drawn again where it stands. When the walker stands off the new primary monitor
// its picture goes, and it comes back in from the new right edge at the next tick.
TEST_F(PrimaryMonitorOnSim, AStoppedWalkerIsShownAgainAfterAChangeAndLeavesAMonitorNoLongerPrimary)
{
    Form1->BitBtn1->Click();
    for (int tick = 0; tick < 5; ++tick) {
        Tick();
    }
    Form1->BitBtn1->Click();
    const TRect stands = Form1->SpriteRect(Form1->LastPos);
    TPixelBuffer shown(stands.Width(), stands.Height());
    for (int32_t y = stands.Top; y < stands.Bottom; ++y) {
        for (int32_t x = stands.Left; x < stands.Right; ++x) {
            shown.View().At(x - stands.Left, y - stands.Top) = desktop_.Pixel(x, y);
        }
    }
    const auto picture = [&](int32_t x, int32_t y) { return shown.View().At(x - stands.Left, y - stands.Top); };
    ASSERT_FALSE(ShowsWithin(Rect(0, 0, 0, 0), stands)) << "the stopped walker is not on the screen";

    desktop_.RedrawWindow(nullptr);
    desktop_.ProcessMessages();
    ASSERT_TRUE(ShowsWithin(Rect(0, 0, 0, 0), stands)) << "the repaint did not wipe the picture";
    desktop_.ChangePrimaryMonitor(kMonitor);
    EXPECT_TRUE(ShowsWithin(kMonitor, stands, picture));

    const TRect left = Rect(0, 0, 400, 600);
    desktop_.ChangePrimaryMonitor(left);
    desktop_.ProcessMessages();
    EXPECT_TRUE(ShowsWithin(left, stands)) << "the picture stayed where no one walks now";
    Form1->BitBtn1->Click();
    Tick();
    EXPECT_EQ(Form1->SpritePos.X, left.Right);
    Tick();
    EXPECT_TRUE(ShowsWithin(left, Rect(0, 0, 1024, 768)));
}

}  // namespace
