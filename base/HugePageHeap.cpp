#include "HugePageHeap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr uintptr_t HugePage = 2u << 20;

// Every later growth of the heap asks for the reserve on top: under a tight limit on the
// process's memory that would fail allocations the limit allows, so the heap is then left alone.
bool RoomUnderLimits() {
    for (const int resource : {RLIMIT_DATA, RLIMIT_AS}) {
        rlimit limit{};
        if (getrlimit(resource, &limit) != 0)
            return false;
        if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur / 16 < HugePageHeapReserve)
            return false;
    }
    return true;
}

char* Break() {
    return static_cast<char*>(sbrk(0));
}

// Allocates small blocks until the heap grows (the padded growth comes with it), then gives
// them back; the heap keeps the room.
char* GrowHeap(char* before) {
    std::vector<void*> blocks;
    blocks.reserve(64);
    while (blocks.size() < 64 && Break() == before) {
        void* block = std::malloc(64 * 1024);
        if (block == nullptr)
            break;
        blocks.push_back(block);
    }
    char* after = Break();
    for (void* block : blocks)
        std::free(block);
    return after;
}

} // namespace

bool PreferHugePagesForHeap() {
    constexpr int reserve = static_cast<int>(HugePageHeapReserve);
    char* before = Break();
    if (before == reinterpret_cast<char*>(-1) || !RoomUnderLimits())
        return false;
    // Large blocks come from the heap too, so that they share the advised room; and freeing a
    // model must not hand the room back to the kernel, or the next load faults it in again.
    if (mallopt(M_TOP_PAD, reserve) == 0 || mallopt(M_TRIM_THRESHOLD, reserve) == 0)
        return false;
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    char* after = GrowHeap(before);
    if (after <= before)
        return false;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(before) + HugePage - 1) & ~(HugePage - 1);
    const uintptr_t last = reinterpret_cast<uintptr_t>(after) & ~(HugePage - 1);
    return last > first &&
           madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE) == 0;
}
