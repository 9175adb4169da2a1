// SPDX-License-Identifier: BSD-2-Clause
// Lotus 1-2-3 97 and later worksheets (.123): a chain of records, each a
// 16-bit type and a 16-bit body length, from a 26-byte beginning-of-file
// record with a file revision of 0x1003 to 0x1005 to the end-of-file
// record. What follows the end-of-file record (the workbook's properties)
// is not part of the chain.
#include <cstdint>

#include "answers.h"
#include "source.h"
#include "values.h"

namespace tarvi {
namespace {

constexpr std::uint32_t kBeginningOfFile = 0x0000;
constexpr std::uint32_t kEndOfFile = 0x0001;
constexpr std::uint32_t kBeginningOfFileBodyBytes = 26;
constexpr std::int64_t kRecordHeaderBytes = 4;
// The beginning-of-file body begins with the file revision.
constexpr std::int64_t kRevisionAt = 4;
constexpr std::uint32_t kFirstRevision = 0x1003;
constexpr std::uint32_t kLastRevision = 0x1005;
// Every record moves the walk forward by at least its 4-byte header, so no
// offset comes round twice; the bound ends walks that the read budget would
// otherwise end much later.
constexpr std::int64_t kMaxRecords = 1 << 18;

bool IsBeginningOfFile(std::uint32_t type, std::uint32_t length, std::uint32_t revision) {
    return type == kBeginningOfFile && length == kBeginningOfFileBodyBytes && revision >= kFirstRevision &&
           revision <= kLastRevision;
}

}  // namespace

bool LotusWorksheetHeaderMayMatch(const std::uint8_t* bytes, std::int32_t length) {
    if (bytes == nullptr || length < kRevisionAt + 2) return true;
    return IsBeginningOfFile(Le16At(bytes), Le16At(bytes + 2), Le16At(bytes + kRevisionAt));
}

std::uint16_t IdentifyLotusWorksheet(Source& source) {
    if (!LotusWorksheetHeaderMayMatch(source.held(), static_cast<std::int32_t>(source.heldLength()))) return 0;
    std::uint32_t type = 0, length = 0, revision = 0;
    if (!source.Le16(0, type) || !source.Le16(2, length) || !source.Le16(kRevisionAt, revision)) return 0;
    if (!IsBeginningOfFile(type, length, revision)) return 0;
    // A memory block is walked within its bytes: the chain must end there.
    std::int64_t at = kRecordHeaderBytes + kBeginningOfFileBodyBytes;
    for (std::int64_t records = 0; records < kMaxRecords; ++records) {
        if (!source.Le16(at, type) || !source.Le16(at + 2, length)) return 0;
        const std::int64_t next = at + kRecordHeaderBytes + length;
        if (next > source.available()) return 0;
        if (type == kEndOfFile) return length == 0 ? kLotus123Release97 : 0;
        at = next;
    }
    return 0;
}

}  // namespace tarvi
