// SPDX-License-Identifier: BSD-2-Clause
// Word 97 and later documents: compound files whose root storage holds a
// "WordDocument" stream beginning with a Word 97 file information block
// (identity EC A5) and the table stream that block names.
//
// The compound file is read as its header describes it: the allocation
// table through the header's list of table sectors and its continuation
// chain, every chain checked sector by sector against the file's size,
// and streams under the cutoff read through the mini allocation table and
// the root entry's mini stream.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "answers.h"
#include "source.h"
#include "values.h"

namespace tarvi {
namespace {

constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::uint32_t kLittleEndianMark = 0xFFFE;

}  // namespace

bool WordDocumentHeaderMayMatch(const std::uint8_t* bytes, std::int32_t length) {
    if (bytes == nullptr || length < static_cast<std::int32_t>(sizeof kSignature)) return true;
    return std::equal(std::begin(kSignature), std::end(kSignature), bytes);
}

namespace {

// Header fields.
constexpr std::int64_t kMajorVersionAt = 26;
constexpr std::int64_t kByteOrderAt = 28;
constexpr std::int64_t kSectorShiftAt = 30;
constexpr std::int64_t kMiniSectorShiftAt = 32;
constexpr std::int64_t kFatSectorCountAt = 44;
constexpr std::int64_t kFirstDirectorySectorAt = 48;
constexpr std::int64_t kMiniStreamCutoffAt = 56;
constexpr std::int64_t kFirstMiniFatSectorAt = 60;
constexpr std::int64_t kMiniFatSectorCountAt = 64;
constexpr std::int64_t kFirstDifatSectorAt = 68;
constexpr std::int64_t kDifatSectorCountAt = 72;
constexpr std::int64_t kHeaderFatListAt = 76;
constexpr std::uint32_t kHeaderFatListSlots = 109;

// Version 3 files have 512-byte sectors, version 4 files 4096-byte ones;
// mini sectors are 64 bytes and streams under 4096 bytes live in the mini
// stream.
struct SectorLayout {
    std::uint32_t majorVersion;
    std::uint32_t sectorShift;
};
constexpr SectorLayout kLayouts[] = {
    {3, 9},
    {4, 12},
};
constexpr std::uint32_t kMiniSectorShift = 6;
constexpr std::uint32_t kMiniSectorBytes = 1u << kMiniSectorShift;
constexpr std::uint32_t kMiniStreamCutoff = 4096;

// Sector numbers from 0xFFFFFFFA up are marks, not sectors.
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;

// Directory entries.
constexpr std::uint32_t kEntryBytes = 128;
constexpr std::uint32_t kNameBytes = 64;
constexpr std::int64_t kNameLengthAt = 64;
constexpr std::int64_t kTypeAt = 66;
constexpr std::int64_t kLeftAt = 68;
constexpr std::int64_t kRightAt = 72;
constexpr std::int64_t kChildAt = 76;
constexpr std::int64_t kStartAt = 116;
constexpr std::int64_t kSizeAt = 120;
constexpr std::uint8_t kStorageEntry = 1;
constexpr std::uint8_t kStreamEntry = 2;
constexpr std::uint8_t kRootEntry = 5;
// A directory longer than this is not a document's.
constexpr std::size_t kMaxDirectorySectors = 4096;

// The Word 97 file information block: its fixed part, the counts of the
// arrays that follow it, and its offset table. Word writes version 0xC1
// here and one of five table sizes (0x5D for 97, up to 0xB7 for 2007);
// other programs write the version of the table they fill (0x101 with
// 0x88 pairs, say). So the block is judged by its layout, not by a list of
// writers: a version from Word 97's on (Word 6 and 95 have versions below
// 0xC0, and another identity), at least Word 97's pairs, and the whole
// block, its table and the version words behind it, inside the stream.
constexpr std::uint32_t kWord97Identity = 0xA5EC;
constexpr std::uint32_t kFibLowestVersion = 0xC0;
constexpr std::uint32_t kFibHighestVersion = 0x1FF;
constexpr std::uint32_t kFibBackVersions[] = {0xBF, 0xC1};
constexpr std::uint32_t kFibShortCount = 14;
constexpr std::uint32_t kFibLongCount = 22;
constexpr std::uint32_t kFibFewestOffsetPairs = 0x5D;
// Room for every table a writer fills and more; a larger count is noise.
constexpr std::uint32_t kFibMostOffsetPairs = 0x200;
constexpr std::uint32_t kFibMostNewVersionWords = 0x20;
constexpr std::int64_t kFibIdentityAt = 0;
constexpr std::int64_t kFibVersionAt = 2;
constexpr std::int64_t kFibFlagsAt = 10;
constexpr std::int64_t kFibBackVersionAt = 12;
constexpr std::int64_t kFibShortCountAt = 32;
constexpr std::int64_t kFibLongCountAt = 62;
constexpr std::int64_t kFibOffsetPairCountAt = 152;
constexpr std::int64_t kFibOffsetPairsAt = 154;
constexpr std::int64_t kFibOffsetPairBytes = 8;
constexpr std::int64_t kFibPrefixBytes = 156;
// Set when the table stream is "1Table", clear for "0Table".
constexpr std::uint32_t kWhichTableStreamFlag = 0x0200;

struct Entry {
    std::uint16_t name[kNameBytes / 2] = {};
    std::uint32_t nameLength = 0;  // characters, without the terminator
    std::uint8_t type = 0;
    std::uint32_t left = kNoEntry;
    std::uint32_t right = kNoEntry;
    std::uint32_t child = kNoEntry;
    std::uint32_t start = kEndOfChain;
    std::uint64_t size = 0;

    bool NameIs(const char* text) const {
        std::uint32_t i = 0;
        for (; text[i] != '\0'; ++i) {
            if (i >= nameLength || name[i] != static_cast<std::uint8_t>(text[i])) return false;
        }
        return i == nameLength;
    }
};

// A stream's sectors in order: regular sectors, or mini sectors of the
// mini stream.
struct StreamChain {
    bool mini = false;
    std::uint64_t size = 0;
    std::vector<std::uint32_t> sectors;
};

class CompoundFile {
public:
    explicit CompoundFile(Source& source) : source_(source) {}

    // Reads and checks the header, the list of allocation-table sectors,
    // the directory chain and the root entry.
    bool Open();
    // Finds the named entries among the root storage's children: the whole
    // tree of left and right siblings below the root, every entry of it
    // visited once. False when the tree is malformed.
    bool FindInRoot(const char* const* names, std::size_t count, Entry* found, bool* present);
    // Checks a stream's whole chain against its size and the file.
    bool OpenStream(const Entry& entry, StreamChain& chain);
    bool ReadStream(const StreamChain& chain, std::uint64_t offset, std::uint8_t* dest, std::uint64_t n);
    // The highest sector the allocation table uses lies inside the file:
    // the file is not cut short.
    bool UsedSectorsInFile();

private:
    std::int64_t SectorOffset(std::uint32_t sector) const {
        return (std::int64_t{sector} + 1) << sectorShift_;
    }
    bool ListFatSectors();
    bool NextSector(std::uint32_t sector, std::uint32_t& next);
    bool Chain(std::uint32_t start, std::uint64_t maxSectors, std::vector<std::uint32_t>& sectors);
    bool ReadEntry(std::uint32_t id, Entry& entry);
    bool OpenMiniStream();

    Source& source_;
    std::uint32_t majorVersion_ = 0;
    std::uint32_t sectorShift_ = 0;
    std::uint32_t sectorBytes_ = 0;
    std::uint32_t linksPerSector_ = 0;
    std::uint32_t sectorCount_ = 0;  // whole sectors behind the header
    std::uint32_t firstMiniFatSector_ = kEndOfChain;
    std::uint32_t miniFatSectorCount_ = 0;
    std::vector<std::uint32_t> fatSectors_;
    std::vector<std::uint32_t> directorySectors_;
    std::uint32_t entryCount_ = 0;
    Entry root_;
    bool miniStreamOpen_ = false;
    std::vector<std::uint32_t> miniStreamSectors_;
    std::vector<std::uint32_t> miniFatSectors_;
    std::uint32_t miniSectorCount_ = 0;
};

bool CompoundFile::Open() {
    std::uint8_t signature[sizeof kSignature];
    if (!source_.Read(0, signature, sizeof signature)) return false;
    for (std::size_t i = 0; i < sizeof kSignature; ++i) {
        if (signature[i] != kSignature[i]) return false;
    }
    std::uint32_t order = 0, shift = 0, miniShift = 0, cutoff = 0;
    if (!source_.Le16(kMajorVersionAt, majorVersion_) || !source_.Le16(kByteOrderAt, order) ||
        !source_.Le16(kSectorShiftAt, shift) || !source_.Le16(kMiniSectorShiftAt, miniShift) ||
        !source_.Le32(kMiniStreamCutoffAt, cutoff)) {
        return false;
    }
    bool knownLayout = false;
    for (const SectorLayout& layout : kLayouts) {
        knownLayout = knownLayout || (layout.majorVersion == majorVersion_ && layout.sectorShift == shift);
    }
    if (!knownLayout || order != kLittleEndianMark || miniShift != kMiniSectorShift || cutoff != kMiniStreamCutoff) {
        return false;
    }
    sectorShift_ = shift;
    sectorBytes_ = 1u << shift;
    linksPerSector_ = sectorBytes_ / 4;
    if (source_.size() < sectorBytes_) return false;
    const std::int64_t sectors = (source_.size() - sectorBytes_) >> sectorShift_;
    if (sectors <= 0 || sectors >= kFreeSector) return false;
    sectorCount_ = static_cast<std::uint32_t>(sectors);

    std::uint32_t firstDirectory = 0;
    if (!source_.Le32(kFirstDirectorySectorAt, firstDirectory) ||
        !source_.Le32(kFirstMiniFatSectorAt, firstMiniFatSector_) ||
        !source_.Le32(kMiniFatSectorCountAt, miniFatSectorCount_)) {
        return false;
    }
    if (!ListFatSectors()) return false;
    if (!Chain(firstDirectory, kMaxDirectorySectors, directorySectors_) || directorySectors_.empty()) return false;
    entryCount_ = static_cast<std::uint32_t>(directorySectors_.size()) * (sectorBytes_ / kEntryBytes);
    return ReadEntry(0, root_) && root_.type == kRootEntry;
}

// The allocation table's sectors: the first 109 listed in the header, the
// rest in a chain of continuation sectors whose last slot links the next.
bool CompoundFile::ListFatSectors() {
    std::uint32_t count = 0, difat = 0, difatCount = 0;
    if (!source_.Le32(kFatSectorCountAt, count) || !source_.Le32(kFirstDifatSectorAt, difat) ||
        !source_.Le32(kDifatSectorCountAt, difatCount)) {
        return false;
    }
    if (count == 0 || count > sectorCount_ || difatCount > sectorCount_) return false;
    for (std::uint32_t k = 0; k < count && k < kHeaderFatListSlots; ++k) {
        std::uint32_t sector = 0;
        if (!source_.Le32(kHeaderFatListAt + 4 * std::int64_t{k}, sector)) return false;
        fatSectors_.push_back(sector);
    }
    std::vector<bool> visited(sectorCount_, false);
    std::vector<std::uint8_t> bytes(sectorBytes_);
    for (std::uint32_t hop = 0; fatSectors_.size() < count; ++hop) {
        if (hop >= difatCount || difat >= sectorCount_ || visited[difat]) return false;
        visited[difat] = true;
        if (!source_.Read(SectorOffset(difat), bytes.data(), sectorBytes_)) return false;
        for (std::uint32_t k = 0; k + 1 < linksPerSector_ && fatSectors_.size() < count; ++k) {
            fatSectors_.push_back(Le32At(bytes.data() + 4 * k));
        }
        difat = Le32At(bytes.data() + 4 * (linksPerSector_ - 1));
    }
    for (std::uint32_t sector : fatSectors_) {
        if (sector >= sectorCount_) return false;
    }
    return true;
}

bool CompoundFile::NextSector(std::uint32_t sector, std::uint32_t& next) {
    const std::uint32_t q = sector / linksPerSector_;
    if (q >= fatSectors_.size()) return false;
    return source_.Le32(SectorOffset(fatSectors_[q]) + 4 * std::int64_t{sector % linksPerSector_}, next);
}

// Follows a chain to its end mark: every link a sector inside the file,
// none visited twice, at most maxSectors of them.
bool CompoundFile::Chain(std::uint32_t start, std::uint64_t maxSectors, std::vector<std::uint32_t>& sectors) {
    sectors.clear();
    std::vector<bool> visited(sectorCount_, false);
    for (std::uint32_t s = start; s != kEndOfChain;) {
        if (s >= sectorCount_ || visited[s] || sectors.size() >= maxSectors) return false;
        visited[s] = true;
        sectors.push_back(s);
        if (!NextSector(s, s)) return false;
    }
    return true;
}

bool CompoundFile::ReadEntry(std::uint32_t id, Entry& entry) {
    const std::uint32_t perSector = sectorBytes_ / kEntryBytes;
    if (id >= entryCount_) return false;
    std::uint8_t b[kEntryBytes];
    const std::int64_t at = SectorOffset(directorySectors_[id / perSector]) + std::int64_t{id % perSector} * kEntryBytes;
    if (!source_.Read(at, b, kEntryBytes)) return false;
    const std::uint32_t nameBytes = Le16At(b + kNameLengthAt);
    if (nameBytes > kNameBytes || nameBytes % 2 != 0) return false;
    entry.nameLength = nameBytes == 0 ? 0 : nameBytes / 2 - 1;
    for (std::uint32_t i = 0; i < entry.nameLength; ++i) {
        entry.name[i] = static_cast<std::uint16_t>(Le16At(b + 2 * i));
    }
    entry.type = b[kTypeAt];
    entry.left = Le32At(b + kLeftAt);
    entry.right = Le32At(b + kRightAt);
    entry.child = Le32At(b + kChildAt);
    entry.start = Le32At(b + kStartAt);
    entry.size = Le32At(b + kSizeAt);
    // Version 3 files leave the size's high half undefined; version 4
    // files use it, and no document stream needs it.
    if (majorVersion_ >= 4 && Le32At(b + kSizeAt + 4) != 0) return false;
    return true;
}

bool CompoundFile::FindInRoot(const char* const* names, std::size_t count, Entry* found, bool* present) {
    for (std::size_t k = 0; k < count; ++k) present[k] = false;
    std::vector<bool> visited(entryCount_, false);
    std::vector<std::uint32_t> pending{root_.child};
    while (!pending.empty()) {
        const std::uint32_t id = pending.back();
        pending.pop_back();
        if (id == kNoEntry) continue;
        if (id == 0 || id >= entryCount_ || visited[id]) return false;
        visited[id] = true;
        Entry entry;
        if (!ReadEntry(id, entry)) return false;
        if (entry.type != kStorageEntry && entry.type != kStreamEntry) return false;
        for (std::size_t k = 0; k < count; ++k) {
            if (!present[k] && entry.NameIs(names[k])) {
                found[k] = entry;
                present[k] = true;
            }
        }
        pending.push_back(entry.left);
        pending.push_back(entry.right);
    }
    return true;
}

bool CompoundFile::OpenMiniStream() {
    if (miniStreamOpen_) return true;
    const std::uint64_t streamSectors = (root_.size + sectorBytes_ - 1) >> sectorShift_;
    if (!Chain(root_.start, streamSectors, miniStreamSectors_) || miniStreamSectors_.size() != streamSectors) {
        return false;
    }
    if (miniFatSectorCount_ == 0 ||
        !Chain(firstMiniFatSector_, miniFatSectorCount_, miniFatSectors_) ||
        miniFatSectors_.size() != miniFatSectorCount_) {
        return false;
    }
    miniSectorCount_ = static_cast<std::uint32_t>(root_.size / kMiniSectorBytes);
    miniStreamOpen_ = true;
    return true;
}

bool CompoundFile::OpenStream(const Entry& entry, StreamChain& chain) {
    chain.size = entry.size;
    chain.mini = entry.size < kMiniStreamCutoff;
    if (!chain.mini) {
        const std::uint64_t needed = (entry.size + sectorBytes_ - 1) >> sectorShift_;
        return Chain(entry.start, needed, chain.sectors) && chain.sectors.size() == needed;
    }
    chain.sectors.clear();
    const std::uint64_t needed = (entry.size + kMiniSectorBytes - 1) / kMiniSectorBytes;
    if (needed == 0) return entry.start == kEndOfChain;
    if (!OpenMiniStream()) return false;
    std::vector<bool> visited(miniSectorCount_, false);
    for (std::uint32_t c = entry.start; c != kEndOfChain;) {
        if (c >= miniSectorCount_ || visited[c] || chain.sectors.size() >= needed) return false;
        visited[c] = true;
        chain.sectors.push_back(c);
        const std::uint32_t q = c / linksPerSector_;
        if (q >= miniFatSectors_.size()) return false;
        if (!source_.Le32(SectorOffset(miniFatSectors_[q]) + 4 * std::int64_t{c % linksPerSector_}, c)) return false;
    }
    return chain.sectors.size() == needed;
}

bool CompoundFile::ReadStream(const StreamChain& chain, std::uint64_t offset, std::uint8_t* dest, std::uint64_t n) {
    if (offset > chain.size || n > chain.size - offset) return false;
    const std::uint64_t unit = chain.mini ? kMiniSectorBytes : sectorBytes_;
    while (n > 0) {
        const std::uint64_t k = offset / unit;
        const std::uint64_t within = offset % unit;
        const std::uint64_t take = n < unit - within ? n : unit - within;
        if (k >= chain.sectors.size()) return false;
        // Below a vector's size, so an index on every target.
        const auto sector = chain.sectors[static_cast<std::size_t>(k)];
        std::int64_t at = 0;
        if (chain.mini) {
            const std::uint64_t inMini = std::uint64_t{sector} * kMiniSectorBytes + within;
            const std::uint64_t host = inMini >> sectorShift_;
            if (host >= miniStreamSectors_.size()) return false;
            at = SectorOffset(miniStreamSectors_[static_cast<std::size_t>(host)]) +
                 static_cast<std::int64_t>(inMini % sectorBytes_);
        } else {
            at = SectorOffset(sector) + static_cast<std::int64_t>(within);
        }
        if (!source_.Read(at, dest, static_cast<std::int64_t>(take))) return false;
        dest += take;
        offset += take;
        n -= take;
    }
    return true;
}

bool CompoundFile::UsedSectorsInFile() {
    std::vector<std::uint8_t> bytes(sectorBytes_);
    for (std::size_t q = fatSectors_.size(); q-- > 0;) {
        if (!source_.Read(SectorOffset(fatSectors_[q]), bytes.data(), sectorBytes_)) return false;
        for (std::uint32_t k = linksPerSector_; k-- > 0;) {
            if (Le32At(bytes.data() + 4 * k) != kFreeSector) {
                return q * linksPerSector_ + k < sectorCount_;
            }
        }
    }
    return false;
}

}  // namespace

std::uint16_t IdentifyWordDocument(Source& source) {
    if (!WordDocumentHeaderMayMatch(source.held(), static_cast<std::int32_t>(source.heldLength()))) return 0;
    // Every sector is checked against the file's size: a memory block
    // cannot say it is whole.
    if (!source.sizeKnown()) return 0;
    CompoundFile file(source);
    if (!file.Open()) return 0;

    constexpr const char* kNames[] = {"WordDocument", "0Table", "1Table"};
    constexpr std::size_t kWordDocument = 0, kTable0 = 1, kTable1 = 2;
    Entry entries[3];
    bool present[3];
    if (!file.FindInRoot(kNames, 3, entries, present)) return 0;
    if (!present[kWordDocument] || entries[kWordDocument].type != kStreamEntry) return 0;

    StreamChain word;
    std::uint8_t fib[kFibPrefixBytes];
    if (!file.OpenStream(entries[kWordDocument], word) || !file.ReadStream(word, 0, fib, kFibPrefixBytes)) return 0;
    const std::uint32_t pairs = Le16At(fib + kFibOffsetPairCountAt);
    const std::uint32_t version = Le16At(fib + kFibVersionAt);
    if (Le16At(fib + kFibIdentityAt) != kWord97Identity || version < kFibLowestVersion ||
        version > kFibHighestVersion || !OneOf(Le16At(fib + kFibBackVersionAt), kFibBackVersions) ||
        Le16At(fib + kFibShortCountAt) != kFibShortCount || Le16At(fib + kFibLongCountAt) != kFibLongCount ||
        pairs < kFibFewestOffsetPairs || pairs > kFibMostOffsetPairs) {
        return 0;
    }
    // The whole block: the offset pairs, the count of version words that
    // follows them, and those words.
    const std::uint64_t newWordsAt = static_cast<std::uint64_t>(kFibOffsetPairsAt + kFibOffsetPairBytes * pairs);
    std::uint8_t newWords[2];
    if (!file.ReadStream(word, newWordsAt, newWords, 2)) return 0;
    const std::uint32_t newWordCount = Le16At(newWords);
    if (newWordCount > kFibMostNewVersionWords || word.size < newWordsAt + 2 + 2 * std::uint64_t{newWordCount}) {
        return 0;
    }

    const std::size_t which = (Le16At(fib + kFibFlagsAt) & kWhichTableStreamFlag) != 0 ? kTable1 : kTable0;
    StreamChain table;
    if (!present[which] || entries[which].type != kStreamEntry || entries[which].size == 0 ||
        !file.OpenStream(entries[which], table)) {
        return 0;
    }
    return file.UsedSectorsInFile() ? kWordForWindows97 : 0;
}

}  // namespace tarvi
