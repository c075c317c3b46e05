#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/Geometry.h"
#include "desktop/Desktop.h"
#include "toolkit/Graphics.h"
#include "walker/SpriteDisplay.h"

// The walker drawn straight onto the screen, over every window, with a save-under buffer: the
// screen under the sprite is kept between ticks, put back where the picture moves off, and the
// windows beneath are asked to repaint the strip it leaves. Where the screen cannot be read or
// drawn on, the failure is reported once and the walker walks on unseen, drawn again once the
// screen can be. A change of the screen's size or monitors, which may paint the screen anew, has the
// picture drawn again where it stands, stopped or walking.
class TScreenDisplay : public TSpriteDisplay {
public:
    explicit TScreenDisplay(const TWalker& walker);
    ~TScreenDisplay() override;

    TCanvas* ScreenCanvas = nullptr;       // over the whole screen, only inside one drawing operation
    std::unique_ptr<TBitmap> WorkBitmap;    // scratch for one draw: capture, restored overlap, picture
    std::unique_ptr<TBitmap> BackBitmap;    // between ticks: the screen under LastPos without the sprite
    std::unique_ptr<TBitmap> ShownBitmap;   // between ticks: the picture last written at LastPos

    // Makes the W x H buffers, BackBitmap first, then WorkBitmap, then ShownBitmap, and watches the
    // screen until they are freed.
    void CreateBuffers() override;

    // Captures the clean screen under the sprite into BackBitmap. Once a picture of the walker is
    // on the screen, BackBitmap already holds the background under LastPos and a capture would take
    // the frozen picture for background; then only what has changed on the screen since, where it
    // no longer shows that picture, becomes the background.
    void SaveBackground() override;

    // Draws picture at SpritePos over the saved background, in one write to the screen, and asks
    // the windows beneath to repaint the strip the previous picture leaves uncovered.
    void DrawSprite(const TGraphic* picture) override;

    // Puts the saved background back where the screen still shows the picture, then asks every
    // window to repaint the whole screen, which wipes anything else of the walker's.
    void WipeScreen() override;

    // Frees WorkBitmap, then BackBitmap, then ShownBitmap.
    void FreeBuffers() override;

    // The screen has changed: the picture last drawn is drawn again at LastPos over what the screen
    // shows there now, and the windows repaint what of it lies outside the screen drawn on now.
    void ShowAgain();

    static TRect RectRelativeTo(const TRect& r, TPoint p);

private:
    bool HasBuffers() const { return BackBitmap && WorkBitmap && ShownBitmap; }
    void KeepSavedWhereUnchanged(const TRect& area, TPoint captureAt);
    void CaptureWithoutPicture();
    void Draw(const TGraphic* picture, TPoint at);
    void Lost(const Exception& failure);
    static TRect OpaqueBox(const TGraphic* picture);
    bool drawn_ = false;  // a picture of the walker is at LastPos, and ShownBitmap holds it
    TRect shownDiffers_;  // outside it (in the buffers' coordinates) ShownBitmap equals BackBitmap
    std::vector<std::string> reported_;  // the failures of the screen said so far, each once
    TCanvas screenCanvas_;  // what ScreenCanvas points to while an operation holds the screen
    TBitmap picture_;       // a copy of the picture last drawn, for drawing it again
    std::unique_ptr<TScreenWatch> screenWatch_;
};
