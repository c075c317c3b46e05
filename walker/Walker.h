#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/Geometry.h"

class TBitmap;
class TCanvas;
class TGraphic;

// The walker's state, its motion, and the save-under drawing of it straight onto the screen.
// The control window holds it and calls it from its handlers.
class TWalker {
public:
    TWalker();
    ~TWalker();
    TWalker(const TWalker&) = delete;
    TWalker& operator=(const TWalker&) = delete;

    TPoint SpritePos;          // where the sprite is drawn on the next tick
    TPoint LastPos;            // where it was drawn last
    int32_t StepX = 0;         // subtracted from X on each move
    int32_t StepY = 0;         // subtracted from Y on each move: -2 down, +2 up, 0 before the first change
    int32_t SpriteWidth = 0;
    int32_t SpriteHeight = 0;
    std::unique_ptr<TCanvas> ScreenCanvas;  // over the whole screen, only inside one drawing operation
    std::unique_ptr<TBitmap> WorkBitmap;    // scratch for one draw: capture, restored overlap, picture
    std::unique_ptr<TBitmap> BackBitmap;    // between ticks: the screen under LastPos without the sprite
    std::unique_ptr<TBitmap> ShownBitmap;   // between ticks: the picture last written at LastPos

    // Puts the sprite of the current size at the screen centre, LastPos with it.
    void PlaceSprite();

    // One step: 4 pixels left, 2 toward the pointer's height (none while the pointer cannot be
    // read), back in from the right edge once the sprite has left on the left.
    void MoveSprite();

    // The title text for the position of the next draw.
    std::string PositionText() const;

    // Makes the W x H buffers, BackBitmap first, then WorkBitmap, then ShownBitmap.
    void CreateBuffers();
    // Frees WorkBitmap, then BackBitmap, then ShownBitmap.
    void FreeBuffers();

    // Captures the clean screen under the sprite into BackBitmap. Once a picture of the walker is
    // on the screen, BackBitmap already holds the background under LastPos and a capture would take
    // the frozen picture for background; then only what has changed on the screen since, where it
    // no longer shows that picture, becomes the background.
    void SaveBackground();

    // Draws picture at SpritePos over the saved background, in one write to the screen, and asks
    // the windows beneath to repaint the strip the previous picture leaves uncovered.
    void DrawSprite(const TGraphic* picture);

    static TRect RectRelativeTo(const TRect& r, TPoint p);

    static constexpr int32_t HorizontalStep = 4;
    static constexpr int32_t VerticalStep = 2;

private:
    TRect SpriteRect(TPoint p) const;
    void KeepSavedWhereUnchanged(const TRect& area, TPoint captureAt);
    bool drawn_ = false;  // a picture of the walker is at LastPos, and ShownBitmap holds it
};
