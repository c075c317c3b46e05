#include "toolkit/OwnImageList.h"

namespace {

// The 5-5-5 storage and read-back measured on comctl32 under Wine: each channel keeps its top five
// bits, which come back with their top three repeated below them (200 -> 25 -> 206, 248 -> 255).
uint8_t Expand5(uint16_t five) { return static_cast<uint8_t>((five << 3) | (five >> 2)); }

uint16_t Pack(TColor32 color)
{
    return static_cast<uint16_t>(((RedOf(color) >> 3) << 10) | ((GreenOf(color) >> 3) << 5) | (BlueOf(color) >> 3));
}

TColor32 Unpack(uint16_t packed)
{
    return Rgb(Expand5((packed >> 10) & 31), Expand5((packed >> 5) & 31), Expand5(packed & 31));
}

}  // namespace

void TOwnImageListStore::Add(const TPixelView& image, const TMask& mask)
{
    TImage stored{std::vector<uint16_t>(static_cast<size_t>(width_) * static_cast<size_t>(height_)), mask};
    for (int32_t y = 0; y < height_; ++y) {
        for (int32_t x = 0; x < width_; ++x) {
            stored.Colors[static_cast<size_t>(y) * width_ + x] = mask.Masked(x, y) ? 0 : Pack(image.At(x, y));
        }
    }
    images_.push_back(std::move(stored));
}

void TOwnImageListStore::Draw(int32_t index, TSurface& surface, TPoint at)
{
    const TImage& image = images_.at(static_cast<size_t>(index));
    // Read what lies beneath, so masked pixels and parts off the surface come back unchanged.
    TPixelBuffer under(width_, height_);
    surface.ReadPixels(Bounds(at.X, at.Y, width_, height_), under.View(), Point(0, 0));
    const TPixelView out = under.View();
    for (int32_t y = 0; y < height_; ++y) {
        for (int32_t x = 0; x < width_; ++x) {
            if (!image.Mask.Masked(x, y)) {
                out.At(x, y) = Unpack(image.Colors[static_cast<size_t>(y) * width_ + x]);
            }
        }
    }
    surface.WritePixels(at, out, out.Bounds());
}

std::unique_ptr<TImageListStore> CreateOwnImageListStore(int32_t width, int32_t height)
{
    return std::make_unique<TOwnImageListStore>(width, height);
}
