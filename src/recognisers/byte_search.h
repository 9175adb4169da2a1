// Searches through the header for the recognisers whose loops walk it in
// search of a few byte values: each returns the position of the next byte of
// interest, so the loop can jump there instead of looking at every byte in
// between. Where the processor has SSE2 they look at 16 bytes at a time; on
// other targets they look at one byte at a time, with the same results.
//
// Every search covers [from, to) and answers the first position in it whose
// byte is of interest, or max(from, to) when there is none. The caller keeps
// 0 <= from and to <= h.size(): nothing at or beyond to is read.
#pragma once

#include <cstdint>
#include <cstring>

#include "frame/context.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plx::search {

#if defined(__SSE2__)
using Block = __m128i;
inline Block Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline Block Splat(std::uint8_t v) { return _mm_set1_epi8(static_cast<char>(v)); }
inline Block Equal(Block v, std::uint8_t b) { return _mm_cmpeq_epi8(v, Splat(b)); }
inline Block Or(Block a, Block b) { return _mm_or_si128(a, b); }
inline Block And(Block a, Block b) { return _mm_and_si128(a, b); }
inline Block AndNot(Block notThis, Block b) { return _mm_andnot_si128(notThis, b); }
// Bytes of at most limit (unsigned).
inline Block AtMost(Block v, std::uint8_t limit) { return _mm_cmpeq_epi8(_mm_min_epu8(v, Splat(limit)), v); }
// Bytes of at least limit (unsigned).
inline Block AtLeast(Block v, std::uint8_t limit) { return _mm_cmpeq_epi8(_mm_max_epu8(v, Splat(limit)), v); }
// Bytes 0x80 and above: their top bit is the mask already.
inline Block High(Block v) { return v; }
inline int Mask(Block m) { return _mm_movemask_epi8(m); }
#endif

// The first position k in [from, to) where matchesAt(p, k) holds, p being
// the header's bytes; where SSE2 is there, blockAt(p + k) marks the same
// positions among the 16 from k in the top bit of each lane. Both may look
// at bytes around k as far as the caller's bounds allow.
template <typename BlockAt, typename MatchesAt>
inline std::int32_t FindFirstAt(const HeaderView h, std::int32_t from, std::int32_t to, BlockAt blockAt,
                                MatchesAt matchesAt) {
    const std::uint8_t* p = h.data();
    std::int32_t k = from;
#if defined(__SSE2__)
    constexpr std::int32_t kStride = 64;
    for (; k + kStride <= to; k += kStride) {
        const Block m0 = blockAt(p + k);
        const Block m1 = blockAt(p + k + 16);
        const Block m2 = blockAt(p + k + 32);
        const Block m3 = blockAt(p + k + 48);
        if (Mask(Or(Or(m0, m1), Or(m2, m3))) == 0) continue;
        const std::uint64_t mask = static_cast<std::uint64_t>(static_cast<std::uint16_t>(Mask(m0))) |
                                   (static_cast<std::uint64_t>(static_cast<std::uint16_t>(Mask(m1))) << 16) |
                                   (static_cast<std::uint64_t>(static_cast<std::uint16_t>(Mask(m2))) << 32) |
                                   (static_cast<std::uint64_t>(static_cast<std::uint16_t>(Mask(m3))) << 48);
        return k + __builtin_ctzll(mask);
    }
    for (; k + 16 <= to; k += 16) {
        const int mask = Mask(blockAt(p + k));
        if (mask != 0) return k + __builtin_ctz(static_cast<unsigned>(mask));
    }
#else
    (void)blockAt;
#endif
    for (; k < to; ++k) {
        if (matchesAt(p, k)) return k;
    }
    return k;
}

// The first position in [from, to) whose byte satisfies byteMatches; where
// SSE2 is there, blockMatches marks the same bytes of a 16-byte block in the
// top bit of each of its lanes.
template <typename BlockMatches, typename ByteMatches>
inline std::int32_t FindFirst(const HeaderView h, std::int32_t from, std::int32_t to, BlockMatches blockMatches,
                              ByteMatches byteMatches) {
#if defined(__SSE2__)
    const auto blockAt = [&blockMatches](const std::uint8_t* at) { return blockMatches(Load(at)); };
#else
    const auto blockAt = nullptr;
#endif
    return FindFirstAt(h, from, to, blockAt, [&byteMatches](const std::uint8_t* p, std::int32_t k) {
        return byteMatches(p[k]);
    });
}

// The next byte equal to a.
inline std::int32_t FindByte(const HeaderView h, std::int32_t from, std::int32_t to, std::uint8_t a) {
    if (from >= to) return from;
    const void* at = std::memchr(h.data() + from, a, static_cast<std::size_t>(to - from));
    return at == nullptr ? to : static_cast<std::int32_t>(static_cast<const std::uint8_t*>(at) - h.data());
}

// The next byte equal to a or b.
inline std::int32_t FindEitherByte(const HeaderView h, std::int32_t from, std::int32_t to, std::uint8_t a,
                                   std::uint8_t b) {
#if defined(__SSE2__)
    const auto block = [a, b](Block v) { return Or(Equal(v, a), Equal(v, b)); };
#else
    const auto block = nullptr;
#endif
    return FindFirst(h, from, to, block, [a, b](std::uint8_t c) { return c == a || c == b; });
}

// The next byte equal to a, b or c.
inline std::int32_t FindAnyOfThree(const HeaderView h, std::int32_t from, std::int32_t to, std::uint8_t a,
                                   std::uint8_t b, std::uint8_t c) {
#if defined(__SSE2__)
    const auto block = [a, b, c](Block v) { return Or(Or(Equal(v, a), Equal(v, b)), Equal(v, c)); };
#else
    const auto block = nullptr;
#endif
    return FindFirst(h, from, to, block, [a, b, c](std::uint8_t x) { return x == a || x == b || x == c; });
}

// The next byte of 0x80 or above.
inline std::int32_t FindHighByte(const HeaderView h, std::int32_t from, std::int32_t to) {
#if defined(__SSE2__)
    const auto block = [](Block v) { return High(v); };
#else
    const auto block = nullptr;
#endif
    return FindFirst(h, from, to, block, [](std::uint8_t c) { return c >= 0x80; });
}

// The next byte of at least limit.
inline std::int32_t FindAtLeast(const HeaderView h, std::int32_t from, std::int32_t to, std::uint8_t limit) {
#if defined(__SSE2__)
    const auto block = [limit](Block v) { return AtLeast(v, limit); };
#else
    const auto block = nullptr;
#endif
    return FindFirst(h, from, to, block, [limit](std::uint8_t c) { return c >= limit; });
}

// The next byte below 0x20 other than except.
inline std::int32_t FindControlExcept(const HeaderView h, std::int32_t from, std::int32_t to, std::uint8_t except) {
#if defined(__SSE2__)
    const auto block = [except](Block v) { return AndNot(Equal(v, except), AtMost(v, 0x1F)); };
#else
    const auto block = nullptr;
#endif
    return FindFirst(h, from, to, block, [except](std::uint8_t c) { return c < 0x20 && c != except; });
}

// The next byte equal to a, or below 0x20 (a control).
inline std::int32_t FindByteOrControl(const HeaderView h, std::int32_t from, std::int32_t to, std::uint8_t a) {
#if defined(__SSE2__)
    const auto block = [a](Block v) { return Or(Equal(v, a), AtMost(v, 0x1F)); };
#else
    const auto block = nullptr;
#endif
    return FindFirst(h, from, to, block, [a](std::uint8_t c) { return c == a || c < 0x20; });
}

// The next position k where byte k is single, or bytes k and k + 1 are both
// pair. Byte to is read as the partner of byte to - 1: the caller keeps
// to < h.size().
inline std::int32_t FindByteOrPair(const HeaderView h, std::int32_t from, std::int32_t to, std::uint8_t single,
                                   std::uint8_t pair) {
#if defined(__SSE2__)
    const auto blockAt = [single, pair](const std::uint8_t* at) {
        const Block v = Load(at);
        return Or(Equal(v, single), And(Equal(v, pair), Equal(Load(at + 1), pair)));
    };
#else
    const auto blockAt = nullptr;
#endif
    return FindFirstAt(h, from, to, blockAt, [single, pair](const std::uint8_t* p, std::int32_t k) {
        return p[k] == single || (p[k] == pair && p[k + 1] == pair);
    });
}

// How many positions k in [from, to) hold a followed by b. Byte to is read
// as the partner of byte to - 1: the caller keeps to < h.size().
inline std::int32_t CountPairs(const HeaderView h, std::int32_t from, std::int32_t to, std::uint8_t a,
                               std::uint8_t b) {
    const std::uint8_t* p = h.data();
    std::int32_t k = from;
    std::int32_t count = 0;
#if defined(__SSE2__)
    for (; k + 16 <= to; k += 16) {
        const int mask = Mask(And(Equal(Load(p + k), a), Equal(Load(p + k + 1), b)));
        if (mask != 0) count += __builtin_popcount(static_cast<unsigned>(mask));
    }
#endif
    for (; k < to; ++k) {
        if (p[k] == a && p[k + 1] == b) ++count;
    }
    return count;
}

// The next position k where byte k is value and byte k - 1 is 0x80 or
// above. The caller keeps 1 <= from.
inline std::int32_t FindByteAfterHighByte(const HeaderView h, std::int32_t from, std::int32_t to,
                                          std::uint8_t value) {
#if defined(__SSE2__)
    const auto blockAt = [value](const std::uint8_t* at) { return And(Equal(Load(at), value), High(Load(at - 1))); };
#else
    const auto blockAt = nullptr;
#endif
    return FindFirstAt(h, from, to, blockAt, [value](const std::uint8_t* p, std::int32_t k) {
        return p[k] == value && p[k - 1] >= 0x80;
    });
}

}  // namespace plx::search
