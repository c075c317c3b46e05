#pragma once

#include <memory>
#include <vector>

#include "base/Geometry.h"
#include "desktop/Desktop.h"

class TBitmap;
class TCanvas;

// Something a canvas can draw at its own size: a bitmap here, and what a picture holds.
class TGraphic {
public:
    virtual ~TGraphic() = default;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // Draws the graphic with its top-left corner at (x, y), leaving its transparent pixels out.
    virtual void DrawOn(TCanvas& canvas, int32_t x, int32_t y) const = 0;

    bool Transparent() const { return transparent_; }
    virtual void SetTransparent(bool transparent) { transparent_ = transparent; }

protected:
    TGraphic() = default;
    TGraphic(const TGraphic&) = default;
    TGraphic& operator=(const TGraphic&) = default;

private:
    bool transparent_ = false;
};

// Draws on a surface: an off-screen bitmap's, or the whole screen's when given that as its handle.
class TCanvas {
public:
    TCanvas() = default;
    explicit TCanvas(TSurface* handle) : handle_(handle) {}
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TSurface* Handle() const { return handle_; }
    void SetHandle(TSurface* handle) { handle_ = handle; }

    // A plain source copy of source's srcRect into dest, stretched when the sizes differ; a
    // rectangle with no area copies nothing, and parts outside either surface are left out.
    void CopyRect(const TRect& dest, TCanvas& source, const TRect& srcRect);

    // Draws the graphic at its own size with its top-left corner at (x, y), leaving its
    // transparent pixels out.
    void Draw(int32_t x, int32_t y, const TGraphic* graphic);

    void FillRect(const TRect& r, TColor32 color);
    TColor32 Pixel(int32_t x, int32_t y) const;
    void SetPixel(int32_t x, int32_t y, TColor32 color);

    // While a clip rectangle is set, drawing lands only inside it, so a repaint of part of a
    // window costs that part alone.
    void SetClipRect(const TRect& r)
    {
        clip_ = r;
        clipped_ = true;
    }
    void ClearClipRect() { clipped_ = false; }
    bool Clipped() const { return clipped_; }
    TRect ClipRect() const { return clip_; }
    // r, cut to the clip rectangle when one is set.
    TRect Clip(const TRect& r) const { return clipped_ ? Intersection(r, clip_) : r; }

private:
    // The surface; throws when there is none.
    TSurface& Target() const;
    TSurface* handle_ = nullptr;
    TRect clip_;
    bool clipped_ = false;
};

// An off-screen bitmap with its own canvas. New pixels are white; resizing keeps what fits.
class TBitmap : public TGraphic {
public:
    TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;
    ~TBitmap() override;

    int32_t Width() const override { return width_; }
    int32_t Height() const override { return height_; }
    void SetWidth(int32_t width) { SetSize(width, height_); }
    void SetHeight(int32_t height) { SetSize(width_, height); }
    void SetSize(int32_t width, int32_t height);

    TCanvas* Canvas() { return &canvas_; }
    // The pixels, for code that reads or fills them directly.
    TPixelView Pixels() const;

    // Makes this bitmap a copy of source: size, pixels and transparency.
    void Assign(const TBitmap& source);

    // With transparency on, pixels of this colour are left out when the bitmap is drawn. The
    // automatic colour is that of the bottom-left pixel, read when asked.
    TColor32 TransparentColor() const;
    void SetTransparentColor(TColor32 color);
    bool AutoTransparentColor() const { return autoTransparentColor_; }

    void DrawOn(TCanvas& canvas, int32_t x, int32_t y) const override;

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::unique_ptr<TSurface> surface_;
    mutable TCanvas canvas_;  // drawing through it changes the pixels, not the bitmap object
    bool autoTransparentColor_ = true;
    TColor32 transparentColor_ = 0;
};
