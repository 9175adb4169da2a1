// SPDX-License-Identifier: BSD-2-Clause
#include "recognisers/header_summary.h"

#include "frame/context.h"
#include "recognisers/byte_search.h"
#include "recognisers/recognisers.h"

namespace plx {
namespace {

struct SummaryCache {
    HeaderSummary summary;
    const std::uint8_t* header = nullptr;
    std::int32_t headerLen = 0;
    bool valid = false;
};

// Per thread, as the calls it serves may run on several threads at once.
PELLUX_QUICK_TLS thread_local SummaryCache summaryCache;

constexpr bool IsOddControl(std::uint8_t c) { return c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D; }

// IsRulerMark as a table, for the first byte of every line: one load.
struct RulerMarkTable {
    bool mark[256] = {};
    constexpr RulerMarkTable() {
        for (int c = 0; c < 256; ++c) mark[c] = IsRulerMark(c);
    }
};
constexpr RulerMarkTable kRulerMarks;

// Lines seldom begin with more than a mark or two, so this stops early.
bool RulerMarksAt(const std::uint8_t* p, std::int32_t start, std::int32_t n) {
    if (start + kRulerMarkRun > n) return false;
    for (std::int32_t k = start; k < start + kRulerMarkRun; ++k) {
        if (!IsRulerMark(p[k])) return false;
    }
    return true;
}

#if defined(PELLUX_SCAN_BLOCKS)
// A space is no ruler mark, and a line of text nearly always has one among
// its first kRulerMarkRun bytes: one look at them settles most lines
// without the byte-by-byte test, whose way out no processor predicts.
bool SpaceAmongRun(const std::uint8_t* p, std::int32_t start, std::int32_t n) {
    using namespace search;
    static_assert(kRulerMarkRun > kBlockBytes && kRulerMarkRun <= 2 * kBlockBytes);
    if (start + kRulerMarkRun > n) return false;
    const Block head = Load(p + start);
    const Block tail = Load(p + start + kRulerMarkRun - kBlockBytes);
    return Mask(Or(Equal(head, 0x20), Equal(tail, 0x20))) != 0;
}
#else
bool SpaceAmongRun(const std::uint8_t*, std::int32_t, std::int32_t) { return false; }
#endif

// Most lines start with a byte that is no ruler mark, so that is asked
// first, and alone: a dot is a ruler mark too, so a line that starts with
// no mark has nothing more to tell.
inline void NoteLineStart(HeaderSummary& s, const std::uint8_t* p, std::int32_t start, std::int32_t n) {
    static_assert(IsRulerMark('.'));
    const std::uint8_t first = p[start];
    if (!kRulerMarks.mark[first]) return;
    if (first == '.') s.lineStartDot = true;
    if (!s.rulerStart && !SpaceAmongRun(p, start, n) && RulerMarksAt(p, start, n)) s.rulerStart = true;
}

#if defined(PELLUX_SCAN_BLOCKS)
// Line starts behind the LFs in [from, n); an LF in the last byte starts
// no line. Most binary headers hold a few LFs, and memchr is the quickest
// way from one to the next. Where they keep coming (every few hundred bytes
// in compressed or random data), each call costs more than the bytes it
// passes: past the first few, the search is for an LF with a ruler mark
// behind it, 64 bytes a look, as only a line that starts with a mark (a dot
// is one) can tell anything.
constexpr int kLfsByMemchr = 4;

void NoteLinesFrom(HeaderSummary& s, const std::uint8_t* p, std::int32_t from, std::int32_t n) {
    const HeaderView h(p, n);
    const std::int32_t to = n - 1;
    for (int found = 0; found < kLfsByMemchr; ++found) {
        if (s.lineStartDot && s.rulerStart) return;
        const std::int32_t k = search::FindByte(h, from, to, 0x0A);
        if (k >= to) return;
        NoteLineStart(s, p, k + 1, n);
        from = k + 1;
    }
    auto lfs = search::LeadStops(h, to, 0x0A, [](std::uint8_t c) { return kRulerMarks.mark[c]; });
    for (std::int32_t k = lfs.Next(from); k < to && !(s.lineStartDot && s.rulerStart); k = lfs.Next(k + 1)) {
        NoteLineStart(s, p, k + 1, n);
    }
}

// Line starts behind the LFs marked in lfs (of up to 64 bytes), bits from k.
inline void NoteLinesIn64(HeaderSummary& s, const std::uint8_t* p, std::int32_t k, std::int32_t n,
                          std::uint64_t lfs) {
    for (; lfs != 0; lfs &= lfs - 1) {
        const std::int32_t start = k + __builtin_ctzll(lfs) + 1;
        if (start < n) NoteLineStart(s, p, start, n);
    }
}

// Blocks into the running highest byte and stray controls; the LFs among
// them as a bit mask. Ops is the block width (see search::RunWidest).
template <typename Ops>
struct BlockSummary {
    using Block = typename Ops::Block;
    Block highest = Ops::Zero();
    // The lowest byte seen once tab, LF and CR are read as FF: below 0x20
    // exactly when a stray control was seen. One Min a block keeps it,
    // where a mark of stray controls would take a subtraction and a mask
    // on top.
    Block lowest = Ops::Splat(0xFF);

    std::uint64_t add(const std::uint8_t* at) {
        const Block v = Ops::Load(at);
        highest = Ops::Max(highest, v);
        const Block isLf = Ops::Equal(v, 0x0A);
        // 09 and 0D are the bytes that read 0D with bit 2 set.
        const Block allowed = Ops::Or(isLf, Ops::Equal(Ops::Or(v, Ops::Splat(0x04)), 0x0D));
        lowest = Ops::Min(lowest, Ops::Or(v, allowed));
        return Ops::Lanes(isLf);
    }
    // add() once a stray control has been seen, when only the highest byte
    // can still change.
    std::uint64_t addPastStrayControl(const std::uint8_t* at) {
        const Block v = Ops::Load(at);
        highest = Ops::Max(highest, v);
        return Ops::Lanes(Ops::Equal(v, 0x0A));
    }
    bool oddControl() const { return Ops::AnyBelow(lowest, 0x20); }
    bool sawFf() const { return Ops::Any(Ops::Equal(highest, 0xFF)); }
    void into(HeaderSummary& s) const {
        const std::uint8_t c = Ops::Highest(highest);
        if (c > s.highest) s.highest = c;
        s.oddControl = oddControl();
    }
};

// The LFs of the 64 bytes at at as one mask, each block read by add.
template <typename Ops, typename Add>
inline std::uint64_t LfsOf64(const std::uint8_t* at, Add add) {
    std::uint64_t lfs = 0;
    for (std::int32_t b = 0; b < 64; b += Ops::kBytes) lfs |= add(at + b) << b;
    return lfs;
}

struct SummaryBlocks {
    // 64 bytes at a time, then a block at a time at the end; what is left
    // is for the bytes one at a time. Binary data settles the byte facts
    // within a few hundred bytes (a stray control first, as a rule, then an
    // FF); behind that the line starts are found by memchr for the first
    // few LFs, then by a search for an LF followed by a ruler mark. Answers
    // how far the blocks went.
    template <typename Ops>
    static std::int32_t Run(HeaderSummary* summary, const std::uint8_t* p, std::int32_t n) {
        HeaderSummary& s = *summary;
        std::int32_t k = 0;
        BlockSummary<Ops> blocks;
        const auto all64 = [&](std::int32_t at) {
            NoteLinesIn64(s, p, at, n, LfsOf64<Ops>(p + at, [&](const std::uint8_t* b) { return blocks.add(b); }));
        };
        // Every fact from every block until a stray control is seen (in
        // binary data, within the first 64 bytes nearly always; in text,
        // never): after the first 64 bytes, 128 a look until then, as text
        // takes all of them.
        if (k + 64 <= n) {
            all64(k);
            k += 64;
        }
        for (; k + 128 <= n && !blocks.oddControl(); k += 128) {
            all64(k);
            all64(k + 64);
        }
        if (k + 64 <= n && !blocks.oddControl()) {
            all64(k);
            k += 64;
        }
        // Then the highest byte alone, until an FF settles that as well.
        // (Short of a stray control, no 64 bytes are left for this.)
        for (; k + 64 <= n && !blocks.sawFf(); k += 64) {
            NoteLinesIn64(s, p, k, n, LfsOf64<Ops>(p + k, [&](const std::uint8_t* b) {
                              return blocks.addPastStrayControl(b);
                          }));
        }
        if (blocks.oddControl() && blocks.sawFf()) {
            blocks.into(s);
            NoteLinesFrom(s, p, k, n);
            return n;
        }
        for (; k + Ops::kBytes <= n; k += Ops::kBytes) NoteLinesIn64(s, p, k, n, blocks.add(p + k));
        blocks.into(s);
        return k;
    }
};
#endif

}  // namespace

HeaderSummary SummariseBytes(const std::uint8_t* p, std::int32_t n, bool narrow) {
    HeaderSummary s;
    if (p == nullptr || n <= 0) return s;
    NoteLineStart(s, p, 0, n);
    std::int32_t k = 0;
#if defined(PELLUX_SCAN_BLOCKS)
    k = narrow ? SummaryBlocks::Run<search::Narrow>(&s, p, n) : search::RunWidest<SummaryBlocks>(&s, p, n);
#else
    (void)narrow;
#endif
    for (; k < n; ++k) {
        const std::uint8_t c = p[k];
        if (c > s.highest) s.highest = c;
        if (IsOddControl(c)) s.oddControl = true;
        if (c == 0x0A && k + 1 < n) NoteLineStart(s, p, k + 1, n);
    }
    return s;
}

const HeaderSummary& Summary() {
    SummaryCache& c = summaryCache;
    if (!c.valid || c.header != recognitionContext.header || c.headerLen != recognitionContext.headerLen) {
        c.summary = SummariseBytes(recognitionContext.header, recognitionContext.headerLen);
        c.header = recognitionContext.header;
        c.headerLen = recognitionContext.headerLen;
        c.valid = true;
    }
    return c.summary;
}

void ResetHeaderSummary() { summaryCache.valid = false; }

}  // namespace plx
