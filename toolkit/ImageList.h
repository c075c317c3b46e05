#pragma once

#include <memory>
#include <vector>

#include "toolkit/Controls.h"
#include "toolkit/Graphics.h"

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

// The stores of the image lists made from now on: program start on Windows puts comctl32's in
// place, and a test the one of the platform it stands for. Null puts our own back.
void SetImageListStoreFactory(TImageListStoreFactory factory);

// A list of masked images of one size, kept in 16-bit colour and drawn through their masks.
class TImageList : public TComponent {
public:
    // A null factory takes the one in place.
    TImageList(TComponent* owner, int32_t width, int32_t height, TImageListStoreFactory factory = nullptr);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t Count() const { return store_->Count(); }

    // Adds an image and its mask, both of the list's size; returns the new image's index.
    int32_t Add(const TPixelView& image, const TMask& mask);
    // Draws image index at (x, y) through its mask.
    void Draw(TCanvas* canvas, int32_t x, int32_t y, int32_t index);
    // Sizes the bitmap to the images (height first, then width: a new bitmap is white) and draws
    // image index at (0, 0) through its mask.
    void GetBitmap(int32_t index, TBitmap* bitmap);

    // The platform's list, for platform code.
    TImageListStore& Store() { return *store_; }

private:
    int32_t width_;
    int32_t height_;
    std::unique_ptr<TImageListStore> store_;
};
