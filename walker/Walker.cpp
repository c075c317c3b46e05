#include "walker/Walker.h"

#include "base/Format.h"

void TWalker::PlaceSprite(int32_t screenWidth, int32_t screenHeight)
{
    // C++ integer division truncates toward zero, as the placement wants on tiny screens.
    SpritePos = Point((screenWidth - SpriteWidth) / 2, (screenHeight - SpriteHeight) / 2);
    LastPos = SpritePos;
}

void TWalker::MoveSprite(const std::optional<TPoint>& pointer, int32_t screenWidth)
{
    if (!pointer) {
        // With nothing to follow (a locked session, the pointer on another screen) the walker goes
        // straight, so it does not drift away for as long as that lasts.
        StepY = 0;
    } else if (pointer->Y > SpritePos.Y) {
        StepY = -VerticalStep;
    } else if (pointer->Y < SpritePos.Y) {
        StepY = VerticalStep;
    }
    StepX = HorizontalStep;
    LastPos = SpritePos;
    SpritePos.X -= StepX;
    SpritePos.Y -= StepY;
    if (SpritePos.X < -SpriteWidth) {
        SpritePos.X = screenWidth;
    }
}

std::string TWalker::PositionText() const { return Format("(X:%d,Y:%d)", SpritePos.X, SpritePos.Y); }
