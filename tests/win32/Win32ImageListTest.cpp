#include <gtest/gtest.h>

#include "desktop/win32/Win32Desktop.h"
#include "tests/BackendTest.h"
#include "toolkit/OwnImageList.h"
#include "toolkit/win32/Win32ImageList.h"
#include "walker/FrameArt.h"

namespace {

class Win32ImageList : public ::testing::Test {
protected:
    void SetUp() override { SetDesktop(&desktop_); }
    void TearDown() override { SetDesktop(nullptr); }
    TWin32Desktop desktop_;
};

TEST_F(Win32ImageList, ListsAreComctl32sOnceProgramStartPutsThemInPlace)
{
    SetImageListStoreFactory(CreateComctlImageListStore);
    TImageList inPlace(nullptr, 54, 65);
    SetImageListStoreFactory(nullptr);
    auto* comctl = dynamic_cast<TComctlImageListStore*>(&inPlace.Store());
    ASSERT_NE(comctl, nullptr);
    AddWalkerFrames(inPlace);
    EXPECT_EQ(::ImageList_GetImageCount(comctl->Handle()), 4);
    int cx = 0;
    int cy = 0;
    ASSERT_TRUE(::ImageList_GetIconSize(comctl->Handle(), &cx, &cy));
    EXPECT_EQ(cx, 54);
    EXPECT_EQ(cy, 65);
    EXPECT_EQ(::ImageList_GetBkColor(comctl->Handle()), CLR_NONE);

    TImageList own(nullptr, 54, 65);
    EXPECT_NE(dynamic_cast<TOwnImageListStore*>(&own.Store()), nullptr);
}

TEST_F(Win32ImageList, OurOwnListDrawsComctl32sPixels)
{
    TImageList comctl(nullptr, 54, 65, CreateComctlImageListStore);
    TImageList own(nullptr, 54, 65, CreateOwnImageListStore);
    // Besides the frames, an image holding every value of every channel in its first 256 pixels,
    // with a third of the rest masked.
    TPixelBuffer every(54, 65);
    TMask mask(54, 65);
    for (int32_t k = 0; k < 54 * 65; ++k) {
        const int32_t x = k % 54;
        const int32_t y = k / 54;
        every.View().At(x, y) =
            Rgb(static_cast<uint8_t>(k), static_cast<uint8_t>(k * 7 + 3), static_cast<uint8_t>(k * 13 + 5));
        mask.SetMasked(x, y, k >= 256 && k % 3 == 0);
    }
    for (TImageList* list : {&comctl, &own}) {
        AddWalkerFrames(*list);
        list->Add(every.View(), mask);
    }
    ASSERT_EQ(comctl.Count(), 5);
    ASSERT_EQ(own.Count(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        TBitmap fromComctl;
        TBitmap fromOwn;
        comctl.GetBitmap(i, &fromComctl);
        own.GetBitmap(i, &fromOwn);
        EXPECT_TRUE(SamePixels(fromOwn.Pixels(), fromComctl.Pixels())) << "image " << i;
    }
}

}  // namespace
