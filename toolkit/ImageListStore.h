#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/Geometry.h"
#include "base/Pixels.h"
#include "desktop/Desktop.h"

// A 1-bit mask the size of an image: set bits mark the pixels that stay transparent.
class TMask {
public:
    TMask() = default;
    TMask(int32_t width, int32_t height);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    bool Masked(int32_t x, int32_t y) const { return bits_[Index(x, y)] != 0; }
    void SetMasked(int32_t x, int32_t y, bool masked) { bits_[Index(x, y)] = masked ? 1 : 0; }

private:
    size_t Index(int32_t x, int32_t y) const { return static_cast<size_t>(y) * width_ + x; }
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint8_t> bits_;  // a byte a bit: the lists themselves keep the packed form
};

// Where an image list keeps its images: comctl32's list on Windows, our own everywhere else.
class TImageListStore {
public:
    virtual ~TImageListStore() = default;
    TImageListStore(const TImageListStore&) = delete;
    TImageListStore& operator=(const TImageListStore&) = delete;

    virtual int32_t Count() const = 0;
    // Adds one image of the list's size; colours under set mask bits do not matter.
    virtual void Add(const TPixelView& image, const TMask& mask) = 0;
    // Draws image index with its top-left corner at the given point; masked pixels leave the
    // surface as it was.
    virtual void Draw(int32_t index, TSurface& surface, TPoint at) = 0;

protected:
    TImageListStore() = default;
};

// Makes the store of a new image list of the given size.
using TImageListStoreFactory = std::unique_ptr<TImageListStore> (*)(int32_t width, int32_t height);
