#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/Geometry.h"
#include "base/Pixels.h"

// What the sprite window suites of every platform share: the pictures, a walk of Shows across the
// screen, and the check of what the screen shows.
namespace SpriteWindowCheck {

const TColor32 kTransparent = Rgb(255, 0, 255);
constexpr int32_t kWidth = 30;
constexpr int32_t kHeight = 24;

// Two pictures whose transparent parts differ, so that a shape left over from the last one shows:
// the first is a frame with a hole and cut corners, the second leaves out the triangle below its
// diagonal. Their blue never meets the pattern's (0x40 to 0x7f).
inline TPixelBuffer Picture(int number)
{
    TPixelBuffer pixels(kWidth, kHeight);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const bool left = number == 0 ? (Bounds(8, 6, 14, 10).Contains(Point(x, y)) || x + y < 3 ||
                                             (kWidth - 1 - x) + (kHeight - 1 - y) < 3)
                                          : x < y;
            pixels.View().At(x, y) =
                left ? kTransparent : Rgb(static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 10),
                                          static_cast<uint8_t>(number == 0 ? 0x90 : 0xd0));
        }
    }
    return pixels;
}

// The colour a picture shown with its top-left corner at `at` gives the screen at (x, y); none where
// it does not reach or is transparent.
inline std::optional<TColor32> PictureAt(const TPixelBuffer& picture, TPoint at, int32_t x, int32_t y)
{
    if (!Bounds(at.X, at.Y, picture.Width(), picture.Height()).Contains(Point(x, y))) {
        return std::nullopt;
    }
    const TColor32 c = picture.At(x - at.X, y - at.Y);
    return c == kTransparent ? std::nullopt : std::optional<TColor32>(c);
}

// The colour the picture numbered `picture` (none when negative), shown in `shown`, gives the screen
// at (x, y).
inline std::optional<TColor32> ShownPictureAt(const std::vector<TPixelBuffer>& pictures, int picture,
                                              const TRect& shown, int32_t x, int32_t y)
{
    if (picture < 0) {
        return std::nullopt;
    }
    return PictureAt(pictures[static_cast<size_t>(picture)], Point(shown.Left, shown.Top), x, y);
}

struct TShowStep {
    const char* Name;
    int Picture;
    TPoint At;
    bool Screenshot;  // the step a person looks at
};

// Moves small and far, with and without a change of picture, and over two corners of a 1024 x 768
// screen.
inline const std::vector<TShowStep>& Walk()
{
    static const std::vector<TShowStep> steps = {
        {"first shown", 0, {100, 100}, false},
        {"moved a little with the other picture", 1, {104, 98}, false},
        {"moved a little", 1, {100, 100}, false},
        {"moved far", 1, {600, 400}, false},
        {"picture changed in place", 0, {600, 400}, true},
        {"over the bottom-left corner", 1, {-10, 750}, false},
        {"over the top-right corner", 0, {1010, -6}, false},
    };
    return steps;
}

// Where a step's check looks: the picture's old and new places and a margin around them.
inline TRect AroundBoth(const TRect& last, const TRect& shown)
{
    TRect around = shown;
    if (!last.IsEmpty()) {
        around = Rect(std::min(last.Left, shown.Left), std::min(last.Top, shown.Top),
                      std::max(last.Right, shown.Right), std::max(last.Bottom, shown.Bottom));
    }
    return Rect(around.Left - 8, around.Top - 8, around.Right + 8, around.Bottom + 8);
}

// Writes pixels as a PPM file named name in $WALKER_TEST_SCREENSHOTS, for a person to look at, when
// that is set; false when the file cannot be written.
inline bool SaveScreenshot(const std::string& name, const TPixelBuffer& pixels)
{
    const char* folder = std::getenv("WALKER_TEST_SCREENSHOTS");
    if (!folder || !*folder) {
        return true;
    }
    const std::string path = std::string(folder) + "/" + name + ".ppm";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", static_cast<int>(pixels.Width()), static_cast<int>(pixels.Height()));
    for (int32_t y = 0; y < pixels.Height(); ++y) {
        for (int32_t x = 0; x < pixels.Width(); ++x) {
            const TColor32 c = pixels.At(x, y);
            const unsigned char rgb[3] = {RedOf(c), GreenOf(c), BlueOf(c)};
            std::fwrite(rgb, 1, 3, file);
        }
    }
    return std::fclose(file) == 0;
}

}  // namespace SpriteWindowCheck
