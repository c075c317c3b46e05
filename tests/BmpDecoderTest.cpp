#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "base/Exception.h"
#include "base/LittleEndian.h"
#include "toolkit/BmpDecoder.h"

namespace {

using TBytes = std::vector<uint8_t>;


// A 3 x 2 picture whose six pixels all differ, written as a 24-bit BMP; rows of 9 bytes padded to 12.
const TColor32 kPicture[2][3] = {{Rgb(1, 2, 3), Rgb(40, 50, 60), Rgb(255, 0, 255)},
                                 {Rgb(70, 80, 90), Rgb(200, 210, 220), Rgb(0, 0, 0)}};

TBytes SmallBmp(bool topDown)
{
    const size_t stride = 12;
    TBytes b(54 + stride * 2, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    Put32(b, 10, 54);
    Put32(b, 14, 40);
    Put32(b, 18, 3);
    Put32(b, 22, static_cast<uint32_t>(topDown ? -2 : 2));
    Put16(b, 26, 1);
    Put16(b, 28, 24);
    for (int32_t y = 0; y < 2; ++y) {
        const size_t row = 54 + stride * static_cast<size_t>(topDown ? y : 1 - y);
        for (int32_t x = 0; x < 3; ++x) {
            const TColor32 c = kPicture[y][x];
            b[row + x * 3] = BlueOf(c);
            b[row + x * 3 + 1] = GreenOf(c);
            b[row + x * 3 + 2] = RedOf(c);
        }
        // Padding bytes that a decoder reading them as pixels would show.
        b[row + 9] = b[row + 10] = b[row + 11] = 0xEE;
    }
    return b;
}

TEST(BmpDecoder, ReadsRowsInTheirOrderAndSkipsThePadding)
{
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        const TBytes bmp = SmallBmp(topDown);
        const TPixelBuffer pixels = DecodeBmp(bmp.data(), bmp.size());
        ASSERT_EQ(pixels.Width(), 3);
        ASSERT_EQ(pixels.Height(), 2);
        for (int32_t y = 0; y < 2; ++y) {
            for (int32_t x = 0; x < 3; ++x) {
                EXPECT_EQ(pixels.At(x, y), kPicture[y][x]) << "at " << x << "," << y;
            }
        }
    }
}

struct MalformedCase {
    const char* Name;
    std::function<void(TBytes&)> Spoil;
    const char* Says;  // part of the message
};

TEST(BmpDecoder, RejectsMalformedFilesSayingWhy)
{
    const MalformedCase cases[] = {
        {"empty", [](TBytes& b) { b.clear(); }, "0 bytes"},
        {"cut inside the headers", [](TBytes& b) { b.resize(30); }, "fewer than its headers need"},
        {"not BM", [](TBytes& b) { b[1] = 'X'; }, "\"BM\""},
        {"file cut short", [](TBytes& b) { b.pop_back(); }, "header gives 78 bytes but only 77"},
        {"pixels cut short", [](TBytes& b) { b.pop_back(); Put32(b, 2, 77); }, "do not fit in 77 bytes"},
        {"pixels beyond the end", [](TBytes& b) { Put32(b, 10, 1000); }, "at offset 1000"},
        {"pixels inside the headers", [](TBytes& b) { Put32(b, 10, 20); }, "at offset 20"},
        {"core header", [](TBytes& b) { Put32(b, 14, 12); }, "info header has size 12"},
        {"no width", [](TBytes& b) { Put32(b, 18, 0); }, "size is 0 x 2"},
        {"negative width", [](TBytes& b) { Put32(b, 18, static_cast<uint32_t>(-3)); }, "size is -3 x 2"},
        {"no height", [](TBytes& b) { Put32(b, 22, 0); }, "size is 3 x 0"},
        {"huge", [](TBytes& b) { Put32(b, 18, 0x7FFFFFFF); }, "size is 2147483647 x 2"},
        {"two planes", [](TBytes& b) { Put16(b, 26, 2); }, "2 planes"},
        {"8 bits", [](TBytes& b) { Put16(b, 28, 8); }, "8 bits per pixel"},
        {"32 bits", [](TBytes& b) { Put16(b, 28, 32); }, "32 bits per pixel"},
        {"run-length coded", [](TBytes& b) { Put32(b, 30, 1); }, "compressed"},
    };
    for (const MalformedCase& c : cases) {
        TBytes bmp = SmallBmp(false);
        c.Spoil(bmp);
        try {
            DecodeBmp(bmp.data(), bmp.size());
            ADD_FAILURE() << c.Name << ": accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message().rfind("Bitmap image is not valid: ", 0), 0u) << c.Name << ": " << e.Message();
            EXPECT_NE(e.Message().find(c.Says), std::string::npos) << c.Name << ": " << e.Message();
        }
    }
}

}  // namespace
