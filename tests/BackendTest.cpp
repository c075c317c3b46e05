#include "tests/BackendTest.h"

#if defined(_WIN32)
// comctl32's, from the Windows part of the harness.
TImageListStoreFactory Win32ImageLists();

TImageListStoreFactory ImageListsOf(const std::string& backend)
{
    return backend == "win32" ? Win32ImageLists() : nullptr;
}
#else
TImageListStoreFactory ImageListsOf(const std::string& /*backend*/) { return nullptr; }
#endif
