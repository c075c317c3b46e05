#pragma once

#include "desktop/win32/Win32Guards.h"

#include <commctrl.h>

#include "toolkit/ImageListStore.h"

class ScopedImageList {
public:
    explicit ScopedImageList(HIMAGELIST list) : list_(list) {}
    ~ScopedImageList()
    {
        if (list_) {
            ::ImageList_Destroy(list_);
        }
    }
    ScopedImageList(const ScopedImageList&) = delete;
    ScopedImageList& operator=(const ScopedImageList&) = delete;
    HIMAGELIST Get() const { return list_; }

private:
    HIMAGELIST list_;
};

// comctl32's image list: 16-bit colour with a 1-bit mask, drawn with ImageList_Draw onto a GDI surface.
class TComctlImageListStore : public TImageListStore {
public:
    TComctlImageListStore(int32_t width, int32_t height);

    int32_t Count() const override;
    void Add(const TPixelView& image, const TMask& mask) override;
    void Draw(int32_t index, TSurface& surface, TPoint at) override;

    HIMAGELIST Handle() const { return list_.Get(); }

private:
    int32_t width_;
    int32_t height_;
    ScopedImageList list_;
};

// The factory program start on Windows puts in place.
std::unique_ptr<TImageListStore> CreateComctlImageListStore(int32_t width, int32_t height);
