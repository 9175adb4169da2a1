// SPDX-License-Identifier: BSD-2-Clause
// Pictures made of records or commands: Windows metafiles, Macintosh PICT,
// binary Computer Graphics Metafiles, HP-GL plotter files, EPS files with a
// binary preview header, Windows clipboard files, "%RGIP_METAFILE"
// metafiles and Ami Professional drawings.
#include <bit>
#include <iterator>

#include "frame/context.h"
#include "recognisers/byte_search.h"
#include "recognisers/format_codes.h"
#include "recognisers/recognisers.h"

namespace plx {
namespace {

// Version indexes of 610 and 602: the wrapped form (placeable metafile,
// PICT behind its 512-byte preamble) is 0, the bare form 1.
constexpr std::uint32_t kWrapped = 0;
constexpr std::uint32_t kBare = 1;

}  // namespace

std::int32_t CheckWmf() {
    const HeaderView h = Header();
    // A placeable metafile starts with the key 9AC6CDD7.
    if (h.size() >= 4 && h.equals(0, "\xD7\xCD\xC6\x9A")) {
        SetVersion(kWrapped);
        return code::kWmf;
    }
    if (h.size() < 6) return 0;
    // The standard header: type 1 (in memory), 9 header words, version
    // 0300 or 0100.
    if (!h.equals(0, "\x01\x00\x09\x00\x00") || (!h.byteIs(5, 0x03) && !h.byteIs(5, 0x01))) return 0;
    SetVersion(kBare);
    return code::kWmf;
}

namespace {

// A PICT file carries a 512-byte application preamble, then the picture's
// size word (2 bytes) and frame (8 bytes), then its version opcode.
constexpr std::int32_t kPictPreamble = 512;
constexpr std::int32_t kPictVersionOpcode = 10;

// Version 1: opcode 11, version 01. Version 2: opcode 0011, version 02FF,
// then the header opcode 0C00.
bool IsPictVersionOpcode(const HeaderView h, std::int32_t at) {
    if (h.byteIs(at, 0x11) && h.byteIs(at + 1, 0x01)) return true;
    return h.byteIs(at, 0x00) && h.equals(at + 1, "\x11\x02\xFF\x0C\x00");
}

}  // namespace

std::int32_t CheckPict() {
    const HeaderView h = Header();
    if (h.size() >= 530 && IsPictVersionOpcode(h, kPictPreamble + kPictVersionOpcode)) {
        SetVersion(kWrapped);
        return code::kPict;
    }
    if (h.size() < 16) return 0;
    if (!IsPictVersionOpcode(h, kPictVersionOpcode)) return 0;
    SetVersion(kBare);
    return code::kPict;
}

namespace {

// A binary CGM element header: class in bits 15-12, id in bits 11-5,
// parameter length in bits 4-0. Length 31 announces a long-form length word
// (partition flag in bit 15, length in the low 15 bits). Parameter lists are
// padded to an even length.
struct CgmElement {
    std::int32_t elementClass;
    std::int32_t id;
    std::int32_t headerBytes;
    std::int32_t paddedLength;
};

constexpr std::int32_t kCgmLongForm = 31;

// The caller makes sure the header's two (or four) bytes lie in the header.
CgmElement ReadCgmElement(const HeaderView h, std::int32_t at) {
    const std::int32_t word = h.be16(at);
    CgmElement e{word >> 12, (word >> 5) & 0x7F, 2, word & 0x1F};
    if (e.paddedLength == kCgmLongForm) {
        e.headerBytes = 4;
        e.paddedLength = h.be16(at + 2) & 0x7FFF;
    }
    e.paddedLength = (e.paddedLength + 1) & ~1;
    return e;
}

// Highest valid element id of each class (0 delimiters, 1 metafile
// descriptors, 2 picture descriptors, 3 control, 4 graphical primitives,
// 5 attributes, 6 escape, 7 external); ids start at 1.
constexpr std::int32_t CgmMaxIdTable[] = {5, 15, 7, 6, 19, 35, 1, 2};

constexpr std::int32_t kCgmBeginMetafileClass = 0;
constexpr std::int32_t kCgmBeginMetafileId = 1;
// The walk stops ten bytes short of the header's end.
constexpr std::int32_t kCgmTailReserve = 10;
constexpr std::int32_t kCgmMaxCount = 10;
constexpr std::int32_t kCgmMinCount = 8;
constexpr std::int32_t kCgmMaxEmpty = 5;

enum class CgmVerdict { kCounted, kNoOp, kInvalid };

CgmVerdict JudgeCgmElement(const CgmElement& e) {
    if (e.elementClass == 0 && e.id == 0) return CgmVerdict::kNoOp;
    if (e.elementClass >= static_cast<std::int32_t>(std::size(CgmMaxIdTable))) return CgmVerdict::kInvalid;
    if (e.id < 1 || e.id > CgmMaxIdTable[e.elementClass]) return CgmVerdict::kInvalid;
    return CgmVerdict::kCounted;
}

}  // namespace

std::int32_t CheckCgm() {
    const HeaderView h = Header();
    const std::int32_t len = h.size();
    if (len < 200) return 0;
    const CgmElement first = ReadCgmElement(h, 0);
    if (first.elementClass != kCgmBeginMetafileClass || first.id != kCgmBeginMetafileId) return 0;

    std::int32_t p = first.headerBytes;
    std::int32_t n = first.paddedLength;
    std::int32_t count = 2;  // BEGIN METAFILE weighs two
    std::int32_t empty = 0;
    // Each step skips the parameters of the element just read and reads the
    // next header; ten bytes stay in reserve, so no read reaches the end.
    while (p + kCgmTailReserve < len && count < kCgmMaxCount && empty < kCgmMaxEmpty) {
        p += n;
        if (n == 0) ++empty;
        if (p + kCgmTailReserve > len) break;
        const CgmElement e = ReadCgmElement(h, p);
        p += e.headerBytes;
        n = e.paddedLength;
        switch (JudgeCgmElement(e)) {
            case CgmVerdict::kCounted: ++count; break;
            case CgmVerdict::kNoOp: break;
            case CgmVerdict::kInvalid: return 0;
        }
    }
    return count >= kCgmMinCount && empty < kCgmMaxEmpty ? code::kCgm : 0;
}

namespace {

// HP-GL is read as two-letter mnemonics, parameters and ";" terminators.
// A letter-range byte is 41..7A (the six punctuation bytes 5B..60
// included); folding subtracts 20 from a byte above 5A.
constexpr std::uint8_t kLetterRangeLow = 0x41;
constexpr std::uint8_t kLetterRangeHigh = 0x7A;
constexpr bool IsLetterRange(std::int32_t c) { return c >= kLetterRangeLow && c <= kLetterRangeHigh; }
constexpr std::int32_t FoldHpgl(std::int32_t c) { return c > 0x5A ? c - 0x20 : c; }

constexpr std::int32_t kLf = 0x0A;
constexpr std::int32_t kCr = 0x0D;
constexpr std::int32_t kSpace = 0x20;
constexpr std::int32_t kTerminator = ';';

// The scan ends this many bytes before the end of the header.
constexpr std::int32_t kHpglTailReserve = 5;
constexpr std::int32_t kHpglStopScore = 60;
constexpr std::int32_t kHpglMinScore = 55;  // a match needs more than this
constexpr std::int32_t kHpglMaxBad = 10;
constexpr std::int32_t kHpglTerminatorScore = 5;
constexpr std::int32_t kHpglLongRunScore = 5;
constexpr std::int32_t kHpglLongRun = 8;

// What a mnemonic byte earns, by its value: a point for a letter-range
// byte once folded, a bad mark for any other, and in the second place one
// point more for a small letter. Looked up rather than tested: in binary
// data the tests' outcomes follow the bytes, and no processor predicts
// them.
struct MnemonicPoints {
    std::uint8_t firstScore;
    std::uint8_t secondScore;
    std::uint8_t bad;
};
struct MnemonicPointTable {
    MnemonicPoints byByte[256] = {};
    constexpr MnemonicPointTable() {
        for (int c = 0; c < 256; ++c) {
            const std::uint8_t letter = IsLetterRange(FoldHpgl(c)) ? 1 : 0;
            const std::uint8_t small = c > 0x5A ? 1 : 0;
            byByte[c] = {letter, static_cast<std::uint8_t>(letter + small), static_cast<std::uint8_t>(1 - letter)};
        }
    }
};
constexpr MnemonicPointTable kMnemonicPoints;

struct HpglScan {
    HeaderView h;
    std::int32_t p = 0;
    std::int32_t score = 0;
    std::int32_t bad = 0;

    // Skips line ends before a mnemonic byte and reads it; false when the
    // valid bytes end first. A CR in the last valid byte is read, not
    // skipped.
    bool ReadMnemonicByte(std::int32_t& c) {
        const std::int32_t len = h.size();
        for (; p < len; ++p) {
            const std::int32_t b = h.at(p);
            if (b != kLf && (b != kCr || p == len - 1)) {
                c = b;
                ++p;
                return true;
            }
        }
        return false;
    }
};

// The first position from p on that holds a letter-range byte, a ";" or
// the byte also; the header's length when there is none. Parameter runs
// are short in plotter files, but a header padded with zeros or spaces is
// one run to its end.
std::int32_t FindRunEnd(const HeaderView h, std::int32_t p, std::uint8_t also) {
    const std::int32_t len = h.size();
#if defined(PELLUX_SCAN_BLOCKS)
    using namespace search;
    const auto block = [also](Block v) {
        return Or(InRange(v, kLetterRangeLow, kLetterRangeHigh), Or(Equal(v, kTerminator), Equal(v, also)));
    };
    // Most runs end within the block that starts them: that block is
    // looked at alone before the search, which takes four at a time, goes
    // on behind it.
    if (p + kBlockBytes <= len) {
        const int first = Mask(block(Load(h.data() + p)));
        if (first != 0) return p + std::countr_zero(static_cast<unsigned>(first));
        p += kBlockBytes;
    }
#else
    const auto block = nullptr;
#endif
    return search::FindFirst(h, p, len, block,
                             [also](std::uint8_t c) { return IsLetterRange(c) || c == kTerminator || c == also; });
}

}  // namespace

std::int32_t CheckHpgl() {
    const HeaderView h = Header();
    const std::int32_t len = h.size();
    const std::int32_t limit = len - kHpglTailReserve;
    if (limit < 1) return 0;
    HpglScan s{h};

    do {
        if (s.score >= kHpglStopScore || s.bad >= kHpglMaxBad) break;

        std::int32_t c = 0;
        if (!s.ReadMnemonicByte(c)) break;
        s.score += kMnemonicPoints.byByte[c].firstScore;
        s.bad += kMnemonicPoints.byByte[c].bad;

        if (!s.ReadMnemonicByte(c)) break;
        s.score += kMnemonicPoints.byByte[c].secondScore;
        s.bad += kMnemonicPoints.byByte[c].bad;

        // The parameter run: bytes read after the first parameter byte, up
        // to a ";", a space, a letter or the end of the header.
        if (!h.has(s.p)) break;
        c = h.at(s.p++);
        std::int32_t run = 0;
        if (c != kTerminator && c != kSpace && !IsLetterRange(c) && s.p < len) {
            // Read on to a ";", a space or a letter, which is read too.
            const std::int32_t stop = FindRunEnd(h, s.p, kSpace);
            run = (stop < len ? stop + 1 : len) - s.p;
            s.p += run;
            c = h.at(s.p - 1);
        }
        if (run > kHpglLongRun) {
            s.score += kHpglLongRunScore;
        } else if (run == 0 && c != kTerminator) {
            ++s.bad;
        }

        if (c == kSpace) {
            // Space-separated parameters: read on to a letter or a ";".
            if (s.p < len) {
                const std::int32_t stop = FindRunEnd(h, s.p, kTerminator);
                s.p = stop < len ? stop + 1 : len;
                c = h.at(s.p - 1);
            }
            if (c == kTerminator) {
                s.score += kHpglTerminatorScore;
            } else {
                // The next mnemonic starts on the byte before the letter.
                --s.p;
                if (IsLetterRange(c)) --s.p;
            }
        } else {
            if (c == kTerminator) s.score += kHpglTerminatorScore;
            if (IsLetterRange(c)) --s.p;  // the letter starts the next mnemonic
        }
    } while (s.p < limit);

    return s.score > kHpglMinScore && s.bad < kHpglMaxBad ? code::kHpgl : 0;
}

std::int32_t CheckEpsPreview() {
    const HeaderView h = Header();
    // The binary preview header's key C6D3D0C5, little-endian.
    if (!GateOf<CheckEpsPreview>.admits(h)) return 0;
    SetVersion(0);
    return code::kPostScript;
}

std::int32_t CheckClipboard() {
    const HeaderView h = Header();
    // File identifier C350, then the format count and the first format's id.
    if (!GateOf<CheckClipboard>.admits(h) || h.le16(2) == 0 || h.le16(4) == 0) return 0;
    SetVersion(0);
    return code::kClipboard;
}

std::int32_t CheckRgipMetafile() {
    const HeaderView h = Header();
    if (!GateOf<CheckRgipMetafile>.admits(h)) return 0;
    SetVersion(0);
    return code::kRgipMetafile;
}

std::int32_t CheckAmiDrawSdw() {
    const HeaderView h = Header();
    // "SM", a version byte 00 or 02, then 01.
    if (!GateOf<CheckAmiDrawSdw>.admits(h) || (!h.byteIs(2, 0x02) && !h.byteIs(2, 0x00)) || !h.byteIs(3, 0x01)) return 0;
    return code::kAmiDrawSdw;
}

}  // namespace plx
