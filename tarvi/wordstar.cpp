// SPDX-License-Identifier: BSD-2-Clause
// WordStar 3.x and 4.0 document-mode files. Their text carries WordStar's
// own marks: the last character of a word that the editor may move at the
// next reformat has its high bit set, soft spaces are 0xA0 and soft line
// ends 0x8D 0x0A. The file is saved in 128-byte records, the last padded
// with ^Z. Ordinary 8-bit text has high bytes too, but inside words and
// not on nearly every word end.
#include <cstdint>
#include <vector>

#include "answers.h"
#include "source.h"

namespace tarvi {
namespace {

constexpr std::int64_t kRecordBytes = 128;
constexpr std::uint8_t kPadding = 0x1A;  // ^Z
constexpr std::uint8_t kNul = 0x00;
constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kSpace = 0x20;
constexpr std::uint8_t kSoftSpace = 0xA0;
constexpr std::uint8_t kSoftReturn = 0x8D;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kHighBit = 0x80;
// The whole file is read; a longer one is not looked at.
constexpr std::int64_t kMaxDocumentBytes = kReadBudget;
// So few marked word ends are no evidence.
constexpr std::int64_t kMinMarkedWordEnds = 8;

struct Marks {
    std::int64_t highBytes = 0;
    std::int64_t softSpaces = 0;
    std::int64_t softReturns = 0;
    std::int64_t markedWordEnds = 0;  // a high-bit character before a space
    std::int64_t plainWordEnds = 0;   // a printable 7-bit character before a space
};

}  // namespace

// The text allows no NUL or ESC, and most binary files show one among
// their first bytes.
bool WordStarHeaderMayMatch(const std::uint8_t* bytes, std::int32_t length) {
    if (bytes == nullptr) return true;
    for (std::int32_t i = 0; i < length; ++i) {
        const std::uint8_t c = bytes[i];
        if (c == kPadding) break;
        if (c == kNul || c == kEscape) return false;
    }
    return true;
}

std::uint16_t IdentifyWordStarDocument(Source& source) {
    // Cheap refusals first, on the held bytes, before any read.
    if (!WordStarHeaderMayMatch(source.held(), static_cast<std::int32_t>(source.heldLength()))) return 0;
    // The padding is at the file's end: only a known size shows it.
    if (!source.sizeKnown()) return 0;
    const std::int64_t size = source.size();
    if (size < kRecordBytes || size % kRecordBytes != 0 || size > kMaxDocumentBytes) return 0;
    std::uint32_t last = 0;
    if (!source.U8(size - 1, last) || last != kPadding) return 0;
    std::vector<std::uint8_t> text(static_cast<std::size_t>(size));
    if (!source.Read(0, text.data(), size)) return 0;

    // The text ends at the first ^Z; from there to the end of its record
    // the file holds nothing but ^Z.
    std::int64_t end = 0;
    while (end < size && text[static_cast<std::size_t>(end)] != kPadding) ++end;
    if (end == 0 || size - end > kRecordBytes) return 0;
    for (std::int64_t i = end; i < size; ++i) {
        if (text[static_cast<std::size_t>(i)] != kPadding) return 0;
    }

    Marks marks;
    for (std::int64_t i = 0; i < end; ++i) {
        const std::uint8_t c = text[static_cast<std::size_t>(i)];
        const std::uint8_t next = i + 1 < end ? text[static_cast<std::size_t>(i + 1)] : 0;
        if (c == kNul || c == kEscape) return 0;
        if (c >= kHighBit) {
            ++marks.highBytes;
            if (c == kSoftSpace) {
                ++marks.softSpaces;
            } else if (c == kSoftReturn && next == kLineFeed) {
                ++marks.softReturns;
            } else if (next == kSpace) {
                ++marks.markedWordEnds;
            }
        } else if (c > kSpace && next == kSpace) {
            ++marks.plainWordEnds;
        }
    }
    // The marks make up most of the high bytes, and most word ends carry one.
    const std::int64_t marked = marks.softSpaces + marks.softReturns + marks.markedWordEnds;
    if (marks.markedWordEnds < kMinMarkedWordEnds || 2 * marked <= marks.highBytes ||
        marks.markedWordEnds <= marks.plainWordEnds) {
        return 0;
    }
    return kWordStar4;
}

}  // namespace tarvi
