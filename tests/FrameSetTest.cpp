#include <gtest/gtest.h>

#include <vector>

#include "tests/BackendTest.h"
#include "walker/FrameArt.h"
#include "walker/FrameSet.h"

namespace {

const TColor32 kWhite = Rgb(255, 255, 255);
// A ground no frame pixel has, to see where a drawn frame lets it through.
const TColor32 kGround = Rgb(0, 128, 64);

// The control window's parts the frame set works with, on one backend.
class FrameSet : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        imageList1_ = std::make_unique<TImageList>(nullptr, 54, 65);
        image1_ = std::make_unique<TImage>(nullptr);
        image1_->SetBounds(2, 2, 54, 65);
        image1_->SetTransparent(true);
    }
    void TearDown() override
    {
        ReleaseFrames(*imageList1_);
        Frames.clear();
        image1_.reset();
        imageList1_.reset();
        BackendTest::TearDown();
    }
    void BuildWalkerFrames()
    {
        AddWalkerFrames(*imageList1_);
        BuildFrames(*imageList1_, *image1_);
    }
    TBitmap* Shown() { return dynamic_cast<TBitmap*>(image1_->Picture()->Graphic()); }

    std::unique_ptr<TImageList> imageList1_;
    std::unique_ptr<TImage> image1_;
    TComponent timer1_{nullptr};
};

TEST_P(FrameSet, StoredArtKeepsCountSizeOrderAndMasks)
{
    BuildWalkerFrames();
    const std::vector<TFrameImage> art = CutFrames(WalkerFramesArt(), 54, 65);
    ASSERT_EQ(imageList1_->Count(), 4);
    ASSERT_EQ(Frames.size(), 4u);
    for (size_t i = 0; i < Frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const TBitmap& frame = *Frames[i];
        ASSERT_EQ(frame.Width(), 54);
        ASSERT_EQ(frame.Height(), 65);
        EXPECT_FALSE(frame.Transparent());
        EXPECT_TRUE(art[i].Mask.Masked(0, 64));
        EXPECT_EQ(frame.Pixels().At(0, 64), kWhite);
        // White exactly where the art is transparent: masked pixels stay white and no opaque
        // colour has turned white in 16 bits.
        EXPECT_TRUE(PixelsMatch(
            Rect(0, 0, 54, 65), [&](int32_t x, int32_t y) { return frame.Pixels().At(x, y) == kWhite ? kWhite : 0; },
            [&](int32_t x, int32_t y) { return art[i].Mask.Masked(x, y) ? kWhite : 0; }))
            << "white is where the art is masked (000000: any colour but white)";
        for (size_t j = 0; j < i; ++j) {
            EXPECT_FALSE(SamePixels(frame.Pixels(), Frames[j]->Pixels())) << "same as frame " << j;
        }
    }
    // The preview starts on frame 0.
    ASSERT_NE(Shown(), nullptr);
    EXPECT_TRUE(SamePixels(Shown()->Pixels(), Frames[0]->Pixels()));
}

TEST_P(FrameSet, TicksCycleThroughTheFramesOnTheTagAlone)
{
    BuildWalkerFrames();
    const int32_t running[] = {1, 2, 3, 0, 1, 2};
    for (int32_t expected : running) {
        const std::optional<int32_t> i = NextFrameIndex(*imageList1_, timer1_);
        ASSERT_EQ(i, expected);
        EXPECT_EQ(timer1_.Tag(), expected);
        ShowFrame(*i, *image1_);
        EXPECT_TRUE(SamePixels(Shown()->Pixels(), Frames[*i]->Pixels())) << "tick to " << expected;
    }
    // The tag alone carries the cycle: nothing else remembers the frame, so the next ticks go on from 2.
    const int32_t afterRestart[] = {3, 0, 1};
    for (int32_t expected : afterRestart) {
        EXPECT_EQ(NextFrameIndex(*imageList1_, timer1_), expected);
    }
    // The count is read on every tick, never kept.
    timer1_.SetTag(3);
    imageList1_->Add(TPixelBuffer(54, 65).View(), TMask(54, 65));
    EXPECT_EQ(NextFrameIndex(*imageList1_, timer1_), 4);
    EXPECT_EQ(NextFrameIndex(*imageList1_, timer1_), 0);
}

TEST_P(FrameSet, ShownCopyIsTransparentAndTheStoredFrameIsNot)
{
    BuildWalkerFrames();
    TBitmap before;
    before.Assign(*Frames[2]);
    ShowFrame(2, *image1_);
    TBitmap* shown = Shown();
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown, Frames[2].get());
    EXPECT_TRUE(shown->Transparent());
    EXPECT_TRUE(shown->AutoTransparentColor());
    EXPECT_EQ(shown->TransparentColor(), kWhite);
    EXPECT_FALSE(Frames[2]->Transparent());
    EXPECT_TRUE(SamePixels(Frames[2]->Pixels(), before.Pixels()));

    TBitmap stored;
    TBitmap copy;
    for (TBitmap* ground : {&stored, &copy}) {
        ground->SetSize(54, 65);
        ground->Canvas()->FillRect(Bounds(0, 0, 54, 65), kGround);
    }
    stored.Canvas()->Draw(0, 0, Frames[2].get());
    copy.Canvas()->Draw(0, 0, shown);
    TPixelBuffer throughMask(54, 65);
    for (int32_t y = 0; y < 65; ++y) {
        for (int32_t x = 0; x < 54; ++x) {
            const TColor32 pixel = before.Pixels().At(x, y);
            throughMask.View().At(x, y) = pixel == kWhite ? kGround : pixel;
        }
    }
    EXPECT_TRUE(SamePixels(stored.Pixels(), before.Pixels())) << "the stored frame draws its white ground";
    EXPECT_TRUE(SamePixels(copy.Pixels(), throughMask.View())) << "the shown copy lets the ground through";
}

TEST_P(FrameSet, EmptyListShowsNothingAndLeavesTheTagAlone)
{
    BuildFrames(*imageList1_, *image1_);
    EXPECT_TRUE(Frames.empty());
    EXPECT_EQ(image1_->Picture()->Graphic(), nullptr);
    for (int tick = 0; tick < 3; ++tick) {
        EXPECT_EQ(NextFrameIndex(*imageList1_, timer1_), std::nullopt);
        EXPECT_EQ(timer1_.Tag(), 0);
    }
    // The preview draws nothing over what lies beneath it.
    TBitmap ground;
    ground.SetSize(54, 65);
    ground.Canvas()->FillRect(Bounds(0, 0, 54, 65), kGround);
    image1_->Paint(*ground.Canvas());
    EXPECT_TRUE(SamePixels(ground.Pixels(), TPixelBuffer(54, 65, kGround).View()));
    ReleaseFrames(*imageList1_);
    EXPECT_TRUE(Frames.empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, FrameSet, ::testing::ValuesIn(HarnessNames()), BackendName);

}  // namespace
