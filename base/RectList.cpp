#include "base/RectList.h"

std::vector<TRect> SubtractRect(const TRect& a, const TRect& b)
{
    const TRect cut = Intersection(a, b);
    if (a.IsEmpty()) {
        return {};
    }
    if (cut.IsEmpty()) {
        return {a};
    }
    // Bands above and below the cut, then the pieces beside it.
    std::vector<TRect> out;
    const TRect pieces[] = {
        {a.Left, a.Top, a.Right, cut.Top},
        {a.Left, cut.Top, cut.Left, cut.Bottom},
        {cut.Right, cut.Top, a.Right, cut.Bottom},
        {a.Left, cut.Bottom, a.Right, a.Bottom},
    };
    for (const TRect& r : pieces) {
        if (!r.IsEmpty()) {
            out.push_back(r);
        }
    }
    return out;
}

std::vector<TRect> SubtractRects(const std::vector<TRect>& a, const std::vector<TRect>& b)
{
    std::vector<TRect> rest = a;
    for (const TRect& cut : b) {
        std::vector<TRect> next;
        for (const TRect& r : rest) {
            for (const TRect& piece : SubtractRect(r, cut)) {
                next.push_back(piece);
            }
        }
        rest.swap(next);
    }
    return rest;
}

TRectList::TRectList(const TRect& r)
{
    if (!r.IsEmpty()) {
        rects_.push_back(r);
    }
}

void TRectList::Subtract(const std::vector<TRect>& cuts) { rects_ = SubtractRects(rects_, cuts); }
