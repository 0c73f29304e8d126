#pragma once
// Memory for large arrays (a file's text, its lines, the event cache). From 512 KiB up it is
// mapped where transparent huge pages can back it: one page fault per 2 MiB instead of one per
// 4 KiB, which on a virtual machine costs more than filling the memory does. Smaller requests
// go to the heap.

#include <cstddef>
#include <new>

namespace pellory {

// `bytes` bytes, not filled; throws std::bad_alloc. Give the same size back to releaseLarge.
void* allocateLarge(std::size_t bytes);
void releaseLarge(void* p, std::size_t bytes) noexcept;

// For std::vector and friends.
template <typename T> struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <typename U> LargeAllocator(const LargeAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(allocateLarge(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { releaseLarge(p, n * sizeof(T)); }
    template <typename U> bool operator==(const LargeAllocator<U>&) const noexcept { return true; }
};

} // namespace pellory
