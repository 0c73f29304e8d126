#include "model/large_allocation.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace pellory {
namespace {

// Both kinds of block (the heap's, and a mapping aligned to huge pages whose slack is given back)
// around their edges: every byte asked for can be written and read back, and the block goes back
// without harm.
TEST(LargeAllocation, EveryByteOfEveryKindOfBlockIsUsable) {
    constexpr std::size_t kKiB = 1024;
    for (const std::size_t bytes :
         {std::size_t{0}, std::size_t{1}, 300 * kKiB + 7, 512 * kKiB - 1, 512 * kKiB,
          512 * kKiB + 1, 2048 * kKiB, 2048 * kKiB + 1, 5000 * kKiB + 3}) {
        SCOPED_TRACE(bytes);
        auto* block = static_cast<unsigned char*>(allocateLarge(bytes));
        ASSERT_NE(block, nullptr);
        std::memset(block, 0xA5, bytes);
        if (bytes > 0) {
            for (std::size_t at : {std::size_t{0}, bytes / 2, bytes - 1})
                EXPECT_EQ(block[at], 0xA5);
        }
        releaseLarge(block, bytes);
    }
}

// A list that grows from the heap into mapped blocks keeps its contents.
TEST(LargeAllocation, AGrowingListKeepsItsEntriesAcrossTheKinds) {
    std::vector<std::size_t, LargeAllocator<std::size_t>> list;
    for (std::size_t k = 0; k < 400'000; ++k)
        list.push_back(k * 3);
    for (std::size_t k = 0; k < list.size(); k += 997)
        ASSERT_EQ(list[k], k * 3);
    EXPECT_EQ(list.back(), 399'999u * 3);
}

} // namespace
} // namespace pellory
