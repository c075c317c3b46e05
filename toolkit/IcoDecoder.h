#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Pixels.h"

// One image of an icon file, its pixels as 0xAARRGGBB words: alpha 0 where the icon is transparent.
struct TIconImage {
    TPixelBuffer Argb;
};

// Decodes a Windows icon file held in memory: every image in it, each uncompressed with 1, 4, 8, 24
// or 32 bits per pixel, its transparency from the AND mask or, at 32 bits, from its alpha. Anything
// else, or a file cut short, raises an Exception saying what is wrong.
std::vector<TIconImage> DecodeIco(const uint8_t* data, size_t size);
