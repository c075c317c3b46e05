#include "desktop/sim/SimDesktop.h"

#include <algorithm>
#include <stdexcept>

#include "base/Exception.h"
#include "base/Format.h"
#include "desktop/MemorySurface.h"
#include "desktop/RectListRegion.h"
#include "desktop/SpriteWindow.h"

namespace {

// Whether a sprite window with these pictures, standing at bounds showing picture (when shown),
// has a pixel of its own at (x, y) of the screen.
bool Covers(const TSimDesktop::TSprite& sprite, const TRect& bounds, bool shown, int picture, int32_t x, int32_t y)
{
    if (!shown || picture < 0 || !bounds.Contains(Point(x, y))) {
        return false;
    }
    const size_t number = static_cast<size_t>(picture);
    const TColor32 pixel = sprite.Pictures[number].At(x - bounds.Left, y - bounds.Top);
    return (pixel & 0x00FFFFFF) != sprite.Transparent[number];
}

// Marks the part of r that lies on w for w to repaint.
void MarkInvalid(TSimDesktop::TWindow& w, const TRect& r)
{
    const TRect part = Intersection(r, w.Bounds);
    if (!part.IsEmpty()) {
        w.Invalid.push_back(part);
    }
}

}  // namespace

bool TSimDesktop::TSprite::Opaque(int32_t x, int32_t y) const { return Covers(*this, Bounds, Shown, Picture, x, y); }

// Keeps its record in the desktop, which shows every change of it on the screen at once.
class TSimDesktop::TSimSpriteWindow : public TSpriteWindow {
public:
    TSimSpriteWindow(TSimDesktop& owner, int id) : owner_(owner), id_(id) {}
    ~TSimSpriteWindow() override { owner_.RemoveSprite(id_); }

    int AddPicture(const TPixelView& pixels, TColor32 transparent) override
    {
        TSprite& sprite = *owner_.Sprite(id_);
        if (pixels.Width != sprite.Bounds.Width() || pixels.Height != sprite.Bounds.Height()) {
            throw Exception(Format("A picture of %dx%d pixels does not fit the walker's window of %dx%d",
                                   pixels.Width, pixels.Height, sprite.Bounds.Width(), sprite.Bounds.Height()));
        }
        TPixelBuffer copy(pixels.Width, pixels.Height);
        CopyPixels(copy.View(), Point(0, 0), pixels, pixels.Bounds());
        sprite.Pictures.push_back(std::move(copy));
        sprite.Transparent.push_back(transparent & 0x00FFFFFF);
        return static_cast<int>(sprite.Pictures.size()) - 1;
    }

    void Show(int picture, TPoint p) override
    {
        TSprite& sprite = *owner_.Sprite(id_);
        if (picture < 0 || picture >= static_cast<int>(sprite.Pictures.size())) {
            throw Exception(Format("The walker's window has no picture number %d", picture));
        }
        const TRect was = sprite.Bounds;
        const bool wasShown = sprite.Shown;
        const int wasPicture = sprite.Picture;
        sprite.Bounds = Bounds(p.X, p.Y, was.Width(), was.Height());
        sprite.Shown = true;
        sprite.Picture = picture;
        owner_.ShowSpriteChange(sprite, was, wasShown, wasPicture, sprite.Bounds);
    }

private:
    TSimDesktop& owner_;
    int id_;
};

class TSimDesktop::TScreenContext : public TSurface {
public:
    explicit TScreenContext(TSimDesktop& owner) : owner_(owner) { ++owner_.openContexts_; }
    ~TScreenContext() override { --owner_.openContexts_; }

    TRect Bounds() const override { return owner_.monitor_; }

    void ReadPixels(const TRect& src, const TPixelView& dst, TPoint dstAt) override
    {
        ++owner_.screenReads_;
        const TRect part = Intersection(src, Bounds());
        if (!part.IsEmpty()) {
            CopyPixels(dst, Point(dstAt.X + part.Left - src.Left, dstAt.Y + part.Top - src.Top), owner_.screen_.View(),
                       part);
        }
    }

    void WritePixels(TPoint dstAt, const TPixelView& src, const TRect& srcRect) override
    {
        ++owner_.screenWrites_;
        const TRect to = Intersection(::Bounds(dstAt.X, dstAt.Y, srcRect.Width(), srcRect.Height()), Bounds());
        if (!to.IsEmpty()) {
            CopyPixels(owner_.screen_.View(), Point(to.Left, to.Top), src,
                       ::Bounds(srcRect.Left + to.Left - dstAt.X, srcRect.Top + to.Top - dstAt.Y, to.Width(),
                                to.Height()));
        }
    }

private:
    TSimDesktop& owner_;
};

// Counted while it lives, so that tests see every region freed.
class TSimDesktop::TSimRegion : public TRectListRegion {
public:
    TSimRegion(TSimDesktop& owner, const TRect& r) : TRectListRegion(r), owner_(owner) { ++owner_.openRegions_; }
    ~TSimRegion() override { --owner_.openRegions_; }

private:
    TSimDesktop& owner_;
};

TSimDesktop::TSimDesktop(int32_t width, int32_t height, TPaint background)
    : background_(std::move(background)), screen_(width, height), monitor_(screen_.View().Bounds())
{
    if (!background_) {
        background_ = [](int32_t, int32_t) { return Rgb(0, 128, 128); };
    }
    PaintRect(screen_.View().Bounds(), nullptr);
}

void TSimDesktop::ChangePrimaryMonitor(const TRect& monitor)
{
    monitor_ = Intersection(monitor, screen_.View().Bounds());
    for (const TSprite& sprite : sprites_) {
        ShowSpriteChange(sprite, sprite.Bounds, sprite.Shown, sprite.Picture, sprite.Bounds);
    }
    TellScreenChanged();
}

bool TSimDesktop::GetCursorPos(TPoint& p)
{
    if (!cursorReadable_) {
        return false;
    }
    p = cursor_;
    return true;
}

std::unique_ptr<TSurface> TSimDesktop::GetDC()
{
    if (!screenContextAvailable_) {
        throw EOutOfResources("The screen's drawing context cannot be had");
    }
    return std::make_unique<TScreenContext>(*this);
}

std::unique_ptr<TSurface> TSimDesktop::CreateBitmap(int32_t width, int32_t height)
{
    if (!bitmapsAvailable_) {
        throw EOutOfResources("Out of system resources");
    }
    return std::make_unique<TMemorySurface>(width, height);
}

TRect TSimDesktop::IntersectRect(const TRect& a, const TRect& b) { return Intersection(a, b); }

std::unique_ptr<TRegion> TSimDesktop::CreateRectRgnIndirect(const TRect& r)
{
    return std::make_unique<TSimRegion>(*this, r);
}

void TSimDesktop::CombineRgnDiff(TRegion& a, const TRegion& b) { dynamic_cast<TSimRegion&>(a).Subtract(b); }

void TSimDesktop::RedrawWindow(const TRegion* region)
{
    ++redrawRequests_;
    // Kept as it is asked for; the list's room stays from one request to the next.
    if (region) {
        lastRedrawArea_ = dynamic_cast<const TRectListRegion&>(*region).List();
    } else {
        lastRedrawArea_.assign(1, screen_.View().Bounds());
    }
    for (const TRect& r : lastRedrawArea_) {
        InvalidateUnder(r);
    }
}

void TSimDesktop::InvalidateUnder(const TRect& r)
{
    desktopInvalid_.push_back(r);
    for (TWindow& w : windows_) {
        MarkInvalid(w, r);
    }
}

int TSimDesktop::AddWindow(const TRect& bounds, TPaint paint)
{
    windows_.push_back(TWindow{nextId_++, bounds, std::move(paint), 0, {}});
    PaintRect(bounds, &windows_.back());
    return windows_.back().Id;
}

void TSimDesktop::MoveWindow(int id, const TRect& bounds)
{
    for (TWindow& w : windows_) {
        if (w.Id == id) {
            const TRect old = w.Bounds;
            w.Bounds = bounds;
            InvalidateUnder(old);
            PaintRect(bounds, &w);
            return;
        }
    }
}

void TSimDesktop::RemoveWindow(int id)
{
    auto it = std::find_if(windows_.begin(), windows_.end(), [id](const TWindow& w) { return w.Id == id; });
    if (it == windows_.end()) {
        return;
    }
    const TRect old = it->Bounds;
    windows_.erase(it);
    InvalidateUnder(old);
}

void TSimDesktop::SetWindowPaint(int id, TPaint paint)
{
    for (TWindow& w : windows_) {
        if (w.Id == id) {
            w.Paint = std::move(paint);
            return;
        }
    }
}

void TSimDesktop::InvalidateWindow(int id, const TRect& screenRect)
{
    for (TWindow& w : windows_) {
        if (w.Id == id) {
            MarkInvalid(w, screenRect);
        }
    }
}

const TSimDesktop::TWindow* TSimDesktop::Window(int id) const
{
    for (const TWindow& w : windows_) {
        if (w.Id == id) {
            return &w;
        }
    }
    return nullptr;
}

const TSimDesktop::TWindow* TSimDesktop::TopWindowAt(int32_t x, int32_t y) const
{
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        if (it->Bounds.Contains(Point(x, y))) {
            return &*it;
        }
    }
    return nullptr;
}

const TSimDesktop::TSprite* TSimDesktop::TopSpriteAt(int32_t x, int32_t y) const
{
    // A sprite window shows only on the primary monitor.
    if (!monitor_.Contains(Point(x, y))) {
        return nullptr;
    }
    for (auto it = sprites_.rbegin(); it != sprites_.rend(); ++it) {
        if (it->Opaque(x, y)) {
            return &*it;
        }
    }
    return nullptr;
}

TSimDesktop::TSprite* TSimDesktop::Sprite(int id)
{
    for (TSprite& sprite : sprites_) {
        if (sprite.Id == id) {
            return &sprite;
        }
    }
    throw std::logic_error("no such sprite window");
}

TColor32 TSimDesktop::BeneathSprites(int32_t x, int32_t y) const
{
    const TWindow* w = TopWindowAt(x, y);
    return w ? w->Paint(x - w->Bounds.Left, y - w->Bounds.Top) : background_(x, y);
}

TColor32 TSimDesktop::ScenePixel(int32_t x, int32_t y) const
{
    if (const TSprite* sprite = TopSpriteAt(x, y)) {
        return sprite->Pictures[static_cast<size_t>(sprite->Picture)].At(x - sprite->Bounds.Left,
                                                                          y - sprite->Bounds.Top);
    }
    return BeneathSprites(x, y);
}

std::unique_ptr<TSpriteWindow> TSimDesktop::CreateSpriteWindow(int32_t width, int32_t height)
{
    if (!spriteWindowUnavailable_.empty()) {
        throw Exception(spriteWindowUnavailable_);
    }
    if (spriteWindowsFail_) {
        throw EOutOfResources("The walker's window cannot be made");
    }
    TSprite sprite;
    sprite.Id = nextId_++;
    sprite.Bounds = Bounds(0, 0, width, height);
    sprites_.push_back(std::move(sprite));
    return std::make_unique<TSimSpriteWindow>(*this, sprites_.back().Id);
}

void TSimDesktop::RemoveSprite(int id)
{
    auto it = std::find_if(sprites_.begin(), sprites_.end(), [id](const TSprite& s) { return s.Id == id; });
    if (it == sprites_.end()) {
        return;
    }
    const TSprite gone = std::move(*it);
    sprites_.erase(it);
    ShowSpriteChange(gone, gone.Bounds, gone.Shown, gone.Picture, TRect{});
}

// Where a sprite window has a pixel of its own now, the screen shows the topmost such pixel; where
// it had one before (at was, showing wasPicture) and has none now, what lies beneath shows again.
// Pixels it never covered keep whatever the screen shows there.
void TSimDesktop::ShowSpriteChange(const TSprite& sprite, const TRect& was, bool wasShown, int wasPicture,
                                   const TRect& now)
{
    const TRect area = Intersection(Union(wasShown ? was : TRect{}, now), screen_.View().Bounds());
    const TPixelView view = screen_.View();
    for (int32_t y = area.Top; y < area.Bottom; ++y) {
        for (int32_t x = area.Left; x < area.Right; ++x) {
            if (const TSprite* top = TopSpriteAt(x, y)) {
                view.At(x, y) =
                    top->Pictures[static_cast<size_t>(top->Picture)].At(x - top->Bounds.Left, y - top->Bounds.Top);
            } else if (Covers(sprite, was, wasShown, wasPicture, x, y)) {
                view.At(x, y) = BeneathSprites(x, y);
            }
        }
    }
}

// Paints the part of r where `only` is the topmost window (null: the bare desktop), so that no
// window draws over the windows above it.
void TSimDesktop::PaintRect(const TRect& r, const TWindow* only)
{
    const TRect clip = Intersection(r, screen_.View().Bounds());
    const TPixelView view = screen_.View();
    for (int32_t y = clip.Top; y < clip.Bottom; ++y) {
        for (int32_t x = clip.Left; x < clip.Right; ++x) {
            const TWindow* top = TopWindowAt(x, y);
            // No window paints over the sprite windows above them all.
            if (top != only || TopSpriteAt(x, y)) {
                continue;
            }
            view.At(x, y) = top ? top->Paint(x - top->Bounds.Left, y - top->Bounds.Top) : background_(x, y);
        }
    }
}

bool TSimDesktop::ProcessMessages()
{
    // What is marked goes out to be painted, and the empty list of the last round takes its place, so
    // both keep their room; what the painting marks anew waits for the next round.
    bool painted = false;
    painting_.swap(desktopInvalid_);
    for (const TRect& r : painting_) {
        PaintRect(r, nullptr);
        painted = true;
    }
    painting_.clear();
    for (TWindow& w : windows_) {
        if (w.Invalid.empty()) {
            continue;
        }
        painting_.swap(w.Invalid);
        for (const TRect& r : painting_) {
            PaintRect(r, &w);
        }
        painting_.clear();
        ++w.PaintCount;
        painted = true;
    }
    return painted;
}
