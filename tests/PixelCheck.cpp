#include "tests/PixelCheck.h"

#include <cstdio>
#include <string>

::testing::AssertionResult PixelsMatch(const TRect& area, const TPixelAt& actual, const TExpectedAt& expected)
{
    int wrong = 0;
    std::string first;
    for (int32_t y = area.Top; y < area.Bottom; ++y) {
        for (int32_t x = area.Left; x < area.Right; ++x) {
            const std::optional<TColor32> want = expected(x, y);
            const TColor32 now = actual(x, y);
            if (want && now != *want && ++wrong <= 5) {
                char line[80];
                std::snprintf(line, sizeof line, "\n  (%d, %d) is %06x, expected %06x", static_cast<int>(x),
                              static_cast<int>(y), static_cast<unsigned>(now), static_cast<unsigned>(*want));
                first += line;
            }
        }
    }
    if (wrong == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << wrong << " pixels wrong in " << area << first;
}

::testing::AssertionResult ShowsPixels(const TPixelView& shot, const TRect& area, const TExpectedAt& expected)
{
    return PixelsMatch(
        area, [&shot, &area](int32_t x, int32_t y) { return shot.At(x - area.Left, y - area.Top); }, expected);
}

::testing::AssertionResult ShowsPixels(const TPixelBuffer& shot, const TRect& area, const TExpectedAt& expected)
{
    return PixelsMatch(
        area, [&shot, &area](int32_t x, int32_t y) { return shot.At(x - area.Left, y - area.Top); }, expected);
}

::testing::AssertionResult SamePixels(const TPixelView& actual, const TPixelView& expected)
{
    if (actual.Width != expected.Width || actual.Height != expected.Height) {
        return ::testing::AssertionFailure() << "size " << actual.Width << " x " << actual.Height << ", expected "
                                             << expected.Width << " x " << expected.Height;
    }
    return ShowsPixels(actual, actual.Bounds(), [&expected](int32_t x, int32_t y) { return expected.At(x, y); });
}
