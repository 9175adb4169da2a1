// SPDX-License-Identifier: BSD-2-Clause
// The scans that remember what they have looked at (Stops, LeadStops,
// PairStops, OnePairStops) against a plain byte-by-byte search: on buffers
// where the bytes of interest are absent, rare and dense, with scans that
// jump ahead by random steps, that start at or behind their end, and that
// end a byte or two before the buffer does. Each buffer is fresh memory of
// exactly its size, so the sanitizer build reports any read past it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "recognisers/byte_search.h"

namespace plx {
namespace {

struct Bytes {
    std::unique_ptr<std::uint8_t[]> data;
    std::int32_t size;
    HeaderView view() const { return HeaderView(data.get(), size); }
};

// size bytes, each one of the few given with the given chance in 256, the
// rest random.
Bytes Make(std::mt19937& random, std::int32_t size, const std::vector<std::uint8_t>& few, unsigned chance) {
    Bytes b{std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(size)), size};
    for (std::int32_t k = 0; k < size; ++k) {
        const unsigned r = random() % 256;
        b.data[static_cast<std::size_t>(k)] = r < chance && !few.empty() ? few[random() % few.size()] : static_cast<std::uint8_t>(random());
    }
    return b;
}

// Drives a scan as the recognisers do: from a position, take the next stop,
// move on by a step of 1 to 7, and compare every answer with the plain
// search's.
template <typename Scan, typename Matches>
void Follow(std::mt19937& random, Scan scan, Matches matches, const Bytes& b, std::int32_t to) {
    std::int32_t from = static_cast<std::int32_t>(random() % 3);
    while (from <= to + 1) {
        std::int32_t expected = from;
        while (expected < to && !matches(b.data.get(), expected)) ++expected;
        ASSERT_EQ(scan.Next(from), expected) << "from " << from << " to " << to << " size " << b.size;
        from = (expected > from ? expected : from) + 1 + static_cast<std::int32_t>(random() % 7);
    }
}

struct Density {
    const char* name;
    unsigned chance;  // in 256, for each byte to be one of the bytes of interest
};

constexpr Density Densities[] = {{"none", 0}, {"rare", 2}, {"some", 24}, {"dense", 160}};

// Sizes around the 16-, 32- and 64-byte blocks and a full header.
constexpr std::int32_t Sizes[] = {1, 2, 15, 16, 17, 31, 33, 63, 64, 65, 66, 96, 97, 127, 129, 200, 1000, 4096};

TEST(ByteSearch, LeadStopsMatchAPlainSearch) {
    std::mt19937 random(7);
    const std::uint8_t lead = 0x1B;
    const search::OneOf<2> follows{{'[', 0x1B}};
    const auto matches = [&](const std::uint8_t* p, std::int32_t k) { return p[k] == lead && follows(p[k + 1]); };
    for (const Density& d : Densities) {
        for (const std::int32_t size : Sizes) {
            for (int round = 0; round < 20; ++round) {
                SCOPED_TRACE(d.name);
                const Bytes b = Make(random, size, {lead, '[', 'x'}, d.chance);
                const std::int32_t to = size - 1 - static_cast<std::int32_t>(random() % 2);
                if (to < 0) continue;
                Follow(random, search::LeadStops(b.view(), to, lead, follows), matches, b, to);
            }
        }
    }
}

// Every short buffer over a lead, its follower and another byte, of every
// length up to 7, asked from every position: the ends of the memchr phase
// and of the buffer.
TEST(ByteSearch, LeadStopsOnEveryShortBuffer) {
    constexpr std::uint8_t kAlphabet[] = {'<', 'h', 'x'};
    const search::OneOf<1> follows{{'h'}};
    for (const std::int32_t length : {2, 3, 4, 5, 6, 7}) {
        std::int32_t combinations = 1;
        for (std::int32_t k = 0; k < length; ++k) combinations *= 3;
        for (std::int32_t c = 0; c < combinations; ++c) {
            Bytes b{std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(length)), length};
            for (std::int32_t k = 0, rest = c; k < length; ++k, rest /= 3) b.data[static_cast<std::size_t>(k)] = kAlphabet[rest % 3];
            const std::int32_t last = length - 1;
            for (std::int32_t from = 0; from < last; ++from) {
                auto scan = search::LeadStops(b.view(), last, '<', follows);
                for (std::int32_t at = from; at < last;) {
                    std::int32_t expected = at;
                    const auto byteAt = [&b](std::int32_t k) { return b.data[static_cast<std::size_t>(k)]; };
                    while (expected < last && !(byteAt(expected) == '<' && byteAt(expected + 1) == 'h')) ++expected;
                    ASSERT_EQ(scan.Next(at), expected) << "buffer " << c << " of " << length << " from " << at;
                    at = expected + 1;
                }
            }
        }
    }
}

TEST(ByteSearch, PairStopsMatchAPlainSearch) {
    std::mt19937 random(11);
    const auto matches = [](const std::uint8_t* p, std::int32_t k) {
        return (p[k] == 0x14 && p[k + 1] == 0x0D) || (p[k] == '.' && p[k + 1] == '.');
    };
    for (const Density& d : Densities) {
        for (const std::int32_t size : Sizes) {
            for (int round = 0; round < 20; ++round) {
                SCOPED_TRACE(d.name);
                const Bytes b = Make(random, size, {0x14, 0x0D, '.'}, d.chance);
                const std::int32_t to = size - 1 - static_cast<std::int32_t>(random() % 2);
                if (to < 0) continue;
                Follow(random, search::PairStops(b.view(), to, {0x14, 0x0D}, {'.', '.'}), matches, b, to);
                // One pair alone, every lane compared: a doubled byte and two different ones.
                Follow(random, search::OnePairStops(b.view(), to, {'.', '.'}),
                       [](const std::uint8_t* p, std::int32_t k) { return p[k] == '.' && p[k + 1] == '.'; }, b, to);
                Follow(random, search::OnePairStops(b.view(), to, {0x14, 0x0D}),
                       [](const std::uint8_t* p, std::int32_t k) { return p[k] == 0x14 && p[k + 1] == 0x0D; }, b,
                       to);
            }
        }
    }
}

TEST(ByteSearch, SpacesAfterHighBytesMatchAPlainSearch) {
    std::mt19937 random(13);
    const auto matches = [](const std::uint8_t* p, std::int32_t k) { return p[k] == 0x20 && p[k - 1] >= 0x80; };
    for (const Density& d : Densities) {
        for (const std::int32_t size : Sizes) {
            for (int round = 0; round < 20; ++round) {
                SCOPED_TRACE(d.name);
                const Bytes b = Make(random, size, {0x20, 0xE5}, d.chance);
                const std::int32_t to = size - static_cast<std::int32_t>(random() % 2);
                auto scan = search::SpacesAfterHighBytes(b.view(), to);
                // This scan is asked from byte 1 on.
                std::int32_t from = 1;
                while (from < to) {
                    std::int32_t expected = from;
                    while (expected < to && !matches(b.data.get(), expected)) ++expected;
                    ASSERT_EQ(scan.Next(from), expected) << "from " << from << " size " << size;
                    from = expected + 1 + static_cast<std::int32_t>(random() % 3);
                }
            }
        }
    }
}

// Two bytes, with or without the spaces behind a high-bit byte: a scan
// over the candidates against a plain search, asked from 1 on (the test
// reads the byte before each position), and at 16 bytes a block against
// the widest blocks the processor runs, whose 32-byte loads of the bytes
// before straddle the 16-byte ones' seams.
template <bool kSpaces>
void ExpectEitherByteOrSpaceAfterHighFound(std::mt19937& random, const Bytes& b, std::int32_t to) {
    const std::uint8_t* p = b.data.get();
    const auto matches = [](const std::uint8_t* q, std::int32_t k) {
        return q[k] == '.' || q[k] == 0x1D || (kSpaces && q[k] == 0x20 && q[k - 1] >= 0x80);
    };
    const search::EitherByteOrSpaceAfterHigh<kSpaces> test{'.', 0x1D};
    auto scan = search::Stops(b.view(), to, test, matches);
    for (std::int32_t from = 1; from <= to;) {
        std::int32_t expected = from;
        while (expected < to && !matches(p, expected)) ++expected;
        ASSERT_EQ(scan.Next(from), expected) << "spaces " << kSpaces << " from " << from << " to " << to;
        from = expected + 1 + static_cast<std::int32_t>(random() % 3);
    }
#if defined(PELLUX_SCAN_BLOCKS)
    for (std::int32_t k = 1; k <= to; ++k) {
        const search::Marks64 narrow = search::FirstMarks64::Run<search::Narrow>(&test, &matches, p, k, to);
        const search::Marks64 widest = search::FindMarks64(test, matches, p, k, to);
        ASSERT_EQ(widest.at, narrow.at) << "spaces " << kSpaces << " from " << k << " to " << to;
        ASSERT_EQ(widest.marks, narrow.marks) << "spaces " << kSpaces << " from " << k << " to " << to;
    }
#endif
}

TEST(ByteSearch, EitherByteOrSpaceAfterHighMatchesAPlainSearchAtBothWidths) {
    std::mt19937 random(23);
    for (const Density& d : Densities) {
        for (const std::int32_t size : Sizes) {
            for (int round = 0; round < 4; ++round) {
                SCOPED_TRACE(d.name);
                const Bytes b = Make(random, size, {'.', 0x1D, 0x20, 0xE5}, d.chance);
                const std::int32_t to = size - static_cast<std::int32_t>(random() % 2);
                ExpectEitherByteOrSpaceAfterHighFound<false>(random, b, to);
                ExpectEitherByteOrSpaceAfterHighFound<true>(random, b, to);
            }
        }
    }
}

// A block test that marks candidates says so itself, and a one-off search
// with it keeps only the candidates its byte test accepts: dense lead bytes
// with few of the right followers, where a search that took every mark
// would stop early.
static_assert(search::MarksKindOf<search::EitherPair>() == search::Marks::Candidates);
static_assert(search::MarksKindOf<search::LeadThen<search::OneOf<1>>>() == search::Marks::Candidates);
static_assert(search::MarksKindOf<search::OnePair>() == search::Marks::Exact);
static_assert(search::MarksKindOf<search::EitherByteOrSpaceAfterHigh<true>>() == search::Marks::Candidates);

TEST(ByteSearch, FindFirstAtWithCandidateMarksMatchesAPlainSearch) {
    std::mt19937 random(17);
    const search::EitherPair pairs{{0x14, 0x0D}, {'.', '.'}};
    for (const Density& d : Densities) {
        for (const std::int32_t size : Sizes) {
            for (int round = 0; round < 20; ++round) {
                SCOPED_TRACE(d.name);
                const Bytes b = Make(random, size, {0x14, '.'}, d.chance);
                const std::int32_t to = size - 1;
                if (to < 0) continue;
                for (std::int32_t from = 0; from <= to; from += 1 + static_cast<std::int32_t>(random() % 9)) {
                    std::int32_t expected = from;
                    while (expected < to && !pairs(b.data.get(), expected)) ++expected;
#if defined(PELLUX_SCAN_BLOCKS)
                    const search::EitherPair blockAt = pairs;
#else
                    const auto blockAt = nullptr;
#endif
                    ASSERT_EQ(search::FindFirstAt(b.view(), from, to, blockAt, pairs), expected)
                        << "from " << from << " size " << size;
                }
            }
        }
    }
}

// A scan whose lead byte changes on the way (PeachText's escape) starts a
// new LeadStops from where it stands; the old one's remembered blocks must
// not leak into the new one.
TEST(ByteSearch, ALeadStopsAssignedAnewForgetsTheOldLead) {
    std::vector<std::uint8_t> text(300, 'x');
    for (std::size_t k = 0; k < 100; k += 5) text[k] = '\\';  // dense enough to leave memchr behind
    text[100] = '\\';
    text[101] = 'C';
    text[150] = '#';
    text[151] = 'T';
    text[160] = '\\';
    text[161] = 'T';
    const HeaderView h(text.data(), static_cast<std::int32_t>(text.size()));
    const search::OneOf<1> capitalT{{'T'}};
    auto scan = search::LeadStops(h, 290, '\\', search::OneOf<1>{{'C'}});
    EXPECT_EQ(scan.Next(0), 100);
    scan = search::LeadStops(h, 290, '#', capitalT);
    EXPECT_EQ(scan.Next(106), 150);
    EXPECT_EQ(scan.Next(151), 290);
}

#if defined(PELLUX_SCAN_BLOCKS)
// The searches that run at either width find the same 64 bytes and the
// same marks in them at 16 bytes a block as at the widest blocks the
// processor runs (the same width, where it runs no wider), from every
// start: the seams of the 32-byte blocks fall inside the 16-byte ones'.
template <typename BlockAt>
void ExpectWidthsAgree(const Bytes& b, const BlockAt& test, std::int32_t to, const char* name) {
    static_assert(search::AnyWidth<BlockAt>);
    const std::uint8_t* p = b.data.get();
    for (std::int32_t k = 0; k <= to; ++k) {
        const search::Marks64 narrow = search::FirstMarks64::Run<search::Narrow>(&test, &test, p, k, to);
        const search::Marks64 widest = search::FindMarks64(test, test, p, k, to);
        ASSERT_EQ(widest.at, narrow.at) << name << " from " << k << " to " << to;
        ASSERT_EQ(widest.marks, narrow.marks) << name << " from " << k << " to " << to;
    }
}

TEST(ByteSearch, BothBlockWidthsFindTheSameMarks) {
#if defined(PELLUX_SCAN_WIDE_BLOCKS)
    if (!search::WideBlocksRun()) GTEST_SKIP() << "this processor has no AVX2: the widest blocks are 16 bytes";
#else
    GTEST_SKIP() << "this build scans 16-byte blocks alone";
#endif
    std::mt19937 random(19);
    const search::OnePair dots{{'.', '.'}};
    const search::OnePair lineEnd{{0x14, 0x0D}};
    const search::EitherPair pairs{{0x14, 0x0D}, {'.', '.'}};
    const search::LeadThen<search::OneOf<2>> escapes{0x1B, {{'[', 0x1B}}};
    for (const Density& d : Densities) {
        for (const std::int32_t size : Sizes) {
            for (int round = 0; round < 4; ++round) {
                SCOPED_TRACE(d.name);
                const Bytes b = Make(random, size, {0x14, 0x0D, '.', 0x1B, '['}, d.chance);
                const std::int32_t to = size - 1;
                if (to < 0) continue;
                ExpectWidthsAgree(b, dots, to, "dot pair");
                ExpectWidthsAgree(b, lineEnd, to, "14 0D");
                ExpectWidthsAgree(b, pairs, to, "either pair");
                ExpectWidthsAgree(b, escapes, to, "lead and follower");
            }
        }
    }
}

// InRange moves the range down to 0 and lets the bytes below it wrap past
// its top: the edges of the byte values are where that could go wrong.
TEST(ByteSearch, InRangeMarksExactlyTheBytesOfItsRange) {
    struct Range {
        std::uint8_t low;
        std::uint8_t high;
    };
    for (const Range r : {Range{0x41, 0x7A}, Range{0x00, 0x1F}, Range{0x80, 0xFF}, Range{0x00, 0xFF},
                          Range{0x20, 0x20}, Range{0xFF, 0xFF}}) {
        for (int b = 0; b < 256; ++b) {
            const search::Block v = search::Splat(static_cast<std::uint8_t>(b));
            const bool inside = b >= r.low && b <= r.high;
            EXPECT_EQ(search::Mask(search::InRange(v, r.low, r.high)), inside ? 0xFFFF : 0)
                << "byte " << b << " range " << int{r.low} << ".." << int{r.high};
        }
    }
}
#endif

}  // namespace
}  // namespace plx
