#pragma once

#include <vector>

#include "base/Geometry.h"

// Rectangle arithmetic for regions kept as lists of disjoint rectangles.
std::vector<TRect> SubtractRect(const TRect& a, const TRect& b);
std::vector<TRect> SubtractRects(const std::vector<TRect>& a, const std::vector<TRect>& b);

// An area kept as disjoint rectangles, for window systems that have no region object to hand.
class TRectList {
public:
    TRectList() = default;
    // The area of r; nothing for an empty r.
    explicit TRectList(const TRect& r);

    const std::vector<TRect>& Rects() const { return rects_; }
    bool IsEmpty() const { return rects_.empty(); }
    // Takes away every point the cuts cover; what is left stays disjoint.
    void Subtract(const std::vector<TRect>& cuts);

private:
    std::vector<TRect> rects_;
};
