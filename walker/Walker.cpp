#include "walker/Walker.h"

#include <charconv>

void TWalker::PlaceSprite(const TRect& area)
{
    // C++ integer division truncates toward zero, as the placement wants on tiny screens.
    SpritePos = Point(area.Left + (area.Width() - SpriteWidth) / 2, area.Top + (area.Height() - SpriteHeight) / 2);
    LastPos = SpritePos;
    walkedOn_ = area;
}

void TWalker::MoveSprite(const std::optional<TPoint>& pointer, const TRect& area)
{
    if (!pointer) {
        // With nothing to follow (a locked session, the pointer on another screen) the walker goes
        // straight, so it does not drift away for as long as that lasts.
        StepY = 0;
    } else if (pointer->Y > SpritePos.Y) {
        StepY = -VerticalStep * Scale;
    } else if (pointer->Y < SpritePos.Y) {
        StepY = VerticalStep * Scale;
    }
    StepX = HorizontalStep * Scale;
    LastPos = SpritePos;
    SpritePos.X -= StepX;
    SpritePos.Y -= StepY;
    if (SpritePos.X < area.Left - SpriteWidth) {
        SpritePos.X = area.Right;
    }
    // Only a change of the screen puts the sprite where the motion cannot: the pointer's height is
    // followed off the screen too.
    if (area != walkedOn_) {
        walkedOn_ = area;
        if (SpritePos.X > area.Right) {
            SpritePos.X = area.Right;
        }
        if (SpritePos.Y >= area.Bottom) {
            SpritePos.Y = area.Bottom - SpriteHeight;
        } else if (SpritePos.Y + SpriteHeight <= area.Top) {
            SpritePos.Y = area.Top;
        }
    }
}

int32_t WholeScale(int32_t ppi) { return ppi >= 2 * 96 ? ppi / 96 : 1; }

namespace {

void AppendDecimal(std::string& text, int32_t n)
{
    char digits[12];  // a sign and the ten digits of any 32-bit number
    text.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

}  // namespace

// Built by hand: this runs every tick, and printf costs ten times as much for the same text.
std::string TWalker::PositionText() const
{
    std::string text = "(X:";
    AppendDecimal(text, SpritePos.X);
    text += ",Y:";
    AppendDecimal(text, SpritePos.Y);
    text += ')';
    return text;
}
