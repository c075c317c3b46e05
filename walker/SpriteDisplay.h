#pragma once

#include <memory>

class TGraphic;
class TWalker;

// How the walker's picture reaches the screen. The control window's handlers call these steps in
// their fixed order, whatever the way; each way does in each step what it needs, reading where the
// sprite goes from the walker it was made for. A new way is one new class.
class TSpriteDisplay {
public:
    virtual ~TSpriteDisplay() = default;
    TSpriteDisplay(const TSpriteDisplay&) = delete;
    TSpriteDisplay& operator=(const TSpriteDisplay&) = delete;

    // FormCreate, once the sprite's size is known: what showing it takes, made once.
    virtual void CreateBuffers() = 0;
    // BitBtn1Click, after the timer is toggled, on Start and on Stop alike.
    virtual void SaveBackground() = 0;
    // Timer1Timer, before the move: picture shown at SpritePos, LastPos being where the last one was.
    virtual void DrawSprite(const TGraphic* picture) = 0;
    // FormClose, after the frames are released: whatever is left of the walker goes from the screen.
    virtual void WipeScreen() = 0;
    // FormClose, last.
    virtual void FreeBuffers() = 0;

protected:
    explicit TSpriteDisplay(const TWalker& walker) : walker_(walker) {}
    const TWalker& walker_;
};

// The ways there are: drawn straight onto the screen with a save-under buffer, or a sprite window
// of its own above every other window.
enum class TSpriteMode { Screen, Window };

std::unique_ptr<TSpriteDisplay> MakeSpriteDisplay(TSpriteMode mode, const TWalker& walker);
