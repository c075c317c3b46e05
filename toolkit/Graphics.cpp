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

}  // namespace

TSurface& TCanvas::Surface() const
{
    if (!handle_) {
        throw Exception("Canvas does not allow drawing");
    }
    return *handle_;
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& srcRect)
{
    if (dest.IsEmpty() || srcRect.IsEmpty()) {
        return;
    }
    TSurface& to = Surface();
    TSurface& from = source.Surface();
    if (dest.Width() != srcRect.Width() || dest.Height() != srcRect.Height()) {
        TPixelBuffer grabbed(srcRect.Width(), srcRect.Height());
        from.ReadPixels(srcRect, grabbed.View(), Point(0, 0));
        TPixelBuffer scaled = Stretch(grabbed, dest.Width(), dest.Height());
        to.WritePixels(Point(dest.Left, dest.Top), scaled.View(), scaled.View().Bounds());
        return;
    }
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
    const TRect clip = Intersection(r, Surface().Bounds());
    if (clip.IsEmpty()) {
        return;
    }
    if (const TPixelView* pixels = Surface().Pixels()) {
        for (int32_t y = clip.Top; y < clip.Bottom; ++y) {
            std::fill(pixels->Row(y) + clip.Left, pixels->Row(y) + clip.Right, color);
        }
        return;
    }
    TPixelBuffer fill(clip.Width(), clip.Height(), color);
    Surface().WritePixels(Point(clip.Left, clip.Top), fill.View(), fill.View().Bounds());
}

TColor32 TCanvas::Pixel(int32_t x, int32_t y) const
{
    TPixelBuffer one(1, 1);
    Surface().ReadPixels(Bounds(x, y, 1, 1), one.View(), Point(0, 0));
    return one.At(0, 0);
}

void TCanvas::SetPixel(int32_t x, int32_t y, TColor32 color)
{
    TPixelBuffer one(1, 1, color);
    Surface().WritePixels(Point(x, y), one.View(), one.View().Bounds());
}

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
        next = Desktop().CreateBitmap(width, height);
        const TPixelView* pixels = next->Pixels();
        if (!pixels) {
            throw std::logic_error("an off-screen bitmap must expose its pixels");
        }
        for (int32_t y = 0; y < height; ++y) {
            std::fill(pixels->Row(y), pixels->Row(y) + width, kWhite);
        }
        if (surface_) {
            CopyPixels(*pixels, Point(0, 0), *surface_->Pixels(), Bounds(0, 0, width_, height_));
        }
    }
    surface_ = std::move(next);
    width_ = width;
    height_ = height;
    canvas_.SetHandle(surface_.get());
}

TPixelView TBitmap::Pixels() const
{
    return surface_ ? *surface_->Pixels() : TPixelView{};
}

void TBitmap::Assign(TBitmap& source)
{
    if (&source == this) {
        return;
    }
    surface_.reset();
    width_ = height_ = 0;
    canvas_.SetHandle(nullptr);
    SetSize(source.Width(), source.Height());
    if (surface_) {
        CopyPixels(Pixels(), Point(0, 0), source.Pixels(), Bounds(0, 0, width_, height_));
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
    // Pixels of the key colour keep the destination; every other pixel replaces it.
    const TColor32 key = TransparentColor();
    const TPixelView src = Pixels();
    TPixelBuffer under(width_, height_);
    canvas.Handle()->ReadPixels(Bounds(x, y, width_, height_), under.View(), Point(0, 0));
    const TPixelView out = under.View();
    for (int32_t row = 0; row < height_; ++row) {
        for (int32_t col = 0; col < width_; ++col) {
            const TColor32 pixel = src.At(col, row);
            if (pixel != key) {
                out.At(col, row) = pixel;
            }
        }
    }
    canvas.Handle()->WritePixels(Point(x, y), out, out.Bounds());
}
