#pragma once

#include <cstdint>
#include <vector>

#include "base/Geometry.h"

// Colours are 0x00RRGGBB, the layout of a 32-bit top-down DIB and of a 24-bit TrueColor X image.
using TColor32 = uint32_t;

inline TColor32 Rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return (static_cast<TColor32>(r) << 16) | (static_cast<TColor32>(g) << 8) | b;
}
inline uint8_t RedOf(TColor32 c) { return static_cast<uint8_t>(c >> 16); }
inline uint8_t GreenOf(TColor32 c) { return static_cast<uint8_t>(c >> 8); }
inline uint8_t BlueOf(TColor32 c) { return static_cast<uint8_t>(c); }

// A window onto 32-bit pixels owned by someone else: a bitmap's memory or a frame buffer.
struct TPixelView {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Stride = 0;  // in pixels
    TColor32* Data = nullptr;

    TRect Bounds() const { return TRect{0, 0, Width, Height}; }
    TColor32* Row(int32_t y) const { return Data + static_cast<ptrdiff_t>(y) * Stride; }
    TColor32& At(int32_t x, int32_t y) const { return Row(y)[x]; }
};

// Pixels that own their memory.
class TPixelBuffer {
public:
    TPixelBuffer() = default;
    TPixelBuffer(int32_t width, int32_t height, TColor32 fill = 0) { Resize(width, height, fill); }

    void Resize(int32_t width, int32_t height, TColor32 fill = 0)
    {
        width_ = width > 0 ? width : 0;
        height_ = height > 0 ? height : 0;
        pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill);
    }
    TPixelView View() { return TPixelView{width_, height_, width_, pixels_.data()}; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    TColor32 At(int32_t x, int32_t y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<TColor32> pixels_;
};

// Copies the source rectangle to dstAt, keeping to what lies inside both views, as BitBlt
// clips to its bitmaps: pixels outside either are neither read nor written.
void CopyPixels(const TPixelView& dst, TPoint dstAt, const TPixelView& src, const TRect& srcRect);

// Sets count pixels from row on to colour.
void FillRow(TColor32* row, int32_t count, TColor32 colour);

// One row of a transparent draw: each of count pixels of src that is not key replaces dst's.
void CopyRowExceptKey(TColor32* dst, const TColor32* src, int32_t count, TColor32 key);

// A transparent draw: CopyPixels, except that src's pixels of the key colour leave dst's as they are.
void CopyPixelsExceptKey(const TPixelView& dst, TPoint dstAt, const TPixelView& src, const TRect& srcRect,
                         TColor32 key);

// Each of count pixels of now whose colour (the top byte aside) is picture's becomes background's.
void ReplaceRowWhereEqual(TColor32* now, const TColor32* picture, const TColor32* background, int32_t count);

// Each of count pixels of src, and-ed with mask, is written to dst: a copy that drops padding bits.
void CopyRowMasked(TColor32* dst, const TColor32* src, int32_t count, TColor32 mask);
