// SPDX-License-Identifier: BSD-2-Clause
// Office-system and publishing documents: FrameMaker interchange files,
// Xerox XIF and Interpress, OfficePower, Uniplex, CEO Write, the "MT2"
// header, WiziWord and PDF.
#include "frame/context.h"
#include "recognisers/byte_search.h"
#include "recognisers/format_codes.h"
#include "recognisers/header_summary.h"
#include "recognisers/recognisers.h"

namespace plx {
namespace {

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;

// A Uniplex ruler line (recognisers/header_summary.h): margin and tab marks
// over a run of dots.
enum class RulerClass { kNeutral, kDot, kLeftMargin, kBad };

constexpr RulerClass ClassifyRulerByte(std::int32_t c) {
    if (c == '.') return RulerClass::kDot;
    if (c == 'L') return RulerClass::kLeftMargin;
    return IsRulerMark(c) ? RulerClass::kNeutral : RulerClass::kBad;
}

}  // namespace

std::int32_t CheckFrameMakerMif() {
    const HeaderView h = Header();
    if (h.size() < 10) return 0;
    SetVersion(0);
    // "<MIFFile 4.00>": byte 0 is the "<", byte 9 the major version digit.
    if (h.equals(1, "MIFFile")) {
        switch (h.at(9)) {
            case '4': SetVersion(1); break;
            case '5': SetVersion(2); break;
            default: SetVersion(0); break;  // "3" and anything unknown
        }
        return code::kFrameMakerMif;
    }
    if (h.size() >= 13 && h.equals(0, "<Book 4.0> # ")) {
        SetVersion(1);
        return code::kFrameMakerMif;
    }
    if (h.size() >= 13 && (h.equals(0, "<Book 5.0> # ") || h.equals(0, "<Book 5.5> # "))) {
        SetVersion(2);
        return code::kFrameMakerMif;
    }
    return 0;
}

std::int32_t CheckXeroxXif() {
    SetVersion(0);
    const HeaderView h = Header();
    // XIF: 0x8F, a byte of any value, then "MDI/" in either case.
    if (h.size() >= 6 && h.byteIs(0, 0x8F) && (h.byteIs(2, 'M') || h.byteIs(2, 'm')) &&
        (h.byteIs(3, 'D') || h.byteIs(3, 'd')) && (h.byteIs(4, 'I') || h.byteIs(4, 'i')) && h.byteIs(5, '/')) {
        return code::kXeroxXif;
    }
    if (h.size() >= 17 && h.equals(0, "Interpress/Xerox/")) {
        SetVersion(4);
        return code::kInterpress;
    }
    return 0;
}

std::int32_t CheckOfficePower() {
    const HeaderView h = Header();
    if (!GateOf<CheckOfficePower>.admits(h)) return 0;
    if (h.size() >= 6 && h.equals(3, "6.0")) {
        SetVersion(0);
        return code::kOfficePower;
    }
    if (h.size() >= 11 && h.equals(8, "7.0")) {
        SetVersion(1);
        return code::kOfficePower;
    }
    return 0;
}

// Uniplex documents carry ruler lines: a run of dots with an "L" for the
// left margin and letters for tabs. The scan alternates between an outer
// mode, which walks the bytes between lines and refuses stray controls, and
// a line mode, which classifies one line. The last header byte is never
// looked at.
std::int32_t CheckUniplex() {
    SetVersion(0);
    const HeaderView h = Header();
    const std::int32_t last = h.size() - 1;
    std::int32_t result = 0;
    if (last <= 0) return 0;
    // A ruler line starts a line with 21 dots and an "L" and nothing but
    // ruler marks; without one every way out is 0.
    if (!Summary().rulerStart) return 0;

    std::int32_t i = 0;
    for (;;) {
        // Between lines only controls other than CR do anything.
        if (i > 0) {
            i = search::FindControlExcept(h, i, last, kCr);
            if (i >= last) return result;
        }
        const std::int32_t c = h.at(i);
        if (c < 0x20 && c != kLf && c != kCr) return 0;  // even after a matching line
        bool readLine = false;
        if (c == kLf) {
            i += 1;
            readLine = true;
        } else if (i == 0) {
            readLine = true;
        }

        if (readLine) {
            std::int32_t dots = 0;
            bool bad = false;
            bool leftMargin = false;
            while (i < last) {
                const std::int32_t b = h.at(i);
                if (b == kLf) break;
                if (bad) break;  // stops on the byte after the first bad one
                if (b == kCr) break;
                switch (ClassifyRulerByte(b)) {
                    case RulerClass::kNeutral: break;
                    case RulerClass::kDot: ++dots; break;
                    case RulerClass::kLeftMargin: leftMargin = true; break;
                    case RulerClass::kBad: bad = true; break;
                }
                i += 1;
            }
            if (!bad && dots >= kUniplexMinRulerDots && leftMargin) result = code::kUniplex;
        }

        // The byte line mode stopped on (its LF or CR) is passed over here.
        i += 1;
        if (i >= last) return result;
    }
}

std::int32_t CheckCeoWrite() {
    const HeaderView h = Header();
    // ".** ", one byte of any value, then space, 1E, 1F.
    if (GateOf<CheckCeoWrite>.admits(h) && h.byteIs(5, 0x20) && h.byteIs(6, 0x1E) && h.byteIs(7, 0x1F)) {
        SetVersion(0);
        return code::kCeoWrite;
    }
    return 0;
}

std::int32_t CheckMt2Header() {
    const HeaderView h = Header();
    if (GateOf<CheckMt2Header>.admits(h)) {
        SetVersion(0);
        return code::kMt2Header;
    }
    return 0;
}

std::int32_t CheckWiziWord() {
    const HeaderView h = Header();
    // ESC "xv", then "WiziWord" at byte 6.
    if (GateOf<CheckWiziWord>.admits(h) && h.equals(6, "WiziWord")) {
        SetVersion(0);
        return code::kWiziWord;
    }
    return 0;
}

std::int32_t CheckPdf() {
    const HeaderView h = Header();
    if (GateOf<CheckPdf>.admits(h)) {
        SetVersion(0);
        return code::kPdf;
    }
    return 0;
}

}  // namespace plx
