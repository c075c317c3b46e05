#include "toolkit/ImageListStore.h"

TMask::TMask(int32_t width, int32_t height)
    : width_(width > 0 ? width : 0),
      height_(height > 0 ? height : 0),
      bits_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0)
{
}
