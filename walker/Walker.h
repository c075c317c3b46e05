#pragma once

#include <cstdint>
#include <string>

#include "toolkit/Geometry.h"

// The walker's state and motion. The control window holds it and calls it from its handlers.
class TWalker {
public:
    TPoint SpritePos;          // where the sprite is drawn on the next tick
    TPoint LastPos;            // where it was drawn last
    int32_t StepX = 0;         // subtracted from X on each move
    int32_t StepY = 0;         // subtracted from Y on each move: -2 down, +2 up, 0 before the first change
    int32_t SpriteWidth = 0;
    int32_t SpriteHeight = 0;

    // Puts the sprite of the current size at the screen centre, LastPos with it.
    void PlaceSprite();

    // One step: 4 pixels left, 2 toward the pointer's height, back in from the right edge
    // once the sprite has left on the left.
    void MoveSprite();

    // The title text for the position of the next draw.
    std::string PositionText() const;

    static constexpr int32_t HorizontalStep = 4;
    static constexpr int32_t VerticalStep = 2;
};
