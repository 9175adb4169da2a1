// SPDX-License-Identifier: BSD-2-Clause
// WordPerfect: documents and graphics with the 16-byte prefix header of
// version 5 and later (Macintosh 2.x/3.x documents among them), the
// headerless WordPerfect 4 and Macintosh WordPerfect 1 documents
// (recognised by their function codes), and the two graphics signatures.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

#include "frame/context.h"
#include "recognisers/byte_search.h"
#include "recognisers/format_codes.h"
#include "recognisers/header_summary.h"
#include "recognisers/recognisers.h"

namespace plx {
namespace {

// ---------------------------------------------------------------------------
// The prefix header: FF "WPC", the document area's offset in bytes 4-7,
// product type at 8, file type at 9, major and minor version at 10 and 11.

constexpr std::int32_t kWpcProductType = 1;
constexpr std::int32_t kWpcFileDocument = 10;
constexpr std::int32_t kWpcFileGraphics = 22;
constexpr std::int32_t kWpcFileMacDocument = 0x2C;
constexpr std::int32_t kWp6Major = 2;
constexpr std::int32_t kWp6HighestMinor = 4;

// The walk reads a code only while more than this many valid bytes follow
// its position, which keeps a code's subcode and length bytes inside the
// header.
constexpr std::int32_t kMergeWalkMargin = 20;

// Codes C0 to C7 of the document area are fixed-length: the bytes that
// follow the code byte, by code.
constexpr std::int32_t Wp5FixedCodeTails[] = {
    3,   // C0
    9,   // C1
    11,  // C2
    3,   // C3
    3,   // C4
    5,   // C5
    6,   // C6
    7,   // C7
};

// Codes D0 and up carry a subcode; the merge codes are four subcodes of DE.
constexpr std::uint8_t kMergeFunction = 0xDE;
constexpr std::uint8_t WpMergeSubcodes[] = {0x31, 0x34, 0x48, 0x62};

// The document area's offset is the 32-bit value at bytes 4-7; only
// offsets below 64 KiB are followed. A code of D0 and up is the code byte,
// the subcode, and a length given by the next two bytes, each added on
// its own.
std::int32_t HasWpMergeCode() {
    const HeaderView h = Header();
    if (h.at(6) != 0 || h.at(7) != 0) return 0;
    std::int32_t s = h.at(4) + 256 * h.at(5);
    if (s + kMergeWalkMargin >= h.size()) return 0;
    for (;;) {
        const std::int32_t c = h.at(s);
        ++s;
        if (c >= 0xC0 && c <= 0xC7) {
            s += Wp5FixedCodeTails[c - 0xC0];
        } else if (c >= 0xD0) {
            const std::int32_t d = h.at(s);
            ++s;
            if (c == kMergeFunction) {
                for (std::uint8_t merge : WpMergeSubcodes) {
                    if (d == merge) return 1;
                }
            }
            s += 2 + h.at(s) + h.at(s + 1);
        }
        // Below C0 and C8 to CF: a single-byte code.
        if (s + kMergeWalkMargin >= h.size()) return 0;
    }
}

// ---------------------------------------------------------------------------
// WordPerfect 4: function codes closed at a fixed distance.

constexpr std::int32_t kWp4Ordinary = 0;
constexpr std::int32_t kWp4Marks42 = 1;       // a code that marks a 4.2 document
constexpr std::int32_t kWp4Disqualifies = 9;  // a code no WordPerfect 4 file holds

struct Wp4Code {
    std::uint8_t code;
    std::uint8_t close;
    std::int32_t distance;  // from the code byte to the close byte
    std::int32_t level;
};

// The first fitting row decides, so the order matters: CE counts as an
// ordinary code where the first fitting row is taken, and disqualifies
// where only rows above the current level are looked at.
constexpr Wp4Code Wp4CodeTable[] = {
    {0xD1, 0xFF, 4, kWp4Ordinary},
    {0xC0, 0xC0, 5, kWp4Ordinary},
    {0xC9, 0xC9, 41, kWp4Ordinary},
    {0xF1, 0xF1, 105, kWp4Marks42},
    {0xDD, 0xDD, 23, kWp4Ordinary},
    {0xF3, 0xF3, 99, kWp4Marks42},
    {0xE5, 0xE5, 22, kWp4Ordinary},
    {0xEE, 0xEE, 43, kWp4Marks42},
    {0xE6, 0xE6, 10, kWp4Ordinary},
    {0xEF, 0xEF, 17, kWp4Marks42},
    {0xF2, 0x00, 4, kWp4Marks42},
    {0xE3, 0xE3, 148, kWp4Ordinary},
    {0xC1, 0xC1, 3, kWp4Ordinary},
    {0xC7, 0xC7, 5, kWp4Ordinary},
    {0xC3, 0xC3, 4, kWp4Ordinary},
    {0xCB, 0xCB, 5, kWp4Ordinary},
    {0xCC, 0xCC, 3, kWp4Ordinary},
    {0xD0, 0xD0, 5, kWp4Ordinary},
    {0xCE, 0xCE, 3, kWp4Ordinary},
    {0xD2, 0xFF, 3, kWp4Disqualifies},
    {0xD3, 0xD3, 3, kWp4Disqualifies},
    {0xCD, 0xCD, 2, kWp4Disqualifies},
    {0xCE, 0xCE, 3, kWp4Disqualifies},
};

// The longest distance: positions are scanned only while this many bytes
// follow them.
constexpr std::int32_t kWp4LongestDistance = [] {
    std::int32_t longest = 0;
    for (const Wp4Code& row : Wp4CodeTable) longest = row.distance > longest ? row.distance : longest;
    return longest;
}();
// The lowest and the highest code of the table (C0 and F3).
constexpr std::uint8_t kWp4LowestCode = [] {
    std::uint8_t lowest = 0xFF;
    for (const Wp4Code& row : Wp4CodeTable) lowest = row.code < lowest ? row.code : lowest;
    return lowest;
}();
constexpr std::uint8_t kWp4HighestCode = [] {
    std::uint8_t highest = 0;
    for (const Wp4Code& row : Wp4CodeTable) highest = row.code > highest ? row.code : highest;
    return highest;
}();
constexpr std::int32_t kWp4Threshold = 10;
constexpr std::int32_t kWp4HintedThreshold = 2;

enum class Wp4Outcome { None, Candidate, Disqualified };

// For each byte value, the first row of Wp4CodeTable with that code (the
// table's size where none has it): most bytes of C0 and above in binary data
// are no code at all, and are passed without a walk down the table.
struct Wp4FirstRows {
    std::uint8_t first[256] = {};
    constexpr Wp4FirstRows() {
        constexpr std::size_t rows = std::size(Wp4CodeTable);
        static_assert(rows < 256);
        for (std::size_t c = 0; c < 256; ++c) first[c] = static_cast<std::uint8_t>(rows);
        for (std::size_t r = rows; r-- > 0;) first[Wp4CodeTable[r].code] = static_cast<std::uint8_t>(r);
    }
};
constexpr Wp4FirstRows kWp4FirstRows;

// The rows of Wp4CodeTable from the first with code b on, in table order.
std::span<const Wp4Code> Wp4RowsFrom(std::uint8_t b) {
    return std::span<const Wp4Code>(Wp4CodeTable).subspan(kWp4FirstRows.first[b]);
}

// Every code of the table lies within kWp4LowestCode to kWp4HighestCode
// (C0 to F3): the runs of FF that fill binary files, and the other bytes
// above F3, are passed a block at a time. (The few bytes within the range
// that no row has are passed one at a time, as the scan finds no row for
// them.)

#if defined(PELLUX_SCAN_BLOCKS)
struct Wp4CodeRangeBlock {
    static constexpr search::Marks kMarks = search::Marks::Exact;
    search::Block operator()(const std::uint8_t* at) const {
        return search::InRange(search::Load(at), kWp4LowestCode, kWp4HighestCode);
    }
};
#endif

// The positions below to whose byte lies within C0 to F3; nothing at or
// beyond to is read.
auto Wp4CodeRangeStops(const HeaderView h, std::int32_t to) {
#if defined(PELLUX_SCAN_BLOCKS)
    const Wp4CodeRangeBlock blockAt;
#else
    const std::nullptr_t blockAt = nullptr;
#endif
    return search::Stops(h, to, blockAt, [](const std::uint8_t* p, std::int32_t k) {
        return p[k] >= kWp4LowestCode && p[k] <= kWp4HighestCode;
    });
}

}  // namespace

// The version slot follows the level as the scan goes: a return of 0 from
// the middle of the first pass leaves the level as it stands there (all bits
// set while no code has fitted), the other returns of 0 leave the level, or 0
// while no code has fitted.
std::int32_t CheckWordPerfect4() {
    const HeaderView h = Header();
    const std::int32_t threshold = Hinted() ? kWp4HintedThreshold : kWp4Threshold;
    const std::int32_t scanLimit = h.size() - kWp4LongestDistance;
    std::int32_t hits = 0;
    std::int32_t level = -1;
    Wp4Outcome outcome = Wp4Outcome::None;
    const auto levelOrZero = [&level] { return static_cast<std::uint32_t>(level < 0 ? 0 : level); };

    if (scanLimit <= 0 || Summary().highest < kWp4LowestCode) {
        SetVersion(levelOrZero());
        return 0;
    }

    auto codes = Wp4CodeRangeStops(h, scanLimit);
    std::int32_t i = 0;
    while (i < scanLimit) {
        i = codes.Next(i);  // no row fits a byte outside the range
        if (i >= scanLimit) break;
        const std::int32_t b = h.at(i);  // within the header: i < scanLimit
        const Wp4Code* fit = nullptr;
        for (const Wp4Code& row : Wp4RowsFrom(static_cast<std::uint8_t>(b))) {
            if (row.code != b) continue;
            if (h.at(i + row.distance) != row.close) {
                // A code that closes with a copy of itself, unclosed: this is
                // no WordPerfect 4 text.
                if (row.close == row.code) {
                    SetVersion(static_cast<std::uint32_t>(level));
                    return 0;
                }
                continue;
            }
            if (h.at(i + 1) == b) continue;  // a doubled byte is not a code
            fit = &row;
            break;
        }
        if (fit == nullptr) {
            ++i;
            continue;
        }
        ++hits;
        if (fit->level == kWp4Disqualifies) {
            level = 0;
            outcome = Wp4Outcome::Disqualified;
            ++i;
            continue;
        }
        if (fit->level > level) level = fit->level;
        if (hits >= threshold) {
            outcome = Wp4Outcome::Candidate;
            break;
        }
        i += fit->distance + 1;
    }
    if (outcome != Wp4Outcome::Candidate) {
        SetVersion(levelOrZero());
        return 0;
    }

    // A 4.1 candidate: look through the rest of the range, byte by byte,
    // for a code that marks 4.2 or disqualifies the file.
    if (level == 0 && i < scanLimit) {
        for (std::int32_t j = i; j < scanLimit; ++j) {
            j = search::FindAtLeast(h, j, scanLimit, kWp4LowestCode);
            if (j >= scanLimit) break;
            const std::int32_t b = h.at(j);  // within the header: j < scanLimit
            for (const Wp4Code& row : Wp4RowsFrom(static_cast<std::uint8_t>(b))) {
                if (row.code != b || h.at(j + row.distance) != row.close || row.level <= level) continue;
                if (row.level == kWp4Disqualifies) {
                    level = 0;
                    outcome = Wp4Outcome::Disqualified;
                } else {
                    level = row.level;
                }
                break;
            }
        }
    }
    if (outcome == Wp4Outcome::Disqualified) {
        SetVersion(levelOrZero());
        return 0;
    }

    // Headers of other formats that happen to hold enough codes.
    if (h.at(0) == 0x0A && h.at(1) <= 0x0A && h.at(2) <= 0x01 && h.at(3) <= 0x40) {
        SetVersion(0);
        return 0;
    }
    if (h.equals(0, "\x00\x00\x01\x00")) {
        SetVersion(0);
        return 0;
    }
    SetVersion(static_cast<std::uint32_t>(level));
    return code::kWordPerfect4;
}

namespace {

// ---------------------------------------------------------------------------
// Macintosh WordPerfect 1: function codes closed by a copy of the code byte.

// Size of each code C0..FF, code and closing copy included.
constexpr std::int32_t kMac1ClosedByNextCopy = 0;  // closed by the next copy, at any distance
constexpr std::int32_t kMac1SizeStated = -1;       // size N + 10, N big-endian at bytes 3-4

constexpr std::int32_t WpMac1CodeSizes[64] = {
    //  x0   x1   x2   x3   x4   x5   x6   x7
    10,  4,   4,   7,   7,   10,  4,   6,    // C0-C7
    8,   -1,  4,   6,   6,   3,   6,   3,    // C8-CF
    6,   -1,  0,   4,   4,   4,   6,   0,    // D0-D7
    0,   4,   4,   4,   0,   24,  6,   -1,   // D8-DF
    4,   3,   -1,  150, 7,   23,  11,  3,    // E0-E7
    3,   8,   0,   32,  5,   0,   44,  18,   // E8-EF
    6,   106, 0,   196, 4,   -1,  0,   4,    // F0-F7
    4,   8,   -1,  4,   0,   0,   -1,  0,    // F8-FF
};

constexpr std::uint8_t kMac1FirstCode = 0xC0;
constexpr std::int32_t kMac1StatedSizeExtra = 10;
// The scan stops this many bytes before the end of the valid bytes.
constexpr std::int32_t kMac1TailReserve = 5;
constexpr std::int32_t kMac1Threshold = 10;

}  // namespace

std::int32_t CheckWordPerfectMac1() {
    const HeaderView h = Header();
    const std::int32_t end = h.size() - kMac1TailReserve;
    if (Summary().highest < kMac1FirstCode) return 0;  // no code byte to start a hit
    std::int32_t hits = 0;
    std::int32_t i = 0;
    while (i < end) {
        i = search::FindAtLeast(h, i, end, kMac1FirstCode);  // lower bytes are passed one at a time
        if (i >= end) break;
        const std::int32_t b = h.at(i);
        if (b < kMac1FirstCode) {
            ++i;
            continue;
        }
        const std::int32_t n = WpMac1CodeSizes[b - kMac1FirstCode];
        if (n == kMac1ClosedByNextCopy) {
            // No hit: a code of this kind only tells where the next one may start.
            if (h.at(i + 1) == b) {
                // Each pair of copies is such a code, closed at once; a run
                // of them (FF fills binary files) is passed pair by pair
                // here, as the search from each pair would stop at the next.
                i += 2;
                while (i < end && h.at(i) == b && h.at(i + 1) == b) i += 2;
            } else {
                const std::int32_t k = search::FindByte(h, i + 2, end, static_cast<std::uint8_t>(b));
                i = k < end ? k + 1 : end;
            }
        } else {
            const std::int32_t size =
                n == kMac1SizeStated ? 256 * h.at(i + 3) + h.at(i + 4) + kMac1StatedSizeExtra : n;
            if (i + 1 + size >= h.size()) return 0;
            if (h.at(i + size - 1) != b) return 0;
            ++hits;
            i += size;
        }
        if (hits >= kMac1Threshold) {
            SetVersion(0);
            return code::kWordPerfectMac1;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------

std::int32_t CheckWordPerfectWpc() {
    const HeaderView h = Header();
    if (!GateOf<CheckWordPerfectWpc>.admits(h) || !h.byteIs(8, kWpcProductType)) return 0;
    const std::int32_t fileType = h.at(9);
    const std::int32_t major = h.at(10);
    const std::int32_t minor = h.at(11);

    if (fileType == kWpcFileDocument) {
        // WordPerfect 6 and 7 documents say so in the major version; the
        // minor version tells the releases apart.
        if (major == kWp6Major && minor <= kWp6HighestMinor) {
            SetVersion(static_cast<std::uint32_t>(minor));
            return code::kWordPerfect6;
        }
        if (HasWpMergeCode() == 1) {
            SetVersion(minor == 0 ? 0 : 1);
            return code::kWordPerfectMerge;
        }
        if (minor == 0 || minor == 1) {
            SetVersion(static_cast<std::uint32_t>(minor));
            return code::kWordPerfect5;
        }
        return 0;
    }
    if (fileType == kWpcFileGraphics) {
        SetVersion(0);
        return major <= 1 ? code::kWordPerfectGraphics1 : code::kWordPerfectGraphics2;
    }
    return 0;
}

std::int32_t CheckWordPerfectMac2() {
    const HeaderView h = Header();
    // The prefix header of a Macintosh document: product type 1, file type 0x2C.
    if (!GateOf<CheckWordPerfectMac2>.admits(h) || !h.byteIs(8, kWpcProductType) || !h.byteIs(9, kWpcFileMacDocument)) {
        return 0;
    }
    switch (h.at(10)) {
        case 2:
            SetVersion(h.byteIs(11, 1) ? 1 : 0);
            return code::kWordPerfectMac2;
        case 3:
            SetVersion(2);
            return code::kWordPerfectMac2;
        default:
            return 0;
    }
}

namespace {

constexpr std::int32_t kWpGraphicsMinimum = 48;
constexpr std::uint8_t kWpg1Signature[] = {0x0F, 0x06, 0x01, 0x00};

}  // namespace

std::int32_t CheckWordPerfectGraphics() {
    const HeaderView h = Header();
    if (h.size() < kWpGraphicsMinimum) return 0;
    if (h.equals(0, kWpg1Signature, sizeof kWpg1Signature)) {
        SetVersion(0);
        return code::kWordPerfectGraphics1;
    }
    if (h.byteIs(10, 4) && h.byteIs(11, 1) && h.byteIs(14, 0xB0) && h.byteIs(15, 4) && h.byteIs(16, 0xB0) &&
        h.byteIs(17, 4)) {
        SetVersion(0);
        return code::kWordPerfectGraphics2;
    }
    return 0;
}

}  // namespace plx
