#include "model/large_allocation.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

namespace pellory {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// A huge page costs about as much as a dozen 4 KiB faults here; below this it would also hold
// mostly nothing.
constexpr std::size_t kMapFrom = std::size_t{512} << 10;

std::size_t mappedSize(std::size_t bytes) {
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}
} // namespace

void* allocateLarge(std::size_t bytes) {
    if (bytes >= kMapFrom) {
        // One huge page more than needed, so that the block can start on a huge page's edge;
        // the slack at both ends goes back at once.
        const std::size_t size = mappedSize(bytes);
        void* map = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED)
            throw std::bad_alloc();
        const auto at = reinterpret_cast<std::uintptr_t>(map);
        const std::uintptr_t aligned = (at + kHugePage - 1) & ~(kHugePage - 1);
        if (aligned > at)
            ::munmap(map, aligned - at);
        if (const std::size_t tail = at + kHugePage - aligned)
            ::munmap(reinterpret_cast<void*>(aligned + size), tail);
        void* block = reinterpret_cast<void*>(aligned);
        // Only a hint: without huge pages the block works the same.
        ::madvise(block, size, MADV_HUGEPAGE);
        return block;
    }
    if (void* p = std::malloc(bytes == 0 ? 1 : bytes))
        return p;
    throw std::bad_alloc();
}

void releaseLarge(void* p, std::size_t bytes) noexcept {
    if (!p)
        return;
    if (bytes >= kMapFrom)
        ::munmap(p, mappedSize(bytes));
    else
        std::free(p);
}

} // namespace pellory
