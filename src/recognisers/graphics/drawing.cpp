// SPDX-License-Identifier: BSD-2-Clause
// Drawing and CAD files: DXF in its text and binary forms, IGES exchange
// files, WiziDraw, RIFF "CDR" drawings, and four graphics formats known only
// by their leading bytes.
#include "frame/context.h"
#include "recognisers/format_codes.h"
#include "recognisers/recognisers.h"

namespace plx {
namespace {

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kSpace = 0x20;

// A text DXF opens with the group code 0, the value SECTION, the group
// code 2 and the value HEADER, one per line with DOS line ends. Writers
// right-align group codes, so each line may be indented.
constexpr const char* DxfHeaderLineTable[] = {
    "0\r\n",
    "SECTION\r\n",
    "2\r\n",
    "HEADER\r\n",
};
// An indent of this many spaces or more is not a DXF group line.
constexpr std::int32_t kMaxDxfIndent = 32;

constexpr std::uint32_t LiteralLength(const char* text) {
    std::uint32_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

enum class DxfTextMatch { kMatched, kMismatch, kOverIndented };

DxfTextMatch MatchDxfTextHeader(const HeaderView h) {
    std::int32_t p = 0;
    for (const char* line : DxfHeaderLineTable) {
        std::int32_t indent = 0;
        while (h.byteIs(p, kSpace)) {
            ++indent;
            ++p;
            if (indent >= kMaxDxfIndent) return DxfTextMatch::kOverIndented;
        }
        const std::uint32_t length = LiteralLength(line);
        if (!h.equals(p, line, length)) return DxfTextMatch::kMismatch;
        p += static_cast<std::int32_t>(length);
    }
    return DxfTextMatch::kMatched;
}

// IGES is a deck of 80-column card images; column 73 names the section
// (Start, Global, Directory, Parameter, and the binary and compressed
// forms' B and C), columns 74-80 the sequence number within it.
constexpr std::int32_t kIgesCardWidth = 80;
constexpr std::int32_t kIgesCardsExamined = 4;
constexpr std::int32_t kIgesSectionColumn = 72;   // column 73, 0-based
constexpr std::int32_t kIgesSequenceColumn = 73;  // columns 74-79
constexpr char IgesSectionLetterTable[] = {'S', 'G', 'D', 'P', 'B', 'C'};

bool IsIgesSectionLetter(std::int32_t c) {
    for (char letter : IgesSectionLetterTable) {
        if (c == letter) return true;
    }
    return false;
}

bool IsLineEnd(std::int32_t c) { return c == kLf || c == kCr; }

// The first comma, and the program signature after it, lie in this window.
constexpr std::int32_t kWiziCommaSearchEnd = 10;
constexpr std::int32_t kWiziSignatureSearchEnd = 19;

}  // namespace

std::int32_t CheckAutoCadDxf() {
    const HeaderView h = Header();
    if (h.size() < 200) return 0;

    switch (MatchDxfTextHeader(h)) {
        case DxfTextMatch::kMatched:
            SetVersion(0);
            return code::kAutoCadDxf;
        case DxfTextMatch::kOverIndented:
            return 0;
        case DxfTextMatch::kMismatch:
            break;
    }

    // Binary DXF and DXB files carry a product banner instead.
    if (!h.equals(0, "AutoCAD ")) return 0;
    if (h.equals(8, "Binary DXF") || h.equals(8, "DXB ")) {
        SetVersion(2);
        return code::kAutoCadDxf;
    }
    return 0;
}

std::int32_t CheckIges() {
    const HeaderView h = Header();
    if (h.size() < 328) return 0;

    // Only the first card's line end is looked at; the others are taken to
    // end the same way.
    std::int32_t cardLength = kIgesCardWidth;
    if (IsLineEnd(h.at(kIgesCardWidth))) ++cardLength;
    if (IsLineEnd(h.at(kIgesCardWidth + 1))) ++cardLength;

    std::int32_t score = 0;
    for (std::int32_t k = 0; k < kIgesCardsExamined; ++k) {
        const std::int32_t card = k * cardLength;
        if (!IsIgesSectionLetter(h.at(card + kIgesSectionColumn))) continue;
        ++score;
        // Within the first four cards the sequence number is below 10.
        if (h.equals(card + kIgesSequenceColumn, "000000") || h.equals(card + kIgesSequenceColumn, "      ")) {
            ++score;
        }
    }
    return score >= 2 * kIgesCardsExamined ? code::kIges : 0;
}

std::int32_t Check0403Header() {
    const HeaderView h = Header();
    if (!GateOf<Check0403Header>.admits(h)) return 0;
    if (h.at(8) <= 0x02) return code::k0403Header;
    return 0;
}

std::int32_t CheckGraphicsFileBanner() {
    const HeaderView h = Header();
    // Either banner (its gate): a length-prefixed, zero-terminated one, 0x12
    // counting the text and its terminator, or one that runs to byte 24,
    // past the least length, so that a shorter header simply does not carry
    // it.
    return GateOf<CheckGraphicsFileBanner>.admits(h) ? code::kGraphicsFileBanner : 0;
}

std::int32_t CheckDcfe1802Header() {
    const HeaderView h = Header();
    if (!GateOf<CheckDcfe1802Header>.admits(h)) return 0;
    SetVersion(0);
    return code::kDcfe1802Header;
}

std::int32_t CheckD3a8a8Header() {
    const HeaderView h = Header();
    if (!GateOf<CheckD3a8a8Header>.admits(h)) return 0;
    if (h.byteIs(18, 0x05) && h.byteIs(19, 0x18)) return code::kD3a8a8Header;
    return 0;
}

std::int32_t CheckWiziDraw() {
    const HeaderView h = Header();
    if (h.size() < 30) return 0;

    std::int32_t i = 0;
    while (i < kWiziCommaSearchEnd && !h.byteIs(i, ',')) ++i;

    // Only the first "M" or "S" is tried.
    std::int32_t j = i;
    while (j <= kWiziSignatureSearchEnd && !h.byteIs(j, 'M') && !h.byteIs(j, 'S')) ++j;
    if (j > kWiziSignatureSearchEnd) return 0;

    if (h.equals(j, "M11DRAW") || h.equals(j, "SYSDRAW")) return code::kWiziDraw;
    return 0;
}

std::int32_t CheckCdrDrawing() {
    const HeaderView h = Header();
    if (!GateOf<CheckCdrDrawing>.admits(h)) return 0;
    if (h.byteIs(0, 'R')) {
        // A RIFF file whose form type begins "CDR"; the fourth letter tells
        // the drawing program's generation. The RIFF size is not checked.
        if (!h.equals(1, "IFF") || !h.equals(8, "CDR")) return 0;
        SetVersion(0);
        return h.byteIs(11, '6') ? code::kCdrDrawing6 : code::kCdrDrawing;
    }
    if (h.equals(0, "WL")) {
        SetVersion(0);
        return code::kCdrDrawing;
    }
    return 0;
}

}  // namespace plx
