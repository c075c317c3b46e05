#pragma once

#include <cstddef>
#include <vector>

#include "base/RectList.h"
#include "desktop/Desktop.h"

// A region as a list of disjoint rectangles, for desktops whose window system keeps none itself.
// A tick makes two and frees them again, so a freed region's memory and its list's room are kept
// for the next: a steady tick allocates none.
class TRectListRegion : public TRegion {
public:
    explicit TRectListRegion(const TRect& r);
    ~TRectListRegion() override;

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

    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

private:
    TRectList area_;
};
