#include "persistence/large_buffer.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace pellory {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this a huge page would mostly hold nothing.
constexpr std::size_t kMapFrom = std::size_t{512} << 10;
} // namespace

LargeBuffer::LargeBuffer(std::size_t size) : size_(size) {
    if (size >= kMapFrom) {
        // One huge page more than needed, so that the buffer can start on a huge page's edge.
        const std::size_t span = (size + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
        void* map =
            ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map != MAP_FAILED) {
            const auto at = reinterpret_cast<std::uintptr_t>(map);
            const std::uintptr_t aligned = (at + kHugePage - 1) & ~(kHugePage - 1);
            data_ = reinterpret_cast<char*>(aligned);
            // Only a hint: without huge pages the buffer works the same.
            ::madvise(data_, span - (aligned - at), MADV_HUGEPAGE);
            mapped_ = map;
            mappedSize_ = span;
            return;
        }
    }
    data_ = new char[size == 0 ? 1 : size];
}

LargeBuffer::~LargeBuffer() {
    release();
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, nullptr)),
      mappedSize_(std::exchange(other.mappedSize_, 0)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, nullptr);
        mappedSize_ = std::exchange(other.mappedSize_, 0);
    }
    return *this;
}

void LargeBuffer::release() {
    if (mapped_)
        ::munmap(mapped_, mappedSize_);
    else
        delete[] data_;
    data_ = nullptr;
    mapped_ = nullptr;
    size_ = mappedSize_ = 0;
}

} // namespace pellory
