#include "walker/WindowDisplay.h"

#include <algorithm>

#include "desktop/Desktop.h"
#include "desktop/SpriteWindow.h"
#include "toolkit/Graphics.h"
#include "walker/Walker.h"

namespace {

bool SamePixels(const TPixelBuffer& a, TPixelBuffer& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height()) {
        return false;
    }
    const TPixelView view = b.View();
    for (int32_t y = 0; y < view.Height; ++y) {
        const TColor32* row = view.Row(y);
        for (int32_t x = 0; x < view.Width; ++x) {
            if (a.At(x, y) != row[x]) {
                return false;
            }
        }
    }
    return true;
}

// A colour that no pixel of view has, to leave out where nothing is to be left out.
TColor32 UnusedColour(const TPixelView& view)
{
    std::vector<TColor32> used;
    used.reserve(static_cast<size_t>(view.Width) * static_cast<size_t>(view.Height));
    for (int32_t y = 0; y < view.Height; ++y) {
        for (int32_t x = 0; x < view.Width; ++x) {
            used.push_back(view.At(x, y) & 0x00FFFFFF);
        }
    }
    std::sort(used.begin(), used.end());
    TColor32 free = 0;
    for (const TColor32 c : used) {
        if (c != free) {
            break;
        }
        ++free;
    }
    return free;
}

}  // namespace

TWindowDisplay::TWindowDisplay(const TWalker& walker) : TSpriteDisplay(walker) {}
TWindowDisplay::~TWindowDisplay() = default;

void TWindowDisplay::CreateBuffers()
{
    window_ = Desktop().CreateSpriteWindow(walker_.SpriteWidth, walker_.SpriteHeight);
}

// The picture at the window's size, its transparent pixels in a colour of their own, as the
// screen drawing would draw it on a background; the first time these pixels come, they go to the
// window.
int TWindowDisplay::PictureNumber(const TGraphic& picture)
{
    const auto* bitmap = dynamic_cast<const TBitmap*>(&picture);
    if (!bitmap) {
        return -1;
    }
    const TPixelView pixels = bitmap->PixelsForReading();
    const TColor32 transparent =
        bitmap->Transparent() ? bitmap->TransparentColor() & 0x00FFFFFF : UnusedColour(pixels);
    scratch_.Resize(walker_.SpriteWidth, walker_.SpriteHeight, transparent);
    CopyPixels(scratch_.View(), Point(0, 0), pixels, pixels.Bounds());
    for (const TPicture& kept : pictures_) {
        if (kept.Transparent == transparent && SamePixels(kept.Pixels, scratch_)) {
            return kept.Number;
        }
    }
    const int number = window_->AddPicture(scratch_.View(), transparent);
    pictures_.push_back(TPicture{scratch_, transparent, number});
    return number;
}

void TWindowDisplay::DrawSprite(const TGraphic* picture)
{
    // Without a window (making it failed and was reported) or a picture there is nothing to show.
    if (!window_ || !picture) {
        return;
    }
    const int number = PictureNumber(*picture);
    if (number >= 0) {
        window_->Show(number, walker_.SpritePos);
    }
}

void TWindowDisplay::WipeScreen() { window_.reset(); }

void TWindowDisplay::FreeBuffers()
{
    pictures_.clear();
    scratch_ = TPixelBuffer();
}
