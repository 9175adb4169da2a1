/* SPDX-License-Identifier: BSD-2-Clause */
// Searches through the header for the recognisers whose loops walk it in
// search of a few byte values: each returns the position of the next byte of
// interest, so the loop can jump there instead of looking at every byte in
// between. Where the processor has SSE2 they look at 16 bytes at a time,
// and the kernels written over a block-ops type (RunWidest) at 32 where it
// also has AVX2; on other targets they look at one byte at a time, with the
// same results. This header is the one place that holds processor-specific
// code: recognisers build their block tests from the operations below.
//
// Every search covers [from, to) and answers the first position in it whose
// byte is of interest, or max(from, to) when there is none. The caller keeps
// 0 <= from and to <= h.size(): nothing at or beyond to is read. A search
// whose test also looks at the byte before a position, or at bytes behind
// it, says so, and its caller keeps from and to as much further inside.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "frame/context.h"

// SSE2 is the 32-bit Windows DLL's baseline (cmake/mingw-i686.cmake turns
// it on): built without it, the DLL would run the byte loops unnoticed.
// (MSVC says so in _M_IX86_FP rather than __SSE2__.)
#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86)) && !defined(__SSE2__) && \
    !(defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#error "32-bit Windows builds need SSE2 (-msse2): it is the DLL's baseline"
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#define PELLUX_SCAN_BLOCKS 1
#endif

// 32-byte blocks where the processor has AVX2, chosen when the library
// first asks: 64-bit x86 with GCC, whose target attribute compiles one
// function for AVX2 in a build for the SSE2 baseline, and whose flatten
// attribute inlines a kernel into it whole. (Not with clang: its flatten,
// as of clang 14, inlines only the calls written in the function itself,
// and the rest of the kernel stays calls to the AVX2 operations, several
// times slower than the 16-byte blocks. Not with GCC for 64-bit Windows:
// it does not realign the stack for 32-byte spills; the 32-bit DLL is no
// 64-bit x86 in the first place.) A build with PELLUX_NO_WIDE_SCANS (cmake
// -DPELLUX_WIDE_SCANS=OFF) takes the 16-byte blocks everywhere, so their
// answers can be checked on an AVX2 machine.
#if defined(PELLUX_SCAN_BLOCKS) && defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(_WIN32) && !defined(PELLUX_NO_WIDE_SCANS)
#include <immintrin.h>
#define PELLUX_SCAN_WIDE_BLOCKS 1
#endif

namespace plx {
namespace search {

#if defined(PELLUX_SCAN_BLOCKS)
constexpr std::int32_t kBlockBytes = 16;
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
// limit - v in the lanes whose byte v is below limit, 0 in the others: not
// a mask, but one instruction, for a test of whether any lane is below.
inline Block BelowBy(Block v, std::uint8_t limit) { return _mm_subs_epu8(Splat(limit), v); }
// Whether any lane is not 0.
inline bool AnyNonZero(Block v) { return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) != 0xFFFF; }
// Bytes from low to high (unsigned, low <= high): moved down by low, the
// range starts at 0 and everything below it wraps above it.
inline Block InRange(Block v, std::uint8_t low, std::uint8_t high) {
    return AtMost(_mm_sub_epi8(v, Splat(low)), static_cast<std::uint8_t>(high - low));
}
// Bytes 0x80 and above: their top bit is the mask already.
inline Block High(Block v) { return v; }
// Every bit of a lane set where the byte is 0x80 or above.
inline Block HighLanes(Block v) { return _mm_cmplt_epi8(v, _mm_setzero_si128()); }
// The larger byte of each lane (unsigned).
inline Block Max(Block a, Block b) { return _mm_max_epu8(a, b); }
// The smaller byte of each lane (unsigned).
inline Block Min(Block a, Block b) { return _mm_min_epu8(a, b); }
inline Block Zero() { return _mm_setzero_si128(); }
inline int Mask(Block m) { return _mm_movemask_epi8(m); }
// A block's marks as the low 16 bits of a wider mask.
inline std::uint64_t Lanes(Block m) { return static_cast<std::uint16_t>(Mask(m)); }
// The block's bytes in memory order.
inline void Store(Block v, std::uint8_t (&out)[kBlockBytes]) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v); }

// Byte counters, one per lane: Count adds one to each lane where marks (a
// comparison's result, all bits set) is set; a lane holds at most 255, so
// the caller takes the Sum before that many blocks have been counted.
inline Block Count(Block counters, Block marks) { return _mm_sub_epi8(counters, marks); }
inline std::int32_t Sum(Block counters) {
    const __m128i halves = _mm_sad_epu8(counters, _mm_setzero_si128());
    return _mm_cvtsi128_si32(halves) + _mm_cvtsi128_si32(_mm_srli_si128(halves, 8));
}
constexpr std::int32_t kMaxBlocksPerSum = 255;

// What blockAt marks among the 64 bytes from at, as bits from at; 0 when
// nothing is marked, found with one test of the four blocks together.
template <typename BlockAt>
inline std::uint64_t MarksOf64(BlockAt blockAt, const std::uint8_t* at) {
    const Block m0 = blockAt(at);
    const Block m1 = blockAt(at + 16);
    const Block m2 = blockAt(at + 32);
    const Block m3 = blockAt(at + 48);
    if (Mask(Or(Or(m0, m1), Or(m2, m3))) == 0) return 0;
    return Lanes(m0) | Lanes(m1) << 16 | Lanes(m2) << 32 | Lanes(m3) << 48;
}

// The block operations of a kernel written once for either width: a
// function template over Ops, run by RunWidest below. Narrow is the 16-byte
// blocks above, Wide 32 bytes; both name the same operations.
struct Narrow {
    using Block = search::Block;
    static constexpr std::int32_t kBytes = kBlockBytes;
    static Block Load(const std::uint8_t* p) { return search::Load(p); }
    static Block Splat(std::uint8_t v) { return search::Splat(v); }
    static Block Equal(Block v, std::uint8_t b) { return search::Equal(v, b); }
    static Block Or(Block a, Block b) { return search::Or(a, b); }
    static Block And(Block a, Block b) { return search::And(a, b); }
    static Block Max(Block a, Block b) { return search::Max(a, b); }
    static Block Min(Block a, Block b) { return search::Min(a, b); }
    static Block Zero() { return search::Zero(); }
    // Whether any lane is below limit.
    static bool AnyBelow(Block v, std::uint8_t limit) { return search::AnyNonZero(search::BelowBy(v, limit)); }
    // Whether any lane of marks is set.
    static bool Any(Block marks) { return search::Mask(marks) != 0; }
    // The block's marks as the low kBytes bits of a wider mask.
    static std::uint64_t Lanes(Block m) { return search::Lanes(m); }
    // The largest byte of the block.
    static std::uint8_t Highest(Block v) {
        std::uint8_t lanes[kBytes];
        search::Store(v, lanes);
        std::uint8_t highest = 0;
        for (const std::uint8_t c : lanes) highest = c > highest ? c : highest;
        return highest;
    }
};

#if defined(PELLUX_SCAN_WIDE_BLOCKS)
#define PELLUX_AVX2 __attribute__((target("avx2")))

// A 32-byte block, in a struct larger than the vector so that every
// function takes and gives it in memory: a kernel's wide instance that is
// compiled on its own (where nothing is inlined, as without optimisation)
// calls these AVX2 functions without being one, and a bare 32-byte vector
// would travel in a register on one side of the call and in memory on the
// other (what GCC's -Wpsabi warns of: a wrong answer, at -O0). The
// operations take blocks by reference, which keeps GCC's note on the
// passing of 32-byte aligned values quiet as well.
struct WideBlock {
    __m256i v;
    std::uint8_t inMemory;
};
static_assert(sizeof(WideBlock) > sizeof(__m256i), "a block larger than the vector is passed in memory");

struct Wide {
    using Block = WideBlock;
    static constexpr std::int32_t kBytes = 32;
    // A block of a vector: only ever called from AVX2 code, where the vector
    // travels in a register on both sides.
    PELLUX_AVX2 static Block Of(__m256i v) { return Block{v, 0}; }
    PELLUX_AVX2 static Block Load(const std::uint8_t* p) {
        return Of(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    }
    PELLUX_AVX2 static Block Splat(std::uint8_t v) { return Of(_mm256_set1_epi8(static_cast<char>(v))); }
    PELLUX_AVX2 static Block Equal(const Block& v, std::uint8_t b) {
        return Of(_mm256_cmpeq_epi8(v.v, _mm256_set1_epi8(static_cast<char>(b))));
    }
    PELLUX_AVX2 static Block Or(const Block& a, const Block& b) { return Of(_mm256_or_si256(a.v, b.v)); }
    PELLUX_AVX2 static Block And(const Block& a, const Block& b) { return Of(_mm256_and_si256(a.v, b.v)); }
    PELLUX_AVX2 static Block Max(const Block& a, const Block& b) { return Of(_mm256_max_epu8(a.v, b.v)); }
    PELLUX_AVX2 static Block Min(const Block& a, const Block& b) { return Of(_mm256_min_epu8(a.v, b.v)); }
    PELLUX_AVX2 static Block Zero() { return Of(_mm256_setzero_si256()); }
    PELLUX_AVX2 static bool AnyBelow(const Block& v, std::uint8_t limit) {
        const __m256i below = _mm256_subs_epu8(_mm256_set1_epi8(static_cast<char>(limit)), v.v);
        return _mm256_testz_si256(below, below) == 0;
    }
    PELLUX_AVX2 static bool Any(const Block& marks) { return _mm256_movemask_epi8(marks.v) != 0; }
    PELLUX_AVX2 static std::uint64_t Lanes(const Block& m) {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(m.v));
    }
    PELLUX_AVX2 static std::uint8_t Highest(const Block& v) {
        const __m128i halves = _mm_max_epu8(_mm256_castsi256_si128(v.v), _mm256_extracti128_si256(v.v, 1));
        return Narrow::Highest(halves);
    }
};

// Whether this processor runs the 32-byte blocks; asked once.
inline bool WideBlocksRun() {
    static const bool wide = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return wide;
}

// Kernel::Run<Wide> compiled for AVX2: every call in it is inlined here,
// where the AVX2 operations may be, so the kernel itself needs no attribute.
template <typename Kernel, typename... Args>
__attribute__((target("avx2"), flatten, noinline)) auto RunWide(Args... args) {
    return Kernel::template Run<Wide>(args...);
}
#undef PELLUX_AVX2
#endif

// Kernel::Run<Ops>(args...) with the widest blocks this processor runs.
// Kernel is a struct with a static member function template Run over Ops.
template <typename Kernel, typename... Args>
inline auto RunWidest(Args... args) {
#if defined(PELLUX_SCAN_WIDE_BLOCKS)
    if (WideBlocksRun()) return RunWide<Kernel>(args...);
#endif
    return Kernel::template Run<Narrow>(args...);
}
#endif

// What a block test's marks are. Exact: blockAt marks the positions
// matchesAt accepts, no more. Candidates: blockAt marks more (every lead
// byte of a pair, say), and matchesAt picks the stops among them: one
// comparison per block finds the few candidates, where the exact test of
// every lane would cost several. A block test that marks candidates says so
// itself, with static constexpr Marks kMarks = Marks::Candidates, so the
// scans that take it (FindFirstAt, Stops) cannot be told otherwise; one
// without kMarks (a lambda, say) is exact.
enum class Marks { Exact, Candidates };

template <typename BlockAt>
constexpr Marks MarksKindOf() {
    using Test = std::remove_cvref_t<BlockAt>;
    if constexpr (requires { Test::kMarks; }) {
        return Test::kMarks;
    } else {
        return Marks::Exact;
    }
}

#if defined(PELLUX_SCAN_BLOCKS)
// A block test that the searches may run at either width has a member
// template Mark<Ops>(at) besides its 16-byte operator()(at).
template <typename BlockAt>
concept AnyWidth = requires(const BlockAt& t, const std::uint8_t* at) { t.template Mark<Narrow>(at); };

// What blockAt marks among the Ops::kBytes bytes from at.
template <typename Ops, typename BlockAt>
inline typename Ops::Block BlockOf(const BlockAt& blockAt, const std::uint8_t* at) {
    if constexpr (AnyWidth<BlockAt>) {
        return blockAt.template Mark<Ops>(at);
    } else {
        return blockAt(at);
    }
}

// MarksOf64 at the width of Ops.
template <typename Ops, typename BlockAt>
inline std::uint64_t MarksOf64By(const BlockAt& blockAt, const std::uint8_t* at) {
    static_assert(Ops::kBytes == 16 || Ops::kBytes == 32);
    if constexpr (Ops::kBytes == 16) {
        return MarksOf64(blockAt, at);
    } else {
        const typename Ops::Block m0 = BlockOf<Ops>(blockAt, at);
        const typename Ops::Block m1 = BlockOf<Ops>(blockAt, at + 32);
        if (!Ops::Any(Ops::Or(m0, m1))) return 0;
        return Ops::Lanes(m0) | Ops::Lanes(m1) << 32;
    }
}

// The marks from base on that matchesAt accepts: all of them when blockAt
// is exact.
template <typename BlockAt, typename MatchesAt>
inline std::uint64_t KeptMarks(const MatchesAt& matchesAt, const std::uint8_t* p, std::int32_t base,
                               std::uint64_t marks) {
    if constexpr (MarksKindOf<BlockAt>() == Marks::Candidates) {
        std::uint64_t kept = 0;
        for (std::uint64_t m = marks; m != 0; m &= m - 1) {
            const std::int32_t bit = __builtin_ctzll(m);
            if (matchesAt(p, base + bit)) kept |= std::uint64_t{1} << bit;
        }
        return kept;
    } else {
        (void)matchesAt;
        (void)p;
        (void)base;
        return marks;
    }
}

// The first 64 bytes from k on, while 64 are left below to, in which
// blockAt and matchesAt keep a mark: where they start, and the kept marks
// (0 when no such 64 bytes were found, at the first position not looked at).
struct Marks64 {
    std::int32_t at;
    std::uint64_t marks;
};

struct FirstMarks64 {
    template <typename Ops, typename BlockAt, typename MatchesAt>
    static Marks64 Run(const BlockAt* blockAt, const MatchesAt* matchesAt, const std::uint8_t* p, std::int32_t k,
                       std::int32_t to) {
        for (; k + 64 <= to; k += 64) {
            const std::uint64_t marks = KeptMarks<BlockAt>(*matchesAt, p, k, MarksOf64By<Ops>(*blockAt, p + k));
            if (marks != 0) return {k, marks};
        }
        return {k, 0};
    }
};

// FirstMarks64 at the widest blocks that blockAt and the processor run.
template <typename BlockAt, typename MatchesAt>
inline Marks64 FindMarks64(const BlockAt& blockAt, const MatchesAt& matchesAt, const std::uint8_t* p,
                           std::int32_t k, std::int32_t to) {
    if (k + 64 > to) return {k, 0};
    if constexpr (AnyWidth<BlockAt>) {
        return RunWidest<FirstMarks64>(&blockAt, &matchesAt, p, k, to);
    } else {
        return FirstMarks64::Run<Narrow>(&blockAt, &matchesAt, p, k, to);
    }
}
#endif

// The first position k in [from, to) where matchesAt(p, k) holds, p being
// the header's bytes; where blocks are compared, blockAt(p + k) marks the
// same positions (or candidates for them, see Marks) among the kBlockBytes
// from k in the top bit of each lane. Both may look at bytes around k as far
// as the caller's bounds allow.
template <typename BlockAt, typename MatchesAt>
inline std::int32_t FindFirstAt(const HeaderView h, std::int32_t from, std::int32_t to, BlockAt blockAt,
                                MatchesAt matchesAt) {
    const std::uint8_t* p = h.data();
    std::int32_t k = from;
#if defined(PELLUX_SCAN_BLOCKS)
    for (; k + 64 <= to; k += 64) {
        const std::uint64_t marks = KeptMarks<BlockAt>(matchesAt, p, k, MarksOf64(blockAt, p + k));
        if (marks != 0) return k + __builtin_ctzll(marks);
    }
    for (; k + kBlockBytes <= to; k += kBlockBytes) {
        const std::uint64_t marks = KeptMarks<BlockAt>(matchesAt, p, k, Lanes(blockAt(p + k)));
        if (marks != 0) return k + __builtin_ctzll(marks);
    }
#else
    (void)blockAt;
#endif
    for (; k < to; ++k) {
        if (matchesAt(p, k)) return k;
    }
    return k;
}

// The positions of interest in [from, to), met in order by a scan that only
// moves forward: where blocks are compared, each 64 bytes are looked at once,
// however many stops the scan makes among them (FindFirstAt looks again from
// each stop). blockAt and matchesAt are as for FindFirstAt; the bytes they
// look at must not change while the scan runs. Next(from) answers what
// FindFirstAt(h, from, to, blockAt, matchesAt) would: the first position
// from from on where matchesAt holds (or max(from, to)), whichever Marks
// blockAt makes.
template <typename BlockAt, typename MatchesAt>
class Stops {
public:
    Stops(const HeaderView h, std::int32_t to, BlockAt blockAt, MatchesAt matchesAt)
        : p_(h.data()), to_(to), blockAt_(blockAt), matchesAt_(matchesAt) {}

    std::int32_t Next(std::int32_t from) {
        if (from >= base_ && from < limit_) {
            const std::uint64_t rest = mask_ >> (from - base_);
            if (rest != 0) return from + __builtin_ctzll(rest);
            from = limit_;
        }
        return LookFrom(from);
    }

private:
    std::int32_t LookFrom(std::int32_t k) {
#if defined(PELLUX_SCAN_BLOCKS)
        const Marks64 found = FindMarks64(blockAt_, matchesAt_, p_, k, to_);
        if (found.marks != 0) return Hold(found.at, found.at + 64, found.marks);
        k = found.at;
        // Fewer than 64 bytes are left: all of them at once.
        const std::int32_t from = k;
        std::uint64_t mask = 0;
        for (; k + kBlockBytes <= to_; k += kBlockBytes) mask |= Lanes(blockAt_(p_ + k)) << (k - from);
        mask = Kept(from, mask);
        for (; k < to_; ++k) {
            if (matchesAt_(p_, k)) mask |= std::uint64_t{1} << (k - from);
        }
        if (mask != 0) return Hold(from, to_, mask);
        return k;
#else
        for (; k < to_; ++k) {
            if (matchesAt_(p_, k)) return k;
        }
        return k;
#endif
    }

#if defined(PELLUX_SCAN_BLOCKS)
    // The marks from base on that are stops.
    std::uint64_t Kept(std::int32_t base, std::uint64_t marks) const {
        return KeptMarks<BlockAt>(matchesAt_, p_, base, marks);
    }

    std::int32_t Hold(std::int32_t base, std::int32_t limit, std::uint64_t mask) {
        base_ = base;
        limit_ = limit;
        mask_ = mask;
        return base + __builtin_ctzll(mask);
    }
#endif

    const std::uint8_t* p_;
    std::int32_t to_;
    BlockAt blockAt_;
    MatchesAt matchesAt_;
    // The positions of interest in [base_, limit_), as bits from base_.
    std::int32_t base_ = 0;
    std::int32_t limit_ = 0;
    std::uint64_t mask_ = 0;
};

// A lead byte and a test of the byte behind it, for LeadStops. Follows is
// called on a byte. Blocks mark the leads alone, as candidates: leads are
// few, and the test of a block's followers would cost more than the test of
// the few followers one at a time.
template <typename Follows>
struct LeadThen {
    static constexpr Marks kMarks = Marks::Candidates;
    std::uint8_t lead;
    Follows follows;
#if defined(PELLUX_SCAN_BLOCKS)
    template <typename Ops>
    typename Ops::Block Mark(const std::uint8_t* at) const {
        return Ops::Equal(Ops::Load(at), lead);
    }
    Block operator()(const std::uint8_t* at) const { return Mark<Narrow>(at); }
#endif
    bool operator()(const std::uint8_t* p, std::int32_t k) const { return p[k] == lead && follows(p[k + 1]); }
};

// The positions k below to where byte k is lead and follows(byte k + 1)
// holds. Byte to is read as the follower of byte to - 1: the caller keeps
// to < h.size(). The leads are found by memchr while they are few, as in
// text, where it is the quickest search; once two have failed the follower
// test, as in binary data, where each memchr call costs more than the bytes
// it passes, the rest is looked at 64 bytes at a time.
template <typename Follows>
class LeadStops {
public:
    LeadStops(const HeaderView h, std::int32_t to, std::uint8_t lead, Follows follows)
        : p_(h.data()), to_(to), pair_{lead, follows}, blocks_(h, to, pair_, pair_) {}

    std::int32_t Next(std::int32_t from) {
        for (; failedLeads_ < kLeadsBeforeBlocks; ++failedLeads_) {
            if (from >= to_) return from;
            const void* at = std::memchr(p_ + from, pair_.lead, static_cast<std::size_t>(to_ - from));
            if (at == nullptr) return to_;
            const std::int32_t k = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(at) - p_);
            if (pair_.follows(p_[k + 1])) return k;
            from = k + 1;
        }
        return blocks_.Next(from);
    }

private:
    static constexpr std::int32_t kLeadsBeforeBlocks = 2;
    const std::uint8_t* p_;
    std::int32_t to_;
    LeadThen<Follows> pair_;
    Stops<LeadThen<Follows>, LeadThen<Follows>> blocks_;
    std::int32_t failedLeads_ = 0;
};

// A follower test: the byte is one of a few values.
template <std::size_t N>
struct OneOf {
    std::uint8_t values[N];
    bool operator()(std::uint8_t c) const {
        for (const std::uint8_t v : values) {
            if (c == v) return true;
        }
        return false;
    }
};

// The first position in [from, to) whose byte satisfies byteMatches; where
// blocks are compared, blockMatches marks the same bytes of a block in the
// top bit of each of its lanes.
template <typename BlockMatches, typename ByteMatches>
inline std::int32_t FindFirst(const HeaderView h, std::int32_t from, std::int32_t to, BlockMatches blockMatches,
                              ByteMatches byteMatches) {
#if defined(PELLUX_SCAN_BLOCKS)
    const auto blockAt = [&blockMatches](const std::uint8_t* at) { return blockMatches(Load(at)); };
#else
    (void)blockMatches;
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
#if defined(PELLUX_SCAN_BLOCKS)
    const auto block = [a, b](Block v) { return Or(Equal(v, a), Equal(v, b)); };
#else
    const auto block = nullptr;
#endif
    return FindFirst(h, from, to, block, [a, b](std::uint8_t c) { return c == a || c == b; });
}

// The next byte equal to a, b or c.
inline std::int32_t FindAnyOfThree(const HeaderView h, std::int32_t from, std::int32_t to, std::uint8_t a,
                                   std::uint8_t b, std::uint8_t c) {
#if defined(PELLUX_SCAN_BLOCKS)
    const auto block = [a, b, c](Block v) { return Or(Or(Equal(v, a), Equal(v, b)), Equal(v, c)); };
#else
    const auto block = nullptr;
#endif
    return FindFirst(h, from, to, block, [a, b, c](std::uint8_t x) { return x == a || x == b || x == c; });
}

// The next byte of at least limit.
inline std::int32_t FindAtLeast(const HeaderView h, std::int32_t from, std::int32_t to, std::uint8_t limit) {
#if defined(PELLUX_SCAN_BLOCKS)
    const auto block = [limit](Block v) { return AtLeast(v, limit); };
#else
    const auto block = nullptr;
#endif
    return FindFirst(h, from, to, block, [limit](std::uint8_t c) { return c >= limit; });
}

// The next byte below 0x20 other than except.
inline std::int32_t FindControlExcept(const HeaderView h, std::int32_t from, std::int32_t to, std::uint8_t except) {
#if defined(PELLUX_SCAN_BLOCKS)
    const auto block = [except](Block v) { return AndNot(Equal(v, except), AtMost(v, 0x1F)); };
#else
    const auto block = nullptr;
#endif
    return FindFirst(h, from, to, block, [except](std::uint8_t c) { return c < 0x20 && c != except; });
}

// Two bytes in a row, for PairStops.
struct BytePair {
    std::uint8_t first;
    std::uint8_t second;
};

// Blocks mark the first bytes alone, as candidates (see LeadThen).
struct EitherPair {
    static constexpr Marks kMarks = Marks::Candidates;
    BytePair a;
    BytePair b;
#if defined(PELLUX_SCAN_BLOCKS)
    template <typename Ops>
    typename Ops::Block Mark(const std::uint8_t* at) const {
        const typename Ops::Block v = Ops::Load(at);
        return Ops::Or(Ops::Equal(v, a.first), Ops::Equal(v, b.first));
    }
    Block operator()(const std::uint8_t* at) const { return Mark<Narrow>(at); }
#endif
    bool operator()(const std::uint8_t* p, std::int32_t k) const {
        return (p[k] == a.first && p[k + 1] == a.second) || (p[k] == b.first && p[k + 1] == b.second);
    }
};

// The positions k below to where bytes k and k + 1 are a or b, for first
// bytes that are rare (OnePairStops suits a common one). Byte to is read as
// the second of byte to - 1: the caller keeps to < h.size().
inline Stops<EitherPair, EitherPair> PairStops(const HeaderView h, std::int32_t to, BytePair a, BytePair b) {
    return Stops<EitherPair, EitherPair>(h, to, EitherPair{a, b}, EitherPair{a, b});
}

// Every lane compared with both bytes of the pair, for a first byte that
// is common (a dot in text).
struct OnePair {
    static constexpr Marks kMarks = Marks::Exact;
    BytePair pair;
#if defined(PELLUX_SCAN_BLOCKS)
    template <typename Ops>
    typename Ops::Block Mark(const std::uint8_t* at) const {
        return Ops::And(Ops::Equal(Ops::Load(at), pair.first), Ops::Equal(Ops::Load(at + 1), pair.second));
    }
    Block operator()(const std::uint8_t* at) const { return Mark<Narrow>(at); }
#endif
    bool operator()(const std::uint8_t* p, std::int32_t k) const {
        return p[k] == pair.first && p[k + 1] == pair.second;
    }
};

// The positions k below to where bytes k and k + 1 are pair. Byte to is
// read as the second of byte to - 1: the caller keeps to < h.size().
inline Stops<OnePair, OnePair> OnePairStops(const HeaderView h, std::int32_t to, BytePair pair) {
    return Stops<OnePair, OnePair>(h, to, OnePair{pair}, OnePair{pair});
}

// How many positions k in [from, to) hold a followed by b. Byte to is read
// as the partner of byte to - 1: the caller keeps to < h.size().
inline std::int32_t CountPairs(const HeaderView h, std::int32_t from, std::int32_t to, std::uint8_t a,
                               std::uint8_t b) {
    const std::uint8_t* p = h.data();
    std::int32_t k = from;
    std::int32_t count = 0;
#if defined(PELLUX_SCAN_BLOCKS)
    for (; k + kBlockBytes <= to; k += kBlockBytes) {
        const int mask = Mask(And(Equal(Load(p + k), a), Equal(Load(p + k + 1), b)));
        if (mask != 0) count += __builtin_popcount(static_cast<unsigned>(mask));
    }
#endif
    for (; k < to; ++k) {
        if (p[k] == a && p[k + 1] == b) ++count;
    }
    return count;
}

#if defined(PELLUX_SCAN_BLOCKS)
// The spaces behind a byte of 0x80 or above, at either width. A lane's mark
// is its top bit, which in the byte before it is set just where that byte
// is 0x80 or above. Reads the byte before at.
struct SpaceAfterHighBlock {
    static constexpr Marks kMarks = Marks::Exact;
    template <typename Ops>
    typename Ops::Block Mark(const std::uint8_t* at) const {
        return Ops::And(Ops::Equal(Ops::Load(at), 0x20), Ops::Load(at - 1));
    }
    Block operator()(const std::uint8_t* at) const { return Mark<Narrow>(at); }
};
#endif

// The positions k below to where byte k is a space and byte k - 1 is 0x80
// or above. The caller asks from 1 on.
inline auto SpacesAfterHighBytes(const HeaderView h, std::int32_t to) {
#if defined(PELLUX_SCAN_BLOCKS)
    const SpaceAfterHighBlock blockAt;
#else
    const auto blockAt = nullptr;
#endif
    return Stops(h, to, blockAt,
                 [](const std::uint8_t* p, std::int32_t k) { return p[k] == 0x20 && p[k - 1] >= 0x80; });
}

// Marks the bytes a and b and, with kSpacesAfterHigh, the spaces behind a
// byte of 0x80 or above (SpaceAfterHighBlock), as candidates for a
// caller's test of the bytes around each: a block test for Stops, at
// either width, with no byte test of its own. With kSpacesAfterHigh it
// reads the byte before at: the caller asks from 1 on.
template <bool kSpacesAfterHigh>
struct EitherByteOrSpaceAfterHigh {
    static constexpr Marks kMarks = Marks::Candidates;
    std::uint8_t a;
    std::uint8_t b;
#if defined(PELLUX_SCAN_BLOCKS)
    template <typename Ops>
    typename Ops::Block Mark(const std::uint8_t* at) const {
        const typename Ops::Block v = Ops::Load(at);
        const typename Ops::Block either = Ops::Or(Ops::Equal(v, a), Ops::Equal(v, b));
        if constexpr (!kSpacesAfterHigh) {
            return either;
        } else {
            return Ops::Or(either, SpaceAfterHighBlock{}.template Mark<Ops>(at));
        }
    }
    Block operator()(const std::uint8_t* at) const { return Mark<Narrow>(at); }
#endif
};

}  // namespace search
}  // namespace plx
