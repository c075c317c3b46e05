#include "tests/BackendTest.h"

#include <sstream>

#if defined(_WIN32)
// comctl32's, from the Windows part of the harness.
TImageListStoreFactory Win32ImageLists();

TImageListStoreFactory ImageListsOf(const std::string& backend)
{
    return backend == "win32" ? Win32ImageLists() : nullptr;
}
#else
TImageListStoreFactory ImageListsOf(const std::string& /*backend*/) { return nullptr; }
#endif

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
