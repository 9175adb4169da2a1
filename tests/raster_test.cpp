// SPDX-License-Identifier: BSD-2-Clause
// Bitmap image recognisers: constructed headers per recogniser, the walks
// and scans at the end of the header, and real image files.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "frame/dispatcher.h"
#include "recognisers/recognisers.h"
#include "support/cases.h"
#include "support/corpus.h"
#include "support/recognise.h"

namespace plx::test {
namespace {

// ---- GIF, TIFF, PNG --------------------------------------------------------

TEST(GifTiffPng, SignaturesAndLengthGates) {
    const Bytes png = Bytes("\x89PNG\r\n\x1A\n");
    RunCases({
        {"GIF needs four bytes", CheckGif, Bytes("GIF"), kNoMatch},
        {"GIF with any fourth byte", CheckGif, Bytes("GIF0"), {512, 0}},
        {"GIF version letters are not read", CheckGif, Bytes("GIF00"), {512, 0}},
        {"GIF in small letters", CheckGif, Bytes("gif89a"), kNoMatch},
        {"TIFF little-endian", CheckTiff, Bytes("II\x2A\x00"), {502, 0}},
        {"TIFF big-endian", CheckTiff, Bytes("MM\x00\x2A"), {502, 0}},
        {"TIFF II with big-endian 42", CheckTiff, Bytes("II\x00\x2A"), kNoMatch},
        {"TIFF MM with little-endian 42", CheckTiff, Bytes("MM\x2A\x00"), kNoMatch},
        {"TIFF of three bytes", CheckTiff, Bytes("II\x2A"), kNoMatch},
        {"PNG signature in 21 bytes", CheckPng, Bytes(png).padded(21), {504, 0}},
        {"PNG signature in 20 bytes", CheckPng, Bytes(png).padded(20), kNoMatch},
        {"PNG signature with LF for CR", CheckPng, Bytes(png).byte(4, '\n').padded(21), kNoMatch},
    });
}

// ---- JPEG ------------------------------------------------------------------

// FF D8 FF E0, segment length, "JFIF" 00.
const Bytes kJfif = Bytes("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01");

TEST(Jpeg, JfifSegmentDecidesWithoutAScan) {
    RunCases({
        {"JFIF APP0", CheckJpeg, kJfif, {521, 0}},
        {"JFIF in 11 bytes", CheckJpeg, Bytes(kJfif).resized(11), kNoMatch},
        {"JFIF without its zero byte", CheckJpeg, Bytes(kJfif).byte(10, 0x20), kNoMatch},
        // Four good marker pairs after a broken JFIF id are not looked for.
        {"broken JFIF, good markers", CheckJpeg,
         Bytes(kJfif).byte(10, 0x20).at(12, "\xFF\xC0\xFF\xC4\xFF\xDB\xFF\xDA"), kNoMatch},
        // And an impossible pair after a good JFIF id is not seen.
        {"JFIF then FF 10", CheckJpeg, Bytes(kJfif).at(12, "\xFF\x10"), {521, 0}},
        {"no start-of-image", CheckJpeg, Bytes(kJfif).byte(1, 0xD9), kNoMatch},
    });
}

TEST(Jpeg, MarkerScanCountsPairsAndStopsAtAnImpossibleOne) {
    // Exif: FF E1 at byte 2 is the first pair; FF 00 is byte stuffing.
    const Bytes exif = Bytes("\xFF\xD8\xFF\xE1\x00\x08" "Exif\xFF\x00\xFF\xDB\xFF\xC4").padded(40);
    RunCases({
        {"four pairs", CheckJpeg, exif, {521, 0}},
        {"three pairs", CheckJpeg, Bytes(exif).byte(12, 0x00), kNoMatch},
        {"FF 10 after four pairs", CheckJpeg, Bytes(exif).at(30, "\xFF\x10"), kNoMatch},
        {"FF BF is impossible", CheckJpeg, Bytes(exif).at(30, "\xFF\xBF"), kNoMatch},
        {"FF 01 is impossible", CheckJpeg, Bytes(exif).at(30, "\xFF\x01"), kNoMatch},
        {"FF C0 is a marker", CheckJpeg, Bytes(exif).at(30, "\xFF\xC0"), {521, 0}},
        // Each FF of a fill run starts a pair of its own: 4 pairs here.
        {"FF run counts once per FF", CheckJpeg, Bytes("\xFF\xD8\xFF\xFF\xFF\xFF\xC0").padded(12), {521, 0}},
        {"shorter FF run", CheckJpeg, Bytes("\xFF\xD8\xFF\xFF\xFF\xC0").padded(12), kNoMatch},
    });
}

TEST(Jpeg, ScanEndsWithThePairWhoseSecondByteIsTheLastValidOne) {
    // Three pairs, then an FF in the last valid byte: it is not examined.
    const Bytes three = Bytes("\xFF\xD8\xFF\xE1\xFF\x00\xFF\x00").padded(11).byte(11, 0xFF);
    EXPECT_EQ(RunCheck(CheckJpeg, three), kNoMatch);
    EXPECT_EQ(RunCheck(CheckJpeg, Bytes(three).byte(12, 0xC0)), (Result{521, 0}));
    // The last pair is examined: an impossible one there still refuses.
    const Bytes four = Bytes("\xFF\xD8\xFF\xE1\xFF\x00\xFF\x00\xFF\xD9").padded(12);
    EXPECT_EQ(RunCheck(CheckJpeg, four), (Result{521, 0}));
    EXPECT_EQ(RunCheck(CheckJpeg, Bytes(four).at(12, "\xFF\x02")), kNoMatch);
}

TEST(Jpeg, ScanCoversTheWholeHeader) {
    // A bad pair far beyond 4096 bytes still counts in a long memory block.
    Bytes block = Bytes("\xFF\xD8\xFF\xE1\xFF\x00\xFF\x00\xFF\xD9").padded(20000);
    EXPECT_EQ(RunCheck(CheckJpeg, block), (Result{521, 0}));
    EXPECT_EQ(RunCheck(CheckJpeg, block.at(19990, "\xFF\x7F")), kNoMatch);
}

// ---- Windows and OS/2 bitmaps ----------------------------------------------

// A file header of the given signature, then an info header of the given
// size with its bit count at the place the size implies (file offset 24 for
// the 12-byte OS/2 header, 28 otherwise) and the compression at 30.
Bytes Bitmap(const char (&signature)[3], std::uint32_t infoSize, std::uint32_t bits, std::uint32_t compression = 0) {
    Bytes b = Bytes(signature).le32(2, 1000).le32(10, 14 + infoSize).le32(14, infoSize);
    if (infoSize == 12) {
        b.le16(18, 16).le16(20, 16).le16(22, 1).le16(24, bits);
    } else {
        b.le32(18, 16).le32(22, 16).le16(26, 1).le16(28, bits).le32(30, compression);
    }
    return b.padded(80);  // room for a palette
}

// An OS/2 bitmap array header in front of a bitmap.
Bytes InArray(const Bytes& bitmap) { return Bytes("BA").le32(2, 40).at(14, bitmap); }

TEST(Bmp, InfoHeaderSizeAndBitCountPickTheVersion) {
    RunCases({
        {"Windows, 24 bits", CheckBmp, Bitmap("BM", 40, 24), {513, 0}},
        {"Windows, 16 bits", CheckBmp, Bitmap("BM", 40, 16), {513, 0}},
        {"Windows RLE8", CheckBmp, Bitmap("BM", 40, 8, 1), {513, 3}},
        {"Windows, 32 bits", CheckBmp, Bitmap("BM", 40, 32), kNoMatch},
        {"OS/2 1.x, 8 bits", CheckBmp, Bitmap("BM", 12, 8), {513, 4}},
        {"OS/2 1.x, 16 bits is no OS/2 count", CheckBmp, Bitmap("BM", 12, 16), kNoMatch},
        {"OS/2 1.x, 1 bit", CheckBmp, Bitmap("BM", 12, 1), {513, 4}},
        // Only a 12- or 64-byte info header is read the OS/2 way.
        {"40-byte header, byte 24 = 8", CheckBmp, Bitmap("BM", 40, 24).byte(24, 8), {513, 0}},
        {"colour icon, OS/2 1.x", CheckBmp, Bitmap("CI", 12, 4), {513, 5}},
        {"icon, Windows layout", CheckBmp, Bitmap("IC", 40, 1), {513, 5}},
        {"icon, compression not read", CheckBmp, Bitmap("IC", 40, 1, 2), {513, 5}},
        // A 64-byte OS/2 2.x header keeps its bit count at 28, where the
        // Windows test finds it; byte 24 is part of the height.
        {"OS/2 2.x read as Windows", CheckBmp, Bitmap("BM", 64, 8), {513, 0}},
        {"64-byte header, byte 24 = 4", CheckBmp, Bitmap("BM", 64, 8).byte(24, 4), {513, 4}},
        {"no signature", CheckBmp, Bitmap("BX", 40, 24), kNoMatch},
        {"array of a Windows RLE bitmap", CheckBmp, InArray(Bitmap("BM", 40, 4, 2)), {513, 3}},
        {"array of an OS/2 colour icon", CheckBmp, InArray(Bitmap("CI", 12, 8)), {513, 5}},
        {"array without a bitmap", CheckBmp, InArray(Bitmap("XX", 40, 24)), kNoMatch},
        // "BA" with a bitmap at 0 too: the array header moves everything.
        {"BA is read as an array", CheckBmp, Bitmap("BM", 40, 24).at(0, "BA"), kNoMatch},
    });
}

TEST(Bmp, NeverReadsPastTheHeader) {
    // The Windows test needs byte 30 when b = 0: 30 bytes are one short.
    const Bytes windows = Bitmap("BM", 40, 24);
    EXPECT_EQ(RunCheck(CheckBmp, Bytes(windows).resized(29)), kNoMatch);
    EXPECT_EQ(RunCheck(CheckBmp, Bytes(windows).resized(30)), kNoMatch);
    EXPECT_EQ(RunCheck(CheckBmp, Bytes(windows).resized(31)), (Result{513, 0}));
    // Icons and OS/2 headers are decided before byte 30.
    EXPECT_EQ(RunCheck(CheckBmp, Bitmap("CI", 40, 8).resized(30)), (Result{513, 5}));
    EXPECT_EQ(RunCheck(CheckBmp, Bitmap("BM", 12, 24).resized(30)), (Result{513, 4}));
    // Behind an array header: the OS/2 bit count is byte 38, the Windows
    // bit count 42 and the compression 44.
    const Bytes os2 = InArray(Bitmap("BM", 12, 24));
    EXPECT_EQ(RunCheck(CheckBmp, Bytes(os2).resized(38)), kNoMatch);
    EXPECT_EQ(RunCheck(CheckBmp, Bytes(os2).resized(39)), (Result{513, 4}));
    const Bytes rle = InArray(Bitmap("BM", 40, 8, 1));
    EXPECT_EQ(RunCheck(CheckBmp, Bytes(rle).resized(42)), kNoMatch);
    EXPECT_EQ(RunCheck(CheckBmp, Bytes(rle).resized(44)), kNoMatch);
    EXPECT_EQ(RunCheck(CheckBmp, Bytes(rle).resized(45)), (Result{513, 3}));
}

// ---- PCX, DCX, Sun raster, XPM, Lotus PIC, Paint ---------------------------

TEST(FixedHeaders, SignaturesPlausibleFieldsAndLengthGates) {
    const Bytes pcx = Bytes({0x0A, 0x05, 0x01, 0x08}).padded(21);
    const Bytes lotusPic =
        Bytes({0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x44, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x7F, 0x09, 0x06});
    const Bytes danM = Bytes("DanM").le16(4, 72).le16(6, 720).padded(33);
    RunCases({
        {"PCX 3.0, RLE, 8 bits", CheckPcx, pcx, {501, 0}},
        {"PCX manufacturer 0B", CheckPcx, Bytes(pcx).byte(0, 0x0B), kNoMatch},
        {"PCX version 1", CheckPcx, Bytes(pcx).byte(1, 0x01), {501, 0}},
        {"PCX version 0A", CheckPcx, Bytes(pcx).byte(1, 0x0A), {501, 0}},
        {"PCX version 0", CheckPcx, Bytes(pcx).byte(1, 0x00), kNoMatch},
        {"PCX version 0B", CheckPcx, Bytes(pcx).byte(1, 0x0B), kNoMatch},
        {"PCX encoding 0", CheckPcx, Bytes(pcx).byte(2, 0x00), {501, 0}},
        {"PCX encoding 2", CheckPcx, Bytes(pcx).byte(2, 0x02), kNoMatch},
        {"PCX 64 bits per pixel", CheckPcx, Bytes(pcx).byte(3, 0x40), {501, 0}},
        {"PCX 65 bits per pixel", CheckPcx, Bytes(pcx).byte(3, 0x41), kNoMatch},
        {"PCX in 20 bytes", CheckPcx, Bytes(pcx).resized(20), kNoMatch},
        {"DCX directory", CheckDcx, Bytes("\xB1\x68\xDE\x3A\x10"), {501, 1}},
        {"DCX in 4 bytes", CheckDcx, Bytes("\xB1\x68\xDE\x3A"), kNoMatch},
        {"DCX id big-endian", CheckDcx, Bytes("\x3A\xDE\x68\xB1\x10"), kNoMatch},
        {"Sun raster", CheckSunRaster, Bytes("\x59\xA6\x6A\x95").padded(36), {522, 0}},
        {"Sun raster in 35 bytes", CheckSunRaster, Bytes("\x59\xA6\x6A\x95").padded(35), kNoMatch},
        {"Sun raster little-endian", CheckSunRaster, Bytes("\x95\x6A\xA6\x59").padded(36), kNoMatch},
        {"Lotus PIC", CheckLotusPic, Bytes(lotusPic).byte(17, 0xEE), {601, 0}},
        {"Lotus PIC in 17 bytes", CheckLotusPic, lotusPic, kNoMatch},
        {"Lotus PIC, byte 16 off", CheckLotusPic, Bytes(lotusPic).byte(16, 0x07).padded(18), kNoMatch},
        {"Paint 1.x", CheckMsPaint, danM, {507, kUntouched}},
        {"Paint 2.0", CheckMsPaint, Bytes(danM).at(0, "LinS"), {507, kUntouched}},
        {"Paint, width in the high byte", CheckMsPaint, Bytes(danM).le16(4, 0x0100), {507, kUntouched}},
        {"Paint, width 0", CheckMsPaint, Bytes(danM).le16(4, 0), kNoMatch},
        {"Paint, height 0", CheckMsPaint, Bytes(danM).le16(6, 0), kNoMatch},
        {"Paint, mixed DanS", CheckMsPaint, Bytes(danM).at(0, "DanS"), kNoMatch},
        {"Paint, mixed LinM", CheckMsPaint, Bytes(danM).at(0, "LinM"), kNoMatch},
        {"Paint in 32 bytes", CheckMsPaint, Bytes(danM).resized(32), kNoMatch},
    });
}

TEST(Xpm, WritesVersionZeroOnEveryCall) {
    const struct {
        const char* why;
        Bytes bytes;
        std::int32_t code;
    } cases[] = {
        {"XPM comment", Bytes("/* XPM */\nstatic"), 524},
        {"11 bytes", Bytes("/* XPM */\ns"), 524},
        {"10 bytes", Bytes("/* XPM */\n"), 0},
        {"empty header", Bytes(), 0},
        {"small letters", Bytes("/* xpm */\nstatic"), 0},
        {"sixth byte off", Bytes("/* XPm */\nstatic"), 0},
        {"XPM2 text form", Bytes("! XPM2\n16 16 2 1\n"), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunCheck(CheckXpm, c.bytes, {.versionBefore = 7}), (Result{c.code, 0})) << c.why;
    }
}

// ---- Windows icons ---------------------------------------------------------

// Icon directory (reserved, type, count) and a first entry: width, height,
// colour count, reserved, planes, bit count, size, offset.
Bytes Icon(std::uint8_t width, std::uint8_t height, std::uint8_t colours) {
    return Bytes({0x00, 0x00, 0x01, 0x00, 0x01, 0x00, width, height, colours, 0x00})
        .le16(10, 1)
        .le16(12, 4)
        .le32(14, 296)
        .le32(18, 22)
        .padded(51);
}

TEST(WindowsIcon, DirectoryAndFirstEntry) {
    RunCases({
        {"32 x 32, 16 colours", CheckWindowsIcon, Icon(32, 32, 16), {517, 0}},
        {"16 x 64, 2 colours", CheckWindowsIcon, Icon(16, 64, 2), {517, 0}},
        {"in 50 bytes", CheckWindowsIcon, Icon(32, 32, 16).resized(50), kNoMatch},
        {"256 colours (count 0)", CheckWindowsIcon, Icon(32, 32, 0), kNoMatch},
        {"48 pixels wide", CheckWindowsIcon, Icon(48, 32, 16), kNoMatch},
        {"48 pixels high", CheckWindowsIcon, Icon(32, 48, 16), kNoMatch},
        {"no images", CheckWindowsIcon, Icon(32, 32, 16).byte(4, 0), kNoMatch},
        {"count in the high byte only", CheckWindowsIcon, Icon(32, 32, 16).le16(4, 0x100), kNoMatch},
        {"cursor (type 2)", CheckWindowsIcon, Icon(32, 32, 16).byte(2, 2), kNoMatch},
        {"entry reserved byte set", CheckWindowsIcon, Icon(32, 32, 16).byte(9, 1), kNoMatch},
    });
}

// ---- MacPaint --------------------------------------------------------------

// One PackBits row of 72 bytes as a single repeat packet: a good row.
const std::string kRepeatRow("\xB9\x00", 2);
// A one-byte literal and a 71-byte repeat: a good row (run score 2).
const std::string kMixedRow("\x00\x55\xBA\xAA", 4);
// One 72-byte literal: adds up, but too little packing to count.
const std::string kLiteralRow = std::string("\x47") + std::string(72, '\xB9');
// 72 one-byte literals: adds up, no packing at all.
const std::string kByteLiteralsRow = [] {
    std::string row;
    for (int i = 0; i < 72; ++i) row += std::string("\x00\xC3", 2);
    return row;
}();
// Two 36-byte literals: each literal longer than one byte scores 1.
const std::string kTwoLiteralsRow = std::string("\x23") + std::string(36, '\xAA') + "\x23" + std::string(36, '\xAA');
// A repeat of 129 bytes: overflows the row.
const std::string kOverflowRow("\x80\x00", 2);
// 70 one-byte literals and a 2-byte repeat: a good row of 142 bytes.
std::string LongGoodRow() {
    std::string row;
    for (int i = 0; i < 70; ++i) row += std::string("\x00\xAA", 2);
    return row + std::string("\xFF\x00", 2);
}

// Rows packed one after the other from start, the rest zero, length len.
Bytes MacPaint(std::size_t start, const std::vector<std::string>& rows, std::size_t len = 2048) {
    Bytes b;
    std::size_t at = start;
    for (const std::string& row : rows) {
        b.at(at, row);
        at += row.size();
    }
    return b.padded(len).resized(len);
}

std::vector<std::string> Rows(int good, const std::string& goodRow, int other, const std::string& otherRow) {
    std::vector<std::string> rows(static_cast<std::size_t>(good), goodRow);
    rows.insert(rows.end(), static_cast<std::size_t>(other), otherRow);
    return rows;
}

// A MacBinary header: version 0, a file name, zero byte 74.
Bytes MacBinary(Bytes image) { return image.at(0, {0x00, 0x05}).at(2, "IMAGE").byte(74, 0x00); }

TEST(MacPaint, CountsRowsThatUnpackToSeventyTwoBytes) {
    const struct {
        const char* why;
        Bytes bytes;
        std::int32_t code;
    } cases[] = {
        {"ten repeat rows", MacPaint(512, Rows(10, kRepeatRow, 0, "")), 508},
        {"mixed packets", MacPaint(512, Rows(10, kMixedRow, 0, "")), 508},
        {"six good rows, four literal rows", MacPaint(512, Rows(6, kRepeatRow, 4, kLiteralRow)), 508},
        {"five good rows, five literal rows", MacPaint(512, Rows(5, kRepeatRow, 5, kLiteralRow)), 0},
        {"five good rows, five one-byte literal rows", MacPaint(512, Rows(5, kRepeatRow, 5, kByteLiteralsRow)), 0},
        {"two long literals a row", MacPaint(512, Rows(10, kTwoLiteralsRow, 0, "")), 508},
        {"literal rows first", MacPaint(512, Rows(4, kLiteralRow, 6, kMixedRow)), 508},
        {"overflow after good rows", MacPaint(512, Rows(9, kRepeatRow, 1, kOverflowRow)), 0},
        {"MacBinary: walked from 640", MacBinary(MacPaint(640, Rows(10, kRepeatRow, 0, ""))), 508},
        // Without the MacBinary marks the walk starts at 512, in zeros: 64
        // one-byte literals, then the repeat of 72 overflows the row.
        {"rows at 640, no MacBinary name", MacPaint(640, Rows(10, kRepeatRow, 0, "")), 0},
        // A non-zero byte 0 is no MacBinary header, whatever bytes 1 and 74 say.
        {"rows at 512, byte 0 set", MacPaint(512, Rows(10, kRepeatRow, 0, "")).at(0, {0x01, 0x05}), 508},
        {"rows at 640, byte 0 set", MacBinary(MacPaint(640, Rows(10, kRepeatRow, 0, ""))).byte(0, 1), 0},
        {"rows at 640, byte 74 set", MacBinary(MacPaint(640, Rows(10, kRepeatRow, 0, ""))).byte(74, 1), 0},
        {"2047 bytes", MacPaint(512, Rows(10, kRepeatRow, 0, ""), 2047), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunCheck(CheckMacPaint, c.bytes, {.versionBefore = 7}), (Result{c.code, 0})) << c.why;
    }
}

TEST(MacPaint, OnlyControlBytesMustLieInTheHeader) {
    // Ten rows of 142 bytes from 640: the last control byte is at 2058 and
    // its data byte at 2059, which is never read.
    const Bytes image = MacBinary(MacPaint(640, Rows(10, LongGoodRow(), 0, ""), 2060));
    EXPECT_EQ(RunCheck(CheckMacPaint, image), (Result{508, 0}));
    EXPECT_EQ(RunCheck(CheckMacPaint, Bytes(image).resized(2059)), (Result{508, 0}));
    EXPECT_EQ(RunCheck(CheckMacPaint, Bytes(image).resized(2058), {.versionBefore = 7}), (Result{0, 0}));
    EXPECT_EQ(RunCheck(CheckMacPaint, Bytes(image).resized(2048)), (Result{0, 0}));
}

// Runs of zeros read as rows of 72 one-byte literals of zero: each adds up
// and scores nothing, whatever the unread data bytes hold.
TEST(MacPaint, RowsOfZeros) {
    const std::string zeroRow(144, '\0');
    const std::string zeroControlsRow = [] {
        std::string row;
        for (int i = 0; i < 72; ++i) row += std::string("\x00\x55", 2);
        return row;
    }();
    const std::string lastDataByteSet = std::string(143, '\0') + "\x55";
    const std::string lastControlSet = std::string(142, '\0') + std::string("\x01\x00", 2);  // 73 bytes
    const struct {
        const char* why;
        Bytes bytes;
        std::int32_t code;
    } cases[] = {
        {"four zero rows, six good rows", MacPaint(512, Rows(4, zeroRow, 6, kRepeatRow)), 508},
        {"five zero rows, five good rows", MacPaint(512, Rows(5, zeroRow, 5, kRepeatRow)), 0},
        {"six good rows, then zeros", MacPaint(512, Rows(6, kRepeatRow, 0, "")), 508},
        {"five good rows, then zeros", MacPaint(512, Rows(5, kRepeatRow, 0, "")), 0},
        {"zero controls, set data bytes", MacPaint(512, Rows(4, zeroControlsRow, 6, kRepeatRow)), 508},
        {"the last data byte of a zero row set", MacPaint(512, Rows(4, lastDataByteSet, 6, kRepeatRow)), 508},
        {"the last control byte of a zero row set", MacPaint(512, Rows(1, lastControlSet, 9, kRepeatRow)), 0},
        {"a good row behind a zero row's 143 bytes", MacPaint(512, Rows(1, std::string(143, '\0'), 9, kMixedRow)),
         0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunCheck(CheckMacPaint, c.bytes, {.versionBefore = 7}), (Result{c.code, 0})) << c.why;
    }
    // Nine rows of 142 bytes from 640, then zeros: the tenth row's last
    // control byte is at 2060, its data byte at 2061.
    const Bytes image = MacBinary(MacPaint(640, Rows(9, LongGoodRow(), 0, ""), 2062));
    EXPECT_EQ(RunCheck(CheckMacPaint, image), (Result{508, 0}));
    EXPECT_EQ(RunCheck(CheckMacPaint, Bytes(image).resized(2061)), (Result{508, 0}));
    EXPECT_EQ(RunCheck(CheckMacPaint, Bytes(image).resized(2060)), (Result{0, 0}));
}

// ---- Real files ------------------------------------------------------------

std::int32_t RunProbeOrder() { return RunRecognisers(0); }

struct RealFile {
    const char* name;
    Result byPath;   // PelluxFile: the first 4096 bytes
    Result asBlock;  // PelluxBlock: the whole file
};

// {0, 0}: no recogniser claims the bytes (what the library answers then is
// up to the sibling identifier).
constexpr Result kUnclaimed{0, 0};

void ExpectRealFile(const std::string& path, const RealFile& file, const Bytes& header, const Bytes& block) {
    if (file.byPath == kUnclaimed) {
        EXPECT_EQ(RunCheck(RunProbeOrder, header).code, 0) << file.name << ": first 4096 bytes";
    } else {
        EXPECT_EQ(IdentifyPath(path), file.byPath) << file.name << " by path";
    }
    if (file.asBlock == kUnclaimed) {
        EXPECT_EQ(RunCheck(RunProbeOrder, block).code, 0) << file.name << ": whole file";
    } else {
        EXPECT_EQ(Identify(block), file.asBlock) << file.name << " as a block";
    }
}

// Files of the shared corpus (FILES.tsv names where each came from).
const RealFile kCorpusFiles[] = {
    {"c172_testGIF.gif", {512, 0}, {512, 0}},
    {"c174_gif87.gif", {512, 0}, {512, 0}},
    {"c177_hopper_g4.tif", {502, 0}, {502, 0}},
    {"c179_testTIFF.tif", {502, 0}, {502, 0}},
    {"c181_old-style-jpeg-compression.tif", {502, 0}, {502, 0}},
    {"c183_fixture.png", {504, 0}, {504, 0}},
    // Exif data holding FF 03 at byte 2329.
    {"c186_exif-200dpcm.jpg", kUnclaimed, kUnclaimed},
    // Clean for 4096 bytes; further on, at byte 9040, an FF 03.
    {"c188_fixture.jpg", {521, 0}, kUnclaimed},
    {"c190_jpg.jpg", {521, 0}, {521, 0}},
    {"c192_pal8.bmp", {513, 0}, {513, 0}},
    {"c194_pal8v5.bmp", {513, 0}, {513, 0}},
    {"c196_fixture.bmp", {513, 0}, {513, 0}},
    {"c198_clipboard.dib", kUnclaimed, kUnclaimed},  // a DIB has no file header
    {"c200_pal8rle.bmp", {513, 3}, {513, 3}},
    {"c202_pal8os2.bmp", {513, 4}, {513, 4}},
    {"c204_pal8os2v2.bmp", {513, 0}, {513, 0}},  // 64-byte header: bit count where Windows keeps it
    {"c207_python.ico", kUnclaimed, kUnclaimed},   // first image: colour count 0
    {"c209_black_and_white.ico", {517, 0}, {517, 0}},
    {"c211_fixture.cur", kUnclaimed, kUnclaimed},  // resource type 2
    {"c213_01r_00.pcx", {501, 0}, {501, 0}},
    {"c215_testPCX.pcx", {501, 0}, {501, 0}},
    {"c217_testDCX.dcx", {501, 1}, {501, 1}},
    {"c219_sunraster.im1", {522, 0}, {522, 0}},
    {"c221_hopper_bpp2.xpm", {524, 0}, {524, 0}},
};

// Small images made by tests/fixtures/make_raster_images.sh (netpbm).
const RealFile kFixtures[] = {
    {"macpaint_text.mac", {508, 0}, {508, 0}},
    // 2031 bytes: shorter than the 2048 that a MacPaint walk needs.
    {"macpaint_short.mac", kUnclaimed, kUnclaimed},
    // 512 zero header bytes and blank rows read as one long HP-GL
    // parameter run; the plotter scan runs before the MacPaint walk.
    {"macpaint_margin.mac", {604, 0}, {604, 0}},
    {"icon_32x32.ico", {517, 0}, {517, 0}},
    {"icon_48x48.ico", kUnclaimed, kUnclaimed},  // 48 pixels: not a size looked for
};

TEST(RasterRealFiles, CorpusFilesThroughBothEntryPoints) {
    for (const RealFile& file : kCorpusFiles) {
        const std::string path = CorpusPath(file.name);
        const std::optional<Bytes> header = ReadFile(path, kFileHeader);
        const std::optional<Bytes> block = ReadFile(path, kLargestBlock);
        if (!header || !block) GTEST_SKIP() << path << " is not in the corpus";
        ExpectRealFile(path, file, *header, *block);
    }
}

TEST(RasterFixtures, ThroughBothEntryPoints) {
    for (const RealFile& file : kFixtures) {
        const std::string path = FixturePath(file.name);
        const std::optional<Bytes> header = ReadFile(path, kFileHeader);
        const std::optional<Bytes> block = ReadFile(path, kLargestBlock);
        ASSERT_TRUE(header && block) << path;
        ExpectRealFile(path, file, *header, *block);
    }
}

}  // namespace
}  // namespace plx::test
