#include "desktop/RectListRegion.h"

#include <utility>

#include "desktop/KeptSlots.h"

namespace {

// Room for the regions of one tick and a few more.
constexpr size_t keptRegions = 4;
TKeptSlots<96, keptRegions> regionSlots;

std::vector<TRect> keptLists[keptRegions];
size_t keptListCount = 0;

std::vector<TRect> TakeKeptList()
{
    if (keptListCount == 0) {
        return {};
    }
    return std::move(keptLists[--keptListCount]);
}

void KeepList(std::vector<TRect> list)
{
    if (keptListCount < keptRegions && list.capacity() > 0) {
        keptLists[keptListCount++] = std::move(list);
    }
}

}  // namespace

TRectListRegion::TRectListRegion(const TRect& r) : area_(r, TakeKeptList()) {}

TRectListRegion::~TRectListRegion() { KeepList(area_.ReleaseStorage()); }

void* TRectListRegion::operator new(std::size_t size) { return regionSlots.Allocate(size); }

void TRectListRegion::operator delete(void* p) noexcept { regionSlots.Free(p); }
