#include "base/Pixels.h"

#include <cstring>

void CopyPixels(const TPixelView& dst, TPoint dstAt, const TPixelView& src, const TRect& srcRect)
{
    // Clip in source coordinates against the source, then against the destination moved back.
    const int32_t dx = dstAt.X - srcRect.Left;
    const int32_t dy = dstAt.Y - srcRect.Top;
    TRect clip = Intersection(srcRect, src.Bounds());
    clip = Intersection(clip, TRect{-dx, -dy, dst.Width - dx, dst.Height - dy});
    if (clip.IsEmpty()) {
        return;
    }
    const size_t bytes = static_cast<size_t>(clip.Width()) * sizeof(TColor32);
    for (int32_t y = clip.Top; y < clip.Bottom; ++y) {
        std::memmove(dst.Row(y + dy) + clip.Left + dx, src.Row(y) + clip.Left, bytes);
    }
}
