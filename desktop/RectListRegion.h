#pragma once

#include <vector>

#include "base/RectList.h"
#include "desktop/Desktop.h"

// A region as a list of disjoint rectangles, for desktops whose window system keeps none itself.
class TRectListRegion : public TRegion {
public:
    explicit TRectListRegion(const TRect& r) : area_(r) {}

    std::vector<TRect> Rects() const override { return area_.Rects(); }
    // The same without a copy.
    const std::vector<TRect>& List() const { return area_.Rects(); }
    void Subtract(const TRegion& b)
    {
        if (const auto* list = dynamic_cast<const TRectListRegion*>(&b)) {
            area_.Subtract(list->List());
        } else {
            area_.Subtract(b.Rects());
        }
    }

private:
    TRectList area_;
};
