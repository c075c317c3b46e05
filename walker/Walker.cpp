#include "walker/Walker.h"

#include <charconv>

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
        StepY = -VerticalStep * Scale;
    } else if (pointer->Y < SpritePos.Y) {
        StepY = VerticalStep * Scale;
    }
    StepX = HorizontalStep * Scale;
    LastPos = SpritePos;
    SpritePos.X -= StepX;
    SpritePos.Y -= StepY;
    if (SpritePos.X < -SpriteWidth) {
        SpritePos.X = screenWidth;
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
