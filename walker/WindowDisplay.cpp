#include "walker/WindowDisplay.h"

#include <algorithm>
#include <cstring>

#include "desktop/Desktop.h"
#include "desktop/SpriteWindow.h"
#include "toolkit/Graphics.h"
#include "walker/Walker.h"

// A picture handed to the window: a copy of the bitmap it came from, kept as it was however that
// bitmap is drawn on later.
struct TWindowDisplay::TPicture {
    TBitmap Copy;
    int Number = -1;
};

namespace {

// Whether drawing either gives the same picture: the same pixels, and the same of them left out.
bool DrawsAlike(const TBitmap& a, const TBitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.Transparent() != b.Transparent() ||
        (a.Transparent() && a.TransparentColor() != b.TransparentColor())) {
        return false;
    }
    const TPixelView one = a.Pixels();
    const TPixelView other = b.Pixels();
    const size_t bytes = static_cast<size_t>(one.Width) * sizeof(TColor32);
    for (int32_t y = 0; y < one.Height; ++y) {
        if (std::memcmp(one.Row(y), other.Row(y), bytes) != 0) {
            return false;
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

// The number of the window's picture with bitmap's pixels, handing them to the window the first time
// they come: at the window's size, their transparent pixels in a colour of their own, as the screen
// drawing would draw them on a background.
int TWindowDisplay::PictureNumber(const TBitmap& bitmap)
{
    for (const auto& kept : pictures_) {
        if (DrawsAlike(kept->Copy, bitmap)) {
            return kept->Number;
        }
    }
    const TPixelView pixels = bitmap.Pixels();
    const TColor32 transparent =
        bitmap.Transparent() ? bitmap.TransparentColor() & 0x00FFFFFF : UnusedColour(pixels);
    auto added = std::make_unique<TPicture>();
    if (pixels.Width == walker_.SpriteWidth && pixels.Height == walker_.SpriteHeight) {
        added->Number = window_->AddPicture(pixels, transparent);
    } else {
        TPixelBuffer fitted(walker_.SpriteWidth, walker_.SpriteHeight, transparent);
        CopyPixels(fitted.View(), Point(0, 0), pixels, pixels.Bounds());
        added->Number = window_->AddPicture(fitted.View(), transparent);
    }
    added->Copy.Assign(bitmap);
    pictures_.push_back(std::move(added));
    return pictures_.back()->Number;
}

void TWindowDisplay::DrawSprite(const TGraphic* picture)
{
    // Without a window (making it failed and was reported) or a picture there is nothing to show.
    const auto* bitmap = dynamic_cast<const TBitmap*>(picture);
    if (!window_ || !bitmap) {
        return;
    }
    window_->Show(PictureNumber(*bitmap), walker_.SpritePos);
}

void TWindowDisplay::WipeScreen() { window_.reset(); }

void TWindowDisplay::FreeBuffers() { pictures_.clear(); }
