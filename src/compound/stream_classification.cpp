// SPDX-License-Identifier: BSD-2-Clause
// Classification of a compound file by the names of its root storage's
// entries, and by the first bytes of the stream a well-known name finds.
//
// A stream under 4096 bytes lives in the mini stream: 64-byte mini sectors
// packed into an ordinary sector chain that starts at the root entry's first
// sector, linked by the mini FAT, whose own sectors form an ordinary FAT
// chain.
#include <cstring>

#include "compound/compound.h"
#include "frame/basis.h"
#include "frame/context.h"
#include "recognisers/format_codes.h"

namespace plx {
namespace {

struct StreamNameRow {
    const char* name;
    std::int32_t code;
    std::uint32_t version;
};

// Tested in this order; the first name that matches decides.
constexpr StreamNameRow StreamNameTable[] = {
    // stream name, format code, version index
    {"WordDocument", code::kWordForWindows6, 0},
    {"Book", code::kExcel, 4},
    {"MN0", code::kMsWorksMac, 0},
    {"MM", code::kMsWorks, 0},
    {"PP40", code::kPowerPoint, 2},
    {"PowerPoint Document", code::kPowerPointCompound, 0},
    {"PerfectOffice_MAIN", code::kWordPerfect6, 2},
    {"NOVELL_MAIN", code::kQuattroPro, 3},
    {"PageMaker", code::kPageMaker, 0},
};

constexpr std::int32_t kMaxMiniStreamBytesRead = kSectorSize - 1;

constexpr bool EndsChain(std::int32_t sector) { return sector == kEndOfChain || sector == kFreeSector; }

bool StartsWith(const std::uint8_t* bytes, const char* literal, std::uint32_t count) {
    return CompareBytes(bytes, reinterpret_cast<const std::uint8_t*>(literal), count) == 0;
}

// Fills the probe's streamContent with up to 8 mini sectors of the stream
// starting at mini sector start; false when a read comes up short. Reading
// stops early, and true is answered, when the stream's chain or the mini
// stream's chain ends first.
bool ReadMiniStream(std::int32_t start, std::int32_t size, InputSeekToProc seekTo, InputReadProc read,
                    const CompoundFileInfo* info) {
    const std::int32_t s = size < kMaxMiniStreamBytesRead ? size : kMaxMiniStreamBytesRead;
    std::uint8_t* dest = info->large->streamContent;

    // A directory sector (for the root entry) and then the mini-FAT sector
    // in use.
    std::uint8_t local[kSectorSize];
    if (ReadAt(SectorOffset(info->firstDirectorySector), local, kSectorSize, seekTo, read) < kSectorSize) {
        return false;
    }
    const std::int32_t miniStart = ReadSigned32(local + kEntryStartSector);
    if (ReadAt(SectorOffset(info->firstMiniFatSector), local, kSectorSize, seekTo, read) < kSectorSize) {
        return false;
    }
    std::int32_t cachedMiniFatSector = info->firstMiniFatSector;

    // One mini sector more than the whole 64-byte units in s: 1 to 8 for
    // sizes 0 to 4095; none for a negative size of -64 or less.
    const std::int32_t n = s / kMiniSectorSize + 1;
    if (n < 1) return true;

    // The walks of the mini FAT's chain and of the mini stream's chain.
    SectorChain& miniFatChain = info->large->miniFatChain;
    SectorChain& miniStreamChain = info->large->miniStreamChain;
    ResetSectorChain(&miniFatChain, info->firstMiniFatSector);
    ResetSectorChain(&miniStreamChain, miniStart);
    std::int32_t c = start;
    for (std::int32_t i = 1;; ++i) {
        // An empty stream's first sector is the end-of-chain marker.
        if (c < 0) return true;
        const std::uint32_t off = static_cast<std::uint32_t>(c) * kMiniSectorSize;

        const std::int32_t m = FollowChain(&miniFatChain, static_cast<std::uint32_t>(c / kFatEntriesPerSector),
                                           info->fatCache, info->fatSectorList);
        if (m != cachedMiniFatSector) {
            if (ReadAt(SectorOffset(m), local, kSectorSize, seekTo, read) < kSectorSize) return false;
            cachedMiniFatSector = m;
        }
        const std::int32_t next = ReadSigned32(local + 4 * (c % kFatEntriesPerSector));

        // The mini stream's sector that holds byte off of the mini stream.
        const std::int32_t r =
            FollowChain(&miniStreamChain, off / kSectorSize, info->fatCache, info->fatSectorList);
        if (EndsChain(r)) return true;
        if (ReadAt(SectorOffset(r) + off % kSectorSize, dest, kMiniSectorSize, seekTo, read) < kMiniSectorSize) {
            return false;
        }
        dest += kMiniSectorSize;

        if (EndsChain(next)) return true;
        if (i + 1 > n) return true;
        c = next;
    }
}

// The corrections by content; b holds the stream's first 512 bytes.
std::int32_t TestContent(std::int32_t matched, const std::uint8_t* b) {
    switch (matched) {
        case code::kWordPerfect6:
            // A WordPerfect prefix header: FF "WPC", product 1, file type 10,
            // major version 2; the minor version tells the releases apart.
            if (b[0] == 0xFF && StartsWith(b + 1, "WPC", 3) && b[8] == 0x01 && b[9] == 0x0A && b[10] == 0x02) {
                if (b[11] == 0x02) {
                    RecordStreamRefinement("WordPerfect prefix, version 2.2");
                    SetVersion(2);
                    return code::kWordPerfect6;
                }
                if (b[11] == 0x04) {
                    RecordStreamRefinement("WordPerfect prefix, version 2.4");
                    SetVersion(4);
                    return code::kWordPerfect6;
                }
            }
            // A Quattro Pro notebook stored under the suite's stream name.
            if (StartsWith(b, "\x00\x00\x02\x00\x07\x10", 6)) {
                RecordStreamRefinement("Quattro Pro notebook");
                SetVersion(3);
                return code::kQuattroPro;
            }
            return code::kWordPerfect6;
        case code::kWordForWindows6:
            // Word 6 and 7 files begin with DC A5; byte 21 says 7. Later
            // Word files begin with EC and are left to the recognisers.
            if (b[0] == 0xDC && b[1] == 0xA5) {
                RecordStreamRefinement(b[21] == 0x01 ? "Word 6/95, byte 21 = 01" : "Word 6/95");
                SetVersion(b[21] == 0x01 ? 1 : 0);
                return code::kWordForWindows6;
            }
            if (b[0] == 0xEC) {
                SetVersion(0);
                return 0;
            }
            return code::kWordForWindows6;
        case code::kMsWorksMac:
            if (StartsWith(b, "CHNK", 4)) {
                RecordStreamRefinement("CHNK");
                SetVersion(0);
                return code::kMsWorksMac;
            }
            RecordStreamRefinement("no CHNK: Works for Windows");
            SetVersion(1);  // "Microsoft Works (WIN) 3.0"
            return code::kMsWorks;
        default:
            return matched;
    }
}

}  // namespace

std::int32_t CompareWideName(const std::uint8_t* name, const char* text) {
    const auto* t = reinterpret_cast<const std::uint8_t*>(text);
    for (std::int32_t i = 0;; ++i) {
        if (name[2 * i] != t[i] || name[2 * i + 1] != 0) return 1;
        // The name ends at a unit whose low byte is 0; its high byte is not
        // looked at.
        if (name[2 * (i + 1)] == 0) return t[i + 1] == 0 ? 0 : 1;
    }
}

std::int32_t ClassifyStreamName(const std::uint8_t* entry) {
    for (const StreamNameRow& row : StreamNameTable) {
        if (CompareWideName(entry, row.name) == 0) {
            RecordStreamBasis(row.name);
            SetVersion(row.version);
            return row.code;
        }
    }
    return 0;
}

std::int32_t RefineStreamContent(std::int32_t code, const std::uint8_t* entry, InputSeekToProc seekTo,
                                 InputReadProc read, CompoundFileInfo* info) {
    const std::int32_t start = ReadSigned32(entry + kEntryStartSector);
    const std::int32_t size = ReadSigned32(entry + kEntryStreamSize);
    std::uint8_t* const streamContent = info->large->streamContent;
    std::memset(streamContent, 0, kSectorSize);

    if (size >= kMiniStreamCutoff) {
        if (ReadAt(SectorOffset(start), streamContent, kSectorSize, seekTo, read) < kSectorSize) return code;
    } else if (!ReadMiniStream(start, size, seekTo, read, info)) {
        return code;
    }
    return TestContent(code, streamContent);
}

}  // namespace plx
