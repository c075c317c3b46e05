#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/LittleEndian.h"
#include "toolkit/IcoDecoder.h"

namespace {

using TBytes = std::vector<uint8_t>;


// A 3 x 2 icon, one pixel transparent, its two colours left of the odd pixel out: every depth can
// hold it, and rows of 3 pixels need padding at each depth.
constexpr int32_t kW = 3;
constexpr int32_t kH = 2;
const TColor32 kColors[kH][kW] = {{Rgb(200, 10, 20), Rgb(0, 0, 0), Rgb(200, 10, 20)},
                                  {Rgb(0, 0, 0), Rgb(200, 10, 20), Rgb(0, 0, 0)}};
const bool kTransparent[kH][kW] = {{false, false, true}, {false, false, false}};

// The icon file at one depth: directory, bitmap header, palette, bottom-up colour rows, mask rows.
TBytes MakeIco(uint16_t bitCount, bool withAlpha = false)
{
    const std::vector<TColor32> palette = {Rgb(0, 0, 0), Rgb(200, 10, 20)};
    const size_t paletteSize = bitCount <= 8 ? palette.size() : 0;
    const size_t colorStride = (kW * bitCount + 31) / 32 * 4;
    const size_t maskStride = 4;
    const size_t imageSize = 40 + paletteSize * 4 + (colorStride + maskStride) * kH;
    TBytes b(6 + 16 + imageSize, 0);
    Put16(b, 2, 1);
    Put16(b, 4, 1);
    b[6] = kW;
    b[7] = kH;
    Put16(b, 6 + 4, 1);
    Put16(b, 6 + 6, bitCount);
    Put32(b, 6 + 8, static_cast<uint32_t>(imageSize));
    Put32(b, 6 + 12, 22);
    const size_t info = 22;
    Put32(b, info, 40);
    Put32(b, info + 4, kW);
    Put32(b, info + 8, kH * 2);
    Put16(b, info + 12, 1);
    Put16(b, info + 14, bitCount);
    Put32(b, info + 32, static_cast<uint32_t>(paletteSize));
    for (size_t i = 0; i < paletteSize; ++i) {
        b[info + 40 + i * 4] = BlueOf(palette[i]);
        b[info + 40 + i * 4 + 1] = GreenOf(palette[i]);
        b[info + 40 + i * 4 + 2] = RedOf(palette[i]);
    }
    const size_t colors = info + 40 + paletteSize * 4;
    const size_t mask = colors + colorStride * kH;
    for (int32_t y = 0; y < kH; ++y) {
        uint8_t* row = &b[colors + colorStride * static_cast<size_t>(kH - 1 - y)];
        // Padding that a decoder reading it as pixels would show.
        std::fill(row, row + colorStride, 0xFF);
        for (int32_t x = 0; x < kW; ++x) {
            const TColor32 c = kColors[y][x];
            if (bitCount <= 8) {
                const size_t index = static_cast<size_t>(std::find(palette.begin(), palette.end(), c) - palette.begin());
                const size_t bit = static_cast<size_t>(x) * bitCount;
                const unsigned shift = 8 - bitCount - bit % 8;
                row[bit / 8] = static_cast<uint8_t>((row[bit / 8] & ~(((1u << bitCount) - 1) << shift)) | (index << shift));
            } else {
                uint8_t* p = row + static_cast<size_t>(x) * (bitCount / 8);
                p[0] = BlueOf(c);
                p[1] = GreenOf(c);
                p[2] = RedOf(c);
                if (bitCount == 32) {
                    p[3] = withAlpha ? (kTransparent[y][x] ? 0 : 0xFF) : 0;
                }
            }
            // With real alpha the mask is ignored, so here it says the opposite.
            const bool masked = withAlpha ? !kTransparent[y][x] : kTransparent[y][x];
            if (masked) {
                b[mask + maskStride * static_cast<size_t>(kH - 1 - y) + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
        }
    }
    return b;
}

struct TDepthCase {
    uint16_t BitCount;
    bool WithAlpha;
};

TEST(IcoDecoder, EveryDepthGivesTheSamePixelsAndTransparency)
{
    const TDepthCase cases[] = {{1, false}, {4, false}, {8, false}, {24, false}, {32, false}, {32, true}};
    for (const TDepthCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.BitCount) + (c.WithAlpha ? " bits with alpha" : " bits with a mask"));
        const TBytes file = MakeIco(c.BitCount, c.WithAlpha);
        const std::vector<TIconImage> images = DecodeIco(file.data(), file.size());
        ASSERT_EQ(images.size(), 1u);
        const TPixelBuffer& argb = images[0].Argb;
        ASSERT_EQ(argb.Width(), kW);
        ASSERT_EQ(argb.Height(), kH);
        for (int32_t y = 0; y < kH; ++y) {
            for (int32_t x = 0; x < kW; ++x) {
                const uint32_t expected = kTransparent[y][x] ? 0u : 0xFF000000u | kColors[y][x];
                if (kTransparent[y][x] && c.WithAlpha) {
                    // Alpha 0 keeps its colour; only the alpha says it is not shown.
                    EXPECT_EQ(argb.At(x, y) >> 24, 0u) << "pixel " << Point(x, y);
                } else {
                    EXPECT_EQ(argb.At(x, y), expected) << "pixel " << Point(x, y) << std::hex << " is " << argb.At(x, y);
                }
            }
        }
    }
}

struct TBrokenCase {
    const char* Name;
    std::function<void(TBytes&)> Break;
    const char* Says;
};

TEST(IcoDecoder, RefusesWhatItCannotReadSayingWhy)
{
    const TBrokenCase cases[] = {
        {"cut inside the directory", [](TBytes& b) { b.resize(4); }, "fewer than its header needs"},
        {"a cursor file", [](TBytes& b) { Put16(b, 2, 2); }, "does not begin as an icon file"},
        {"no image", [](TBytes& b) { Put16(b, 4, 0); }, "holds no image"},
        {"more entries than bytes", [](TBytes& b) { Put16(b, 4, 9); }, "directory entries do not fit"},
        {"image past the end", [](TBytes& b) { Put32(b, 18, 400); }, "does not fit"},
        {"PNG inside", [](TBytes& b) { b[22] = 0x89, b[23] = 'P', b[24] = 'N', b[25] = 'G'; }, "PNG-compressed"},
        {"16 bits per pixel", [](TBytes& b) { Put16(b, 22 + 14, 16); }, "16 bits per pixel"},
        {"run-length compressed", [](TBytes& b) { Put32(b, 22 + 16, 2); }, "compressed (method 2)"},
        {"colour index beyond the palette", [](TBytes& b) { Put32(b, 22 + 32, 1); }, "uses colour 1 of 1"},
        {"cut in the mask", [](TBytes& b) { Put32(b, 14, static_cast<uint32_t>(b.size() - 22 - 1)); },
         "needs"},
    };
    for (const TBrokenCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TBytes file = MakeIco(4);
        c.Break(file);
        try {
            DecodeIco(file.data(), file.size());
            ADD_FAILURE() << "decoded";
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
        }
    }
}

}  // namespace
