#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/BackendTest.h"
#include "tests/PixelCheck.h"
#include "toolkit/Forms.h"

namespace {

constexpr TColor32 kJunk = 0x00123456;
constexpr TColor32 kKey = 0x0000FF00;

// A window's worth of controls, as the control window has them: a panel on a panel-coloured root,
// a transparent image on the inner panel, and an opaque image straight on the root.
class PaintRecordFixture : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        root_ = std::make_unique<TPanel>(nullptr);
        root_->SetBounds(0, 0, 40, 30);
        root_->SetBevelOuter(bvLowered);
        inner_ = new TPanel(root_.get());
        inner_->SetParent(root_.get());
        inner_->SetBounds(3, 4, 20, 18);
        image_ = new TImage(root_.get());
        image_->SetParent(inner_);
        image_->SetBounds(2, 2, 12, 10);
        image_->SetTransparent(true);
        badge_ = new TImage(root_.get());
        badge_->SetParent(root_.get());
        badge_->SetBounds(26, 5, 8, 8);
        frameA_ = Frame(0);
        frameB_ = Frame(7);
        badge_->Picture()->SetBitmap(Frame(3).get());
        image_->Picture()->SetBitmap(frameA_.get());
    }
    void TearDown() override
    {
        root_.reset();
        BackendFixture::TearDown();
    }

    // A 12 x 10 frame in the key colour with a figure in it that depends on seed.
    static std::unique_ptr<TBitmap> Frame(int32_t seed)
    {
        auto b = std::make_unique<TBitmap>();
        b->SetSize(12, 10);
        b->Canvas()->FillRect(Bounds(0, 0, 12, 10), kKey);
        for (int32_t y = 2; y < 8; ++y) {
            for (int32_t x = 3 + y % 2; x < 9; ++x) {
                b->Canvas()->SetPixel(x, y, UniquePattern(x + seed, y));
            }
        }
        return b;
    }

    // The root painted over junk, for real or from its record (which must tell every pixel).
    TPixelBuffer Painted(const TRect& area, bool fromRecord, uint64_t* signature = nullptr)
    {
        TBitmap target;
        target.SetSize(root_->Width(), root_->Height());
        target.Canvas()->FillRect(Bounds(0, 0, root_->Width(), root_->Height()), kJunk);
        if (fromRecord) {
            TPaintRecord record;
            EXPECT_TRUE(root_->RecordPaint(record, area));
            record.Replay(*target.Canvas());
            if (signature) {
                *signature = record.Signature();
            }
        } else {
            root_->PaintTree(*target.Canvas(), Point(0, 0), area);
        }
        // Only the part asked for: outside it both keep the junk, which the comparisons see too.
        const TRect part = Intersection(area, Bounds(0, 0, root_->Width(), root_->Height()));
        TPixelBuffer out(part.Width(), part.Height());
        CopyPixels(out.View(), Point(0, 0), target.PixelsForReading(), part);
        if (!fromRecord) {
            return out;
        }
        for (int32_t y = 0; y < root_->Height(); ++y) {
            for (int32_t x = 0; x < root_->Width(); ++x) {
                if (!part.Contains(Point(x, y)) && target.PixelsForReading().At(x, y) != kJunk) {
                    ADD_FAILURE() << "the replay drew at " << Point(x, y) << ", outside " << part;
                    return out;
                }
            }
        }
        return out;
    }

    std::unique_ptr<TPanel> root_;
    TPanel* inner_ = nullptr;
    TImage* image_ = nullptr;
    TImage* badge_ = nullptr;
    std::unique_ptr<TBitmap> frameA_;
    std::unique_ptr<TBitmap> frameB_;
};

class PaintRecord : public OnEachBackend<PaintRecordFixture> {};

// Each change below that alters the picture must alter the signature, or a kept picture of the
// old one would be shown; what comes back to a picture shown before must find it again.
TEST_P(PaintRecord, ReplaysThePaintExactlyAndEqualSignaturesMeanEqualPixels)
{
    const struct {
        const char* What;
        std::function<void()> Change;
    } steps[] = {
        {"frame A", [] {}},
        {"frame B", [&] { image_->Picture()->SetBitmap(frameB_.get()); }},
        {"frame A again", [&] { image_->Picture()->SetBitmap(frameA_.get()); }},
        {"the frame shown drawn on", [&] {
             image_->Picture()->Bitmap()->Canvas()->FillRect(Bounds(4, 3, 2, 2), 0x00FF0000);
             image_->Invalidate();
         }},
        {"frame B drawn on after it was shown, then shown", [&] {
             frameB_->Pixels().At(5, 5) = 0x000000FF;
             image_->Picture()->SetBitmap(frameB_.get());
         }},
        {"the inner panel's colour", [&] { inner_->SetColor(0x00C0C0FF); }},
        {"the image moved", [&] { image_->SetBounds(3, 1, 12, 10); }},
        {"the image not transparent", [&] { image_->SetTransparent(false); }},
        {"the image transparent again, with a colour of its own",
         [&] {
             image_->SetTransparent(true);
             image_->Picture()->Bitmap()->SetTransparentColor(UniquePattern(3 + 7, 2));
         }},
        {"the root resized", [&] { root_->SetBounds(0, 0, 36, 26); }},
        {"the badge moved under the root's edge", [&] { badge_->SetBounds(30, 20, 8, 8); }},
    };
    const TRect areas[] = {Rect(0, 0, 40, 30), Rect(5, 6, 17, 16), Rect(8, 9, 31, 12)};
    struct TShown {
        std::string What;
        TRect Part;
        uint64_t Signature;
        TPixelBuffer Pixels;
    };
    std::vector<TShown> shown;
    for (const auto& step : steps) {
        step.Change();
        for (const TRect& area : areas) {
            SCOPED_TRACE(std::string(step.What) + ", area " + ::testing::PrintToString(area));
            uint64_t signature = 0;
            TPixelBuffer replayed = Painted(area, true, &signature);
            TPixelBuffer painted = Painted(area, false);
            EXPECT_TRUE(SamePixels(replayed.View(), painted.View())) << "the replay differs from the paint";
            shown.push_back(TShown{step.What, Intersection(area, Bounds(0, 0, root_->Width(), root_->Height())),
                                   signature, std::move(replayed)});
        }
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        for (size_t j = i + 1; j < shown.size(); ++j) {
            if (shown[i].Signature == shown[j].Signature) {
                EXPECT_TRUE(shown[i].Part == shown[j].Part && SamePixels(shown[i].Pixels.View(), shown[j].Pixels.View()))
                    << shown[i].What << " and " << shown[j].What << " sign alike but differ";
            }
        }
    }
    // "frame A again" finds the first step's pictures.
    const size_t count = std::size(areas);
    for (size_t a = 0; a < count; ++a) {
        EXPECT_EQ(shown[a].Signature, shown[2 * count + a].Signature) << "area " << a;
    }
}

// A control that does one thing a record cannot tell.
class TUntellable : public TControl {
public:
    TUntellable(TWinControl& parent, std::function<void(TCanvas&)> paint) : TControl(nullptr), paint_(std::move(paint))
    {
        SetParent(&parent);
        SetBounds(1, 1, 4, 4);
    }
    void Paint(TCanvas& canvas) override { paint_(canvas); }

private:
    std::function<void(TCanvas&)> paint_;
};

// A root that leaves part of itself as it was.
class TPartlyPainted : public TWinControl {
public:
    explicit TPartlyPainted() : TWinControl(nullptr) { SetBounds(0, 0, 10, 10); }
    void Paint(TCanvas& canvas) override { canvas.FillRect(Bounds(0, 0, 10, 5), 0x00FF0000); }
};

TEST_P(PaintRecord, IsUnusableWhenAPaintReadsTheCanvasOrDrawsPastItOrLeavesPixelsUnpainted)
{
    TPaintRecord record;
    const TRect whole = Rect(0, 0, 40, 30);
    ASSERT_TRUE(root_->RecordPaint(record, whole));
    TBitmap unsized;
    const struct {
        const char* What;
        std::function<void(TCanvas&)> Paint;
    } cases[] = {
        {"reads a pixel", [](TCanvas& c) { c.SetPixel(0, 0, c.Pixel(1, 1)); }},
        {"draws on the surface itself", [](TCanvas& c) {
             if (TSurface* s = c.Handle()) {
                 s->Pixels()->At(0, 0) = 0;
             }
         }},
        {"copies from a surface not a bitmap's", [](TCanvas& c) {
             const std::unique_ptr<TSurface> dc = Desktop().GetDC();
             TCanvas screen(dc.get());
             c.CopyRect(Bounds(0, 0, 2, 2), screen, Bounds(0, 0, 2, 2));
         }},
        {"copies from a bitmap with no pixels", [&unsized](TCanvas& c) {
             c.CopyRect(Bounds(0, 0, 2, 2), *unsized.Canvas(), Bounds(0, 0, 2, 2));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        auto control = std::make_unique<TUntellable>(*inner_, c.Paint);
        EXPECT_FALSE(root_->RecordPaint(record, whole));
        EXPECT_TRUE(root_->RecordPaint(record, Rect(30, 20, 40, 30))) << "a part away from the control";
    }
    TPartlyPainted partly;
    EXPECT_FALSE(partly.RecordPaint(record, Rect(0, 0, 10, 10)));
    EXPECT_TRUE(partly.RecordPaint(record, Rect(2, 1, 8, 4)));
}

INSTANTIATE_TEST_SUITE_P(Backends, PaintRecord, ::testing::ValuesIn(HarnessNames()), BackendName);

}  // namespace
