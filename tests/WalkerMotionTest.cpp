#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "walker/Walker.h"

namespace {

struct MotionCase {
    const char* Name;
    int32_t ScreenWidth;
    int32_t ScreenHeight;
    std::optional<TPoint> Start;   // none: placed at the screen centre
    int32_t StartStepY;
    std::optional<int32_t> PointerY;  // none: the pointer cannot be read
    std::vector<TPoint> Expected;  // SpritePos after placement (no moves) or after each move
    const char* Text;              // position text at the end, when given
    TPoint Origin = {};            // the top-left of the screen walked on, a monitor beside another
};

const MotionCase kMotionCases[] = {
    {"PlacedOn1024x768", 1024, 768, std::nullopt, 0, 0, {{485, 351}}, "(X:485,Y:351)"},
    {"PlacedOn800x600", 800, 600, std::nullopt, 0, 0, {{373, 267}}, nullptr},
    {"PlacedOnTinyScreenRoundsTowardZero", 49, 60, std::nullopt, 0, 0, {{-2, -2}}, "(X:-2,Y:-2)"},
    {"FirstTickWithPointerAtTopEdgeMovesOnlyLeft", 1024, 768, std::nullopt, 0, 351, {{485, 351}, {481, 351}},
     nullptr},
    {"WorkedFirstMove", 1024, 768, std::nullopt, 0, 400, {{485, 351}, {481, 353}}, "(X:481,Y:353)"},
    {"FixedPointerArrivingDownOscillates", 1024, 768, TPoint{500, 96}, 0, 100,
     {{496, 98}, {492, 100}, {488, 102}, {484, 100}, {480, 98}, {476, 100}, {472, 102}, {468, 100}}, nullptr},
    {"FixedPointerArrivingUpOscillates", 1024, 768, TPoint{500, 104}, 0, 100,
     {{496, 102}, {492, 100}, {488, 98}, {484, 100}, {480, 102}, {476, 100}, {472, 98}}, nullptr},
    {"OddDifferenceAlternatesAroundPointer", 1024, 768, TPoint{500, 97}, 0, 100,
     {{496, 99}, {492, 101}, {488, 99}, {484, 101}, {480, 99}}, nullptr},
    {"LandingOnMinusWidthStaysThenWraps", 1024, 768, TPoint{-50, 10}, 0, 10, {{-54, 10}, {1024, 10}},
     "(X:1024,Y:10)"},
    {"LandingOnMinus55Wraps", 800, 600, TPoint{-51, 10}, 0, 10, {{800, 10}}, nullptr},
    {"NegativeCoordinatesPrintWithSign", 1024, 768, TPoint{1, 351}, 0, 351, {{-3, 351}}, "(X:-3,Y:351)"},
    {"YIsNotKeptOnScreen", 1024, 768, TPoint{600, 761}, 0, 767, {{596, 763}, {592, 765}, {588, 767}, {584, 769},
     {580, 767}}, "(X:580,Y:767)"},
    {"UnreadablePointerGoesStraightWhileMovingDown", 1024, 768, TPoint{485, 351}, -2, std::nullopt,
     {{481, 351}, {477, 351}}, nullptr},
    {"UnreadablePointerGoesStraightWhileMovingUp", 1024, 768, TPoint{485, 351}, 2, std::nullopt,
     {{481, 351}, {477, 351}}, nullptr},
    {"UnreadablePointerBeforeAnyTurnMovesOnlyLeft", 1024, 768, TPoint{485, 351}, 0, std::nullopt,
     {{481, 351}}, nullptr},
    {"PlacedAtTheCentreOfAMonitorBesideAnother", 800, 600, std::nullopt, 0, 0, {{1397, 267}}, "(X:1397,Y:267)",
     {1024, 0}},
    {"BackInFromTheMonitorsRightEdge", 800, 600, TPoint{973, 10}, 0, 10, {{1824, 10}, {1820, 10}}, nullptr, {1024, 0}},
    {"ComesBackAtOnceWhereASmallerScreenLeftIt", 800, 600, TPoint{1500, 10}, 0, 10, {{800, 10}, {796, 10}}, nullptr},
    {"ComesBackAtOnceWhereTheMonitorWasLeftOnItsLeft", 800, 600, TPoint{485, 10}, 0, 10, {{1824, 10}}, nullptr,
     {1024, 0}},
    {"ComesBackJustAboveTheBottomOfAScreenThatLeftItBelow", 320, 240, TPoint{200, 351}, 0, 10,
     {{196, 175}, {192, 173}}, nullptr},
    {"ComesBackJustBelowTheTopOfAMonitorThatLeftItAbove", 800, 600, TPoint{1500, 100}, 0, 900,
     {{1496, 300}, {1492, 302}}, nullptr, {1024, 300}},
};

void PrintTo(const MotionCase& c, std::ostream* os) { *os << c.Name; }

class WalkerMotion : public ::testing::TestWithParam<MotionCase> {};

TEST_P(WalkerMotion, FollowsThePointerHeightAndWraps)
{
    const MotionCase& c = GetParam();
    const TRect area = Bounds(c.Origin.X, c.Origin.Y, c.ScreenWidth, c.ScreenHeight);
    // The pointer's X never matters; put it far right to show that.
    std::optional<TPoint> pointer;
    if (c.PointerY) {
        pointer = Point(area.Right - 1, *c.PointerY);
    }

    TWalker walker;
    walker.SpriteWidth = 54;
    walker.SpriteHeight = 65;
    size_t first = 0;
    if (c.Start) {
        walker.SpritePos = walker.LastPos = *c.Start;
        walker.StepY = c.StartStepY;
    } else {
        walker.PlaceSprite(area);
        EXPECT_EQ(walker.SpritePos, c.Expected[0]);
        EXPECT_EQ(walker.LastPos, walker.SpritePos);
        EXPECT_EQ(walker.StepX, 0);
        EXPECT_EQ(walker.StepY, 0);
        first = 1;
    }
    for (size_t i = first; i < c.Expected.size(); ++i) {
        const TPoint before = walker.SpritePos;
        walker.MoveSprite(pointer, area);
        EXPECT_EQ(walker.SpritePos, c.Expected[i]) << "after move " << i;
        EXPECT_EQ(walker.LastPos, before) << "after move " << i;
        EXPECT_EQ(walker.StepX, 4);
    }
    if (c.Text) {
        EXPECT_EQ(walker.PositionText(), c.Text);
    }
}

// The pointer cannot be read for a long while (a locked session, say): the walker keeps its height
// all that time, however it was heading, and follows the pointer again at the first move that reads it.
TEST(WalkerMotionUnreadable, GoesStraightForManyTicksThenFollowsAgainAtOnce)
{
    TWalker walker;
    walker.SpriteWidth = 54;
    walker.SpriteHeight = 65;
    walker.PlaceSprite(1024, 768);
    for (int i = 0; i < 10; ++i) {
        walker.MoveSprite(Point(0, 700), Rect(0, 0, 1024, 768));
    }
    ASSERT_EQ(walker.SpritePos.Y, 371);
    for (int i = 0; i < 6000; ++i) {
        walker.MoveSprite(std::nullopt, Rect(0, 0, 1024, 768));
        ASSERT_EQ(walker.SpritePos.Y, 371) << "unreadable, move " << i;
        ASSERT_EQ(walker.StepY, 0);
    }
    walker.MoveSprite(Point(0, 100), Rect(0, 0, 1024, 768));
    EXPECT_EQ(walker.SpritePos.Y, 369);
    walker.MoveSprite(Point(0, 700), Rect(0, 0, 1024, 768));
    walker.MoveSprite(Point(0, 700), Rect(0, 0, 1024, 768));
    EXPECT_EQ(walker.SpritePos.Y, 373);
}

INSTANTIATE_TEST_SUITE_P(Cases, WalkerMotion, ::testing::ValuesIn(kMotionCases),
                         [](const ::testing::TestParamInfo<MotionCase>& p) { return std::string(p.param.Name); });

}  // namespace
