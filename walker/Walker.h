#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Geometry.h"

// The walker's state and its motion: where it is shown next and where it was shown last, its steps
// and its size. It shows nothing and needs no desktop: the pointer and the screen it walks on are
// given to it. The control window holds it and calls it from its handlers.
class TWalker {
public:
    TPoint SpritePos;          // where the sprite is shown on the next tick
    TPoint LastPos;            // where it was shown last
    int32_t StepX = 0;         // subtracted from X on each move
    int32_t StepY = 0;         // subtracted from Y on each move: -2 down, +2 up (by Scale), 0 before the first change
    int32_t SpriteWidth = 0;
    int32_t SpriteHeight = 0;
    // The whole multiple the frames are shown at on this screen; each step is that many times as long.
    int32_t Scale = 1;

    // Puts the sprite of the current size at the centre of area, the screen it walks on, LastPos with it.
    void PlaceSprite(const TRect& area);
    // The same on a screen of that size at the origin.
    void PlaceSprite(int32_t screenWidth, int32_t screenHeight) { PlaceSprite(Bounds(0, 0, screenWidth, screenHeight)); }

    // One step: 4 pixels left, 2 toward the pointer's height (none while the pointer cannot be
    // read), each times Scale, back in from area's right edge once the sprite has left on its left.
    // Where area is not the one of the last move (the screen has changed) and the sprite stands
    // beyond its right edge, it comes back in from that edge; above or below area, it comes back
    // just inside the edge it went past.
    void MoveSprite(const std::optional<TPoint>& pointer, const TRect& area);

    // The title text for the position of the next draw.
    std::string PositionText() const;

    // The sprite's rectangle with its top-left corner at p.
    TRect SpriteRect(TPoint p) const { return Bounds(p.X, p.Y, SpriteWidth, SpriteHeight); }

    static constexpr int32_t HorizontalStep = 4;
    static constexpr int32_t VerticalStep = 2;

private:
    TRect walkedOn_;  // the area of the last placement or move
};

// The walker's Scale on a screen of ppi pixels per inch: the whole multiple of 100 % where that is 2
// or more (192 pixels per inch and up), else 1, so that at 125 % or 150 % nothing of it changes.
int32_t WholeScale(int32_t ppi);
