// SPDX-License-Identifier: BSD-2-Clause
// Bitmap images: GIF, TIFF, PNG, JPEG, Windows and OS/2 bitmaps and icons,
// PC Paintbrush PCX and DCX, Sun raster, XPM, Windows icons, Lotus PIC,
// MacPaint and Microsoft Paint.
#include "compound/compound.h"
#include "frame/context.h"
#include "recognisers/byte_search.h"
#include "recognisers/format_codes.h"
#include "recognisers/recognisers.h"

namespace plx {
namespace {

// Version indexes of code 513.
constexpr std::uint32_t kBmpWindows = 0;
constexpr std::uint32_t kBmpWindowsRle = 3;
constexpr std::uint32_t kBmpOs2 = 4;
constexpr std::uint32_t kBmpOs2Icon = 5;
// Version index of code 501 for a DCX page directory.
constexpr std::uint32_t kPcxDcx = 1;

}  // namespace

std::int32_t CheckGif() {
    const HeaderView h = Header();
    // "GIF87a" and "GIF89a" alike: the version letters are not looked at.
    if (!GateOf<CheckGif>.admits(h)) return 0;
    SetVersion(0);
    return code::kGif;
}

std::int32_t CheckTiff() {
    const HeaderView h = Header();
    // The byte-order mark, then 42 in that byte order.
    if (!GateOf<CheckTiff>.admits(h)) return 0;
    SetVersion(0);
    return code::kTiff;
}

std::int32_t CheckPng() {
    const HeaderView h = Header();
    if (!GateOf<CheckPng>.admits(h)) return 0;
    SetVersion(0);
    return code::kPng;
}

namespace {

constexpr std::uint8_t kMarkerPrefix = 0xFF;
constexpr std::uint8_t kApp0 = 0xE0;
// At least this many FF pairs that can start a marker (FF 00 stuffing, or
// C0..FF) make a JPEG stream without a JFIF segment.
constexpr std::int32_t kMinJpegMarkers = 4;

// FF followed by 01..BF never occurs in a JPEG stream: reserved markers
// outside every segment and every entropy-coded run.
constexpr bool IsImpossibleMarker(std::int32_t m) { return m >= 0x01 && m <= 0xBF; }

}  // namespace

std::int32_t CheckJpeg() {
    const HeaderView h = Header();
    // Start of image, then the first byte of the next marker.
    if (!GateOf<CheckJpeg>.admits(h)) return 0;
    if (h.byteIs(3, kApp0)) {
        // A JFIF APP0 segment: its identifier "JFIF" 00 follows the length.
        if (!h.equals(6, "JFIF\x00")) return 0;
        SetVersion(0);
        return code::kJpeg;
    }
    // Every FF is looked at, so a run of FF fill bytes counts once per FF;
    // bytes other than FF change nothing, so the scan goes from FF to FF. The
    // last position scanned is the one whose follower is the last valid byte.
    std::int32_t markers = 0;
    const std::int32_t last = h.size() - 2;
    for (std::int32_t i = 2; i <= last; ++i) {
        i = search::FindByte(h, i, last + 1, kMarkerPrefix);
        if (i > last) break;
        if (IsImpossibleMarker(h.at(i + 1))) return 0;
        ++markers;
    }
    if (markers < kMinJpegMarkers) return 0;
    SetVersion(0);
    return code::kJpeg;
}

namespace {

// An OS/2 bitmap array ("BA") puts a 14-byte array header in front of the
// first bitmap's file header.
constexpr std::int32_t kBitmapArrayHeader = 14;

constexpr bool IsOs2InfoHeaderSize(std::int32_t lowByte) { return lowByte == 0x0C || lowByte == 0x40; }
constexpr bool IsOs2BitCount(std::int32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 24;
}
constexpr bool IsWindowsBitCount(std::int32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24;
}

}  // namespace

std::int32_t CheckBmp() {
    const HeaderView h = Header();
    if (!GateOf<CheckBmp>.admits(h)) return 0;
    const std::int32_t b = h.equals(0, "BA") ? kBitmapArrayHeader : 0;
    // OS/2 icons ("IC") and colour icons ("CI") share the bitmap file header.
    const bool icon = h.equals(b, "CI") || h.equals(b, "IC");
    if (!h.equals(b, "BM") && !icon) return 0;

    // OS/2 1.x (12-byte) and 2.x (64-byte) info headers hold the bit count
    // at b+24 of the file; a failed test falls through to the Windows layout.
    if (IsOs2InfoHeaderSize(h.at(b + 14)) && IsOs2BitCount(h.at(b + 24))) {
        SetVersion(icon ? kBmpOs2Icon : kBmpOs2);
        return code::kBmp;
    }
    // A 40-byte Windows info header: bit count at b+28, compression at b+30.
    if (!IsWindowsBitCount(h.at(b + 28))) return 0;
    if (icon) {
        SetVersion(kBmpOs2Icon);
        return code::kBmp;
    }
    if (!h.has(b + 30)) return 0;
    SetVersion(h.at(b + 30) != 0 ? kBmpWindowsRle : kBmpWindows);
    return code::kBmp;
}

std::int32_t CheckPcx() {
    const HeaderView h = Header();
    // Manufacturer 0A, then version, encoding (RLE or none) and bits per pixel.
    if (!GateOf<CheckPcx>.admits(h)) return 0;
    const std::int32_t version = h.at(1);
    const bool plausible = version >= 0x01 && version <= 0x0A && h.at(2) <= 0x01 && h.at(3) <= 0x40;
    if (!plausible) return 0;
    SetVersion(0);
    return code::kPcx;
}

std::int32_t CheckDcx() {
    const HeaderView h = Header();
    // The DCX page directory's identifier 3ADE68B1, little-endian.
    if (!GateOf<CheckDcx>.admits(h)) return 0;
    SetVersion(kPcxDcx);
    return code::kPcx;
}

std::int32_t CheckSunRaster() {
    const HeaderView h = Header();
    // The big-endian magic 59A66A95 of the 32-byte raster header.
    if (!GateOf<CheckSunRaster>.admits(h)) return 0;
    SetVersion(0);
    return code::kSunRaster;
}

std::int32_t CheckXpm() {
    SetVersion(0);
    const HeaderView h = Header();
    if (h.size() < 11) return 0;
    // XPM files are C source that opens with the comment "/* XPM */".
    return h.equals(0, "/* XPM") ? code::kXpm : 0;
}

namespace {

// Icon sizes taken as evidence in the first directory entry.
constexpr bool IsIconSide(std::int32_t pixels) { return pixels == 16 || pixels == 32 || pixels == 64; }

}  // namespace

std::int32_t CheckWindowsIcon() {
    const HeaderView h = Header();
    // Icon directory: reserved 0, type 1, image count; then the first
    // 16-byte entry: width, height, colour count, reserved.
    if (!GateOf<CheckWindowsIcon>.admits(h)) return 0;
    const bool directory = h.at(4) != 0;
    const bool firstEntry = IsIconSide(h.at(6)) && IsIconSide(h.at(7)) && h.at(8) != 0 && h.byteIs(9, 0);
    if (!directory || !firstEntry) return 0;
    SetVersion(0);
    return code::kWindowsIcon;
}

std::int32_t CheckLotusPic() {
    const HeaderView h = Header();
    // The fixed start of every Lotus PIC file.
    if (!GateOf<CheckLotusPic>.admits(h)) return 0;
    SetVersion(0);
    return code::kLotusPic;
}

namespace {

// A MacPaint image is 720 PackBits-packed rows of 576 pixels (72 bytes)
// behind a 512-byte header; a MacBinary wrapper adds 128 bytes in front.
constexpr std::int32_t kMacPaintHeader = 512;
constexpr std::int32_t kMacBinaryHeader = 128;
constexpr std::int32_t kMacBinaryNameLength = 1;  // offset of the name's length byte
constexpr std::int32_t kMacBinaryZeroByte = 74;
constexpr std::int32_t kMacPaintRowBytes = 72;
constexpr std::int32_t kMacPaintRowsWalked = 10;
constexpr std::int32_t kMacPaintMinGoodRows = 6;
// A row whose packets add up to 72 counts as good only with this much
// evidence of packing (a repeat packet scores 2, a longer literal 1).
constexpr std::int32_t kMacPaintMinRunScore = 2;
// A row met at a run of 144 zero bytes is 72 one-byte literals of zero: it
// adds up to 72 exactly and scores nothing. Runs of zeros are common in
// the files that are no paint image, and such a row is taken in one search.
constexpr std::int32_t kMacPaintZeroRowBytes = 2 * kMacPaintRowBytes;

bool IsMacPaintZeroRow(const HeaderView h, std::int32_t pos) {
    // The first byte alone turns most rows away before the search.
    return h.byteIs(pos, 0) && h.has(pos, kMacPaintZeroRowBytes) &&
           search::FindAtLeast(h, pos, pos + kMacPaintZeroRowBytes, 1) == pos + kMacPaintZeroRowBytes;
}

}  // namespace

std::int32_t CheckMacPaint() {
    SetVersion(0);
    const HeaderView h = Header();
    if (h.size() < 2048) return 0;
    // A compound file's allocation table, in the sector that follows its
    // 512-byte header, can read as packed rows; no paint file begins with
    // the compound signature.
    if (h.equals(0, kCompoundSignature, sizeof kCompoundSignature)) return 0;
    // MacBinary: a zero version byte, a non-empty file name, a zero byte 74.
    const bool macBinary =
        h.byteIs(0, 0) && !h.byteIs(kMacBinaryNameLength, 0) && h.byteIs(kMacBinaryZeroByte, 0);
    std::int32_t pos = macBinary ? kMacBinaryHeader + kMacPaintHeader : kMacPaintHeader;

    std::int32_t goodRows = 0;
    for (std::int32_t row = 0; row < kMacPaintRowsWalked; ++row) {
        std::int32_t rowBytes = 0;
        std::int32_t runScore = 0;
        if (IsMacPaintZeroRow(h, pos)) {
            pos += kMacPaintZeroRowBytes;
            rowBytes = kMacPaintRowBytes;
        }
        while (rowBytes < kMacPaintRowBytes) {
            // Only control bytes are read; a packet whose control byte lies
            // outside the header ends the walk.
            if (!h.has(pos)) return 0;
            const std::int32_t control = h.at(pos);
            ++pos;
            if (control >= 0x80) {
                rowBytes += 257 - control;  // repeat the next byte 257 - c times
                runScore += 2;
                pos += 1;
            } else {
                const std::int32_t literal = control + 1;
                rowBytes += literal;
                if (literal > 1) runScore += 1;
                pos += literal;
            }
        }
        if (rowBytes > kMacPaintRowBytes) return 0;
        if (runScore >= kMacPaintMinRunScore) ++goodRows;
        // Once too few rows are left to make up the good ones, the walk
        // cannot end in a match (a row of small literals costs 72 packets).
        if (goodRows + (kMacPaintRowsWalked - 1 - row) < kMacPaintMinGoodRows) return 0;
    }
    return goodRows >= kMacPaintMinGoodRows ? code::kMacPaint : 0;
}

std::int32_t CheckMsPaint() {
    const HeaderView h = Header();
    // Paint 1.x ("DanM") and 2.0 ("LinS"), then width and height.
    if (!GateOf<CheckMsPaint>.admits(h)) return 0;
    if (h.le16(4) == 0 || h.le16(6) == 0) return 0;
    return code::kMsPaint;
}

}  // namespace plx
