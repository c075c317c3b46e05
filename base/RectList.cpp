#include "base/RectList.h"

#include <utility>

namespace {

// Appends the parts of a outside cut to out: the bands above and below the cut, then the pieces
// beside it.
void AppendRest(const TRect& a, const TRect& cut, std::vector<TRect>& out)
{
    if (a.IsEmpty()) {
        return;
    }
    const TRect in = Intersection(a, cut);
    if (in.IsEmpty()) {
        out.push_back(a);
        return;
    }
    const TRect pieces[] = {
        {a.Left, a.Top, a.Right, in.Top},
        {a.Left, in.Top, in.Left, in.Bottom},
        {in.Right, in.Top, a.Right, in.Bottom},
        {a.Left, in.Bottom, a.Right, a.Bottom},
    };
    for (const TRect& r : pieces) {
        if (!r.IsEmpty()) {
            out.push_back(r);
        }
    }
}

// rects minus each of cuts in turn, with next as the list being built.
void SubtractInPlace(std::vector<TRect>& rects, const std::vector<TRect>& cuts, std::vector<TRect>& next)
{
    for (const TRect& cut : cuts) {
        next.clear();
        for (const TRect& r : rects) {
            AppendRest(r, cut, next);
        }
        rects.swap(next);
    }
}

}  // namespace

std::vector<TRect> SubtractRect(const TRect& a, const TRect& b)
{
    std::vector<TRect> out;
    AppendRest(a, b, out);
    return out;
}

std::vector<TRect> SubtractRects(const std::vector<TRect>& a, const std::vector<TRect>& b)
{
    std::vector<TRect> rest = a;
    std::vector<TRect> next;
    SubtractInPlace(rest, b, next);
    return rest;
}

TRectList::TRectList(const TRect& r)
{
    if (!r.IsEmpty()) {
        rects_.push_back(r);
    }
}

void TRectList::Subtract(const std::vector<TRect>& cuts)
{
    std::vector<TRect> next;
    SubtractInPlace(rects_, cuts, next);
}
