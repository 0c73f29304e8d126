#pragma once
// Scratch memory for the text of a settings file about to be written. A large one is mapped
// where transparent huge pages can back it: one page fault per 2 MiB instead of one per 4 KiB,
// which on a virtual machine costs more than filling the memory does.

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
    void release();

    char* data_ = nullptr;
    std::size_t size_ = 0;
    void* mapped_ = nullptr; // the whole mapping, when mapped; else data_ is from new[]
    std::size_t mappedSize_ = 0;
};

} // namespace pellory
