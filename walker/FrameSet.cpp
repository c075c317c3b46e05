#include "walker/FrameSet.h"

#include <algorithm>

std::vector<std::unique_ptr<TBitmap>> Frames;

void BuildFrames(TImageList& imageList1, TImage& image1, int32_t scale)
{
    Frames.resize(static_cast<size_t>(imageList1.Count()));
    for (int32_t i = 0; i < imageList1.Count(); ++i) {
        Frames[i] = std::make_unique<TBitmap>();
        imageList1.GetBitmap(i, Frames[i].get());
        if (scale > 1) {
            // Pixel for pixel: a stretch by a whole multiple repeats each pixel, with nothing blended.
            TBitmap& frame = *Frames[i];
            auto scaled = std::make_unique<TBitmap>();
            scaled->SetSize(frame.Width() * scale, frame.Height() * scale);
            scaled->Canvas()->CopyRect(Bounds(0, 0, scaled->Width(), scaled->Height()), *frame.Canvas(),
                                       Bounds(0, 0, frame.Width(), frame.Height()));
            scaled->SetTransparent(frame.Transparent());
            Frames[i] = std::move(scaled);
        }
    }
    // Without a frame 0 the preview keeps no picture, and the walker draws nothing.
    if (!Frames.empty()) {
        ShowFrame(0, image1);
    }
}

std::optional<int32_t> NextFrameIndex(TImageList& imageList1, TComponent& timer1)
{
    const int32_t count = imageList1.Count();
    if (count == 0) {
        return std::nullopt;
    }
    const int32_t i = (timer1.Tag() + 1) % count;
    timer1.SetTag(i);
    return i;
}

void ShowFrame(int32_t i, TImage& image1)
{
    // A frame that could not be built (the failure was reported then) leaves the preview as it is.
    if (i < 0 || static_cast<size_t>(i) >= Frames.size() || !Frames[static_cast<size_t>(i)]) {
        return;
    }
    image1.Picture()->SetBitmap(Frames[static_cast<size_t>(i)].get());
}

void ReleaseFrames(TImageList& imageList1)
{
    // Only the bitmaps Build made exist, should the list have grown since.
    const size_t count = std::min(static_cast<size_t>(imageList1.Count()), Frames.size());
    for (size_t i = 0; i < count; ++i) {
        Frames[i].reset();
    }
}
