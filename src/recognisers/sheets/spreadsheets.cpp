// SPDX-License-Identifier: BSD-2-Clause
// Worksheets: Lotus 1-2-3, Excel up to 4.0, Excel 5.0 workbooks and
// Quattro Pro. All but Excel 5.0 open with a little-endian beginning-of-file
// record: type at bytes 0-1, length at 2-3, the version word at 4-5.
#include "frame/context.h"
#include "recognisers/directory_entry_search.h"
#include "recognisers/format_codes.h"
#include "recognisers/recognisers.h"

namespace plx {
namespace {

// "Book" in UTF-16LE and the name's terminator, so that "Book1" and other
// longer names do not count: the main stream of an Excel 5.0 workbook.
constexpr char kBookName[] = "B\0o\0o\0k\0\0\0";

struct QuattroVersion {
    std::uint8_t versionWord[2];  // bytes 4-5
    std::uint32_t version;
};

constexpr QuattroVersion QuattroVersionTable[] = {
    {{0x20, 0x51}, 0},  // Quattro Pro 4.0 for DOS
    {{0x01, 0x10}, 1},  // Quattro Pro for Windows 1.0
    {{0x02, 0x10}, 2},  // Quattro Pro for Windows 2.0
};

}  // namespace

std::int32_t CheckLotus123() {
    const HeaderView h = Header();
    if (!GateOf<CheckLotus123>.admits(h)) return 0;
    // Releases 1A to 2.x: a 2-byte record whose version word has a low byte
    // from 0x04 to 0x0B. Only a high byte of 0x04 names a version; with any
    // other high byte the slot is left as it stands.
    if (h.byteIs(1, 0x00) && h.byteIs(2, 0x02) && h.byteIs(3, 0x00) && h.at(4) >= 0x04 && h.at(4) <= 0x0B) {
        if (h.byteIs(5, 0x04)) SetVersion(1);
        return code::kLotus123;
    }
    // Releases 3 and 4: a 26-byte record with version word 0x1000 or 0x1002.
    if (!h.byteIs(1, 0x00) || !h.byteIs(2, 0x1A) || !h.byteIs(3, 0x00) || !(h.byteIs(4, 0x00) || h.byteIs(4, 0x02)) ||
        !h.byteIs(5, 0x10) || !h.byteIs(6, 0x04) || !h.byteIs(7, 0x00) || !h.byteIs(20, 0x01)) {
        return 0;
    }
    SetVersion(h.byteIs(4, 0x02) ? 3 : 2);
    return code::kLotus123;
}

std::int32_t CheckExcel() {
    const HeaderView h = Header();
    if (!GateOf<CheckExcel>.admits(h)) return 0;
    // Excel 2.1: record 0x0009 of length 4.
    if (h.byteIs(1, 0x00) && h.byteIs(2, 0x04) && h.byteIs(3, 0x00) && h.at(4) >= 0x02 && h.byteIs(5, 0x00) &&
        h.byteIs(6, 0x10) && h.byteIs(7, 0x00)) {
        SetVersion(0);
        return code::kExcel;
    }
    // Excel 3.0 and 4.0: record 0x0209 or 0x0409, length 6 or 4.
    if (!(h.byteIs(2, 0x06) || h.byteIs(2, 0x04)) || !h.byteIs(3, 0x00) || !h.byteIs(5, 0x00) || !h.byteIs(6, 0x10) ||
        !h.byteIs(7, 0x00)) {
        return 0;
    }
    switch (h.at(1)) {
        case 0x02:
            SetVersion(1);
            return code::kExcel;
        case 0x04:
            SetVersion(2);
            return code::kExcel;
        default:
            return 0;
    }
}

std::int32_t CheckExcel5() {
    const HeaderView h = Header();
    if (h.size() <= directory_entry::kEntrySize) return 0;
    if (!directory_entry::HasEntryWithoutLeftSibling(h, kBookName, sizeof kBookName - 1)) return 0;
    SetVersion(4);
    return code::kExcel;
}

std::int32_t CheckQuattroPro() {
    const HeaderView h = Header();
    if (!GateOf<CheckQuattroPro>.admits(h)) return 0;
    for (const QuattroVersion& row : QuattroVersionTable) {
        if (h.equals(4, row.versionWord, sizeof row.versionWord)) {
            SetVersion(row.version);
            return code::kQuattroPro;
        }
    }
    return 0;
}

}  // namespace plx
