/*
 * Owns one block from allocateLarge and hands it back to releaseLarge together with its size. A
 * move passes the block on and leaves the source holding a null pointer and size 0.
 */
#include "persistence/large_buffer.h"

#include "model/large_allocation.h"

#include <utility>

namespace pellory {

LargeBuffer::LargeBuffer(std::size_t size)
    : data_(static_cast<char*>(allocateLarge(size))), size_(size) {}

LargeBuffer::~LargeBuffer() {
    releaseLarge(data_, size_);
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
    if (this != &other) {
        releaseLarge(data_, size_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

} // namespace pellory
