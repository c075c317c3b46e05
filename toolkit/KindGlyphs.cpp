#include "toolkit/KindGlyphs.h"

#include <algorithm>
#include <cmath>

#include "base/Geometry.h"

namespace {

constexpr TColor32 kGlyphKey = 0x00FF00FF;

// Distance from p to the segment a-b, for drawing thick strokes without a painter.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
    t = std::max(0.0, std::min(1.0, t));
    const double cx = ax + t * dx - px;
    const double cy = ay + t * dy - py;
    return std::sqrt(cx * cx + cy * cy);
}

}  // namespace

std::unique_ptr<TBitmap> MakeKindGlyph(TBitBtnKind kind, bool disabled, int32_t ppi)
{
    auto glyph = std::make_unique<TBitmap>();
    if (kind == bkCustom) {
        return glyph;
    }
    const int32_t designSize = 18;
    const int32_t size = std::max(1, MulDivRound(designSize, ppi, 96));
    // The strokes are laid out on the 18-pixel grid; each pixel is looked at where it falls on it.
    const double grid = static_cast<double>(designSize) / size;
    glyph->SetSize(size, size);
    glyph->Canvas()->FillRect(Bounds(0, 0, size, size), kGlyphKey);
    const TPixelView p = glyph->Pixels();
    struct TStroke {
        double Ax, Ay, Bx, By;
    };
    const TStroke tick[] = {{3, 9.5, 7, 13.5}, {7, 13.5, 15, 4}};
    const TStroke cross[] = {{4, 4, 14, 14}, {14, 4, 4, 14}};
    const TStroke* strokes = kind == bkOK ? tick : cross;
    const TColor32 ink = disabled ? 0x00808080 : (kind == bkOK ? 0x00008000 : 0x00C00000);
    const TColor32 edge = disabled ? 0x00FFFFFF : (kind == bkOK ? 0x00005000 : 0x00800000);
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            double d = 1e9;
            for (int s = 0; s < 2; ++s) {
                d = std::min(d, SegmentDistance((x + 0.5) * grid, (y + 0.5) * grid, strokes[s].Ax, strokes[s].Ay,
                                                strokes[s].Bx, strokes[s].By));
            }
            if (d < 1.6) {
                p.At(x, y) = ink;
            } else if (d < 2.3) {
                p.At(x, y) = edge;
            }
        }
    }
    glyph->SetTransparent(true);
    return glyph;
}
