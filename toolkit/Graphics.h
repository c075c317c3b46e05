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

    // The surface, for drawing on it: a bitmap's pixels become its own first.
    TSurface* Handle() const;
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
    friend class TBitmap;
    // The surface drawn on, and the one read from, which a bitmap may share with its copies.
    TSurface& Target() const;
    TSurface& Source() const;
    TSurface* handle_ = nullptr;
    TBitmap* owner_ = nullptr;  // the bitmap whose canvas this is
    TRect clip_;
    bool clipped_ = false;
};

// An off-screen bitmap with its own canvas. New pixels are white; resizing keeps what fits. A copy
// made by Assign shares the pixels of its source until either is drawn on.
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
    // The pixels, for code that reads or fills them directly; they become this bitmap's own first.
    TPixelView Pixels() const;
    // The pixels for reading only, perhaps shared with copies of this bitmap: writing them is a fault.
    TPixelView PixelsForReading() const;

    // Makes this bitmap a copy of source: size, pixels and transparency.
    void Assign(const TBitmap& source);
    // Whether both hold the very same pixels, as a copy does until either is drawn on.
    bool SharesPixelsWith(const TBitmap& other) const { return surface_ && surface_ == other.surface_; }
    // Whether drawing either gives the same picture, known without a look at a pixel: both hold the
    // very same pixels and leave the same ones out.
    bool DrawsLike(const TBitmap& other) const;

    // With transparency on, pixels of this colour are left out when the bitmap is drawn. The
    // automatic colour is that of the bottom-left pixel, read when asked.
    TColor32 TransparentColor() const;
    void SetTransparentColor(TColor32 color);
    bool AutoTransparentColor() const { return autoTransparentColor_; }

    void DrawOn(TCanvas& canvas, int32_t x, int32_t y) const override;

private:
    friend class TCanvas;
    // Gives this bitmap pixels of its own when it shares them, before they are written.
    void OwnPixels() const;
    int32_t width_ = 0;
    int32_t height_ = 0;
    mutable std::shared_ptr<TSurface> surface_;  // shared between copies until one is drawn on
    mutable TCanvas canvas_;  // drawing through it changes the pixels, not the bitmap object
    bool autoTransparentColor_ = true;
    TColor32 transparentColor_ = 0;
};
