#include "walker/Walker.h"

#include "desktop/Desktop.h"
#include "toolkit/Format.h"
#include "toolkit/Screen.h"

void TWalker::PlaceSprite()
{
    // C++ integer division truncates toward zero, as the placement wants on tiny screens.
    SpritePos = Point((Screen->Width() - SpriteWidth) / 2, (Screen->Height() - SpriteHeight) / 2);
    LastPos = SpritePos;
}

void TWalker::MoveSprite()
{
    TPoint cursor;
    if (!Desktop().GetCursorPos(cursor)) {
        // An unreadable pointer counts as level with the sprite, so the walker keeps its course.
        cursor.Y = SpritePos.Y;
    }
    if (cursor.Y > SpritePos.Y) {
        StepY = -VerticalStep;
    } else if (cursor.Y < SpritePos.Y) {
        StepY = VerticalStep;
    }
    StepX = HorizontalStep;
    LastPos = SpritePos;
    SpritePos.X -= StepX;
    SpritePos.Y -= StepY;
    if (SpritePos.X < -SpriteWidth) {
        SpritePos.X = Screen->Width();
    }
}

std::string TWalker::PositionText() const { return Format("(X:%d,Y:%d)", SpritePos.X, SpritePos.Y); }
