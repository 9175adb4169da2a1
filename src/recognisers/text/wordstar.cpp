// SPDX-License-Identifier: BSD-2-Clause
// WordStar: the 128-byte header of versions 5.0 to 7.0, the headerless
// documents of 3.x and 4.0 (dot commands, 0x1D records, soft-spaced word
// ends), WordStar 2000, and WordStar for Windows with its relatives.
#include <cstdint>

#include "frame/context.h"
#include "recognisers/byte_search.h"
#include "recognisers/format_codes.h"
#include "recognisers/header_summary.h"
#include "recognisers/recognisers.h"

namespace plx {
namespace {

// Version indexes of code 4.
constexpr std::uint32_t kWordStar33 = 0;
constexpr std::uint32_t kWordStar40 = 2;
constexpr std::uint32_t kWordStar50 = 3;

// ---------------------------------------------------------------------------
// WordStar 5.0 to 7.0 open with a 128-byte header framed by 1D 7D 00 00
// and 7D 00 1D; byte 4 names the release.

struct WordStarRelease {
    std::uint8_t versionByte;
    std::uint32_t version;
};

constexpr WordStarRelease WordStarReleaseTable[] = {
    {0x50, 3},  // 5.0
    {0x55, 4},  // 5.5
    {0x60, 5},  // 6.0
    {0x70, 6},  // 7.0
};

}  // namespace

std::int32_t CheckWordStar5To7() {
    const HeaderView h = Header();
    if (!GateOf<CheckWordStar5To7>.admits(h)) return 0;
    const WordStarRelease* release = nullptr;
    for (const WordStarRelease& row : WordStarReleaseTable) {
        if (h.byteIs(4, row.versionByte)) release = &row;
    }
    if (release == nullptr) return 0;
    if (!h.equals(125, "\x7D\x00\x1D")) return 0;
    SetVersion(release->version);
    return code::kWordStar;
}

namespace {

// ---------------------------------------------------------------------------
// Older WordStar documents have no header. Their dot commands stand at the
// start of a line; mt appears twice, so one ".mt" line counts twice.

struct DotCommand {
    char letters[3];
    std::uint32_t version;
};

constexpr DotCommand WordStarDotCommands[] = {
    {"pa", kWordStar33},
    {"he", kWordStar33},
    {"h1", kWordStar40},
    {"fo", kWordStar33},
    {"f1", kWordStar40},
    {"op", kWordStar33},
    {"hm", kWordStar33},
    {"mt", kWordStar33},
    {"rr", kWordStar40},
    {"rm", kWordStar40},
    {"lm", kWordStar40},
    {"mt", kWordStar33},
    {"pf", kWordStar33},
    {"cw", kWordStar33},
    {"tb", kWordStar33},
};

constexpr std::int32_t kWs3Minimum = 13;
// The scan stops this many bytes before the end of the valid bytes.
constexpr std::int32_t kWs3TailReserve = 5;
// The dot test passes when the count exceeds these.
constexpr std::int32_t kDotCommandLimit = 5;
constexpr std::int32_t kHintedDotCommandLimit = 3;
constexpr std::int32_t kRecordThreshold = 4;
constexpr std::int32_t kSoftSpaceThreshold = 100;
// A 0x1D record is looked at only with more than this many bytes from its
// start to the end of the valid bytes.
constexpr std::int32_t kRecordRoom = 20;
constexpr std::int32_t kLongestRecordLength = 253;

constexpr std::uint8_t kRecordMark = 0x1D;
constexpr std::uint8_t kDot = 0x2E;

// WordStar may set the high bit on a line feed.
constexpr bool IsLineFeed(std::int32_t c) { return c == 0x0A || c == 0x8A; }

// A record: 1D, its length n, 00, ..., n at offset n, and 1D closing it at
// offset n + 2.
bool IsWordStarRecord(const HeaderView h, std::int32_t i) {
    if (h.size() - i <= kRecordRoom || !h.byteIs(i + 2, 0)) return false;
    const std::int32_t n = h.at(i + 1);
    if (n > kLongestRecordLength) return false;
    return i + n + 2 < h.size() - kWs3TailReserve && h.byteIs(i + n + 2, kRecordMark) && h.at(i + n) == n;
}

// WordStar marks the last letter of a word with the high bit where it
// pads a line with soft spaces: a character, a high-bit letter, a space.
// Position k is the space.
bool IsSoftSpace(const std::uint8_t* p, std::int32_t k) {
    if (k < 2 || p[k] != 0x20) return false;
    const std::uint8_t last = p[k - 1];
    const std::uint8_t before = p[k - 2];
    return last >= 0x80 && !(last >= 0xB0 && last <= 0xDF) && before >= 0x21 && before <= 0x7F;
}

// The scan's line start is always "the byte before is a line feed" (or the
// position is 0), whether that byte was passed alone or taken along by a
// dot. So only three kinds of position need the scan's attention: a 1D
// that can start a record, which has a 00 two bytes on (any other 1D is
// passed like an ordinary byte); a dot at a line start; and a dot followed
// by a dot or 1D, since the byte it takes along is then not looked at on
// its own. Any other dot takes an ordinary byte along, which comes to the
// same as passing both.
bool IsWordStarStop(const std::uint8_t* p, std::int32_t k) {
    if (p[k] == kRecordMark) return p[k + 2] == 0;
    if (p[k] != kDot) return false;
    return k == 0 || IsLineFeed(p[k - 1]) || p[k + 1] == kDot || p[k + 1] == kRecordMark;
}

// The same scan also stops at the soft spaces, so that one pass over the
// header counts them as well: a soft space follows a high-bit byte, never a
// dot, so it is never the byte a dot takes along, and the scan meets every
// one of them below its end. Stopping at a space changes nothing else, as
// the space is passed like any ordinary byte. Without a high-bit byte in
// the header there is no soft space to look for.
template <bool kSoftSpaces>
bool IsScanStop(const std::uint8_t* p, std::int32_t k) {
    return IsWordStarStop(p, k) || (kSoftSpaces && IsSoftSpace(p, k));
}

// Such positions from 1 on, below to; bytes up to to + 1 are read, so the
// caller keeps to + 1 < h.size() and asks from 1 on. The blocks mark the
// dots and 1Ds, and the spaces behind a high-bit byte, as candidates for
// IsScanStop: all are rare in binary data and dots few in text, so the test
// of the bytes around each is left to the candidates.
template <bool kSoftSpaces>
auto WordStarStops(const HeaderView h, std::int32_t to) {
    const search::EitherByteOrSpaceAfterHigh<kSoftSpaces> blockAt{kDot, kRecordMark};
    auto matchesAt = [](const std::uint8_t* p, std::int32_t k) { return IsScanStop<kSoftSpaces>(p, k); };
    return search::Stops(h, to, blockAt, matchesAt);
}

// The scan for dot commands, records and soft spaces, of a header that
// passed the tests of its opening bytes.
template <bool kSoftSpaces>
std::int32_t ScanWordStar3(const HeaderView h) {
    const std::int32_t dotLimit = Hinted() ? kHintedDotCommandLimit : kDotCommandLimit;
    const std::int32_t end = h.size() - kWs3TailReserve;
    std::uint32_t version = kWordStar33;
    std::int32_t dots = 0;
    std::int32_t records = 0;
    std::int32_t softSpaces = 0;
    bool lineStart = true;

    auto stops = WordStarStops<kSoftSpaces>(h, end);
    std::int32_t i = 0;
    while (i < end) {
        const std::int32_t next = i == 0 && IsWordStarStop(h.data(), 0) ? 0 : stops.Next(i == 0 ? 1 : i);
        if (next > i) {
            lineStart = IsLineFeed(h.at(next - 1));
            i = next;
            if (i >= end) break;
        }
        const std::int32_t c = h.at(i);
        if (c == kDot) {
            if (lineStart) {
                const std::int32_t first = LowerAscii(h.at(i + 1));
                const std::int32_t second = LowerAscii(h.at(i + 2));
                for (const DotCommand& row : WordStarDotCommands) {
                    if (first != row.letters[0] || second != row.letters[1]) continue;
                    if (row.version > version) {
                        version = row.version;
                        SetVersion(version);
                    }
                    ++dots;
                    if (dots > dotLimit) return code::kWordStar;
                }
            }
            // The byte after a dot goes with it.
            lineStart = IsLineFeed(h.at(i + 1));
            i += 2;
        } else if (c == kRecordMark) {
            if (IsWordStarRecord(h, i)) {
                ++records;
                if (records == kRecordThreshold) {
                    SetVersion(kWordStar50);
                    return code::kWordStar;
                }
            }
            lineStart = false;
            ++i;
        } else {
            // Any other stop is a soft space.
            if (IsSoftSpace(h.data(), i)) ++softSpaces;
            lineStart = IsLineFeed(c);
            ++i;
        }
    }

    // The soft spaces are looked at only when neither the dot commands nor
    // the records have decided.
    if (softSpaces >= kSoftSpaceThreshold) {
        SetVersion(kWordStar40);
        return code::kWordStar;
    }
    return 0;
}

}  // namespace

// The version slot is cleared on entry and follows the dot commands as they
// are counted, so the version they raised stays behind when the document is
// not taken.
std::int32_t CheckWordStar3To5() {
    SetVersion(kWordStar33);
    const HeaderView h = Header();
    if (h.size() < kWs3Minimum) return 0;
    // Files of other programs that start with a dot line of their own.
    if (h.byteIs(0, kDot) && h.equals(1, "****")) return 0;
    if (h.byteIs(0, kDot) && h.equals(1, "se ttname '")) return 0;
    // Without a 1D, a dot at a line start (behind an LF, or behind an 8A,
    // which is a high-bit byte) or a high-bit byte the scan counts nothing
    // and the slot keeps its 3.3; without a high-bit byte it need not look
    // for soft spaces.
    const HeaderSummary& summary = Summary();
    if (!summary.oddControl && !summary.lineStartDot && summary.highest < 0x80) return 0;
    return summary.highest < 0x80 ? ScanWordStar3<false>(h) : ScanWordStar3<true>(h);
}

namespace {
constexpr std::int32_t kWs2000Minimum = 10;
}  // namespace

std::int32_t CheckWordStar2000() {
    const HeaderView h = Header();
    if (h.size() < kWs2000Minimum) return 0;
    if (!h.equals(2, "WS2000")) return 0;
    SetVersion(0);
    return code::kWordStar2000;
}

namespace {
// onGo documents open with this binary signature instead of a "# V" line.
constexpr std::uint8_t kOnGoSignature[] = {0x55, 0xCE, 0x49, 0xD0, 0x4C, 0xC5, 0x58, 0x06, 0x63, 0x23};
}  // namespace

std::int32_t CheckWordStarWindows() {
    const HeaderView h = Header();
    if (!GateOf<CheckWordStarWindows>.admits(h)) return 0;
    if (h.equals(0, "# VE # 4.0")) {
        SetVersion(0);
        return code::kWordStarWindows;
    }
    if (h.equals(0, "# VV # 5.0")) {
        SetVersion(1);
        return code::kWordStarWindows;
    }
    if (h.equals(0, kOnGoSignature, sizeof kOnGoSignature)) {
        SetVersion(2);
        return code::kWordStarWindows;
    }
    return 0;
}

}  // namespace plx
