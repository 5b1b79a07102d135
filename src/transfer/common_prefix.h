#pragma once
// The length of the common start of two byte ranges, eight bytes at a time: the match finders of the
// screen coders spend most of their time here.
#include "platform/win_types.h"

#include <bit>
#include <cstdint>
#include <cstring>

// How many of the first limit bytes at a and b agree.
inline int CommonPrefix(const BYTE* a, const BYTE* b, int limit)
{
    static_assert(std::endian::native == std::endian::little);
    int n = 0;
    for (; n + 8 <= limit; n += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) return n + (std::countr_zero(x ^ y) >> 3);
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}
