// SPDX-License-Identifier: BSD-2-Clause
// Word for Windows (the 1.x/2.0 file header, and the compound documents of
// 6.0/7.0) and the Macintosh word processors: Mac Word, MacWrite,
// MacWrite II and Write Now.
#include "frame/context.h"
#include "recognisers/directory_entry_search.h"
#include "recognisers/format_codes.h"
#include "recognisers/recognisers.h"

namespace plx {
namespace {

// The directory entry of a Word 6.0/7.0 document's main stream.
constexpr char kWordDocumentName[] = "W\0o\0r\0d\0D\0o\0c\0u\0m\0e\0n\0t\0";

// MacWrite keeps its paragraph counts below 0x2020.
constexpr std::int32_t kMacWriteCountLimit = 0x2020;

}  // namespace

std::int32_t CheckWordForWindows2() {
    const HeaderView h = Header();
    // The file header's magic word: 0x180 at bytes 24-27 (the gate), and
    // byte 1 A5.
    if (!GateOf<CheckWordForWindows2>.admits(h) || !h.byteIs(1, 0xA5)) return 0;
    switch (h.at(0)) {
        case 0x9B:
            SetVersion(0);
            return code::kWordForWindows2;
        case 0xDB:
        case 0x48:
            SetVersion(1);
            return code::kWordForWindows2;
        default:
            return 0;
    }
}

std::int32_t CheckWordForWindows6() {
    const HeaderView h = Header();
    if (h.size() <= directory_entry::kEntrySize) return 0;
    // Only the 24 bytes of the name are compared, not its terminator.
    if (!directory_entry::HasEntryWithoutLeftSibling(h, kWordDocumentName, sizeof kWordDocumentName - 1)) {
        return 0;
    }
    SetVersion(0);
    return code::kWordForWindows6;
}

std::int32_t CheckMacWord() {
    const HeaderView h = Header();
    if (!GateOf<CheckMacWord>.admits(h)) return 0;
    if (h.byteIs(1, '4') && h.byteIs(9, 0) && (h.byteIs(10, 0) || h.byteIs(10, 1))) {
        SetVersion(0);
        return code::kMacWord;
    }
    if (h.byteIs(1, '7') && h.byteIs(20, 0) && h.byteIs(21, 0) && (h.byteIs(22, 1) || h.byteIs(22, 2)) &&
        h.byteIs(23, 0)) {
        // Word 5 fills bytes 188-191, which Word 4 leaves zero.
        SetVersion(1);
        if (h.size() > 192 && (h.at(188) != 0 || h.at(189) != 0 || h.at(190) != 0 || h.at(191) != 0)) {
            SetVersion(2);
        }
        return code::kMacWord;
    }
    return 0;
}

std::int32_t CheckMacWrite() {
    const HeaderView h = Header();
    if (!GateOf<CheckMacWrite>.admits(h)) return 0;
    const std::int32_t a = h.be16(2);
    const std::int32_t b = h.be16(4);
    const std::int32_t c = h.be16(6);
    if (a < 2 || b < 2 || b >= kMacWriteCountLimit || c < 2 || c >= kMacWriteCountLimit) return 0;
    const std::int32_t d = h.be16(14);
    if (d <= 2 || d >= 0xFFFC) {
        SetVersion(0);
        return code::kMacWrite;
    }
    return 0;
}

std::int32_t CheckMacWrite2() {
    const HeaderView h = Header();
    if (GateOf<CheckMacWrite2>.admits(h) && h.byteIs(135, 0x06) && h.byteIs(136, 0x12) &&
        (h.byteIs(137, 0) || h.byteIs(137, 1)) && h.byteIs(140, 0x01)) {
        SetVersion(0);
        return code::kMacWrite2;
    }
    return 0;
}

std::int32_t CheckWriteNow() {
    const HeaderView h = Header();
    if (!GateOf<CheckWriteNow>.admits(h)) return 0;
    SetVersion(0);
    return code::kWriteNow;
}

}  // namespace plx
