#pragma once

#include <memory>
#include <vector>

#include "base/Pixels.h"
#include "walker/SpriteDisplay.h"

class TBitmap;
class TSpriteWindow;

// The walker in a sprite window of its own, above every other window: each tick moves the window
// to SpritePos with the picture in it. Nothing is read from or written to the screen and no window
// is asked to repaint; the window system keeps what lies beneath. Each distinct picture is handed
// to the window once.
class TWindowDisplay : public TSpriteDisplay {
public:
    explicit TWindowDisplay(const TWalker& walker);
    ~TWindowDisplay() override;

    // Makes the sprite window, not yet shown; a window that cannot be made is reported, and the
    // walker then walks unseen.
    void CreateBuffers() override;
    // The window stays where it stands on Stop and needs nothing on Start.
    void SaveBackground() override {}
    // The window, with picture in it, goes to SpritePos; the first time it appears.
    void DrawSprite(const TGraphic* picture) override;
    // The window goes, and the picture with it.
    void WipeScreen() override;
    void FreeBuffers() override;

    // The window while it exists, for tests.
    TSpriteWindow* Window() const { return window_.get(); }

private:
    struct TPicture;
    int PictureNumber(const TBitmap& bitmap);

    std::unique_ptr<TSpriteWindow> window_;
    std::vector<std::unique_ptr<TPicture>> pictures_;  // those handed to the window, each once
};
