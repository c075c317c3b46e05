#include "toolkit/ImageList.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "toolkit/OwnImageList.h"

namespace {

int32_t CheckedSide(int32_t side)
{
    if (side <= 0) {
        throw Exception(Format("Invalid image size %d", side));
    }
    return side;
}

TImageListStoreFactory factoryInPlace = CreateOwnImageListStore;

}  // namespace

void SetImageListStoreFactory(TImageListStoreFactory factory)
{
    factoryInPlace = factory ? factory : CreateOwnImageListStore;
}

TImageList::TImageList(TComponent* owner, int32_t width, int32_t height, TImageListStoreFactory factory)
    : TComponent(owner),
      width_(CheckedSide(width)),
      height_(CheckedSide(height)),
      store_((factory ? factory : factoryInPlace)(width_, height_))
{
}

int32_t TImageList::Add(const TPixelView& image, const TMask& mask)
{
    if (image.Width != width_ || image.Height != height_ || mask.Width() != width_ || mask.Height() != height_) {
        throw Exception(Format("Invalid image size: %d x %d with a %d x %d mask for a list of %d x %d", image.Width,
                               image.Height, mask.Width(), mask.Height(), width_, height_));
    }
    store_->Add(image, mask);
    return store_->Count() - 1;
}

void TImageList::Draw(TCanvas* canvas, int32_t x, int32_t y, int32_t index)
{
    if (index < 0 || index >= Count()) {
        throw Exception(Format("List index out of bounds (%d)", index));
    }
    if (!canvas || !canvas->Handle()) {
        throw Exception("Canvas does not allow drawing");
    }
    store_->Draw(index, *canvas->Handle(), Point(x, y));
}

void TImageList::GetBitmap(int32_t index, TBitmap* bitmap)
{
    if (!bitmap) {
        return;
    }
    bitmap->SetHeight(height_);
    bitmap->SetWidth(width_);
    Draw(bitmap->Canvas(), 0, 0, index);
}
