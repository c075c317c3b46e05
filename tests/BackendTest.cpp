#include "tests/BackendTest.h"

#include <sstream>

::testing::AssertionResult SamePixels(const TPixelView& actual, const TPixelView& expected)
{
    if (actual.Width != expected.Width || actual.Height != expected.Height) {
        return ::testing::AssertionFailure() << "size " << actual.Width << " x " << actual.Height << ", expected "
                                             << expected.Width << " x " << expected.Height;
    }
    std::ostringstream first;
    int wrong = 0;
    for (int32_t y = 0; y < actual.Height; ++y) {
        for (int32_t x = 0; x < actual.Width; ++x) {
            if (actual.At(x, y) != expected.At(x, y) && ++wrong <= 5) {
                first << "\n  at " << x << "," << y << ": " << std::hex << actual.At(x, y) << " not "
                      << expected.At(x, y) << std::dec;
            }
        }
    }
    if (wrong == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << wrong << " pixels differ" << first.str();
}
