#pragma once
// Time values written as calendar dates in tests.

#include "model/datetime.h"

namespace pellory::test {

inline TDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return *encodeDateTime({y, mo, d, h, mi, s, ms});
}

} // namespace pellory::test
