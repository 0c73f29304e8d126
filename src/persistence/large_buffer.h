#pragma once
// A block of bytes that owns itself: the text of a settings file read or about to be written
// (see model/large_allocation.h for why large ones are mapped).

#include <cstddef>

namespace pellory {

class LargeBuffer {
public:
    LargeBuffer() = default;
    // `size` bytes, not filled.
    explicit LargeBuffer(std::size_t size);
    ~LargeBuffer();
    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& other) noexcept;
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace pellory
