// SPDX-License-Identifier: BSD-2-Clause
// The OLE2 compound file reader: the header, the file allocation table one
// sector at a time, and a walk of the root storage's directory entries.
//
// A compound file is a sequence of 512-byte sectors behind a 512-byte
// header; sector s starts at byte (s + 1) * 512. The FAT holds one 32-bit
// link per sector (128 to a FAT sector); the header names the first 109 FAT
// sectors. Directory entries are 128 bytes, four to a sector, and the root
// storage's entries form a red-black tree through their sibling ids.
//
// Every number here comes from an untrusted file: offsets are computed in 64
// bits, chains may loop, and ids may point anywhere.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "compound/compound.h"
#include "frame/context.h"
#include "frame/input.h"

namespace plx {

// The file adaptor keeps copies of whole reads of its size within a call:
// of this reader's sectors.
static_assert(kSectorSize == kKeptReadBytes);

namespace {

// The probe needs a header this long before it looks at anything.
constexpr std::int32_t kMinProbedHeader = 2048;

// Header fields.
constexpr std::int32_t kHeaderFatSectorCount = 44;
constexpr std::int32_t kHeaderFirstDirectorySector = 48;
constexpr std::int32_t kHeaderFirstMiniFatSector = 60;
constexpr std::int32_t kHeaderFatSectorList = 76;

// FAT sectors are read again each time a chain moves back into one: the
// cache holds a single sector. A crafted chain can make every link a move,
// so once this many FAT sectors have been read in one probe, a sector read
// before is taken from its copy instead (the same bytes a second read
// would deliver). Together with the directory reads this keeps a probe
// well below a megabyte of input.
constexpr std::int32_t kFatReadsBeforeReplay = 256;

// Walks of up to this many links follow the chain link by link, as short
// chains of real files do; longer ones (only a crafted mini sector number
// asks for millions) use the remembered chain.
constexpr std::uint32_t kMaxLiteralChainSteps = 1024;

constexpr bool IsLinkedSector(std::int32_t sector) { return sector >= 0 && sector < kLinkedSectorLimit; }

// Makes FAT sector f, listed at index q, the cached one.
void LoadFatSector(FatCache* cache, std::int32_t q, std::int32_t f) {
    FatSectorCopy* copy = cache->copies != nullptr ? &cache->copies[q] : nullptr;
    if (copy != nullptr && cache->sectorReads >= kFatReadsBeforeReplay && copy->held && copy->sector == f) {
        cache->buffer = copy->bytes;
        return;
    }
    // A short read is not detected: the buffer keeps the bytes it already
    // held behind the new ones, so a replayed sector's bytes come along.
    if (cache->buffer != cache->readBuffer) {
        std::memcpy(cache->readBuffer, cache->buffer, kSectorSize);
        cache->buffer = cache->readBuffer;
    }
    const std::int32_t got = ReadAt(SectorOffset(f), cache->buffer, kSectorSize, cache->seekTo, cache->read);
    ++cache->sectorReads;
    if (copy == nullptr) return;
    // Only a whole sector is kept: after a short read the buffer's tail is
    // whatever sector it held before, which a later read of f would not
    // deliver again, so f is read again each time.
    copy->sector = f;
    copy->held = got == kSectorSize;
    if (copy->held) std::memcpy(copy->bytes, cache->buffer, kSectorSize);
}

}  // namespace

std::uint32_t ReadLe32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

std::int32_t ReadAt(std::int64_t offset, void* buffer, std::int32_t count, InputSeekToProc seekTo,
                    InputReadProc read) {
    if (offset < INT32_MIN || offset > INT32_MAX) return 0;
    seekTo(static_cast<std::int32_t>(offset));
    return read(buffer, count);
}

FatCache* PrepareFatCache(FatCache* cache, std::int32_t fatSectorCount, InputSeekToProc seekTo, InputReadProc read,
                          FatSectorCopy* copies) {
    std::memset(cache->readBuffer, 0, sizeof cache->readBuffer);
    cache->buffer = cache->readBuffer;
    cache->cachedSector = -1;
    cache->fatSectorCount = fatSectorCount;
    cache->seekTo = seekTo;
    cache->read = read;
    cache->sectorReads = 0;
    cache->copies = copies;
    if (copies != nullptr) {
        for (std::int32_t q = 0; q < kHeaderFatSectors; ++q) copies[q].held = false;
    }
    return cache;
}

std::int32_t NextSector(FatCache* cache, std::int32_t sector, const std::int32_t* list) {
    if (sector < 0) return -1;
    const std::int32_t q = sector / kFatEntriesPerSector;  // the FAT sector that holds the link
    const std::int32_t r = sector % kFatEntriesPerSector;  // its slot there
    if (q >= cache->fatSectorCount) return -1;
    if (q >= kHeaderFatSectors) return -1;
    // q must lie below the number of sectors listed before the list's -1.
    for (std::int32_t i = 0; i <= q; ++i) {
        if (list[i] == kFreeSector) return -1;
    }
    const std::int32_t f = list[q];
    if (f != cache->cachedSector) {
        cache->cachedSector = f;
        LoadFatSector(cache, q, f);
    }
    return ReadSigned32(cache->buffer + 4 * r);
}

void ResetSectorChain(SectorChain* chain, std::int32_t start) {
    chain->length = 1;
    chain->cycleStart = -1;
    chain->sectors[0] = start;
    chain->indexed = false;
}

namespace {
// Until now the chain held its start alone.
void IndexSectorChain(SectorChain* chain) {
    std::fill(std::begin(chain->firstIndex), std::end(chain->firstIndex), std::int16_t{-1});
    if (IsLinkedSector(chain->sectors[0])) chain->firstIndex[chain->sectors[0]] = 0;
    chain->indexed = true;
}
}  // namespace

std::int32_t FollowChain(SectorChain* chain, std::uint32_t steps, FatCache* cache, const std::int32_t* list) {
    if (steps <= kMaxLiteralChainSteps) {
        std::int32_t s = chain->sectors[0];
        for (std::uint32_t k = 0; k < steps; ++k) {
            s = NextSector(cache, s, list);
            if (s == -1) break;  // -1 stays -1
        }
        return s;
    }
    // Every sector's successor is fixed by the FAT, so once a linked sector
    // comes back the chain repeats from its first visit on; only linked
    // sectors have successors other than -1, so the chain ends or comes back
    // within kLinkedSectorLimit links.
    constexpr std::int32_t kCapacity = static_cast<std::int32_t>(sizeof chain->sectors / sizeof chain->sectors[0]);
    if (!chain->indexed) IndexSectorChain(chain);
    for (;;) {
        if (steps < static_cast<std::uint32_t>(chain->length)) return chain->sectors[steps];
        if (chain->cycleStart >= 0) {
            const std::uint32_t from = static_cast<std::uint32_t>(chain->cycleStart);
            const std::uint32_t period = static_cast<std::uint32_t>(chain->length) - from;
            return chain->sectors[from + (steps - from) % period];
        }
        const std::int32_t last = chain->sectors[chain->length - 1];
        if (last < 0 || chain->length == kCapacity) return -1;
        const std::int32_t next = NextSector(cache, last, list);
        if (IsLinkedSector(next)) {
            if (chain->firstIndex[next] >= 0) {
                chain->cycleStart = chain->firstIndex[next];
                continue;
            }
            chain->firstIndex[next] = static_cast<std::int16_t>(chain->length);
        }
        chain->sectors[chain->length++] = next;
    }
}

std::int32_t WalkDirectoryTree(std::int32_t id, const std::int64_t* offsets, std::int32_t lastDirectoryIndex,
                               std::uint8_t* buffer, InputSeekToProc seekTo, InputReadProc read,
                               CompoundFileInfo* info) {
    ++info->visitCount;
    if (id < 0 || info->visitCount > kMaxDirectoryVisits) return 0;
    const std::int32_t sectorIndex = id / kEntriesPerDirectorySector;
    if (sectorIndex > lastDirectoryIndex) return 0;
    // Read on every visit, even when the sector is the one in the buffer.
    ReadAt(offsets[sectorIndex], buffer, kSectorSize, seekTo, read);
    const std::uint8_t* entry = buffer + (id % kEntriesPerDirectorySector) * kDirectoryEntrySize;

    const std::int32_t code = ClassifyStreamName(entry);
    if (code != 0) {
        info->nameMatched = true;
        return RefineStreamContent(code, entry, seekTo, read, info);
    }
    // Taken now: the visits below overwrite the buffer.
    const std::int32_t left = ReadSigned32(entry + kEntryLeftSibling);
    const std::int32_t right = ReadSigned32(entry + kEntryRightSibling);
    if (id == 0 && left == 0 && right == 0) return 0;

    if (left != kEndOfChain && left != kFreeSector) {
        const std::int32_t result = WalkDirectoryTree(left, offsets, lastDirectoryIndex, buffer, seekTo, read, info);
        if (result != 0 || info->nameMatched) return result;
    }
    if (right != kEndOfChain && right != kFreeSector && info->visitCount <= kMaxDirectoryVisits) {
        return WalkDirectoryTree(right, offsets, lastDirectoryIndex, buffer, seekTo, read, info);
    }
    return 0;
}

std::int32_t ProbeCompoundDocument(const std::uint8_t* header, std::int32_t headerLen, const InputProcedures& input) {
    if (headerLen < kMinProbedHeader) return 0;
    const InputSeekToProc seekTo = input.seekTo;
    const InputReadProc read = input.read;
    if (CompareBytes(header, kCompoundSignature, sizeof kCompoundSignature) != 0) return 0;

    const ClaimedProbeBuffers claimed;
    LargeProbeBuffers& buffers = *claimed.get();
    std::uint8_t* const sectorBuffer = buffers.sectorBuffer;
    std::int32_t* const fatSectorList = buffers.fatSectorList;
    std::int64_t* const directorySectorOffsets = buffers.directorySectorOffsets;
    std::memcpy(sectorBuffer, header, kSectorSize);

    FatCache* cache = PrepareFatCache(&buffers.fatCache, ReadSigned32(sectorBuffer + kHeaderFatSectorCount), seekTo,
                                      read, buffers.fatSectorCopies);
    CompoundFileInfo info{};
    info.firstDirectorySector = ReadSigned32(sectorBuffer + kHeaderFirstDirectorySector);
    info.firstMiniFatSector = ReadSigned32(sectorBuffer + kHeaderFirstMiniFatSector);
    info.fatCache = cache;
    info.fatSectorList = fatSectorList;
    info.large = &buffers;

    // The header's FAT sector numbers up to the first -1, then -1.
    std::fill(fatSectorList, fatSectorList + kFatSectorListLength, kFreeSector);
    std::int32_t listed = 0;
    for (; listed < kHeaderFatSectors; ++listed) {
        const std::int32_t sector = ReadSigned32(sectorBuffer + kHeaderFatSectorList + 4 * listed);
        fatSectorList[listed] = sector;
        if (sector == kFreeSector) break;
    }
    fatSectorList[listed] = kFreeSector;

    // The directory chain, up to its first 109 sectors.
    std::int32_t sector = info.firstDirectorySector;
    std::int32_t lastDirectoryIndex = 0;
    for (;;) {
        directorySectorOffsets[lastDirectoryIndex] = SectorOffset(sector);
        sector = NextSector(cache, sector, fatSectorList);
        if (sector < 0 || lastDirectoryIndex + 1 == kMaxDirectorySectors) break;
        ++lastDirectoryIndex;
    }

    if (ReadAt(directorySectorOffsets[0], sectorBuffer, kSectorSize, seekTo, read) < kSectorSize) return 0;
    // Entry 0 is the root storage; its child is the top of the tree of the
    // root's entries.
    const std::int32_t child = ReadSigned32(sectorBuffer + kEntryChild);
    return WalkDirectoryTree(child, directorySectorOffsets, lastDirectoryIndex, sectorBuffer, seekTo, read, &info);
}

}  // namespace plx
