#include "base/Pixels.h"

#include <cstring>

namespace {

// Hands the part of srcRect that lies inside src and, moved to dstAt, inside dst to run(to, from,
// count) as runs of pixels: one run where the rows lie end to end in both views, else one a row.
template <typename TRun>
void ForEachRun(const TPixelView& dst, TPoint dstAt, const TPixelView& src, const TRect& srcRect, TRun run)
{
    const int32_t dx = dstAt.X - srcRect.Left;
    const int32_t dy = dstAt.Y - srcRect.Top;
    TRect clip = Intersection(srcRect, src.Bounds());
    clip = Intersection(clip, TRect{-dx, -dy, dst.Width - dx, dst.Height - dy});
    if (clip.IsEmpty()) {
        return;
    }
    if (src.Stride == clip.Width() && dst.Stride == clip.Width()) {
        run(dst.Row(clip.Top + dy), src.Row(clip.Top), clip.Width() * clip.Height());
        return;
    }
    for (int32_t y = clip.Top; y < clip.Bottom; ++y) {
        run(dst.Row(y + dy) + clip.Left + dx, src.Row(y) + clip.Left, clip.Width());
    }
}

}  // namespace

void CopyPixels(const TPixelView& dst, TPoint dstAt, const TPixelView& src, const TRect& srcRect)
{
    ForEachRun(dst, dstAt, src, srcRect, [](TColor32* to, const TColor32* from, int32_t count) {
        std::memmove(to, from, static_cast<size_t>(count) * sizeof(TColor32));
    });
}

// Four pixels at a time in vector registers where the machine has them: these rows are
// the inner loops of every tick, and the compiler does not vectorise their selects by itself at -O2.
#if defined(__GNUC__) && (defined(__SSE2__) || defined(__aarch64__))
namespace {
using TFour = uint32_t __attribute__((vector_size(16)));

TFour Load(const TColor32* p)
{
    TFour v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Store(TColor32* p, TFour v) { std::memcpy(p, &v, sizeof v); }
}  // namespace
#endif

void FillRow(TColor32* row, int32_t count, TColor32 colour)
{
    int32_t i = 0;
#if defined(__GNUC__) && (defined(__SSE2__) || defined(__aarch64__))
    const TFour four = TFour{} + colour;
    for (; i + 4 <= count; i += 4) {
        Store(row + i, four);
    }
#endif
    for (; i < count; ++i) {
        row[i] = colour;
    }
}

void CopyRowExceptKey(TColor32* dst, const TColor32* src, int32_t count, TColor32 key)
{
    int32_t i = 0;
#if defined(__GNUC__) && (defined(__SSE2__) || defined(__aarch64__))
    for (; i + 4 <= count; i += 4) {
        const TFour from = Load(src + i);
        const auto isKey = reinterpret_cast<TFour>(from == key);
        Store(dst + i, (from & ~isKey) | (Load(dst + i) & isKey));
    }
#endif
    for (; i < count; ++i) {
        dst[i] = src[i] != key ? src[i] : dst[i];
    }
}

void ReplaceRowWhereEqual(TColor32* now, const TColor32* picture, const TColor32* background, int32_t count)
{
    int32_t i = 0;
#if defined(__GNUC__) && (defined(__SSE2__) || defined(__aarch64__))
    for (; i + 4 <= count; i += 4) {
        const TFour was = Load(now + i);
        const auto same = reinterpret_cast<TFour>(((was ^ Load(picture + i)) & 0x00FFFFFFu) == 0u);
        Store(now + i, (Load(background + i) & same) | (was & ~same));
    }
#endif
    for (; i < count; ++i) {
        now[i] = ((now[i] ^ picture[i]) & 0x00FFFFFF) == 0 ? background[i] : now[i];
    }
}

void CopyPixelsExceptKey(const TPixelView& dst, TPoint dstAt, const TPixelView& src, const TRect& srcRect,
                         TColor32 key)
{
    ForEachRun(dst, dstAt, src, srcRect,
               [key](TColor32* to, const TColor32* from, int32_t count) { CopyRowExceptKey(to, from, count, key); });
}

void CopyRowMasked(TColor32* dst, const TColor32* src, int32_t count, TColor32 mask)
{
    int32_t i = 0;
#if defined(__GNUC__) && (defined(__SSE2__) || defined(__aarch64__))
    for (; i + 4 <= count; i += 4) {
        Store(dst + i, Load(src + i) & mask);
    }
#endif
    for (; i < count; ++i) {
        dst[i] = src[i] & mask;
    }
}
