#include "toolkit/win32/Win32ImageList.h"

#include <vector>

#include "base/Exception.h"
#include "desktop/win32/Win32Desktop.h"

namespace {

// Room for the four walk frames, growing by as many again.
constexpr int kInitialImages = 4;
constexpr int kGrowBy = 4;

HIMAGELIST CreateList(int32_t width, int32_t height)
{
    static const bool initialised = [] {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
        return ::InitCommonControlsEx(&controls) != FALSE;
    }();
    if (!initialised) {
        throw Exception("The common controls library cannot be initialised");
    }
    HIMAGELIST list = ::ImageList_Create(width, height, ILC_COLOR16 | ILC_MASK, kInitialImages, kGrowBy);
    if (!list) {
        throw EOutOfResources("Out of system resources: an image list cannot be created");
    }
    return list;
}

}  // namespace

TComctlImageListStore::TComctlImageListStore(int32_t width, int32_t height)
    : width_(width), height_(height), list_(CreateList(width, height))
{
}

int32_t TComctlImageListStore::Count() const { return ::ImageList_GetImageCount(list_.Get()); }

void TComctlImageListStore::Add(const TPixelView& image, const TMask& mask)
{
    // The colour goes in as a 32-bit DIB selected into no DC, since comctl32 selects it into its own.
    BITMAPINFO info = TopDownInfo(width_, height_);
    void* bits = nullptr;
    ScopedGdiObject<HBITMAP> color(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!color.Get() || !bits) {
        throw EOutOfResources("Out of system resources: an image cannot be made");
    }
    // Rows of a monochrome bitmap are padded to 16 bits; the leftmost pixel is the top bit.
    const size_t maskStride = static_cast<size_t>((width_ + 15) / 16) * 2;
    std::vector<uint8_t> maskBits(maskStride * static_cast<size_t>(height_), 0);
    auto* pixels = static_cast<TColor32*>(bits);
    for (int32_t y = 0; y < height_; ++y) {
        for (int32_t x = 0; x < width_; ++x) {
            const bool masked = mask.Masked(x, y);
            // Black under the mask, as a masked draw that ORs the image over the cut-out expects.
            pixels[static_cast<size_t>(y) * width_ + x] = masked ? 0 : image.At(x, y);
            if (masked) {
                maskBits[y * maskStride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
        }
    }
    ScopedGdiObject<HBITMAP> maskBitmap(::CreateBitmap(width_, height_, 1, 1, maskBits.data()));
    if (!maskBitmap.Get()) {
        throw EOutOfResources("Out of system resources: an image mask cannot be made");
    }
    if (::ImageList_Add(list_.Get(), color.Get(), maskBitmap.Get()) < 0) {
        throw Exception("The image list cannot take another image");
    }
}

void TComctlImageListStore::Draw(int32_t index, TSurface& surface, TPoint at)
{
    auto* target = dynamic_cast<TWin32Surface*>(&surface);
    if (!target) {
        throw Exception("A comctl32 image list draws only on a GDI surface");
    }
    if (!::ImageList_Draw(list_.Get(), index, target->Dc(), at.X, at.Y, ILD_NORMAL)) {
        throw Exception("The image list cannot draw image " + std::to_string(index));
    }
}

std::unique_ptr<TImageListStore> CreateComctlImageListStore(int32_t width, int32_t height)
{
    return std::make_unique<TComctlImageListStore>(width, height);
}
