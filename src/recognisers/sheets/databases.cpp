// SPDX-License-Identifier: BSD-2-Clause
// Database tables: dBase-family tables (dBase III, dBase IV, FoxPro),
// Paradox tables, Access databases and First Choice databases. Table files
// carry no text signature, so the first two are recognised by the internal
// consistency of their table headers.
#include "frame/context.h"
#include "recognisers/format_codes.h"
#include "recognisers/recognisers.h"

namespace plx {
namespace {

// dBase table header: the last-update date at bytes 1-3, the header size at
// bytes 8-9, 32-byte field descriptors from byte 32, and a 0x0D terminator
// at the header's end. The header size is 32 n + 2 in dBase III tables
// (terminator at Hs - 2) and 32 n + 1 in dBase IV tables (at Hs - 1).
constexpr std::int32_t kDBaseMinHeader = 65;
constexpr std::int32_t kDBaseDescriptorHeader = 128;  // room for the three descriptors tested
constexpr std::int32_t kDBaseMaxMonth = 12;
constexpr std::int32_t kDBaseMaxDay = 31;
constexpr std::int32_t kDBaseBlock = 32;
constexpr std::int32_t kDBaseIIIRemainder = 2;
constexpr std::int32_t kDBaseIVRemainder = 1;
constexpr std::uint8_t kDBaseTerminator = 0x0D;

constexpr std::int32_t kDBaseDescriptorOffsets[] = {32, 64, 96};
constexpr std::int32_t kFieldNameLength = 11;  // bytes 0-10 of a descriptor
constexpr std::int32_t kFieldTypeOffset = 11;
constexpr std::uint8_t kFieldTypes[] = {'C', 'D', 'F', 'L', 'M', 'N', 'G'};

// A name of printable bytes (above the space) up to an optional 0x00 and a
// known field type.
bool IsFieldDescriptor(const HeaderView h, std::int32_t d) {
    if (h.at(d) <= 0x20) return false;
    for (std::int32_t i = 1; i < kFieldNameLength; ++i) {
        const std::int32_t c = h.at(d + i);
        if (c == 0x00) break;
        if (c <= 0x20) return false;
    }
    const std::int32_t type = h.at(d + kFieldTypeOffset);
    for (const std::uint8_t t : kFieldTypes) {
        if (type == t) return true;
    }
    return false;
}

// Paradox table header: the record size at bytes 0-1, and two layouts of
// field table, each a field count followed by one size byte every two bytes.
constexpr std::int32_t kParadoxMinHeader = 128;
constexpr std::int32_t kParadoxMaxRecordSize = 4000;
constexpr std::int32_t kNewFieldCountOffset = 100;
constexpr std::int32_t kNewFieldSizesOffset = 121;
constexpr std::int32_t kOldFieldCountOffset = 33;
constexpr std::int32_t kOldFieldSizesOffset = 89;

// The count size bytes at first, first + 2, ...; none for a count of 0 or less.
std::uint32_t SumFieldSizes(const HeaderView h, std::int32_t first, std::int32_t count) {
    std::uint32_t sum = 0;
    for (std::int32_t i = 0; i < count; ++i) sum += static_cast<std::uint32_t>(h.at(first + 2 * i));
    return sum;
}

// Access databases: "Rich" and a TAB on the first page past the header page.
constexpr std::int32_t kAccessSignatureOffset = 1030;

}  // namespace

std::int32_t CheckDBase() {
    const HeaderView h = Header();
    if (h.size() < kDBaseMinHeader) return 0;
    if (h.at(2) > kDBaseMaxMonth || h.at(3) > kDBaseMaxDay) return 0;
    const std::int32_t hs = h.le16(8);
    if (hs < kDBaseBlock) return 0;
    const std::int32_t remainder = hs % kDBaseBlock;
    if (remainder != kDBaseIIIRemainder && remainder != kDBaseIVRemainder) return 0;

    const bool headerInBuffer = hs < h.size();
    if (headerInBuffer) {
        if (remainder == kDBaseIIIRemainder && h.byteIs(hs - 2, kDBaseTerminator)) {
            SetVersion(0);
            return code::kDBase;
        }
        if (remainder == kDBaseIVRemainder && h.byteIs(hs - 1, kDBaseTerminator)) {
            SetVersion(1);
            return code::kDBase;
        }
    }

    // The header runs past the buffer, or its terminator is not where the
    // header size puts it: three well-formed field descriptors decide.
    if (h.size() < kDBaseDescriptorHeader) return 0;
    for (const std::int32_t d : kDBaseDescriptorOffsets) {
        if (!IsFieldDescriptor(h, d)) return 0;
    }
    SetVersion(0);
    if (headerInBuffer && h.byteIs(hs - 2, 0x00)) SetVersion(1);
    return code::kDBase;
}

std::int32_t CheckParadox() {
    const HeaderView h = Header();
    if (h.size() < kParadoxMinHeader) return 0;
    const std::int32_t r = h.le16(0);
    if (r == 0 || r > kParadoxMaxRecordSize) return 0;
    const std::uint32_t recordSize = static_cast<std::uint32_t>(r);

    // The newer layout, first without its last size byte, then without its
    // last two.
    const std::int32_t f = h.at(kNewFieldCountOffset);
    if (kNewFieldSizesOffset + 2 * f > h.size()) return 0;
    const bool newFieldsFit = 4 * static_cast<std::uint32_t>(f) < recordSize;
    if (SumFieldSizes(h, kNewFieldSizesOffset, f - 1) == recordSize && newFieldsFit) {
        SetVersion(1);
        return code::kParadox;
    }
    if (f > 2 && SumFieldSizes(h, kNewFieldSizesOffset, f - 2) == recordSize && newFieldsFit) {
        SetVersion(1);
        return code::kParadox;
    }

    // The older layout sums all its size bytes.
    const std::int32_t g = h.at(kOldFieldCountOffset);
    if (kOldFieldSizesOffset + 2 * g > h.size()) return 0;
    if (SumFieldSizes(h, kOldFieldSizesOffset, g) == recordSize && 4 * static_cast<std::uint32_t>(g) < recordSize) {
        SetVersion(0);
        return code::kParadox;
    }
    return 0;
}

std::int32_t CheckAccess() {
    // The slot is cleared whatever the outcome.
    SetVersion(0);
    const HeaderView h = Header();
    if (h.size() < kAccessSignatureOffset + 5) return 0;
    if (!h.equals(kAccessSignatureOffset, "Rich\t")) return 0;
    return code::kAccess;
}

std::int32_t CheckFirstChoiceDatabase() {
    const HeaderView h = Header();
    if (!GateOf<CheckFirstChoiceDatabase>.admits(h)) return 0;
    SetVersion(0);
    return code::kFirstChoiceDatabase;
}

}  // namespace plx
