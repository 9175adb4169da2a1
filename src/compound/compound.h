/* SPDX-License-Identifier: BSD-2-Clause */
// The OLE2 compound document probe: the reader that follows the file's
// allocation table and walks the root storage's directory
// (compound_reader.cpp), and the classification of the entries it visits by
// stream name and first bytes (stream_classification.cpp).
#pragma once

#include <cstdint>

#include "frame/input.h"

namespace plx {

// Every compound file begins with these eight bytes.
constexpr std::uint8_t kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// The geometry is fixed: the header's sector-size, mini-sector-size and
// cutoff fields are never read.
constexpr std::int32_t kSectorSize = 512;
constexpr std::int32_t kMiniSectorSize = 64;
constexpr std::int32_t kMiniStreamCutoff = 4096;  // streams below this size live in the mini stream
constexpr std::int32_t kFatEntriesPerSector = kSectorSize / 4;
constexpr std::int32_t kDirectoryEntrySize = 128;
constexpr std::int32_t kEntriesPerDirectorySector = kSectorSize / kDirectoryEntrySize;

// Only the FAT sector numbers held in the header itself are used (the
// double-indirect FAT is never followed).
constexpr std::int32_t kHeaderFatSectors = 109;
constexpr std::int32_t kFatSectorListLength = kHeaderFatSectors + 1;  // always ends with -1
constexpr std::int32_t kMaxDirectorySectors = 109;
constexpr std::int32_t kMaxDirectoryVisits = 200;

// Sector numbers -2 (end of chain) and -1 (free) end a chain.
constexpr std::int32_t kEndOfChain = -2;
constexpr std::int32_t kFreeSector = -1;

// Directory entry fields.
constexpr std::int32_t kEntryLeftSibling = 68;
constexpr std::int32_t kEntryRightSibling = 72;
constexpr std::int32_t kEntryChild = 76;
constexpr std::int32_t kEntryStartSector = 116;
constexpr std::int32_t kEntryStreamSize = 120;

// A copy of a FAT sector read in this probe, by its index in the header's
// list, for replay (kFatReadsBeforeReplay in compound_reader.cpp).
struct FatSectorCopy {
    std::int32_t sector;  // FAT sector number the copy holds
    bool held;
    std::uint8_t bytes[kSectorSize];
};

// The one FAT sector held in memory. The first five fields are the cache
// proper; sectorReads bounds the I/O a crafted chain can cause (see
// kFatReadsBeforeReplay in compound_reader.cpp), with the copies kept in
// copies (none are kept when it is null).
struct FatCache {
    std::uint8_t* buffer;         // 512 bytes: readBuffer, or a kept copy being replayed
    std::int32_t cachedSector;    // FAT sector held in buffer, -1 for none
    std::int32_t fatSectorCount;  // header offset 44
    InputSeekToProc seekTo;
    InputReadProc read;
    std::int32_t sectorReads;  // FAT sectors read through the procedures since PrepareFatCache
    FatSectorCopy* copies;     // kHeaderFatSectors of them, or null
    std::uint8_t readBuffer[kSectorSize];  // where FAT sectors are read
};

struct LargeProbeBuffers;

// What the directory walk and the stream classification need of the file,
// and where the walk stands. One probe's own, in its frame.
struct CompoundFileInfo {
    std::int32_t firstDirectorySector;  // header offset 48
    std::int32_t firstMiniFatSector;    // header offset 60
    FatCache* fatCache;
    const std::int32_t* fatSectorList;  // kFatSectorListLength entries, ending with -1
    LargeProbeBuffers* large;           // the probe's buffers
    std::int32_t visitCount;            // directory entries visited
    // Set when an entry's name matched: the probe's answer is then decided,
    // whatever it is, and no further entry is visited.
    bool nameMatched;
};

// For file input only: when the header is a compound file of at least 2048
// bytes, walks the root storage's entries, reading through the input's
// seekTo and read, and answers the format code of the first well-known
// stream name (0 when none decides), setting the version index on a match.
std::int32_t ProbeCompoundDocument(const std::uint8_t* header, std::int32_t headerLen, const InputProcedures& input);

// Readies cache for a new file and answers it: nothing held, its buffer
// zero-filled, no FAT sector read yet. copies (kHeaderFatSectors of them,
// normally those of the probe's claimed set) keep the FAT sectors read for
// replay; none is held yet. With null, nothing is kept and nothing replayed.
FatCache* PrepareFatCache(FatCache* cache, std::int32_t fatSectorCount, InputSeekToProc seekTo, InputReadProc read,
                          FatSectorCopy* copies);

// The sector that follows sector in its chain, or -1 when the chain ends
// here or the link cannot be looked up.
std::int32_t NextSector(FatCache* cache, std::int32_t sector, const std::int32_t* fatSectorList);

// Sectors whose link a FAT lookup can find at all: those covered by the 109
// FAT sectors the header can name. Any other sector is followed by -1.
constexpr std::int32_t kLinkedSectorLimit = kHeaderFatSectors * kFatEntriesPerSector;

// A chain from one start, remembered as it is followed, so that a chain
// that comes back to a sector (a cycle) is known for one and a walk of any
// length costs at most one pass over the chain's distinct sectors.
struct SectorChain {
    std::int32_t length;      // sectors recorded in sectors[]
    std::int32_t cycleStart;  // index in sectors[] where the cycle begins, -1 while none is known
    // firstIndex is filled by the first walk too long to follow link by
    // link: 28 KB to clear, which short walks never need.
    bool indexed;
    // At most: the start, each linked sector once, one sector beyond the
    // linked range, the final -1.
    std::int32_t sectors[kLinkedSectorLimit + 3];
    std::int16_t firstIndex[kLinkedSectorLimit];  // index in sectors[] of each linked sector, -1 unseen
};
void ResetSectorChain(SectorChain* chain, std::int32_t start);

// The probe's buffers, some 220 KB: too large for each thread's own
// storage (a thread with a small stack could not even start) or for the
// stack. A fixed number of sets lives in static storage, whose pages cost
// nothing until a probe touches them; each probe claims one set for its
// length, so probes on different threads use different sets. Only when more
// probes run at once than there are sets does one wait for a set to come
// free. The small buffers of a probe live in its set too: nothing in them
// outlives the probe, and every one is written before it is read.
struct LargeProbeBuffers {
    FatSectorCopy fatSectorCopies[kHeaderFatSectors];
    SectorChain miniFatChain;
    SectorChain miniStreamChain;
    FatCache fatCache;
    std::uint8_t sectorBuffer[kSectorSize];  // the header's sector, then directory sectors
    std::int32_t fatSectorList[kFatSectorListLength];
    std::int64_t directorySectorOffsets[kMaxDirectorySectors];
    // The first bytes of the matched stream. Cleared before each
    // refinement, so that a stream of which nothing is read is judged on
    // zeros, never on an earlier file's bytes.
    std::uint8_t streamContent[kSectorSize];
};
constexpr std::int32_t kLargeProbeBufferSets = 16;

// Holds one set from construction to destruction.
class ClaimedProbeBuffers {
public:
    ClaimedProbeBuffers();
    ~ClaimedProbeBuffers();
    ClaimedProbeBuffers(const ClaimedProbeBuffers&) = delete;
    ClaimedProbeBuffers& operator=(const ClaimedProbeBuffers&) = delete;
    LargeProbeBuffers* get() const { return set_; }

private:
    LargeProbeBuffers* set_;
};

// The sector reached from the chain's start after steps links: the start
// itself for 0 steps, -1 once the chain has ended (a free or end-of-chain
// link, or a link that cannot be looked up).
std::int32_t FollowChain(SectorChain* chain, std::uint32_t steps, FatCache* cache, const std::int32_t* fatSectorList);

// The directory walk: classifies entry id, then its left subtree, then its
// right subtree, never a child's. Answers the probe's result.
std::int32_t WalkDirectoryTree(std::int32_t id, const std::int64_t* directorySectorOffsets,
                               std::int32_t lastDirectoryIndex, std::uint8_t* sectorBuffer, InputSeekToProc seekTo,
                               InputReadProc read, CompoundFileInfo* info);

// Unsigned little-endian 32-bit value at bytes, without alignment needs.
std::uint32_t ReadLe32(const std::uint8_t* bytes);
// The same field read as a signed number (sector numbers, ids, sizes).
inline std::int32_t ReadSigned32(const std::uint8_t* bytes) { return static_cast<std::int32_t>(ReadLe32(bytes)); }

// Byte offset in the file of sector s (the header fills the first sector's
// place), wide enough for every sector number.
constexpr std::int64_t SectorOffset(std::int32_t sector) {
    return (static_cast<std::int64_t>(sector) + 1) * kSectorSize;
}

// Seeks to offset and reads count bytes; answers what the read procedure
// answers. An offset the 32-bit seek procedure cannot express is not sought
// and nothing is read (0).
std::int32_t ReadAt(std::int64_t offset, void* buffer, std::int32_t count, InputSeekToProc seekTo,
                    InputReadProc read);

// 0 when the UTF-16 little-endian name equals the 8-bit text exactly, 1
// otherwise.
std::int32_t CompareWideName(const std::uint8_t* name, const char* text);
// The format code of the entry's name (setting the version index), or 0.
std::int32_t ClassifyStreamName(const std::uint8_t* entry);
// Reads the first bytes of the named stream and answers the final code.
std::int32_t RefineStreamContent(std::int32_t code, const std::uint8_t* entry, InputSeekToProc seekTo,
                                 InputReadProc read, CompoundFileInfo* info);

}  // namespace plx
