#include "walker/ScreenDisplay.h"

#include <algorithm>
#include <utility>

#include "base/Format.h"
#include "desktop/Desktop.h"
#include "toolkit/Graphics.h"
#include "walker/Walker.h"

namespace {

// Holds the whole-screen context for one drawing operation and puts the canvas over it; the canvas
// goes first, then the context is released, however the operation ends.
class TScreenCanvasScope {
public:
    TScreenCanvasScope(TCanvas*& canvas, TCanvas& over) : canvas_(canvas), over_(over), context_(Desktop().GetDC())
    {
        over_.SetHandle(context_.get());
        canvas_ = &over_;
    }
    ~TScreenCanvasScope()
    {
        canvas_ = nullptr;
        over_.SetHandle(nullptr);
    }
    TScreenCanvasScope(const TScreenCanvasScope&) = delete;
    TScreenCanvasScope& operator=(const TScreenCanvasScope&) = delete;

private:
    TCanvas*& canvas_;
    TCanvas& over_;
    std::unique_ptr<TSurface> context_;
};

}  // namespace

TScreenDisplay::TScreenDisplay(const TWalker& walker) : TSpriteDisplay(walker) {}
TScreenDisplay::~TScreenDisplay() = default;

// The smallest rectangle, in the picture's coordinates, holding every pixel of picture that a draw
// does not leave out: outside it the picture shown is the background saved with it, and the screen
// needs no comparing there.
TRect TScreenDisplay::OpaqueBox(const TGraphic* picture)
{
    const auto* bitmap = dynamic_cast<const TBitmap*>(picture);
    if (!picture || !bitmap || !bitmap->Transparent()) {
        return picture ? Bounds(0, 0, picture->Width(), picture->Height()) : TRect{};
    }
    const TColor32 key = bitmap->TransparentColor();
    const TPixelView pixels = bitmap->Pixels();
    TRect box{pixels.Width, pixels.Height, 0, 0};
    for (int32_t y = 0; y < pixels.Height; ++y) {
        const TColor32* row = pixels.Row(y);
        for (int32_t x = 0; x < pixels.Width; ++x) {
            if (row[x] != key) {
                box = TRect{std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1),
                            std::max(box.Bottom, y + 1)};
            }
        }
    }
    return box;
}

TRect TScreenDisplay::RectRelativeTo(const TRect& r, TPoint p)
{
    return TRect{r.Left - p.X, r.Top - p.Y, r.Right - p.X, r.Bottom - p.Y};
}

void TScreenDisplay::CreateBuffers()
{
    BackBitmap = std::make_unique<TBitmap>();
    BackBitmap->SetWidth(walker_.SpriteWidth);
    BackBitmap->SetHeight(walker_.SpriteHeight);
    WorkBitmap = std::make_unique<TBitmap>();
    WorkBitmap->SetWidth(walker_.SpriteWidth);
    WorkBitmap->SetHeight(walker_.SpriteHeight);
    ShownBitmap = std::make_unique<TBitmap>();
    ShownBitmap->SetSize(walker_.SpriteWidth, walker_.SpriteHeight);
    screenWatch_ = Desktop().WatchScreen([this] { ShowAgain(); });
}

void TScreenDisplay::FreeBuffers()
{
    screenWatch_.reset();
    WorkBitmap.reset();
    BackBitmap.reset();
    ShownBitmap.reset();
}

// WorkBitmap holds what the screen shows now in the sprite rectangle at captureAt. Within area, a
// part of both that rectangle and the one at LastPos, a pixel that still shows the picture last
// written there is that picture, and the saved background replaces it; any other pixel has been
// painted over since, by a window beneath or above, and is the background now. The one case this
// cannot tell apart is new content equal to the picture's own pixel there (on a screen of fewer
// colours, as near to it as the screen rounds): it is taken for the picture, and the older
// background comes back at that pixel.
void TScreenDisplay::KeepSavedWhereUnchanged(const TRect& area, TPoint captureAt)
{
    TSurface& screen = *ScreenCanvas->Handle();
    // A screen of fewer colours gives the picture back rounded; a screen of all colours exactly.
    const TColor32 error = screen.ColourError();
    TRect part = Intersection(area, screen.Bounds());
    // Where the picture shown is the saved background, an exact comparison changes nothing.
    if (error == 0) {
        part = Intersection(part, Bounds(walker_.LastPos.X + shownDiffers_.Left, walker_.LastPos.Y + shownDiffers_.Top,
                                         shownDiffers_.Width(), shownDiffers_.Height()));
    }
    if (part.IsEmpty()) {
        return;
    }
    const TRect inCapture = RectRelativeTo(part, captureAt);
    const TRect inSaved = RectRelativeTo(part, walker_.LastPos);
    const TPixelView capture = WorkBitmap->Pixels();
    const TPixelView saved = BackBitmap->Pixels();
    const TPixelView shown = ShownBitmap->Pixels();
    if (error == 0) {
        for (int32_t row = 0; row < part.Height(); ++row) {
            ReplaceRowWhereEqual(capture.Row(inCapture.Top + row) + inCapture.Left,
                                 shown.Row(inSaved.Top + row) + inSaved.Left,
                                 saved.Row(inSaved.Top + row) + inSaved.Left, part.Width());
        }
        return;
    }
    const auto near = [error](TColor32 a, TColor32 b) {
        const auto within = [](uint8_t x, uint8_t y, uint8_t most) { return (x > y ? x - y : y - x) <= most; };
        return within(RedOf(a), RedOf(b), RedOf(error)) && within(GreenOf(a), GreenOf(b), GreenOf(error)) &&
               within(BlueOf(a), BlueOf(b), BlueOf(error));
    };
    for (int32_t row = 0; row < part.Height(); ++row) {
        TColor32* now = capture.Row(inCapture.Top + row) + inCapture.Left;
        const TColor32* background = saved.Row(inSaved.Top + row) + inSaved.Left;
        const TColor32* picture = shown.Row(inSaved.Top + row) + inSaved.Left;
        for (int32_t x = 0; x < part.Width(); ++x) {
            now[x] = near(now[x], picture[x]) ? background[x] : now[x];
        }
    }
}

// WorkBitmap gets the screen at LastPos, where the picture stands, with the saved background in
// place of the picture wherever the screen still shows it.
void TScreenDisplay::CaptureWithoutPicture()
{
    const TRect frameRect = Bounds(0, 0, walker_.SpriteWidth, walker_.SpriteHeight);
    const TRect oldRect = walker_.SpriteRect(walker_.LastPos);
    WorkBitmap->Canvas()->CopyRect(frameRect, *ScreenCanvas, oldRect);
    KeepSavedWhereUnchanged(oldRect, walker_.LastPos);
}

void TScreenDisplay::SaveBackground()
{
    // Without buffers (their creation failed and was reported) there is nothing to draw with.
    if (!HasBuffers()) {
        return;
    }
    try {
        TScreenCanvasScope screen(ScreenCanvas, screenCanvas_);
        const TRect frameRect = Bounds(0, 0, walker_.SpriteWidth, walker_.SpriteHeight);
        if (!drawn_) {
            BackBitmap->Canvas()->CopyRect(frameRect, *ScreenCanvas, walker_.SpriteRect(walker_.SpritePos));
            return;
        }
        // The frozen picture stands at LastPos; what has changed around it since becomes background.
        CaptureWithoutPicture();
        BackBitmap->Canvas()->CopyRect(frameRect, *WorkBitmap->Canvas(), frameRect);
        // What changed on the screen is background now, also where the picture shown leaves pixels out.
        shownDiffers_ = frameRect;
    } catch (const Exception& failure) {
        Lost(failure);
    }
}

void TScreenDisplay::DrawSprite(const TGraphic* picture)
{
    if (!HasBuffers()) {
        return;
    }
    try {
        Draw(picture, walker_.SpritePos);
    } catch (const Exception& failure) {
        Lost(failure);
    }
}

void TScreenDisplay::ShowAgain()
{
    if (!drawn_ || !HasBuffers()) {
        return;
    }
    TDesktop& desktop = Desktop();
    const TRect rect = walker_.SpriteRect(walker_.LastPos);
    try {
        // The picture stands still, so the strip a draw leaves behind is empty.
        Draw(&picture_, walker_.LastPos);
        auto outside = desktop.CreateRectRgnIndirect(rect);
        desktop.CombineRgnDiff(*outside, *desktop.CreateRectRgnIndirect(desktop.PrimaryMonitor()));
        desktop.RedrawWindow(outside.get());
    } catch (const Exception& failure) {
        Lost(failure);
    }
}

void TScreenDisplay::Draw(const TGraphic* picture, TPoint at)
{
    TDesktop& desktop = Desktop();
    const TRect newRect = walker_.SpriteRect(at);
    const TRect oldRect = walker_.SpriteRect(walker_.LastPos);
    const TRect frameRect = Bounds(0, 0, walker_.SpriteWidth, walker_.SpriteHeight);
    // Outside this box the picture's pixels are all left out, so drawing it there changes nothing.
    const TRect opaque = Intersection(OpaqueBox(picture), frameRect);
    {
        TScreenCanvasScope screen(ScreenCanvas, screenCanvas_);
        TCanvas& work = *WorkBitmap->Canvas();
        // What the screen shows now where the sprite goes, the previous picture included.
        work.CopyRect(frameRect, *ScreenCanvas, newRect);
        // The saved background replaces the previous picture where the two rectangles overlap and
        // the screen still shows it. With nothing of ours on the screen the capture is clean.
        if (drawn_) {
            KeepSavedWhereUnchanged(desktop.IntersectRect(newRect, oldRect), at);
        }
        BackBitmap->Canvas()->CopyRect(frameRect, work, frameRect);
        {
            // The scratch buffer is whole again for the next draw, should this one fail.
            struct TUnclip {
                TCanvas& Canvas;
                ~TUnclip() { Canvas.ClearClipRect(); }
            } unclip{work};
            work.SetClipRect(opaque);
            work.Draw(0, 0, picture);
        }
        ScreenCanvas->CopyRect(newRect, work, frameRect);
        drawn_ = true;
        shownDiffers_ = opaque;
    }
    if (const auto* bitmap = dynamic_cast<const TBitmap*>(picture)) {
        picture_.Assign(*bitmap);
    }
    // The picture just written is kept for the next draw to see where the screen still shows it;
    // the buffers trade places rather than copy it, and the old one is the next draw's scratch.
    std::swap(WorkBitmap, ShownBitmap);
    // The windows beneath repaint the strip the sprite has left.
    auto newRegion = desktop.CreateRectRgnIndirect(newRect);
    auto oldRegion = desktop.CreateRectRgnIndirect(oldRect);
    desktop.CombineRgnDiff(*oldRegion, *newRegion);
    desktop.RedrawWindow(oldRegion.get());
}

// The screen could not be read or drawn on. A picture of the walker's that may be on it is no
// longer followed, so the windows beneath repaint it, and the next draw starts from a clean capture.
// The failure is thrown the first time it comes and let pass after, so that the walker walks on.
void TScreenDisplay::Lost(const Exception& failure)
{
    if (drawn_) {
        drawn_ = false;
        TDesktop& desktop = Desktop();
        const auto left = desktop.CreateRectRgnIndirect(walker_.SpriteRect(walker_.LastPos));
        desktop.RedrawWindow(left.get());
    }
    const std::string text = failure.what();
    if (std::find(reported_.begin(), reported_.end(), text) != reported_.end()) {
        return;
    }
    reported_.push_back(text);
    throw Exception(Sentence(text) + " The walker walks on, unseen until the screen can be drawn on again.");
}

void TScreenDisplay::WipeScreen()
{
    // A compositing manager that repaints only what it is told has changed is not reached by the
    // repaint request: the windows beneath keep their pixels in its copies, so uncovering them
    // exposes nothing, and the window that asks is never drawn in, so it tells of no change. So
    // the picture first goes the way it came, by a write of what it covers.
    if (drawn_ && HasBuffers()) {
        drawn_ = false;
        try {
            TScreenCanvasScope screen(ScreenCanvas, screenCanvas_);
            CaptureWithoutPicture();
            const TRect frameRect = Bounds(0, 0, walker_.SpriteWidth, walker_.SpriteHeight);
            ScreenCanvas->CopyRect(walker_.SpriteRect(walker_.LastPos), *WorkBitmap->Canvas(), frameRect);
        } catch (const Exception&) {
            // The program is closing: the repaint request is all that can be done, and is done.
        }
    }
    Desktop().RedrawWindow(nullptr);
}
