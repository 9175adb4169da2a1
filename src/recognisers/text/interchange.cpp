// SPDX-License-Identifier: BSD-2-Clause
// Interchange formats and tagged text recognised by the shape of their
// stream: Navy DIF escape sequences, the Ami Pro "[ver]" line, the Word Pro
// prefix, the Interleaf "<!OPS" opening line and the fixed-length lines of
// Mass-11.
#include "frame/context.h"
#include "recognisers/byte_search.h"
#include "recognisers/format_codes.h"
#include "recognisers/recognisers.h"

namespace plx {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;

// Navy DIF control sequences, as they follow ESC "[". 0xFF is a literal
// byte in the sequences that carry it.
struct DifEscape {
    std::uint8_t length;  // 2 or 3
    std::uint8_t bytes[3];
};

constexpr DifEscape NavyDifEscapeTable[] = {
    {3, {0x30, 0x24, 0x4B}},  // "0$K"
    {3, {0x31, 0x24, 0x4B}},  // "1$K"
    {3, {0xFF, 0x24, 0x40}},  // FF "$@"
    {3, {0xFF, 0x24, 0x41}},  // FF "$A"
    {3, {0xFF, 0x20, 0x4E}},  // FF " N"
    {3, {0x30, 0x24, 0x5C}},  // "0$\"
    {3, {0x31, 0x24, 0x5C}},  // "1$\"
    {3, {0x32, 0x24, 0x5C}},  // "2$\"
    {3, {0x30, 0x24, 0x5D}},  // "0$]"
    {3, {0x31, 0x24, 0x5D}},  // "1$]"
    {3, {0x30, 0x24, 0x5E}},  // "0$^"
    {3, {0x31, 0x24, 0x5E}},  // "1$^"
    {3, {0x36, 0x20, 0x46}},  // "6 F"
    {3, {0x30, 0x20, 0x46}},  // "0 F"
    {3, {0x31, 0x24, 0x46}},  // "1$F"
    {3, {0x30, 0x24, 0x46}},  // "0$F"
    {3, {0x30, 0x24, 0x4F}},  // "0$O"
    {3, {0x31, 0x24, 0x4F}},  // "1$O"
    {2, {0x24, 0x48}},        // "$H"
    {2, {0x24, 0x49}},        // "$I"
};

// Four sequences (the same one repeated counts each time) make a document.
constexpr std::int32_t kNavyDifMinEscapes = 4;
constexpr std::uint32_t kNavyDifNoMatchVersion = 0xFFFFFFFFu;

// The fixed start of a Word Pro file: "WordPro" with a binary tail, or
// "WordPro", nine NULs and "LWP7".
constexpr std::uint8_t kWordProShortPrefix[] = {
    'W', 'o', 'r', 'd', 'P', 'r', 'o', 0x0D, 0xFB, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x98, 0x5C,
};
constexpr std::uint8_t kWordProLwp7Prefix[] = {
    'W', 'o', 'r', 'd', 'P', 'r', 'o', 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 'L', 'W', 'P', '7',
};

// Mass-11 text documents are written as a 90-byte line followed by lines of
// 201 bytes, each ended by one or two CR/LF bytes.
constexpr std::int32_t kMass11MinLength = 500;
constexpr std::int32_t kMass11FirstLine = 90;
constexpr std::int32_t kMass11Line = 201;
constexpr std::uint8_t kMass11RulerMark = 0xC9;

constexpr bool IsLineEnd(std::int32_t c) { return c == kCr || c == kLf; }

}  // namespace

std::int32_t CheckNavyDif() {
    // The slot keeps all bits set when the document is not Navy DIF.
    SetVersion(kNavyDifNoMatchVersion);
    const HeaderView h = Header();
    const std::int32_t len = h.size();
    const std::int32_t end = len - 3;
    if (end <= 0) return 0;

    // Every Esc moves the scan on by two; one followed by neither "[" nor
    // another Esc can be passed with the byte behind it.
    std::int32_t count = 0;
    auto escapes = search::LeadStops(h, end, kEsc, search::OneOf<2>{{'[', kEsc}});
    std::int32_t i = 0;
    while (i < end) {
        i = escapes.Next(i);
        if (i >= end) break;
        if (!h.byteIs(i + 1, '[')) {
            i += 2;
            continue;
        }
        for (const DifEscape& escape : NavyDifEscapeTable) {
            if (escape.length == 3 && !(i + 4 < len)) continue;
            if (h.equals(i + 2, escape.bytes, escape.length)) {
                ++count;
                break;  // no sequence is a prefix of another
            }
        }
        if (count >= kNavyDifMinEscapes) {
            SetVersion(0);
            return code::kNavyDif;
        }
        i += 2;  // go on at the byte after "["
    }
    return 0;
}

std::int32_t CheckAmiPro() {
    const HeaderView h = Header();
    if (h.size() < 10) return 0;
    // The "[ver]" section opens the document; its value line is TAB and the
    // file-format digit, with DOS, doubled-CR or Unix line ends.
    const bool crLf = h.has(0, 11) && h.equals(0, "[ver]\r\n\t") && (h.byteIs(8, '4') || h.byteIs(8, '3')) &&
                      h.equals(9, "\r\n");
    const bool crCrLf = h.has(0, 13) && h.equals(0, "[ver]\r\r\n\t4\r\r\n");
    const bool afterFourBytes = h.has(4, 11) && h.equals(4, "[ver]\r\n\t4\r\n");
    const bool lfOnly = h.has(0, 9) && h.equals(0, "[ver]\n\t4\n");
    if (crLf || crCrLf || afterFourBytes || lfOnly) {
        SetVersion(0);
        return code::kAmiPro;
    }
    return 0;
}

std::int32_t CheckWordPro() {
    const HeaderView h = Header();
    if (!GateOf<CheckWordPro>.admits(h)) return 0;
    if (h.equals(0, kWordProShortPrefix, sizeof kWordProShortPrefix)) {
        SetVersion(0);
        return code::kWordPro;
    }
    if (h.size() < 48) return 0;
    if (!h.equals(0, kWordProLwp7Prefix, sizeof kWordProLwp7Prefix)) return 0;
    if (h.byteIs(42, '*') && h.byteIs(46, 0x00)) {
        SetVersion(0);
        return code::kWordPro;
    }
    if (h.byteIs(42, '.') && h.byteIs(46, 0x01)) {
        SetVersion(1);
        return code::kWordPro;
    }
    return 0;
}

std::int32_t CheckInterleaf() {
    const HeaderView h = Header();
    // Byte 17, the first digit of the version in the opening line, picks the
    // code, so it must lie in the header.
    if (!GateOf<CheckInterleaf>.admits(h)) return 0;
    if (!(h.byteIs(2, 'O') || h.byteIs(2, 'o'))) return 0;
    if (!(h.byteIs(3, 'P') || h.byteIs(3, 'p'))) return 0;
    if (!(h.byteIs(4, 'S') || h.byteIs(4, 's'))) return 0;
    SetVersion(0);
    return h.at(17) < '8' ? code::kInterleaf : code::kInterleaf8;
}

std::int32_t CheckMass11() {
    const HeaderView h = Header();
    if (h.size() < kMass11MinLength) return 0;

    if (h.byteIs(0, 'Z')) {
        if (h.byteIs(1, 0x00) && h.byteIs(92, kMass11RulerMark) && h.byteIs(93, 0x00) &&
            h.byteIs(296, kMass11RulerMark) && h.byteIs(297, 0x00)) {
            SetVersion(0);
            return code::kMass11;
        }
        return 0;
    }

    // Three fixed-length lines; the last offset read is 496.
    std::int32_t p = kMass11FirstLine;
    if (!IsLineEnd(h.at(p))) return 0;
    p += 1;
    if (IsLineEnd(h.at(p))) p += 1;
    p += kMass11Line;
    if (!IsLineEnd(h.at(p))) return 0;
    p += 1;
    if (IsLineEnd(h.at(p))) p += 1;
    p += kMass11Line;
    if (!IsLineEnd(h.at(p))) return 0;
    SetVersion(0);
    return code::kMass11;
}

}  // namespace plx
