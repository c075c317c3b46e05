#pragma once

#include <memory>
#include <vector>

#include "toolkit/Controls.h"
#include "toolkit/Graphics.h"
#include "toolkit/ImageListStore.h"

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
