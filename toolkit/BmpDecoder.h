#pragma once

#include <cstddef>
#include <cstdint>

#include "base/Pixels.h"

// Decodes a Windows BMP file held in memory: uncompressed 24 bits per pixel, bottom-up or top-down,
// the format the frame art is kept in. Anything else, or a file cut short, raises an Exception
// saying what is wrong.
TPixelBuffer DecodeBmp(const uint8_t* data, size_t size);
