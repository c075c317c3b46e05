#pragma once

#include <algorithm>
#include <cstdint>
#include <ostream>

// Screen and bitmap geometry: pixels, origin top-left, Y downward, right and bottom exclusive.
struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;

    friend bool operator==(const TPoint& a, const TPoint& b) { return a.X == b.X && a.Y == b.Y; }
    friend bool operator!=(const TPoint& a, const TPoint& b) { return !(a == b); }
    friend std::ostream& operator<<(std::ostream& os, const TPoint& p)
    {
        return os << '(' << p.X << ", " << p.Y << ')';
    }
};

struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }

    friend bool operator==(const TRect& a, const TRect& b)
    {
        return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
    }
    friend bool operator!=(const TRect& a, const TRect& b) { return !(a == b); }
    friend std::ostream& operator<<(std::ostream& os, const TRect& r)
    {
        return os << '(' << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ')';
    }
};

inline TPoint Point(int32_t x, int32_t y) { return TPoint{x, y}; }
inline TRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) { return TRect{left, top, right, bottom}; }
inline TRect Bounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    return TRect{left, top, left + width, top + height};
}

// The common part of two rectangles, or (0, 0, 0, 0) when they do not meet, as GDI gives it.
inline TRect Intersection(const TRect& a, const TRect& b)
{
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
    return r.IsEmpty() ? TRect{} : r;
}

// value * numerator / denominator rounded to the nearest whole number, halves away from zero, as
// Windows' MulDiv rounds; a denominator of 0 gives 0.
inline int32_t MulDivRound(int32_t value, int32_t numerator, int32_t denominator)
{
    if (denominator == 0) {
        return 0;
    }
    int64_t product = static_cast<int64_t>(value) * numerator;
    int64_t divisor = denominator;
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    const int64_t half = divisor / 2;
    return static_cast<int32_t>(product >= 0 ? (product + half) / divisor : -((half - product) / divisor));
}

// r with each edge scaled by numerator / denominator, so that rectangles that meet still meet.
inline TRect ScaledRect(const TRect& r, int32_t numerator, int32_t denominator)
{
    return TRect{MulDivRound(r.Left, numerator, denominator), MulDivRound(r.Top, numerator, denominator),
                 MulDivRound(r.Right, numerator, denominator), MulDivRound(r.Bottom, numerator, denominator)};
}

// The smallest rectangle holding both; an empty one adds nothing.
inline TRect Union(const TRect& a, const TRect& b)
{
    if (a.IsEmpty()) {
        return b;
    }
    if (b.IsEmpty()) {
        return a;
    }
    return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                 std::max(a.Bottom, b.Bottom)};
}
