#pragma once

#include <cstddef>
#include <new>

// Memory for a few objects of a kind that a tick makes and frees again, kept from one to the next
// so that making them allocates nothing; beyond Count live at once, or for a larger object, the
// heap serves as usual. Used through a class's own operator new and delete.
template <std::size_t Size, std::size_t Count>
class TKeptSlots {
public:
    void* Allocate(std::size_t size)
    {
        if (size <= Size) {
            for (std::size_t i = 0; i < Count; ++i) {
                if (!taken_[i]) {
                    taken_[i] = true;
                    return slots_[i].Bytes;
                }
            }
        }
        return ::operator new(size);
    }

    void Free(void* p) noexcept
    {
        for (std::size_t i = 0; i < Count; ++i) {
            if (p == slots_[i].Bytes) {
                taken_[i] = false;
                return;
            }
        }
        ::operator delete(p);
    }

private:
    struct alignas(std::max_align_t) TSlot {
        unsigned char Bytes[Size];
    };
    TSlot slots_[Count];
    bool taken_[Count] = {};
};
