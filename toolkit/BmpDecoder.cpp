#include "toolkit/BmpDecoder.h"

#include <string>

#include "base/Exception.h"
#include "base/LittleEndian.h"

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
// Far beyond any art of ours, and small enough that no size computation below can overflow.
constexpr int32_t kMaxSide = 16384;

[[noreturn]] void Invalid(const std::string& why) { throw Exception("Bitmap image is not valid: " + why); }

}  // namespace

TPixelBuffer DecodeBmp(const uint8_t* data, size_t size)
{
    if (!data || size < kFileHeaderSize + kInfoHeaderSize) {
        Invalid("it holds " + std::to_string(size) + " bytes, fewer than its headers need");
    }
    if (data[0] != 'B' || data[1] != 'M') {
        Invalid("it does not begin with \"BM\"");
    }
    const uint32_t fileSize = U32(data + 2);
    if (fileSize > size) {
        Invalid("its header gives " + std::to_string(fileSize) + " bytes but only " + std::to_string(size) +
                " are there");
    }
    const uint32_t pixelOffset = U32(data + 10);
    const uint8_t* info = data + kFileHeaderSize;
    const uint32_t infoSize = U32(info);
    if (infoSize < kInfoHeaderSize || infoSize > size - kFileHeaderSize) {
        Invalid("its info header has size " + std::to_string(infoSize));
    }
    const int32_t width = I32(info + 4);
    const int32_t rawHeight = I32(info + 8);
    const uint16_t planes = U16(info + 12);
    const uint16_t bitCount = U16(info + 14);
    const uint32_t compression = U32(info + 16);
    if (width <= 0 || rawHeight == 0 || width > kMaxSide || rawHeight > kMaxSide || rawHeight < -kMaxSide) {
        Invalid("its size is " + std::to_string(width) + " x " + std::to_string(rawHeight));
    }
    if (planes != 1) {
        Invalid("it has " + std::to_string(planes) + " planes");
    }
    if (bitCount != 24) {
        Invalid(std::to_string(bitCount) + " bits per pixel, only 24 are read");
    }
    if (compression != 0) {
        Invalid("it is compressed (method " + std::to_string(compression) + ")");
    }
    const bool bottomUp = rawHeight > 0;
    const int32_t height = bottomUp ? rawHeight : -rawHeight;
    // Rows are padded to four bytes.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    const size_t pixelBytes = stride * static_cast<size_t>(height);
    if (pixelOffset < kFileHeaderSize + infoSize) {
        Invalid("its pixels at offset " + std::to_string(pixelOffset) + " overlap its headers");
    }
    if (pixelOffset > size || size - pixelOffset < pixelBytes) {
        Invalid("its " + std::to_string(pixelBytes) + " bytes of pixels at offset " + std::to_string(pixelOffset) +
                " do not fit in " + std::to_string(size) + " bytes");
    }

    TPixelBuffer out(width, height);
    const TPixelView view = out.View();
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = data + pixelOffset + stride * static_cast<size_t>(bottomUp ? height - 1 - y : y);
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* bgr = row + static_cast<size_t>(x) * 3;
            view.At(x, y) = Rgb(bgr[2], bgr[1], bgr[0]);
        }
    }
    return out;
}
