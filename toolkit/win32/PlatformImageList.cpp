#include "desktop/win32/Win32Desktop.h"
#include "toolkit/OwnImageList.h"
#include "toolkit/win32/Win32ImageList.h"

std::unique_ptr<TImageListStore> CreateImageListStore(int32_t width, int32_t height, TImageListBackend backend)
{
    if (backend == TImageListBackend::Platform) {
        // comctl32 draws only where GDI does, so the simulated desktop's bitmaps get our own list.
        backend = dynamic_cast<TWin32Desktop*>(&Desktop()) ? TImageListBackend::Win32 : TImageListBackend::Sim;
    }
    if (backend == TImageListBackend::Win32) {
        return std::make_unique<TComctlImageListStore>(width, height);
    }
    return std::make_unique<TSimImageListStore>(width, height);
}
