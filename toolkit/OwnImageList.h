#pragma once

#include <vector>

#include "toolkit/ImageListStore.h"

// Our own image list, for every platform without comctl32 and for the simulated desktop. It keeps
// 16 bits a pixel as comctl32's ILC_COLOR16 lists do, so it draws the very pixels Windows draws.
class TOwnImageListStore : public TImageListStore {
public:
    TOwnImageListStore(int32_t width, int32_t height) : width_(width), height_(height) {}

    int32_t Count() const override { return static_cast<int32_t>(images_.size()); }
    void Add(const TPixelView& image, const TMask& mask) override;
    void Draw(int32_t index, TSurface& surface, TPoint at) override;

private:
    struct TImage {
        std::vector<uint16_t> Colors;
        TMask Mask;
    };
    int32_t width_;
    int32_t height_;
    std::vector<TImage> images_;
};

// The factory of our own stores, the one in place unless a platform's is.
std::unique_ptr<TImageListStore> CreateOwnImageListStore(int32_t width, int32_t height);
