#include "toolkit/Graphics.h"

#include <stdexcept>

#include "base/Exception.h"

namespace {

constexpr TColor32 kWhite = 0x00FFFFFF;

// Scales src into a buffer of the given size by nearest neighbour, as a stretching copy does.
TPixelBuffer Stretch(TPixelBuffer& src, int32_t width, int32_t height)
{
    TPixelBuffer out(width, height);
    const TPixelView from = src.View();
    const TPixelView to = out.View();
    for (int32_t y = 0; y < height; ++y) {
        const int32_t sy = static_cast<int32_t>(static_cast<int64_t>(y) * from.Height / height);
        for (int32_t x = 0; x < width; ++x) {
            to.At(x, y) = from.At(static_cast<int32_t>(static_cast<int64_t>(x) * from.Width / width), sy);
        }
    }
    return out;
}

// One pixel of the caller's, as pixels to copy to or from.
TPixelView OnePixel(TColor32& pixel) { return TPixelView{1, 1, 1, &pixel}; }

// src drawn with its top-left at (x, y): pixels of the key colour keep the destination, every
// other pixel replaces it.
void DrawExceptKey(TCanvas& canvas, int32_t x, int32_t y, const TPixelView& src, TColor32 key)
{
    TSurface& target = *canvas.Handle();
    const TRect drawn = canvas.Clip(Bounds(x, y, src.Width, src.Height));
    if (drawn.IsEmpty()) {
        return;
    }
    const TRect part = Bounds(drawn.Left - x, drawn.Top - y, drawn.Width(), drawn.Height());
    const auto compose = [&](const TPixelView& out, TPoint at) {
        CopyPixelsExceptKey(out, Point(at.X + part.Left, at.Y + part.Top), src, part, key);
    };
    // An off-screen target is drawn on in place; the screen through a copy of what it shows.
    if (const TPixelView* pixels = target.Pixels()) {
        compose(*pixels, Point(x, y));
        return;
    }
    TPixelBuffer under(src.Width, src.Height);
    target.ReadPixels(Bounds(x, y, src.Width, src.Height), under.View(), Point(0, 0));
    compose(under.View(), Point(0, 0));
    target.WritePixels(Point(drawn.Left, drawn.Top), under.View(), part);
}

}  // namespace

TSurface& TCanvas::Target() const
{
    if (!handle_) {
        throw Exception("Canvas does not allow drawing");
    }
    return *handle_;
}

void TCanvas::CopyRect(const TRect& wholeDest, TCanvas& source, const TRect& wholeSrc)
{
    const TRect dest = Clip(wholeDest);
    if (dest.IsEmpty() || wholeSrc.IsEmpty()) {
        return;
    }
    TSurface& to = Target();
    TSurface& from = source.Target();
    if (wholeDest.Width() != wholeSrc.Width() || wholeDest.Height() != wholeSrc.Height()) {
        TPixelBuffer grabbed(wholeSrc.Width(), wholeSrc.Height());
        from.ReadPixels(wholeSrc, grabbed.View(), Point(0, 0));
        TPixelBuffer scaled = Stretch(grabbed, wholeDest.Width(), wholeDest.Height());
        to.WritePixels(Point(dest.Left, dest.Top), scaled.View(),
                       Bounds(dest.Left - wholeDest.Left, dest.Top - wholeDest.Top, dest.Width(), dest.Height()));
        return;
    }
    const TRect srcRect = Bounds(wholeSrc.Left + dest.Left - wholeDest.Left, wholeSrc.Top + dest.Top - wholeDest.Top,
                                 dest.Width(), dest.Height());
    if (to.BlitFrom(dest, from, Point(srcRect.Left, srcRect.Top))) {
        return;
    }
    if (const TPixelView* pixels = to.Pixels()) {
        from.ReadPixels(srcRect, *pixels, Point(dest.Left, dest.Top));
    } else if (const TPixelView* srcPixels = from.Pixels()) {
        to.WritePixels(Point(dest.Left, dest.Top), *srcPixels, srcRect);
    } else {
        TPixelBuffer between(srcRect.Width(), srcRect.Height());
        from.ReadPixels(srcRect, between.View(), Point(0, 0));
        to.WritePixels(Point(dest.Left, dest.Top), between.View(), between.View().Bounds());
    }
}

void TCanvas::Draw(int32_t x, int32_t y, const TGraphic* graphic)
{
    if (graphic) {
        graphic->DrawOn(*this, x, y);
    }
}

void TCanvas::FillRect(const TRect& r, TColor32 color)
{
    TSurface& surface = Target();
    const TRect clip = Intersection(Clip(r), surface.Bounds());
    if (clip.IsEmpty()) {
        return;
    }
    if (const TPixelView* pixels = surface.Pixels()) {
        if (clip.Width() == pixels->Stride) {
            FillRow(pixels->Row(clip.Top), clip.Width() * clip.Height(), color);
            return;
        }
        for (int32_t y = clip.Top; y < clip.Bottom; ++y) {
            FillRow(pixels->Row(y) + clip.Left, clip.Width(), color);
        }
        return;
    }
    TPixelBuffer fill(clip.Width(), clip.Height(), color);
    surface.WritePixels(Point(clip.Left, clip.Top), fill.View(), fill.View().Bounds());
}

TColor32 TCanvas::Pixel(int32_t x, int32_t y) const
{
    TColor32 pixel = 0;
    Target().ReadPixels(Bounds(x, y, 1, 1), OnePixel(pixel), Point(0, 0));
    return pixel;
}

void TCanvas::SetPixel(int32_t x, int32_t y, TColor32 color)
{
    if (Clip(Bounds(x, y, 1, 1)).IsEmpty()) {
        return;
    }
    Target().WritePixels(Point(x, y), OnePixel(color), Bounds(0, 0, 1, 1));
}

namespace {

// A white off-screen surface of the platform's, whose pixels the bitmap reaches directly.
std::unique_ptr<TSurface> NewSurface(int32_t width, int32_t height)
{
    std::unique_ptr<TSurface> surface = Desktop().CreateBitmap(width, height);
    const TPixelView* pixels = surface->Pixels();
    if (!pixels) {
        throw std::logic_error("an off-screen bitmap must expose its pixels");
    }
    for (int32_t y = 0; y < height; ++y) {
        std::fill(pixels->Row(y), pixels->Row(y) + width, kWhite);
    }
    return surface;
}

}  // namespace

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int32_t width, int32_t height)
{
    width = width > 0 ? width : 0;
    height = height > 0 ? height : 0;
    if (width == width_ && height == height_) {
        return;
    }
    std::unique_ptr<TSurface> next;
    if (width > 0 && height > 0) {
        next = NewSurface(width, height);
        if (surface_) {
            CopyPixels(*next->Pixels(), Point(0, 0), *surface_->Pixels(), Bounds(0, 0, width_, height_));
        }
    }
    surface_ = std::move(next);
    width_ = width;
    height_ = height;
    canvas_.SetHandle(surface_.get());
}

TPixelView TBitmap::Pixels() const { return surface_ ? *surface_->Pixels() : TPixelView{}; }

void TBitmap::Assign(const TBitmap& source)
{
    if (&source == this) {
        return;
    }
    SetSize(source.width_, source.height_);
    if (surface_) {
        CopyPixels(*surface_->Pixels(), Point(0, 0), *source.surface_->Pixels(), Bounds(0, 0, width_, height_));
    }
    SetTransparent(source.Transparent());
    autoTransparentColor_ = source.autoTransparentColor_;
    transparentColor_ = source.transparentColor_;
}

TColor32 TBitmap::TransparentColor() const
{
    if (autoTransparentColor_) {
        return width_ > 0 && height_ > 0 ? Pixels().At(0, height_ - 1) : kWhite;
    }
    return transparentColor_;
}

void TBitmap::SetTransparentColor(TColor32 color)
{
    autoTransparentColor_ = false;
    transparentColor_ = color;
}

void TBitmap::DrawOn(TCanvas& canvas, int32_t x, int32_t y) const
{
    if (!surface_) {
        return;
    }
    const TRect frame = Bounds(0, 0, width_, height_);
    if (!Transparent()) {
        canvas.CopyRect(Bounds(x, y, width_, height_), canvas_, frame);
        return;
    }
    DrawExceptKey(canvas, x, y, Pixels(), TransparentColor());
}
