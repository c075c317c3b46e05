#include "toolkit/IcoDecoder.h"

#include <string>

#include "base/Exception.h"
#include "base/LittleEndian.h"

namespace {

constexpr size_t kDirSize = 6;
constexpr size_t kEntrySize = 16;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr int32_t kMaxSide = 1024;

[[noreturn]] void Invalid(const std::string& why) { throw Exception("Icon file is not valid: " + why); }

size_t Stride(int32_t width, uint32_t bitCount) { return (static_cast<size_t>(width) * bitCount + 31) / 32 * 4; }

TIconImage DecodeImage(const uint8_t* image, size_t size, size_t index)
{
    const std::string which = "image " + std::to_string(index) + " ";
    if (size >= 8 && image[0] == 0x89 && image[1] == 'P' && image[2] == 'N' && image[3] == 'G') {
        Invalid(which + "is PNG-compressed, only bitmaps are read");
    }
    if (size < kInfoHeaderSize || U32(image) < kInfoHeaderSize || U32(image) > size) {
        Invalid(which + "has no bitmap header");
    }
    const uint32_t infoSize = U32(image);
    const auto width = static_cast<int32_t>(U32(image + 4));
    const auto doubleHeight = static_cast<int32_t>(U32(image + 8));
    const uint16_t bitCount = U16(image + 14);
    const uint32_t compression = U32(image + 16);
    // The header counts the colour rows and the mask rows together.
    const int32_t height = doubleHeight / 2;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || doubleHeight % 2 != 0) {
        Invalid(which + "is " + std::to_string(width) + " x " + std::to_string(doubleHeight) + " (colour and mask)");
    }
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) {
        Invalid(which + "has " + std::to_string(bitCount) + " bits per pixel");
    }
    if (compression != 0) {
        Invalid(which + "is compressed (method " + std::to_string(compression) + ")");
    }
    const size_t paletteSize = bitCount <= 8 ? (U32(image + 32) ? U32(image + 32) : 1u << bitCount) : 0;
    if (bitCount <= 8 && paletteSize > (1u << bitCount)) {
        Invalid(which + "has " + std::to_string(paletteSize) + " colours for " + std::to_string(bitCount) + " bits");
    }
    const size_t colorStride = Stride(width, bitCount);
    const size_t maskStride = Stride(width, 1);
    const size_t colorOffset = infoSize + paletteSize * 4;
    const size_t maskOffset = colorOffset + colorStride * static_cast<size_t>(height);
    const size_t needed = maskOffset + maskStride * static_cast<size_t>(height);
    if (needed > size) {
        Invalid(which + "needs " + std::to_string(needed) + " bytes but has " + std::to_string(size));
    }
    const uint8_t* palette = image + infoSize;
    TIconImage out{TPixelBuffer(width, height)};
    const TPixelView view = out.Argb.View();
    bool anyAlpha = false;
    for (int32_t y = 0; y < height; ++y) {
        // Rows are stored bottom-up.
        const uint8_t* row = image + colorOffset + colorStride * static_cast<size_t>(height - 1 - y);
        for (int32_t x = 0; x < width; ++x) {
            uint32_t argb = 0;
            if (bitCount <= 8) {
                const size_t bit = static_cast<size_t>(x) * bitCount;
                const unsigned shift = 8 - bitCount - bit % 8;
                const size_t i = (row[bit / 8] >> shift) & ((1u << bitCount) - 1);
                if (i >= paletteSize) {
                    Invalid(which + "uses colour " + std::to_string(i) + " of " + std::to_string(paletteSize));
                }
                const uint8_t* bgr = palette + i * 4;
                argb = 0xFF000000u | Rgb(bgr[2], bgr[1], bgr[0]);
            } else {
                const uint8_t* p = row + static_cast<size_t>(x) * (bitCount / 8);
                const uint32_t alpha = bitCount == 32 ? p[3] : 0xFF;
                anyAlpha = anyAlpha || (bitCount == 32 && alpha != 0);
                argb = (alpha << 24) | Rgb(p[2], p[1], p[0]);
            }
            view.At(x, y) = argb;
        }
    }
    // A 32-bit image whose alpha is all zero is an old one that relies on its mask like the others.
    if (!anyAlpha) {
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* mask = image + maskOffset + maskStride * static_cast<size_t>(height - 1 - y);
            for (int32_t x = 0; x < width; ++x) {
                const bool transparent = (mask[x / 8] >> (7 - x % 8)) & 1;
                view.At(x, y) = transparent ? 0 : (view.At(x, y) | 0xFF000000u);
            }
        }
    }
    return out;
}

}  // namespace

std::vector<TIconImage> DecodeIco(const uint8_t* data, size_t size)
{
    if (!data || size < kDirSize) {
        Invalid("it holds " + std::to_string(size) + " bytes, fewer than its header needs");
    }
    if (U16(data) != 0 || U16(data + 2) != 1) {
        Invalid("it does not begin as an icon file does");
    }
    const size_t count = U16(data + 4);
    if (count == 0) {
        Invalid("it holds no image");
    }
    if (size < kDirSize + count * kEntrySize) {
        Invalid("its " + std::to_string(count) + " directory entries do not fit in " + std::to_string(size) +
                " bytes");
    }
    std::vector<TIconImage> images;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + kDirSize + i * kEntrySize;
        const uint32_t bytes = U32(entry + 8);
        const uint32_t offset = U32(entry + 12);
        if (offset > size || size - offset < bytes) {
            Invalid("image " + std::to_string(i) + " at offset " + std::to_string(offset) + " with " +
                    std::to_string(bytes) + " bytes does not fit in " + std::to_string(size) + " bytes");
        }
        images.push_back(DecodeImage(data + offset, bytes, i));
    }
    return images;
}
