/* SPDX-License-Identifier: BSD-2-Clause */
// Compound (OLE2 structured storage) files for tests, built from a short
// description.
//
//   CompoundFile file = CompoundBuilder()
//                           .child(0, 1)                       // the root's tree starts at entry 1
//                           .stream(1, "WordDocument", Bytes("\xDC\xA5").padded(4096))
//                           .siblings(1, 2, -1)
//                           .stream(2, "Book", Bytes("x"))   // under 4096 bytes: in the mini stream
//                           .build();
//   file.link(5, 5);                                         // then patch what the case needs
//
// Layout: the header, then the FAT sectors, the directory, the mini FAT, the
// mini stream, filler sectors and the regular streams, each a contiguous
// chain. Entry 0 is the root storage; entries not described are empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/bytes.h"

namespace plx::test {

// Collects directory entries by id, then lays out a consistent compound file and returns its bytes
// with the sector numbers it chose. The builder's calls only record; nothing has a place until
// build() sorts streams by length, sizes the FAT, assigns sectors and writes the bytes. The
// returned CompoundFile uses the recorded sector lists to turn an entry, sector or mini sector
// number into a byte offset, so a test can change one field and leave the rest intact. Builder
// settings therefore come before build(), patches after it.
constexpr std::int32_t kCfbSector = 512;
constexpr std::int32_t kCfbMiniSector = 64;
constexpr std::int32_t kCfbCutoff = 4096;
constexpr std::int32_t kCfbEndOfChain = -2;
// Also the "no entry" value for sibling and child links, which is why Entry starts with it.
constexpr std::int32_t kCfbFree = -1;
constexpr std::int32_t kCfbFatSectorMark = -3;

// Directory entry fields.
constexpr std::size_t kCfbLeft = 68;
constexpr std::size_t kCfbRight = 72;
constexpr std::size_t kCfbChild = 76;
constexpr std::size_t kCfbStart = 116;
constexpr std::size_t kCfbSize = 120;

// The header fills the first 512 bytes, so sector 0 starts at 512 and sector 3 at 2048.
constexpr std::size_t CfbSectorOffset(std::int32_t sector) {
    return static_cast<std::size_t>(sector + 1) * kCfbSector;
}

// A built file and where its parts landed.
struct CompoundFile {
    Bytes bytes;
    std::vector<std::int32_t> fatSectors;
    std::vector<std::int32_t> directorySectors;
    std::vector<std::int32_t> miniFatSectors;
    std::vector<std::int32_t> miniStreamSectors;
    std::vector<std::int32_t> fillerSectors;
    // Per entry id: the regular sectors, or the mini sectors, of its stream.
    std::map<std::int32_t, std::vector<std::int32_t>> streamSectors;

    // Four 128-byte entries share a directory sector: entry 5 is 128 bytes into the second one.
    // at() throws std::out_of_range for an id past the last directory sector.
    std::size_t entryOffset(std::int32_t id) const {
        return CfbSectorOffset(directorySectors.at(static_cast<std::size_t>(id / 4))) +
               static_cast<std::size_t>(id % 4) * 128;
    }
    // The FAT link of sector s.
    std::size_t fatEntryOffset(std::int32_t s) const {
        // A FAT sector holds 128 four-byte links, so the link of sector 130 is at byte 8 of the
        // second FAT sector.
        return CfbSectorOffset(fatSectors.at(static_cast<std::size_t>(s / 128))) + static_cast<std::size_t>(s % 128) * 4;
    }
    // The mini-FAT link of mini sector c.
    std::size_t miniFatEntryOffset(std::int32_t c) const {
        return CfbSectorOffset(miniFatSectors.at(static_cast<std::size_t>(c / 128))) +
               static_cast<std::size_t>(c % 128) * 4;
    }

    // Negative markers such as kCfbEndOfChain go through the unsigned cast, so -2 is stored as
    // 0xFFFFFFFE.
    CompoundFile& header32(std::size_t offset, std::int32_t value) {
        bytes.le32(offset, static_cast<std::uint32_t>(value));
        return *this;
    }
    CompoundFile& entry32(std::int32_t id, std::size_t field, std::int32_t value) {
        bytes.le32(entryOffset(id) + field, static_cast<std::uint32_t>(value));
        return *this;
    }
    CompoundFile& link(std::int32_t sector, std::int32_t next) {
        bytes.le32(fatEntryOffset(sector), static_cast<std::uint32_t>(next));
        return *this;
    }
    CompoundFile& miniLink(std::int32_t miniSector, std::int32_t next) {
        bytes.le32(miniFatEntryOffset(miniSector), static_cast<std::uint32_t>(next));
        return *this;
    }
    // Bytes at offset of sector s.
    CompoundFile& inSector(std::int32_t sector, std::size_t offset, const Bytes& content) {
        // Content is not clipped to the sector: it can run on into the next one, or lengthen the
        // file past its last.
        bytes.at(CfbSectorOffset(sector) + offset, content);
        return *this;
    }
    // Apply this after the other patches, since a later write beyond the cut would grow the file
    // again with zero bytes.
    CompoundFile& truncated(std::size_t length) {
        bytes.resized(length);
        return *this;
    }
};

class CompoundBuilder {
public:
    // Entry 0 already exists here, because entries_ is initialised with one element before this
    // body runs.
    CompoundBuilder() {
        entry(0).name = "Root Entry";
        entry(0).type = 5;
    }

    // A stream: under 4096 bytes it goes into the mini stream, else into
    // regular sectors. Size and first sector are written as placed unless
    // overridden with size() or start().
    CompoundBuilder& stream(std::int32_t id, const std::string& name, const Bytes& content) {
        Entry& e = entry(id);
        e.name = name, e.type = 2, e.content = content.vector(), e.hasContent = true;
        return *this;
    }
    CompoundBuilder& storage(std::int32_t id, const std::string& name) {
        Entry& e = entry(id);
        e.name = name, e.type = 1;
        return *this;
    }
    // Records the links as given, -1 meaning none; it does not create or check the entries they
    // name.
    CompoundBuilder& siblings(std::int32_t id, std::int32_t left, std::int32_t right) {
        entry(id).left = left, entry(id).right = right;
        return *this;
    }
    CompoundBuilder& child(std::int32_t id, std::int32_t child) {
        entry(id).child = child;
        return *this;
    }
    // Changes only the number written in the directory entry. The content keeps its normal place,
    // so entry and chain can be made to disagree.
    CompoundBuilder& start(std::int32_t id, std::int32_t sector) {
        entry(id).start = sector, entry(id).hasStart = true;
        return *this;
    }
    CompoundBuilder& size(std::int32_t id, std::int32_t bytes) {
        entry(id).size = bytes, entry(id).hasSize = true;
        return *this;
    }
    // Unused sectors between the mini stream and the regular streams, to
    // push the streams' sector numbers (and FAT links) further out.
    CompoundBuilder& filler(std::int32_t sectors) {
        fillerCount_ = sectors;
        return *this;
    }

    // Works on a copy of the entries, so one builder can build repeatedly and be extended in
    // between.
    CompoundFile build() const {
        CompoundFile file;
        // Rounds up to whole directory sectors: 5 entries need 2 sectors, and the copy below is
        // then widened to 8 entries.
        const std::int32_t directoryCount = static_cast<std::int32_t>(entries_.size() + 3) / 4;
        // Unused entries, like those of real files, have no siblings.
        std::vector<Entry> entries = entries_;
        entries.resize(static_cast<std::size_t>(directoryCount) * 4);
        const std::int32_t entryCount = directoryCount * 4;

        // The mini stream and its FAT.
        std::vector<std::uint8_t> miniStream;
        std::vector<std::int32_t> miniFat;
        std::map<std::int32_t, std::int32_t> regularLength;  // sectors per regular stream
        for (std::int32_t id = 0; id < entryCount; ++id) {
            const Entry& e = entries[static_cast<std::size_t>(id)];
            if (!e.hasContent) continue;
            const auto length = static_cast<std::int32_t>(e.content.size());
            // Placement follows the real content length, not a size() override: 4095 bytes go to
            // the mini stream, 4096 take 8 regular sectors. Regular streams are only counted here,
            // as their sector numbers depend on the FAT size.
            if (length >= kCfbCutoff) {
                regularLength[id] = (length + kCfbSector - 1) / kCfbSector;
                continue;
            }
            const std::int32_t count = (length + kCfbMiniSector - 1) / kCfbMiniSector;
            std::vector<std::int32_t>& sectors = file.streamSectors[id];
            for (std::int32_t k = 0; k < count; ++k) {
                const auto c = static_cast<std::int32_t>(miniFat.size());
                sectors.push_back(c);
                // Each link names the next mini sector and the last ends the chain. A first stream
                // of 100 bytes takes mini sectors 0 and 1, with links 1 and -2.
                miniFat.push_back(k + 1 < count ? c + 1 : kCfbEndOfChain);
            }
            miniStream.insert(miniStream.end(), e.content.begin(), e.content.end());
            // Pads to a mini sector boundary so that the next stream starts at mini sector number
            // times 64; 100 bytes become 128.
            miniStream.resize(miniFat.size() * kCfbMiniSector, 0);
        }
        const auto miniFatCount = static_cast<std::int32_t>((miniFat.size() + 127) / 128);
        const auto miniStreamCount = static_cast<std::int32_t>((miniStream.size() + kCfbSector - 1) / kCfbSector);
        std::int32_t regularCount = 0;
        for (const auto& [id, count] : regularLength) regularCount += count;

        const std::int32_t others = directoryCount + miniFatCount + miniStreamCount + fillerCount_ + regularCount;
        // The FAT also has to cover its own sectors, so its size is searched for. With 127 other
        // sectors one FAT sector is enough (128 links); with 128 others the total is 129 and a
        // second is needed.
        std::int32_t fatCount = 1;
        while (fatCount * 128 < fatCount + others) ++fatCount;
        const std::int32_t total = fatCount + others;

        // Links past the last used sector stay free.
        std::vector<std::int32_t> fat(static_cast<std::size_t>(fatCount) * 128, kCfbFree);
        std::int32_t next = 0;
        // Takes the next count sectors in sequence and records them in into. A nonzero mark is
        // written as the link of each; mark 0 chains them, so 3 sectors from 4 get links 5, 6 and
        // -2. The order of the calls below fixes the file's layout.
        auto place = [&](std::int32_t count, std::vector<std::int32_t>& into, std::int32_t mark) {
            for (std::int32_t k = 0; k < count; ++k) {
                into.push_back(next);
                fat[static_cast<std::size_t>(next)] = mark != 0 ? mark : (k + 1 < count ? next + 1 : kCfbEndOfChain);
                ++next;
            }
        };
        place(fatCount, file.fatSectors, kCfbFatSectorMark);
        place(directoryCount, file.directorySectors, 0);
        place(miniFatCount, file.miniFatSectors, 0);
        place(miniStreamCount, file.miniStreamSectors, 0);
        place(fillerCount_, file.fillerSectors, kCfbFree);
        // The map iterates by ascending id, so regular streams land in id order whatever order
        // stream() was called in.
        for (const auto& [id, count] : regularLength) place(count, file.streamSectors[id], 0);

        Bytes& b = file.bytes;
        // Sizes the file to the end of its last sector, all zero. Later steps rely on this for
        // padding and for the high bytes of names.
        b.resized(CfbSectorOffset(total));
        b.at(0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
        // The shifts 9 and 6 give the sector sizes as powers of two, 512 and 64, and must agree
        // with kCfbSector and kCfbMiniSector.
        b.le16(24, 0x3E).le16(26, 3).le16(28, 0xFFFE).le16(30, 9).le16(32, 6);
        b.le32(44, static_cast<std::uint32_t>(fatCount));
        b.le32(48, static_cast<std::uint32_t>(file.directorySectors.front()));
        b.le32(56, static_cast<std::uint32_t>(kCfbCutoff));
        b.le32(60, static_cast<std::uint32_t>(miniFatCount > 0 ? file.miniFatSectors.front() : kCfbEndOfChain));
        b.le32(64, static_cast<std::uint32_t>(miniFatCount));
        b.le32(68, static_cast<std::uint32_t>(kCfbEndOfChain));
        // The header has 109 slots for FAT sector numbers and the chain for more is marked ended
        // above, so the FAT is fully listed up to 109 * 128 = 13952 sectors.
        for (std::size_t k = 0; k < 109; ++k) {
            const std::int32_t sector = k < file.fatSectors.size() ? file.fatSectors[k] : kCfbFree;
            b.le32(76 + 4 * k, static_cast<std::uint32_t>(sector));
        }
        for (std::size_t s = 0; s < fat.size(); ++s) {
            b.le32(CfbSectorOffset(file.fatSectors[s / 128]) + (s % 128) * 4, static_cast<std::uint32_t>(fat[s]));
        }
        // Fills whole mini FAT sectors, so slots after the last mini sector read as free, not as
        // links to mini sector 0.
        for (std::size_t c = 0; c < static_cast<std::size_t>(miniFatCount) * 128; ++c) {
            const std::int32_t link = c < miniFat.size() ? miniFat[c] : kCfbFree;
            b.le32(CfbSectorOffset(file.miniFatSectors[c / 128]) + (c % 128) * 4, static_cast<std::uint32_t>(link));
        }
        for (std::size_t k = 0; k < miniStream.size(); ++k) {
            b.byte(CfbSectorOffset(file.miniStreamSectors[k / kCfbSector]) + k % kCfbSector, miniStream[k]);
        }

        // Empty entries are written too: left as zero bytes, their links would point at entry 0.
        for (std::int32_t id = 0; id < entryCount; ++id) {
            const Entry& e = entries[static_cast<std::size_t>(id)];
            const std::size_t at = file.entryOffset(id);
            std::int32_t start = kCfbEndOfChain;
            std::int32_t size = 0;
            // The root's start and size describe the mini stream, padding included: streams of 100
            // and 1 bytes give 192.
            if (id == 0) {
                start = miniStreamCount > 0 ? file.miniStreamSectors.front() : kCfbEndOfChain;
                size = static_cast<std::int32_t>(miniStream.size());
            } else if (e.hasContent) {
                const std::vector<std::int32_t>& sectors = file.streamSectors[id];
                // For a short stream this is a mini sector number, not a regular one. An empty
                // stream has no sectors and starts at end of chain.
                start = sectors.empty() ? kCfbEndOfChain : sectors.front();
                size = static_cast<std::int32_t>(e.content.size());
                // Short streams were already copied with the mini stream.
                if (static_cast<std::int32_t>(e.content.size()) >= kCfbCutoff) {
                    for (std::size_t k = 0; k < e.content.size(); ++k) {
                        b.byte(CfbSectorOffset(sectors[k / kCfbSector]) + k % kCfbSector, e.content[k]);
                    }
                }
            }
            // Overrides come last so that they win over the placed values, for the root as well.
            if (e.hasStart) start = e.start;
            if (e.hasSize) size = e.size;
            // Each character takes two bytes, the second left zero. The name field is 64 bytes
            // with its terminator, so names must stay within 31 characters or they run into the
            // fields after it.
            for (std::size_t k = 0; k < e.name.size(); ++k) b.byte(at + 2 * k, static_cast<std::uint8_t>(e.name[k]));
            // The length is in bytes and counts the terminator: "Root Entry" gives 22.
            b.le16(at + 64, e.name.empty() ? 0 : static_cast<std::uint32_t>(2 * (e.name.size() + 1)));
            b.byte(at + 66, e.type);
            b.le32(at + kCfbLeft, static_cast<std::uint32_t>(e.left));
            b.le32(at + kCfbRight, static_cast<std::uint32_t>(e.right));
            b.le32(at + kCfbChild, static_cast<std::uint32_t>(e.child));
            b.le32(at + kCfbStart, static_cast<std::uint32_t>(start));
            b.le32(at + kCfbSize, static_cast<std::uint32_t>(size));
        }
        return file;
    }

private:
    struct Entry {
        std::string name;
        std::uint8_t type = 0;  // 0 empty, 1 storage, 2 stream, 5 root
        std::int32_t left = kCfbFree, right = kCfbFree, child = kCfbFree;
        std::vector<std::uint8_t> content;
        bool hasContent = false;
        std::int32_t start = 0, size = 0;
        // Separate flags are needed because 0 is itself a valid start or size to ask for.
        bool hasStart = false, hasSize = false;
    };
    // Creates the entry on first use, along with empty ones for skipped ids. A later call that
    // grows the vector can invalidate the returned reference.
    Entry& entry(std::int32_t id) {
        if (entries_.size() <= static_cast<std::size_t>(id)) entries_.resize(static_cast<std::size_t>(id) + 1);
        return entries_[static_cast<std::size_t>(id)];
    }

    std::vector<Entry> entries_ = std::vector<Entry>(1);
    std::int32_t fillerCount_ = 0;
};

}  // namespace plx::test
