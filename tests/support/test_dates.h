#pragma once
// Times written as calendar dates in tests.

#include "model/datetime.h"

namespace pellory::test {

// A local wall-clock time.
inline LocalTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return *encodeDateTime({y, mo, d, h, mi, s, ms});
}

// The instant whose UTC reading this is, like a feed time.
inline Instant utcAt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return sameReadingUtc(at(y, mo, d, h, mi, s, ms));
}

inline Day dayAt(int y, int mo, int d) {
    return *encodeDate(y, mo, d);
}

} // namespace pellory::test
