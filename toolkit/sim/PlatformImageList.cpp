#include "base/Exception.h"
#include "toolkit/ImageList.h"
#include "toolkit/OwnImageList.h"

// Builds without comctl32 keep every image list themselves.
std::unique_ptr<TImageListStore> CreateImageListStore(int32_t width, int32_t height, TImageListBackend backend)
{
    if (backend == TImageListBackend::Win32) {
        throw Exception("comctl32 image lists exist only in the Windows build");
    }
    return std::make_unique<TSimImageListStore>(width, height);
}
