#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "tests/SimProgram.h"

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
};

const TScaleCase kScaleCases[] = {
    {"At96", 96, {0, 0, 146, 79}, {3, 6, 61, 75}, {2, 2, 56, 67}, {66, 6, 141, 73}, -11, 18, 4},
    {"At120", 120, {0, 0, 183, 99}, {4, 8, 76, 94}, {3, 3, 70, 84}, {83, 8, 176, 91}, -14, 23, 5},
    {"At144", 144, {0, 0, 219, 119}, {5, 9, 92, 113}, {3, 3, 84, 101}, {99, 9, 212, 110}, -17, 27, 6},
    {"At192", 192, {0, 0, 292, 158}, {6, 12, 122, 150}, {4, 4, 112, 134}, {132, 12, 282, 146}, -22, 36, 8},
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
}

}  // namespace
