#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "tests/Form1Drawing.h"
#include "tests/PixelCheck.h"
#include "tests/SimProgram.h"
#include "walker/FrameSet.h"

namespace {

// The control window as a form with scaling on lays it out at each scale: every edge of the 96 dpi
// layout times dpi / 96, rounded to the nearest pixel, halves away from zero.
struct TScaleCase {
    const char* Name;
    int32_t Dpi;
    TRect Client;
    TRect Panel;   // in the form
    TRect Image;   // in the panel
    TRect Button;  // in the form
    int32_t FontHeight;
    int32_t Glyph;    // the glyph's side
    int32_t Spacing;  // between glyph and caption
    int32_t WalkerScale;
};

const TScaleCase kScaleCases[] = {
    {"At96", 96, {0, 0, 146, 79}, {3, 6, 61, 75}, {2, 2, 56, 67}, {66, 6, 141, 73}, -11, 18, 4, 1},
    {"At120", 120, {0, 0, 183, 99}, {4, 8, 76, 94}, {3, 3, 70, 84}, {83, 8, 176, 91}, -14, 23, 5, 1},
    {"At144", 144, {0, 0, 219, 119}, {5, 9, 92, 113}, {3, 3, 84, 101}, {99, 9, 212, 110}, -17, 27, 6, 1},
    {"At192", 192, {0, 0, 292, 158}, {6, 12, 122, 150}, {4, 4, 112, 134}, {132, 12, 282, 146}, -22, 36, 8, 2},
};

void PrintTo(const TScaleCase& c, std::ostream* os) { *os << c.Name; }

// The whole program on a simulated screen of the case's scale, the pointer below the walker.
class ScaledForm1 : public ::testing::TestWithParam<TScaleCase> {
protected:
    void SetUp() override
    {
        windows_.ScreenPixelsPerInch = GetParam().Dpi;
        desktop_.SetCursorPos(Point(900, 700));
        program_ = std::make_unique<TSimProgram>(desktop_, windows_);
    }
    void TearDown() override { program_.reset(); }

    TSimDesktop desktop_{1024, 768};
    TSimWindowBackend windows_;
    std::unique_ptr<TSimProgram> program_;
};

TEST_P(ScaledForm1, TheLayoutTheFontAndTheGlyphsAreScaledAsAFormWithScalingOn)
{
    const TScaleCase& c = GetParam();
    EXPECT_EQ(Form1->PixelsPerInch(), c.Dpi);
    EXPECT_EQ(Form1->BoundsRect(), c.Client);
    EXPECT_EQ(Form1->Position(), Point(197, 117)) << "the place is the layout's, unscaled";
    EXPECT_EQ(Form1->Panel1->BoundsRect(), c.Panel);
    EXPECT_EQ(Form1->Image1->BoundsRect(), c.Image);
    EXPECT_EQ(Form1->BitBtn1->BoundsRect(), c.Button);
    EXPECT_EQ(Form1->FontHeight(), c.FontHeight);
    EXPECT_EQ(Form1->BitBtn1->Glyph()->Width(), c.Glyph);
    EXPECT_EQ(Form1->BitBtn1->Glyph()->Height(), c.Glyph);
    EXPECT_EQ(Form1->BitBtn1->Spacing(), c.Spacing);
    // The glyph made for the other kind at run time has the scale too.
    Form1->BitBtn1->Click();
    EXPECT_EQ(Form1->BitBtn1->Kind(), bkCancel);
    EXPECT_EQ(Form1->BitBtn1->Glyph()->Width(), c.Glyph);
    EXPECT_EQ(Form1->BitBtn1->DisabledGlyph()->Width(), c.Glyph);
    Form1->BitBtn1->Click();
}

// Below a whole 2 the walker is as at 100 %; from 200 % its frames are shown at the whole multiple,
// pixel for pixel, and it walks as many times as far, placed at the screen's centre and told in
// screen pixels.
TEST_P(ScaledForm1, TheWalkerIsShownAndWalksAtTheWholeScale)
{
    const TScaleCase& c = GetParam();
    const int32_t s = c.WalkerScale;
    EXPECT_EQ(Form1->Scale, s);
    EXPECT_EQ(Form1->SpriteWidth, 54 * s);
    EXPECT_EQ(Form1->SpriteHeight, 65 * s);
    const TPoint start = Point((1024 - 54 * s) / 2, (768 - 65 * s) / 2);
    EXPECT_EQ(Form1->SpritePos, start);
    EXPECT_EQ(ScreenDrawing(*Form1).BackBitmap->Width(), 54 * s);

    const auto* shown = dynamic_cast<const TBitmap*>(Form1->Image1->Picture()->Graphic());
    ASSERT_NE(shown, nullptr);
    TImageList& list = *Form1->ImageList1;
    TBitmap frame0;
    list.GetBitmap(0, &frame0);
    ASSERT_EQ(shown->Width(), 54 * s);
    ASSERT_EQ(shown->Height(), 65 * s);
    EXPECT_TRUE(ShowsPixels(shown->Pixels(), Bounds(0, 0, 54 * s, 65 * s),
                            [&](int32_t x, int32_t y) { return frame0.Pixels().At(x / s, y / s); }));

    Form1->BitBtn1->Click();
    windows_.AdvanceTime(300);
    EXPECT_EQ(Form1->SpritePos, Point(start.X - 3 * 4 * s, start.Y + 3 * 2 * s));
    EXPECT_EQ(Form1->Caption(), Form1->PositionText());
    // The picture on the screen is the frame at that scale, where the title says it was drawn.
    const TRect drawn = Form1->SpriteRect(Form1->LastPos);
    EXPECT_EQ(drawn.Width(), 54 * s);
    TBitmap frame3;
    list.GetBitmap(3, &frame3);
    const TColor32 key = frame3.Pixels().At(0, 64);
    TPixelBuffer onScreen(drawn.Width(), drawn.Height());
    desktop_.GetDC()->ReadPixels(drawn, onScreen.View(), Point(0, 0));
    TPixelBuffer corner(1, 1);
    desktop_.GetDC()->ReadPixels(Bounds(0, 0, 1, 1), corner.View(), Point(0, 0));
    const TColor32 ground = corner.At(0, 0);
    EXPECT_TRUE(ShowsPixels(onScreen, Bounds(0, 0, drawn.Width(), drawn.Height()), [&](int32_t x, int32_t y) {
        const TColor32 art = frame3.Pixels().At(x / s, y / s);
        return art == key ? ground : art;
    }));
}

// The preview's box grows with the layout, and the frame, at the walker's scale, stands in its
// middle over the panel's face, all of the box painted.
TEST_P(ScaledForm1, ThePreviewShowsTheFrameInTheMiddleOfItsBox)
{
    const TScaleCase& c = GetParam();
    const int32_t s = c.WalkerScale;
    const TRect box = PreviewRect(*Form1);
    TBitmap painted;
    painted.SetSize(Form1->ClientWidth(), Form1->ClientHeight());
    constexpr TColor32 kUnpainted = 0x00123456;
    painted.Canvas()->FillRect(Form1->BoundsRect(), kUnpainted);
    Form1->PaintContent(*painted.Canvas());
    TBitmap frame0;
    Form1->ImageList1->GetBitmap(0, &frame0);
    const TColor32 key = frame0.Pixels().At(0, 64);
    const TPoint at = Point(box.Left + (box.Width() - 54 * s) / 2, box.Top + (box.Height() - 65 * s) / 2);
    const TPixelView pixels = painted.Pixels();
    const TRect picture = Bounds(at.X, at.Y, 54 * s, 65 * s);
    const auto preview = [&](int32_t x, int32_t y) -> std::optional<TColor32> {
        if (!picture.Contains(Point(x, y))) {
            return Form1->Panel1->Color();
        }
        const TColor32 art = frame0.Pixels().At((x - at.X) / s, (y - at.Y) / s);
        return art == key ? Form1->Panel1->Color() : art;
    };
    EXPECT_TRUE(PixelsMatch(box, [&](int32_t x, int32_t y) { return pixels.At(x, y); }, preview));
    EXPECT_TRUE(ShowsPixels(pixels, Form1->BoundsRect(), [&](int32_t x, int32_t y) -> std::optional<TColor32> {
        if (pixels.At(x, y) == kUnpainted) {
            return Form1->Color();
        }
        return std::nullopt;
    })) << "part of the window was left unpainted";
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledForm1, ::testing::ValuesIn(kScaleCases),
                         [](const ::testing::TestParamInfo<TScaleCase>& p) { return std::string(p.param.Name); });

// A form moved between screens of other scales is laid out each time from its design, so no
// rounding adds up: back at a scale, it is exactly as it was there.
TEST(ScaledForm1Again, LaidOutFromTheDesignEveryTimeSoNoRoundingAddsUp)
{
    TSimDesktop desktop(1024, 768);
    TSimWindowBackend windows;
    TSimProgram program(desktop, windows);
    for (const int32_t dpi : {120, 144, 192, 120, 96, 144}) {
        Form1->ScaleTo(dpi);
        for (const TScaleCase& c : kScaleCases) {
            if (c.Dpi == dpi) {
                SCOPED_TRACE(c.Name);
                EXPECT_EQ(Form1->BoundsRect(), c.Client);
                EXPECT_EQ(Form1->Panel1->BoundsRect(), c.Panel);
                EXPECT_EQ(Form1->Image1->BoundsRect(), c.Image);
                EXPECT_EQ(Form1->BitBtn1->BoundsRect(), c.Button);
                EXPECT_EQ(Form1->FontHeight(), c.FontHeight);
                EXPECT_EQ(Form1->BitBtn1->Glyph()->Width(), c.Glyph);
            }
        }
    }
    EXPECT_EQ(Form1->SpriteWidth, 54) << "the walker keeps the scale it started with";
}

TEST(WholeScale, IsTheWholeMultipleFrom200PercentAndElseOne)
{
    const struct {
        int32_t Dpi;
        int32_t Scale;
    } cases[] = {{96, 1}, {120, 1}, {144, 1}, {168, 1}, {191, 1}, {192, 2}, {240, 2}, {287, 2}, {288, 3}, {0, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(WholeScale(c.Dpi), c.Scale) << c.Dpi << " dpi";
    }
}

// At a whole scale of 2 each step is twice as long, toward the pointer and across, and the walker
// comes back in from the right once it has left by its own, doubled, width.
TEST(ScaledWalkerMotion, StepsAreTheScalesMultipleAndTheWrapIsAtTheScaledWidth)
{
    const TRect kScreen = Bounds(0, 0, 1024, 768);
    TWalker walker;
    walker.Scale = 2;
    walker.SpriteWidth = 108;
    walker.SpriteHeight = 130;
    walker.PlaceSprite(1024, 768);
    EXPECT_EQ(walker.SpritePos, Point(458, 319));
    walker.MoveSprite(Point(0, 700), kScreen);
    EXPECT_EQ(walker.SpritePos, Point(450, 323));
    EXPECT_EQ(walker.StepX, 8);
    EXPECT_EQ(walker.StepY, -4);
    walker.MoveSprite(Point(0, 100), kScreen);
    EXPECT_EQ(walker.SpritePos, Point(442, 319));
    walker.SpritePos = Point(-100, 10);
    walker.StepY = 0;
    walker.MoveSprite(Point(0, 10), kScreen);
    EXPECT_EQ(walker.SpritePos, Point(-108, 10)) << "not yet gone";
    walker.MoveSprite(Point(0, 10), kScreen);
    EXPECT_EQ(walker.SpritePos, Point(1024, 10));
}

}  // namespace
