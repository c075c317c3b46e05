#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <utility>

#include "base/Exception.h"
#include "tests/BackendTest.h"
#include "toolkit/ImageList.h"

namespace {

const TColor32 kWhite = Rgb(255, 255, 255);

class ImageList : public BackendTest {};

// Channel values going into a 16-bit list and what comctl32 gives back, measured under Wine.
struct StoredChannel {
    uint8_t In;
    uint8_t Out;
};
const StoredChannel kStoredChannels[] = {
    {0, 0},     {7, 0},     {8, 8},     {31, 24},   {32, 33},   {100, 99},  {127, 123}, {128, 132},
    {200, 206}, {230, 231}, {239, 239}, {240, 247}, {247, 247}, {248, 255}, {254, 255}, {255, 255},
};

TEST_P(ImageList, StoresFiveBitsAChannel)
{
    TImageList list(nullptr, 54, 65);
    TPixelBuffer image(54, 65, Rgb(0, 0, 0));
    // Each value alone in each channel, so a swapped or shifted channel shows.
    for (size_t i = 0; i < std::size(kStoredChannels); ++i) {
        const uint8_t v = kStoredChannels[i].In;
        const auto x = static_cast<int32_t>(i);
        image.View().At(x, 0) = Rgb(v, 0, 0);
        image.View().At(x, 1) = Rgb(0, v, 0);
        image.View().At(x, 2) = Rgb(0, 0, v);
    }
    list.Add(image.View(), TMask(54, 65));
    TBitmap got;
    list.GetBitmap(0, &got);
    for (size_t i = 0; i < std::size(kStoredChannels); ++i) {
        const uint8_t in = kStoredChannels[i].In;
        const uint8_t out = kStoredChannels[i].Out;
        const auto x = static_cast<int32_t>(i);
        EXPECT_EQ(got.Pixels().At(x, 0), Rgb(out, 0, 0)) << "red " << int(in);
        EXPECT_EQ(got.Pixels().At(x, 1), Rgb(0, out, 0)) << "green " << int(in);
        EXPECT_EQ(got.Pixels().At(x, 2), Rgb(0, 0, out)) << "blue " << int(in);
    }
}

// Channel values that come back unchanged from 16 bits (the Out column above).
const uint8_t kKept[] = {0, 8, 24, 33, 99, 123, 132, 206, 231, 239, 247, 255};

// An image of colours the storage keeps, masked along a pattern; its colours under the mask are
// not black, which must not matter.
struct MaskedImage {
    TPixelBuffer Colors{54, 65};
    TMask Mask{54, 65};
    MaskedImage()
    {
        for (int32_t y = 0; y < 65; ++y) {
            for (int32_t x = 0; x < 54; ++x) {
                Colors.View().At(x, y) = Rgb(kKept[x % 12], kKept[y % 12], kKept[(x + 5 * y) % 12]);
                Mask.SetMasked(x, y, (x + 2 * y) % 5 == 0);
            }
        }
    }
};

TEST_P(ImageList, GetBitmapDrawsThroughTheMaskOntoWhatTheBitmapHolds)
{
    TImageList list(nullptr, 54, 65);
    MaskedImage image;
    EXPECT_EQ(list.Add(TPixelBuffer(54, 65, Rgb(9, 9, 9)).View(), TMask(54, 65)), 0);
    EXPECT_EQ(list.Add(image.Colors.View(), image.Mask), 1);
    EXPECT_EQ(list.Count(), 2);

    TBitmap fresh;
    TBitmap reused;
    reused.SetSize(100, 30);
    reused.Canvas()->FillRect(Bounds(0, 0, 100, 30), Rgb(255, 0, 0));
    list.GetBitmap(1, &fresh);
    list.GetBitmap(1, &reused);
    // A new bitmap is white under the mask; a used one keeps what fits and is white where it grew.
    ASSERT_EQ(fresh.Width(), 54);
    ASSERT_EQ(fresh.Height(), 65);
    ASSERT_EQ(reused.Width(), 54);
    ASSERT_EQ(reused.Height(), 65);
    TPixelBuffer expectFresh(54, 65);
    TPixelBuffer expectReused(54, 65);
    for (int32_t y = 0; y < 65; ++y) {
        for (int32_t x = 0; x < 54; ++x) {
            const bool masked = image.Mask.Masked(x, y);
            expectFresh.View().At(x, y) = masked ? kWhite : image.Colors.At(x, y);
            expectReused.View().At(x, y) = masked ? (y < 30 ? Rgb(255, 0, 0) : kWhite) : image.Colors.At(x, y);
        }
    }
    EXPECT_TRUE(SamePixels(fresh.Pixels(), expectFresh.View()));
    EXPECT_TRUE(SamePixels(reused.Pixels(), expectReused.View()));
}

TEST_P(ImageList, RefusesWrongSizesAndIndices)
{
    TImageList list(nullptr, 54, 65);
    TPixelBuffer narrow(53, 65);
    TPixelBuffer right(54, 65);
    TBitmap bitmap;
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"Invalid image size 0", [] { TImageList(nullptr, 0, 65); }},
        {"Invalid image size: 53 x 65", [&] { list.Add(narrow.View(), TMask(53, 65)); }},
        {"with a 54 x 64 mask", [&] { list.Add(right.View(), TMask(54, 64)); }},
        {"List index out of bounds (0)", [&] { list.GetBitmap(0, &bitmap); }},
        {"List index out of bounds (-1)", [&] { list.GetBitmap(-1, &bitmap); }},
    };
    for (const auto& [says, run] : cases) {
        try {
            run();
            ADD_FAILURE() << "no exception; expected " << says;
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find(says), std::string::npos) << e.Message();
        }
    }
    EXPECT_EQ(list.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, ImageList, ::testing::ValuesIn(HarnessNames()), BackendName);

}  // namespace
