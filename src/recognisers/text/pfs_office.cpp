// SPDX-License-Identifier: BSD-2-Clause
// PFS Write, Professional Write and PFS First Choice documents, MultiMate,
// OfficeWriter, Volkswriter / Total Word, IBM Writing Assistant, and the
// placeholder that holds format code 55. (First Choice databases are with
// the other databases, in sheets/databases.cpp.)
#include <string_view>

#include "frame/context.h"
#include "recognisers/byte_search.h"
#include "recognisers/format_codes.h"
#include "recognisers/pfs_record.h"
#include "recognisers/recognisers.h"

namespace plx {
namespace {

// PFS Write and the Professional Write "TYPE" files carry the family's
// identifier record at offset 640.
constexpr std::int32_t kPfsWriteOffset = 640;
constexpr std::uint32_t kPfsSignatureSize = 11;

struct PfsSignature {
    char bytes[kPfsSignatureSize + 1];  // terminator not compared
    std::uint32_t version;
};

// First Choice documents at offset 8; the last byte names the release.
// Releases 3 and 4 carry their own version; the others are told apart by
// the byte at 502.
constexpr char PfsDocumentSignatures[][kPfsSignatureSize + 1] = {
    "\x0C" "GERBILDOC ",
    "\x0C" "GERBILDOC2",
    "\x0C" "GERBILDOC3",
    "\x0C" "GERBILDOC4",
};
constexpr std::int32_t kFirstChoiceReleaseOffset = 18;
constexpr std::int32_t kFirstChoiceRevisionOffset = 502;

// PFS Write and Professional Write at offset 640, tried in this order.
constexpr PfsSignature PfsWriteSignatureTable[] = {
    {"\x06" "WRD PC" "\x00\x04" "1.", 0},
    {"\x06" "WRD PC" "\x00\x04" "2.", 0},
    {"\x06" "TYPE 2" "\x00\x04" "2.", 0},
    {"\x06" "TYPE 3" "\x00\x04" "2.", 1},
    {"\x06" "TYPE 4" "\x00\x04" "2.", 4},
};

constexpr char kIbmWritingAssistantSignature[] = "\x06" "IBM   " "\x00\x04" "1.";

constexpr std::int32_t kIbmWritingAssistantMinLength = 700;

}  // namespace

std::int32_t CheckPfsWrite() {
    const HeaderView h = Header();
    if (h.size() < kPfsMinLength) return 0;

    for (const char* signature : PfsDocumentSignatures) {
        if (!h.equals(kPfsDocumentOffset, signature, kPfsSignatureSize)) continue;
        const std::int32_t release = h.at(kFirstChoiceReleaseOffset);
        if (release == '3' || release == '4') {
            SetVersion(static_cast<std::uint32_t>(release - 0x2E));
        } else {
            SetVersion(h.at(kFirstChoiceRevisionOffset) <= 2 ? 2 : 3);
        }
        return code::kPfsWrite;
    }

    for (const PfsSignature& row : PfsWriteSignatureTable) {
        if (h.equals(kPfsWriteOffset, row.bytes, kPfsSignatureSize)) {
            SetVersion(row.version);
            return code::kPfsWrite;
        }
    }
    return 0;
}

namespace {

constexpr std::int32_t kMultiMateMinLength = 1028;
// A MultiMate document starts with a printable identifier of eight bytes
// (NULs allowed) and keeps its date fields, written with slashes, at fixed
// places in the first block.
constexpr std::int32_t kMultiMateIdLength = 8;
constexpr std::int32_t MultiMateSlashOffsets[] = {406, 409, 414, 417};
constexpr std::int32_t kMultiMateFlagOffset = 507;
constexpr std::int32_t kMultiMateBlockFlagOffset = 510;
constexpr std::int32_t kMultiMateReleaseOffset = 511;
constexpr std::int32_t kMultiMateAdvantageOffset = 420;
// The first text block begins at 1024; its fifth byte is a B1 or B3 block
// mark in most documents.
constexpr std::int32_t kMultiMateBlockMarkOffset = 1028;

constexpr bool IsMultiMateIdByte(std::int32_t c) { return c == 0x00 || (c >= 0x20 && c <= 0x7F); }

}  // namespace

std::int32_t CheckMultiMate() {
    const HeaderView h = Header();
    if (h.size() < kMultiMateMinLength) return 0;
    for (std::int32_t i = 0; i < kMultiMateIdLength; ++i) {
        if (!IsMultiMateIdByte(h.at(i))) return 0;
    }
    const std::int32_t flag = h.at(kMultiMateFlagOffset);
    if (flag != 0 && flag != 1) return 0;

    // The block mark is absent when the header ends at 1028, and then the
    // block flag at 510 has to vouch for the document instead.
    const std::int32_t mark = h.at(kMultiMateBlockMarkOffset);
    if (mark != 0xB1 && mark != 0xB3 && !h.byteIs(kMultiMateBlockFlagOffset, 1)) return 0;

    for (std::int32_t offset : MultiMateSlashOffsets) {
        if (!h.byteIs(offset, '/')) return 0;
    }

    if (h.byteIs(kMultiMateAdvantageOffset, 0)) {
        SetVersion(1);
    } else if (h.at(kMultiMateReleaseOffset) >= 3) {
        SetVersion(3);
    } else {
        SetVersion(2);
    }
    return code::kMultiMate;
}

namespace {

constexpr std::int32_t kOfficeWriterMinLength = 1536;
// Each 512-byte block of an OfficeWriter document after the first opens
// with a B3 mark.
constexpr std::int32_t OfficeWriterBlockMarkOffsets[] = {512, 1024};
constexpr std::uint8_t kOfficeWriterBlockMark = 0xB3;

struct OfficeWriterRelease {
    char text[4];
    std::uint32_t version;
};
constexpr OfficeWriterRelease OfficeWriterReleaseTable[] = {
    {"4.0", 0},
    {"5.0", 1},
    {"6.0", 2},
};

}  // namespace

std::int32_t CheckOfficeWriter() {
    const HeaderView h = Header();
    if (h.size() < kOfficeWriterMinLength) return 0;
    for (std::int32_t offset : OfficeWriterBlockMarkOffsets) {
        if (!h.byteIs(offset, kOfficeWriterBlockMark)) return 0;
    }
    for (const OfficeWriterRelease& row : OfficeWriterReleaseTable) {
        if (h.equals(0, row.text)) {
            SetVersion(row.version);
            return code::kOfficeWriter;
        }
    }
    // Block marks without a known release: the slot is cleared although
    // nothing is recognised, and a later recogniser that does not write the
    // version hands this 0 on.
    SetVersion(0);
    return 0;
}

namespace {

// Volkswriter and Total Word mark their page layout with dot commands and
// end many lines with 14 0D 0A.
constexpr std::string_view VolkswriterDotCommands[] = {
    "..PAGE",
    "..HEAD",
    "..FOOT",
    "..LAYOUT",
};
constexpr char kVolkswriterLineEnd[] = "\x14\x0D\x0A";
constexpr std::int32_t kMinDotCommands = 2;
constexpr std::int32_t kMinLineEnds = 15;

bool IsVolkswriterDotCommand(const HeaderView h, std::int32_t i) {
    for (const std::string_view command : VolkswriterDotCommands) {
        if (h.equals(i, command.data(), static_cast<std::uint32_t>(command.size()))) return true;
    }
    return false;
}

// Only 14 0D or two dots can start a match, and neither fits in the last
// byte; the answer is decided as soon as either count is reached.
template <typename Starts>
bool HasTotalWordMarks(const HeaderView h, std::int32_t end, Starts starts) {
    std::int32_t lineEndCount = 0;
    std::int32_t dotCount = 0;
    for (std::int32_t i = 0; i < end; ++i) {
        i = starts.Next(i);
        if (i >= end) break;
        if (h.equals(i, kVolkswriterLineEnd)) ++lineEndCount;
        if (h.byteIs(i, '.') && IsVolkswriterDotCommand(h, i)) ++dotCount;
        if (dotCount >= kMinDotCommands || lineEndCount >= kMinLineEnds) return true;
    }
    return false;
}

}  // namespace

std::int32_t CheckTotalWord() {
    const HeaderView h = Header();
    const std::int32_t end = h.size() - 1;
    // Text holds no 14, which one memchr pass shows; the dot pairs alone
    // are then searched, every lane compared, as dots are common in text.
    // In binary data, where a 14 turns up, both first bytes are rare.
    const bool lineEndsPossible = search::FindByte(h, 0, end, 0x14) < end;
    const bool found = lineEndsPossible
                           ? HasTotalWordMarks(h, end, search::PairStops(h, end, {0x14, 0x0D}, {'.', '.'}))
                           : HasTotalWordMarks(h, end, search::OnePairStops(h, end, {'.', '.'}));
    if (!found) return 0;
    SetVersion(0);
    return code::kTotalWord;
}

std::int32_t CheckIbmWritingAssistant() {
    const HeaderView h = Header();
    if (h.size() < kIbmWritingAssistantMinLength) return 0;
    if (!h.equals(kPfsWriteOffset, kIbmWritingAssistantSignature)) return 0;
    SetVersion(0);
    return code::kIbmWritingAssistant;
}

// Holds the place of format code 55 in the hint table and the probe order;
// no format is recognised under it.
std::int32_t CheckStub55() { return 0; }

}  // namespace plx
