#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include "tests/BackendTest.h"
#include "tests/PixelCheck.h"
#include "toolkit/Graphics.h"

namespace {

constexpr TColor32 kWhite = 0x00FFFFFF;
constexpr TColor32 kGrey = 0x00808080;

class CanvasFixture : public BackendFixture {
protected:
    static std::unique_ptr<TBitmap> Patterned(int32_t w, int32_t h)
    {
        auto b = std::make_unique<TBitmap>();
        b->SetSize(w, h);
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                b->Pixels().At(x, y) = UniquePattern(x, y);
            }
        }
        return b;
    }
    static std::unique_ptr<TBitmap> Filled(int32_t w, int32_t h, TColor32 c)
    {
        auto b = std::make_unique<TBitmap>();
        b->SetSize(w, h);
        b->Canvas()->FillRect(Bounds(0, 0, w, h), c);
        return b;
    }
};

class Canvas : public OnEachBackend<CanvasFixture> {};

TEST_P(Canvas, NewBitmapIsWhiteAndResizingKeepsWhatFits)
{
    auto b = Patterned(4, 3);
    b->SetWidth(6);
    EXPECT_EQ(b->Pixels().At(3, 2), UniquePattern(3, 2));
    EXPECT_EQ(b->Pixels().At(5, 0), kWhite);
    EXPECT_EQ(b->Width(), 6);
    EXPECT_EQ(b->Height(), 3);
}

struct CopyCase {
    const char* Name;
    TRect Dest, Source;
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.Name; }

const CopyCase kCopyCases[] = {
    {"Inside", {2, 2, 6, 6}, {1, 1, 5, 5}},
    {"SourceHangsOffTheTopLeft", {0, 0, 6, 6}, {-2, -3, 4, 3}},
    {"DestinationHangsOffTheBottomRight", {6, 7, 12, 13}, {0, 0, 6, 6}},
    {"NoArea", {3, 3, 3, 8}, {0, 0, 0, 5}},
};

class CanvasCopy : public OnEachBackendWithCase<CanvasFixture, CopyCase> {};

TEST_P(CanvasCopy, CopyRectCopiesOnlyWhatLiesInsideBothBitmaps)
{
    const CopyCase& c = Case();
    auto src = Patterned(8, 8);
    auto dst = Filled(10, 10, kGrey);
    dst->Canvas()->CopyRect(c.Dest, *src->Canvas(), c.Source);
    EXPECT_TRUE(ShowsPixels(dst->Pixels(), Rect(0, 0, 10, 10), [&c](int32_t x, int32_t y) {
        const TPoint from = Point(x - c.Dest.Left + c.Source.Left, y - c.Dest.Top + c.Source.Top);
        const bool copied = c.Dest.Contains(Point(x, y)) && Rect(0, 0, 8, 8).Contains(from);
        return copied ? UniquePattern(from.X, from.Y) : kGrey;
    }));
}

INSTANTIATE_TEST_SUITE_P(Backends, CanvasCopy,
                         ::testing::Combine(::testing::ValuesIn(HarnessNames()), ::testing::ValuesIn(kCopyCases)),
                         BackendAndCaseName<CopyCase>);

TEST_P(Canvas, CopyRectStretchesWhenTheSizesDiffer)
{
    auto src = Patterned(2, 2);
    auto dst = Filled(4, 4, kGrey);
    dst->Canvas()->CopyRect(Rect(0, 0, 4, 4), *src->Canvas(), Rect(0, 0, 2, 2));
    EXPECT_TRUE(ShowsPixels(dst->Pixels(), Rect(0, 0, 4, 4),
                            [](int32_t x, int32_t y) { return UniquePattern(x / 2, y / 2); }));
}

TEST_P(Canvas, DrawLeavesTheTransparentColourOutOnlyWhenTransparent)
{
    auto picture = Filled(5, 5, kWhite);
    picture->Pixels().At(2, 1) = 0x00123456;
    picture->Pixels().At(0, 0) = 0x00FEFEFE;  // near white is not the key
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent ? "transparent" : "opaque");
        picture->SetTransparent(transparent);
        auto dst = Filled(8, 8, kGrey);
        dst->Canvas()->Draw(1, 2, picture.get());
        EXPECT_TRUE(ShowsPixels(dst->Pixels(), Rect(0, 0, 8, 8), [&](int32_t x, int32_t y) {
            if (!Rect(1, 2, 6, 7).Contains(Point(x, y))) {
                return kGrey;
            }
            const TColor32 own = picture->Pixels().At(x - 1, y - 2);
            return transparent && own == kWhite ? kGrey : own;
        }));
    }
}

TEST_P(Canvas, ScreenCanvasReadsAndWritesTheScreenAndDropsWhatFallsOff)
{
    auto screen = harness_->Surface().GetDC();
    TCanvas canvas(screen.get());
    auto src = Patterned(20, 10);
    // Half of it falls off the right edge of the screen.
    canvas.CopyRect(Rect(1014, 100, 1034, 110), *src->Canvas(), Rect(0, 0, 20, 10));
    auto back = Filled(20, 10, kGrey);
    back->Canvas()->CopyRect(Rect(0, 0, 20, 10), canvas, Rect(1014, 100, 1034, 110));
    EXPECT_TRUE(ShowsPixels(back->Pixels(), Rect(0, 0, 10, 10), UniquePattern));
    screen.reset();
    harness_->Surface().RedrawWindow(nullptr);
    harness_->ProcessMessages();
}

TEST_P(Canvas, TransparentDrawKeepsToTheTargetAtItsEdges)
{
    auto picture = Patterned(5, 4);
    picture->Pixels().At(0, 3) = kWhite;  // the key colour, read at the bottom-left
    picture->Pixels().At(3, 1) = kWhite;
    picture->SetTransparent(true);
    for (const TPoint at : {Point(-2, -1), Point(5, 6), Point(-4, 5), Point(7, -3)}) {
        SCOPED_TRACE(testing::Message() << "drawn at " << at);
        auto dst = Filled(8, 8, kGrey);
        dst->Canvas()->Draw(at.X, at.Y, picture.get());
        EXPECT_TRUE(ShowsPixels(dst->Pixels(), Bounds(0, 0, 8, 8), [&](int32_t x, int32_t y) -> std::optional<TColor32> {
            if (!Bounds(at.X, at.Y, 5, 4).Contains(Point(x, y))) {
                return kGrey;
            }
            const TColor32 own = picture->Pixels().At(x - at.X, y - at.Y);
            return own == kWhite ? kGrey : own;
        }));
    }
}

// Between bitmaps of one width whole rows lie end to end in both, and are copied as one run.
TEST_P(Canvas, CopyAndDrawBetweenBitmapsOfOneWidthKeepToTheRowsAskedFor)
{
    auto picture = Patterned(5, 4);
    picture->Pixels().At(0, 3) = kWhite;
    picture->Pixels().At(4, 0) = kWhite;
    for (const bool transparent : {false, true}) {
        picture->SetTransparent(transparent);
        for (const int32_t top : {0, 2, -1, 5}) {
            SCOPED_TRACE(testing::Message() << (transparent ? "transparent" : "opaque") << ", drawn at row " << top);
            auto dst = Filled(5, 7, kGrey);
            dst->Canvas()->Draw(0, top, picture.get());
            EXPECT_TRUE(ShowsPixels(dst->Pixels(), Bounds(0, 0, 5, 7), [&](int32_t x, int32_t y) {
                if (y < top || y >= top + 4) {
                    return kGrey;
                }
                const TColor32 own = picture->Pixels().At(x, y - top);
                return transparent && own == kWhite ? kGrey : own;
            }));
        }
    }
}

// A copy made by Assign keeps its pixels however the source or the copy is drawn on after.
TEST_P(Canvas, ACopyKeepsItsPixelsWhenEitherIsDrawnOn)
{
    // Each way of drawing on a bitmap, and the pixel at (1, 1) it leaves changed.
    const struct {
        const char* Name;
        void (*Draw)(TBitmap& b);
    } ways[] = {
        {"FillRect", [](TBitmap& b) { b.Canvas()->FillRect(Rect(1, 1, 2, 2), kGrey); }},
        {"SetPixel", [](TBitmap& b) { b.Canvas()->SetPixel(1, 1, kGrey); }},
        {"CopyRect into it",
         [](TBitmap& b) {
             TBitmap grey;
             grey.SetSize(1, 1);
             grey.Canvas()->FillRect(Rect(0, 0, 1, 1), kGrey);
             b.Canvas()->CopyRect(Rect(1, 1, 2, 2), *grey.Canvas(), Rect(0, 0, 1, 1));
         }},
        {"Draw onto it",
         [](TBitmap& b) {
             TBitmap grey;
             grey.SetSize(1, 1);
             grey.Canvas()->FillRect(Rect(0, 0, 1, 1), kGrey);
             b.Canvas()->Draw(1, 1, &grey);
         }},
        {"Pixels", [](TBitmap& b) { b.Pixels().At(1, 1) = kGrey; }},
        {"the canvas's surface",
         [](TBitmap& b) {
             TColor32 grey = kGrey;
             b.Canvas()->Handle()->WritePixels(Point(1, 1), TPixelView{1, 1, 1, &grey}, Rect(0, 0, 1, 1));
         }},
    };
    for (const auto& way : ways) {
        for (const bool drawOnCopy : {true, false}) {
            SCOPED_TRACE(testing::Message() << way.Name << (drawOnCopy ? " on the copy" : " on the source"));
            auto source = Patterned(4, 3);
            TBitmap copy;
            copy.Assign(*source);
            TBitmap& drawn = drawOnCopy ? copy : *source;
            const TBitmap& other = drawOnCopy ? *source : copy;
            way.Draw(drawn);
            const TRect area = Bounds(0, 0, 4, 3);
            EXPECT_TRUE(ShowsPixels(other.Pixels(), area, [](int32_t x, int32_t y) -> std::optional<TColor32> {
                return UniquePattern(x, y);
            })) << "the other one";
            EXPECT_TRUE(ShowsPixels(drawn.Pixels(), area, [](int32_t x, int32_t y) -> std::optional<TColor32> {
                return x == 1 && y == 1 ? kGrey : UniquePattern(x, y);
            })) << "the drawn one";
        }
    }
}

TEST_P(Canvas, AClipRectangleKeepsEveryKindOfDrawingInsideIt)
{
    auto picture = Patterned(6, 6);
    picture->SetTransparentColor(UniquePattern(2, 2));
    const struct {
        const char* What;
        std::function<void(TCanvas&)> Draw;
    } cases[] = {
        {"a fill", [](TCanvas& c) { c.FillRect(Rect(0, 0, 10, 10), 0x00123456); }},
        {"a copy", [&](TCanvas& c) { c.CopyRect(Rect(1, 1, 7, 7), *picture->Canvas(), Rect(0, 0, 6, 6)); }},
        {"a stretched copy", [&](TCanvas& c) { c.CopyRect(Rect(0, 0, 10, 10), *picture->Canvas(), Rect(1, 1, 4, 6)); }},
        {"an opaque draw", [&](TCanvas& c) {
             picture->SetTransparent(false);
             c.Draw(2, 1, picture.get());
         }},
        {"a transparent draw", [&](TCanvas& c) {
             picture->SetTransparent(true);
             c.Draw(2, 1, picture.get());
         }},
        {"pixels", [](TCanvas& c) {
             for (int32_t i = 0; i < 10; ++i) {
                 c.SetPixel(i, i, 0x00654321);
             }
         }},
    };
    const TRect clip = Rect(3, 2, 6, 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        auto whole = Filled(10, 10, kGrey);
        c.Draw(*whole->Canvas());
        auto clipped = Filled(10, 10, kGrey);
        clipped->Canvas()->SetClipRect(clip);
        c.Draw(*clipped->Canvas());
        clipped->Canvas()->ClearClipRect();
        EXPECT_TRUE(ShowsPixels(clipped->Pixels(), Rect(0, 0, 10, 10), [&](int32_t x, int32_t y) {
            return clip.Contains(Point(x, y)) ? whole->Pixels().At(x, y) : kGrey;
        }));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, Canvas, ::testing::ValuesIn(HarnessNames()), BackendName);

}  // namespace
