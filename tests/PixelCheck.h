#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "base/Geometry.h"
#include "base/Pixels.h"

// A colour at (x, y) of the area a check covers, in that area's own coordinates (the screen's,
// mostly); for an expectation, none where the pixel is not held to anything.
using TPixelAt = std::function<TColor32(int32_t x, int32_t y)>;
using TExpectedAt = std::function<std::optional<TColor32>(int32_t x, int32_t y)>;

// Whether actual matches expected at every pixel of area; a failure says how many pixels differ
// and where the first five are, with what they show and what was expected.
::testing::AssertionResult PixelsMatch(const TRect& area, const TPixelAt& actual, const TExpectedAt& expected);

// The same for pixels read from area, shot's top-left pixel being area's.
::testing::AssertionResult ShowsPixels(const TPixelView& shot, const TRect& area, const TExpectedAt& expected);
::testing::AssertionResult ShowsPixels(const TPixelBuffer& shot, const TRect& area, const TExpectedAt& expected);

// Whether two bitmaps are alike in size and in every pixel.
::testing::AssertionResult SamePixels(const TPixelView& actual, const TPixelView& expected);
