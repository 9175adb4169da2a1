// SPDX-License-Identifier: BSD-2-Clause
// Paradox tables (.DB) of Paradox 3.5 and 4.x. A table is a header of its
// own stated size followed by data blocks of 1 to 4 KiB; the header gives
// the record size, the block size, the block count and the fields, one
// type byte and one size byte each. The file version byte tells the
// releases apart: 4 is Paradox 3.5, 5 to 9 are Paradox 4.x, which also
// extends the header by 32 bytes (the field table moves from 0x58 to 0x78,
// and the extension repeats the version byte at 0x58 and 0x5A). Earlier
// and later releases (3.0; 5.0 and 7 with bytes 10 to 12) get no answer:
// no name fits them.
#include <cstdint>

#include "answers.h"
#include "source.h"

namespace tarvi {
namespace {

constexpr std::int64_t kRecordSizeAt = 0;
constexpr std::int64_t kHeaderSizeAt = 2;
constexpr std::int64_t kFileTypeAt = 4;
constexpr std::int64_t kBlockKilobytesAt = 5;
constexpr std::int64_t kRecordCountAt = 6;
constexpr std::int64_t kBlockCountAt = 0x0C;
constexpr std::int64_t kFirstBlockAt = 0x0E;
constexpr std::int64_t kLastBlockAt = 0x10;
constexpr std::int64_t kFieldCountAt = 0x21;
constexpr std::int64_t kFileVersionAt = 0x39;
constexpr std::int64_t kExtensionVersionAt = 0x58;
constexpr std::int64_t kExtensionVersionCopyAt = 0x5A;
constexpr std::int64_t kFieldTableAt = 0x58;
constexpr std::int64_t kExtendedFieldTableAt = 0x78;

// Table files: 0 keyed, 2 unkeyed; the other types are index files.
constexpr std::uint32_t kKeyedTable = 0;
constexpr std::uint32_t kUnkeyedTable = 2;
constexpr std::uint32_t kMaxBlockKilobytes = 4;
constexpr std::int64_t kKilobyte = 1024;
// Each data block begins with its links and the bytes in use.
constexpr std::int64_t kBlockHeaderBytes = 6;
constexpr std::uint32_t kMaxFields = 255;

bool IsTableFile(std::uint32_t fileType) { return fileType == kKeyedTable || fileType == kUnkeyedTable; }

struct Release {
    std::uint32_t firstVersion;
    std::uint32_t lastVersion;
    bool extendedHeader;
    std::uint16_t identifier;
};
constexpr Release kReleases[] = {
    {4, 4, false, kParadox35},
    {5, 9, true, kParadox4},
};

}  // namespace

bool ParadoxTableHeaderMayMatch(const std::uint8_t* bytes, std::int32_t length) {
    if (bytes == nullptr || length <= kFileTypeAt) return true;
    return IsTableFile(bytes[kFileTypeAt]);
}

std::uint16_t IdentifyParadoxTable(Source& source) {
    if (!ParadoxTableHeaderMayMatch(source.held(), static_cast<std::int32_t>(source.heldLength()))) return 0;
    // The blocks are counted against the file's size.
    if (!source.sizeKnown()) return 0;
    std::uint32_t recordSize = 0, headerSize = 0, fileType = 0, blockKilobytes = 0, records = 0, blocks = 0,
                  firstBlock = 0, lastBlock = 0, fields = 0, version = 0;
    if (!source.Le16(kRecordSizeAt, recordSize) || !source.Le16(kHeaderSizeAt, headerSize) ||
        !source.U8(kFileTypeAt, fileType) || !source.U8(kBlockKilobytesAt, blockKilobytes) ||
        !source.Le32(kRecordCountAt, records) || !source.Le16(kBlockCountAt, blocks) ||
        !source.Le16(kFirstBlockAt, firstBlock) || !source.Le16(kLastBlockAt, lastBlock) ||
        !source.Le16(kFieldCountAt, fields) || !source.U8(kFileVersionAt, version)) {
        return 0;
    }
    const Release* release = nullptr;
    for (const Release& r : kReleases) {
        if (version >= r.firstVersion && version <= r.lastVersion) release = &r;
    }
    if (release == nullptr) return 0;
    if (release->extendedHeader) {
        std::uint32_t again = 0, copy = 0;
        if (!source.U8(kExtensionVersionAt, again) || !source.U8(kExtensionVersionCopyAt, copy) || again != version ||
            copy != version) {
            return 0;
        }
    }
    if (!IsTableFile(fileType)) return 0;
    if (recordSize == 0 || fields == 0 || fields > kMaxFields) return 0;

    // The header holds the whole field table; the blocks fill the rest of
    // the file exactly.
    const std::int64_t fieldTable = release->extendedHeader ? kExtendedFieldTableAt : kFieldTableAt;
    if (headerSize < fieldTable + 2 * std::int64_t{fields} || headerSize > source.size()) return 0;
    if (blockKilobytes == 0 || blockKilobytes > kMaxBlockKilobytes) return 0;
    const std::int64_t blockSize = kKilobyte * blockKilobytes;
    if (source.size() - headerSize != blockSize * blocks) return 0;
    if (blocks == 0) {
        if (records != 0 || firstBlock != 0 || lastBlock != 0) return 0;
    } else {
        if (firstBlock == 0 || firstBlock > blocks || lastBlock == 0 || lastBlock > blocks) return 0;
        if (recordSize > blockSize - kBlockHeaderBytes) return 0;
        const std::int64_t perBlock = (blockSize - kBlockHeaderBytes) / recordSize;
        if (records > perBlock * blocks) return 0;
    }

    std::uint32_t sum = 0;
    for (std::uint32_t k = 0; k < fields; ++k) {
        std::uint32_t type = 0, size = 0;
        if (!source.U8(fieldTable + 2 * k, type) || !source.U8(fieldTable + 2 * k + 1, size)) return 0;
        if (type == 0 || size == 0) return 0;
        sum += size;
    }
    return sum == recordSize ? release->identifier : 0;
}

}  // namespace tarvi
