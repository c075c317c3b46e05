#include "walker/Walker.h"

#include "base/Format.h"
#include "desktop/Desktop.h"
#include "toolkit/Graphics.h"
#include "toolkit/Screen.h"

namespace {

// Holds the whole-screen context for one drawing operation and the canvas made over it; the
// canvas goes first, then the context is released, however the operation ends.
class TScreenCanvasScope {
public:
    explicit TScreenCanvasScope(std::unique_ptr<TCanvas>& canvas) : canvas_(canvas), context_(Desktop().GetDC())
    {
        canvas_ = std::make_unique<TCanvas>(context_.get());
    }
    ~TScreenCanvasScope() { canvas_.reset(); }
    TScreenCanvasScope(const TScreenCanvasScope&) = delete;
    TScreenCanvasScope& operator=(const TScreenCanvasScope&) = delete;

private:
    std::unique_ptr<TCanvas>& canvas_;
    std::unique_ptr<TSurface> context_;
};

}  // namespace

TWalker::TWalker() = default;
TWalker::~TWalker() = default;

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

TRect TWalker::SpriteRect(TPoint p) const { return Bounds(p.X, p.Y, SpriteWidth, SpriteHeight); }

TRect TWalker::RectRelativeTo(const TRect& r, TPoint p)
{
    return TRect{r.Left - p.X, r.Top - p.Y, r.Right - p.X, r.Bottom - p.Y};
}

void TWalker::CreateBuffers()
{
    BackBitmap = std::make_unique<TBitmap>();
    BackBitmap->SetWidth(SpriteWidth);
    BackBitmap->SetHeight(SpriteHeight);
    WorkBitmap = std::make_unique<TBitmap>();
    WorkBitmap->SetWidth(SpriteWidth);
    WorkBitmap->SetHeight(SpriteHeight);
}

void TWalker::FreeBuffers()
{
    WorkBitmap.reset();
    BackBitmap.reset();
}

void TWalker::SaveBackground()
{
    // Without buffers (their creation failed and was reported) there is nothing to draw with.
    if (drawn_ || !BackBitmap) {
        return;
    }
    TScreenCanvasScope screen(ScreenCanvas);
    const TRect frameRect = Bounds(0, 0, SpriteWidth, SpriteHeight);
    BackBitmap->Canvas()->CopyRect(frameRect, *ScreenCanvas, SpriteRect(SpritePos));
    saved_ = true;
}

void TWalker::DrawSprite(const TGraphic* picture)
{
    if (!WorkBitmap || !BackBitmap) {
        return;
    }
    TDesktop& desktop = Desktop();
    const TRect newRect = SpriteRect(SpritePos);
    const TRect oldRect = SpriteRect(LastPos);
    const TRect frameRect = Bounds(0, 0, SpriteWidth, SpriteHeight);
    {
        TScreenCanvasScope screen(ScreenCanvas);
        TCanvas& work = *WorkBitmap->Canvas();
        // What the screen shows now where the sprite goes, the previous picture included.
        work.CopyRect(frameRect, *ScreenCanvas, newRect);
        // The saved background replaces the previous picture where the two rectangles overlap.
        // With no background saved nothing of ours is on the screen yet, and the capture is clean.
        if (saved_) {
            const TRect overlap = desktop.IntersectRect(newRect, oldRect);
            work.CopyRect(RectRelativeTo(overlap, SpritePos), *BackBitmap->Canvas(),
                          RectRelativeTo(overlap, LastPos));
        }
        BackBitmap->Canvas()->CopyRect(frameRect, work, frameRect);
        saved_ = true;
        work.Draw(0, 0, picture);
        ScreenCanvas->CopyRect(newRect, work, frameRect);
        drawn_ = true;
    }
    // The windows beneath repaint the strip the sprite has left.
    auto newRegion = desktop.CreateRectRgnIndirect(newRect);
    auto oldRegion = desktop.CreateRectRgnIndirect(oldRect);
    desktop.CombineRgnDiff(*oldRegion, *newRegion);
    desktop.RedrawWindow(oldRegion.get());
}
