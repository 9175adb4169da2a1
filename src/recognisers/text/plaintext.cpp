// SPDX-License-Identifier: BSD-2-Clause
// Plain text (ASCII family, EBCDIC, PostScript program text), the
// Communications Format signature, and "$(" tagged text.
#include "frame/context.h"
#include "recognisers/byte_search.h"
#include "recognisers/format_codes.h"
#include "recognisers/header_summary.h"
#include "recognisers/recognisers.h"

namespace plx {
namespace {

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;

// Line ends dominate when one kind reaches minDominant and the other kinds
// stay at or below maxStray; the thresholds grow with the header (302 bytes
// a step, 10 at most).
constexpr std::int32_t kBytesPerDominantEnd = 302;
constexpr std::int32_t kMaxDominantEnds = 10;
// The least "@" count for the EBCDIC fallback.
constexpr std::int32_t kMinFallbackAts = 11;

std::int32_t MinDominant(std::int32_t headerLen) {
    const std::int32_t m = headerLen / kBytesPerDominantEnd;
    return m > kMaxDominantEnds ? kMaxDominantEnds : m;
}

struct TextCounts {
    std::int32_t crCrLfCount = 0;
    std::int32_t crLfCount = 0;
    std::int32_t crCount = 0;
    std::int32_t lfCount = 0;
    std::int32_t spaceCount = 0;
    std::int32_t atCount = 0;  // '@' is the EBCDIC space
    std::int32_t lowCount = 0;
    std::int32_t highCount = 0;
    bool badControl = false;
};

// Controls that ordinary text may carry: backspace, tab and 0x12.
constexpr bool IsAllowedControl(std::uint8_t c) { return c == 0x08 || c == 0x09 || c == 0x12; }
// The bytes that end the scan.
constexpr bool IsBadControl(std::uint8_t c) { return c < 0x20 && !IsAllowedControl(c) && c != kCr && c != kLf; }

#if defined(PELLUX_SCAN_BLOCKS)
// Counts whole blocks from i on, as long as a block holds no control but
// tab, LF and CR and none of its CRs is followed by another CR (the byte
// after the block included). With no CR CR, no CR CR LF can start either:
// every CR LF is one unit, every other CR (a Macintosh line end) and every
// other byte one unit, so the counts add up lane by lane; a CR LF that
// starts in the last lane takes the first byte of the next block with it.
// Returns the unit boundary reached: at most end, or end + 1 when the last
// block ends in the CR of a CR LF (each block and the byte behind it lie
// below the header's length, so the boundary is at most that length).
std::int32_t CountOrdinaryBlocks(const std::uint8_t* p, std::int32_t i, std::int32_t end, TextCounts& n) {
    using namespace search;
    Block crs = Zero(), crLfs = Zero(), lfs = Zero(), spaces = Zero(), ats = Zero(), highs = Zero();
    std::int32_t pending = 0, blocks = 0;
    std::int32_t cr = 0, crLf = 0, lf = 0, high = 0;
    const auto flush = [&]() {
        if (pending == 0) return;  // nothing counted since the last flush: every counter is 0
        cr += Sum(crs);
        crLf += Sum(crLfs);
        lf += Sum(lfs);
        high += Sum(highs);
        n.spaceCount += Sum(spaces);
        n.atCount += Sum(ats);
        crs = crLfs = lfs = spaces = ats = highs = Zero();
        blocks += pending;
        pending = 0;
    };
    std::int32_t carry = 0;  // the block starts with the LF of a CR LF begun before it
    while (i + kBlockBytes <= end) {
        const Block v = Load(p + i);
        const Block isCr = Equal(v, kCr);
        const Block isLf = Equal(v, kLf);
        const Block next = Load(p + i + 1);
        const Block isCrLf = And(isCr, Equal(next, kLf));
        const Block otherControl = AndNot(Or(Or(isCr, isLf), Equal(v, 0x09)), AtMost(v, 0x1F));
        if (Mask(Or(otherControl, And(isCr, Equal(next, kCr)))) != 0) break;
        crs = Count(crs, isCr);
        crLfs = Count(crLfs, isCrLf);
        lfs = Count(lfs, isLf);
        spaces = Count(spaces, Equal(v, 0x20));
        ats = Count(ats, Equal(v, 0x40));
        highs = Count(highs, HighLanes(v));
        carry = (Mask(isCrLf) >> (kBlockBytes - 1)) & 1;
        i += kBlockBytes;
        if (++pending == kMaxBlocksPerSum) flush();
    }
    flush();
    // Every CR LF counted has its LF in the blocks counted, but the last
    // one's may be the byte at i.
    const std::int32_t pairLfsCounted = crLf - carry;
    n.crLfCount += crLf;
    n.crCount += cr - crLf;
    n.lfCount += lf - pairLfsCounted;
    n.highCount += high;
    n.lowCount += kBlockBytes * blocks - pairLfsCounted - high;
    return i + carry;
}
#endif

// One pass in scan units (CR CR LF, CR LF, or a single byte). The last byte
// is looked at only as part of a pair or triple.
TextCounts CountTextUnits(const HeaderView h) {
    TextCounts n;
    const std::int32_t end = h.size() - 1;
    std::int32_t i = 0;
#if defined(PELLUX_SCAN_BLOCKS)
    std::int32_t nextBlockTry = 0;  // after a block that needs the byte loop, past it
#endif
    while (i < end) {
#if defined(PELLUX_SCAN_BLOCKS)
        if (i >= nextBlockTry) {
            i = CountOrdinaryBlocks(h.data(), i, end, n);
            nextBlockTry = i + search::kBlockBytes;
            if (i >= end) break;
        }
#endif
        const std::uint8_t c = static_cast<std::uint8_t>(h.at(i));
        std::int32_t unit = 1;
        if (c == kCr) {
            if (i + 2 < h.size() && h.byteIs(i + 1, kCr) && h.byteIs(i + 2, kLf)) {
                ++n.crCrLfCount;
                unit = 3;
            } else if (h.byteIs(i + 1, kLf)) {
                ++n.crLfCount;
                unit = 2;
            } else {
                ++n.crCount;
            }
        } else if (c == kLf) {
            ++n.lfCount;
        } else if (IsBadControl(c)) {  // CR and LF were taken above
            n.badControl = true;
            break;
        } else if (c == 0x20) {
            ++n.spaceCount;
        } else if (c == 0x40) {
            ++n.atCount;
        }
        if (unit == 1 && c >= 0x80) {
            ++n.highCount;
        } else {
            ++n.lowCount;
        }
        i += unit;
    }
    return n;
}

bool LineEndsPass(const TextCounts& n, std::int32_t headerLen) {
    const std::int32_t dosEnds = n.crLfCount > n.crCrLfCount ? n.crLfCount : n.crCrLfCount;
    const std::int32_t minDominant = MinDominant(headerLen);
    const std::int32_t maxStray = minDominant / 4;
    const bool dos = dosEnds >= minDominant && n.lfCount <= maxStray && n.crCount <= maxStray;
    const bool unixEnds = n.lfCount >= minDominant && dosEnds <= maxStray && n.crCount <= maxStray;
    const bool mac = n.crCount >= minDominant && dosEnds <= maxStray && n.lfCount <= maxStray;
    return dos || unixEnds || mac;
}

std::int32_t ClassifyCharacters(const TextCounts& n) {
    if (n.atCount <= n.spaceCount) {
        return 4 * n.highCount <= n.lowCount ? code::kAsciiText : 0;
    }
    if (2 * (n.lowCount - n.atCount) <= n.highCount && n.atCount >= 3) return code::kEbcdicText;
    return 6 * n.highCount <= n.lowCount ? code::kAsciiText : 0;
}

// Whether the scan would stop, from 302 bytes on, at a disallowed control
// among the first bytes, fewer than a line end needs to dominate and fewer
// than the EBCDIC fallback's "@" bytes. The units before it are no more
// than its bytes, so neither test can pass, and the scan's stop rules out
// the 7-bit fallback: the header is not text. Binary data nearly always
// has such a byte, and is then answered without the scan's setup.
bool StopsBeforeAnyVerdict(const HeaderView h) {
    if (h.size() < kBytesPerDominantEnd) return false;
    const std::int32_t minDominant = MinDominant(h.size());
    const std::int32_t limit = minDominant < kMinFallbackAts ? minDominant : kMinFallbackAts;
    // The scan's units of more than one byte are CRs and LFs, so it meets
    // each byte before a disallowed control, and that one.
    for (std::int32_t k = 0; k < limit; ++k) {
        if (IsBadControl(static_cast<std::uint8_t>(h.at(k)))) return true;
    }
    return false;
}

// A header of seven-bit bytes whose only controls are tab, LF and CR has no
// high byte and no bad control to count. Of the verdicts the counts can then
// give, only EBCDIC differs from ASCII, and it needs every unit to be "@":
// no line end at all, which passes the line-end test only below 302 bytes.
// From 302 bytes on, such a header is ASCII without counting.
bool IsSevenBitWithoutStrayControls(const HeaderSummary& s) { return s.highest < 0x80 && !s.oddControl; }

}  // namespace

std::int32_t CheckPlainText() {
    SetVersion(0);
    const HeaderView h = Header();
    const std::int32_t len = h.size();
    std::int32_t result = 0;
    TextCounts n;
    if (len >= kBytesPerDominantEnd && IsSevenBitWithoutStrayControls(Summary())) {
        result = code::kAsciiText;
    } else if (StopsBeforeAnyVerdict(h)) {
        return 0;
    } else {
        if (len - 1 > 0) n = CountTextUnits(h);
        result = LineEndsPass(n, len) ? ClassifyCharacters(n) : 0;
    }
    if (result == 0) {
        if (n.atCount >= len / 10 && n.atCount >= kMinFallbackAts && 2 * n.lowCount <= n.highCount) {
            result = code::kEbcdicText;
        } else if (!n.badControl && n.highCount == 0) {
            result = code::kAsciiText;  // 7-bit text without stray controls, whatever its line ends
        }
    }
    if (result != code::kAsciiText) return result;

    // PostScript program text starts "%!", sometimes behind a Ctrl-D.
    if (h.equals(0, "%!") || h.equals(0, "\x04%!")) {
        SetVersion(1);
        return code::kPostScript;
    }
    if (n.badControl && len / 4 < 1) return 0;  // 1 to 3 bytes ending at a control
    return code::kAsciiText;
}

std::int32_t CheckCommunicationsFormat() {
    const HeaderView h = Header();
    if (!GateOf<CheckCommunicationsFormat>.admits(h)) return 0;
    SetVersion(0);
    return code::kCommunicationsFormat;
}

namespace {

struct DollarTag {
    char text[4];  // the three bytes behind "$("
    std::int32_t weight;
};

// Tags of five bytes in all, tested in this order; "PGS" and "PGM" need no
// closing parenthesis.
constexpr DollarTag DollarTagTable[] = {
    {"WY)", 200},
    {"SB)", 30},
    {"PGS", 100},
    {"PGM", 100},
};
constexpr std::int32_t kTwoLetterTagWeight = 2;
constexpr std::int32_t kDollarTagThreshold = 235;
// How far the first line's CR is looked for before the tags are: the CR
// search stops short of a header without one, and the bytes behind the CR
// of a header with one are not searched for tags.
constexpr std::int32_t kDollarCrLookahead = 2048;

}  // namespace

std::int32_t CheckDollarParenTags() {
    const HeaderView h = Header();
    const std::int32_t end = h.size() - 3;
    if (end <= 0) return 0;
    std::int32_t score = 0;
    // A CR refuses the file when the scan reaches it, and no tag skipped
    // over holds one: the scan ends at the first CR, and bytes other than
    // "$" change nothing before it. The CR is looked for first in the first
    // two kilobytes, where the first lines of text with CR line ends and
    // of most binary headers end. When it is not there, a CR is looked for
    // only in front of a tag that scores: a "$" that adds nothing changes
    // nothing, in front of the CR or behind it. Text with LF line ends is
    // then passed over once, for its "$" bytes, rather than once for the
    // CR and again for them.
    const std::int32_t lookahead = end < kDollarCrLookahead ? end : kDollarCrLookahead;
    const std::int32_t firstCr = search::FindByte(h, 0, lookahead, kCr);
    const std::int32_t stop = firstCr < lookahead ? firstCr : end;
    std::int32_t crFreeTo = lookahead;  // no CR in front of it
    for (std::int32_t i = 0; i < stop; ++i) {
        i = search::FindByte(h, i, stop, '$');
        if (i >= stop) break;
        if (!h.byteIs(i + 1, '(')) continue;
        std::int32_t weight = 0;
        std::int32_t length = 0;
        for (const DollarTag& tag : DollarTagTable) {
            if (h.equals(i + 2, tag.text)) {
                weight = tag.weight;
                length = 4;
                break;
            }
        }
        if (weight == 0 && h.at(i + 2) >= 0x40 && h.at(i + 3) >= 0x40) {
            weight = kTwoLetterTagWeight;
            length = 3;
        }
        if (weight == 0) continue;
        if (i > crFreeTo) {
            // The scan would have stopped at a CR in front of this tag,
            // every tag before it counted already.
            if (search::FindByte(h, crFreeTo, i, kCr) < i) return 0;
            crFreeTo = i;
        }
        score += weight;
        i += length;
        if (score >= kDollarTagThreshold) {
            SetVersion(0);
            return code::kDollarParenTags;
        }
    }
    return 0;
}

}  // namespace plx
