#include <gtest/gtest.h>

#include "desktop/win32/Win32Desktop.h"

namespace {

// A bitmap of a size freed before takes over its section, with the DC as it was made: nothing
// drawn with set on the one before carries over.
TEST(Win32BitmapSections, AFreedSectionIsTakenOverWithItsDcAsNew)
{
    HDC dc = nullptr;
    {
        TWin32Bitmap first(31, 17);
        dc = first.Dc();
        ::SetTextColor(dc, RGB(1, 2, 3));
        ::SetBkMode(dc, TRANSPARENT);
        ::SelectObject(dc, ::GetStockObject(WHITE_PEN));
    }
    const int made = TGdiCounts::Made;
    TWin32Bitmap next(31, 17);
    EXPECT_EQ(TGdiCounts::Made, made);
    EXPECT_EQ(next.Dc(), dc);
    EXPECT_EQ(::GetTextColor(next.Dc()), RGB(0, 0, 0));
    EXPECT_EQ(::GetBkMode(next.Dc()), OPAQUE);
    EXPECT_EQ(::GetCurrentObject(next.Dc(), OBJ_PEN), ::GetStockObject(BLACK_PEN)) << "the default pen";
    EXPECT_EQ(::GetCurrentObject(next.Dc(), OBJ_BITMAP), next.Handle());
    EXPECT_EQ(next.Bounds(), Bounds(0, 0, 31, 17));
}

}  // namespace
