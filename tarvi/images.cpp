// SPDX-License-Identifier: BSD-2-Clause
// Windows icons, JPEG images and device-independent bitmaps without a
// file header.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "answers.h"
#include "source.h"
#include "values.h"

namespace tarvi {
namespace {

// ---- Windows icons -------------------------------------------------------
//
// A 6-byte directory header (reserved 0, resource type 1, image count),
// one 16-byte entry per image (width, height, colour count, reserved,
// planes, bit count, image bytes, image offset), then the images: each a
// bitmap information header followed by the colour table, the colour
// pixels and the transparency mask, or a whole PNG file.

constexpr std::uint32_t kIconResource = 1;  // 2 is a cursor
constexpr std::int64_t kIconHeaderBytes = 6;
constexpr std::int64_t kIconEntryBytes = 16;
constexpr std::uint32_t kMaxIconImages = 256;
// An entry's 0 width or height stands for 256 pixels.
constexpr std::uint32_t kIconFullSize = 256;

constexpr std::uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint8_t kPngHeaderChunk[8] = {0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52};  // 13, "IHDR"
// Signature, IHDR chunk (8 + 13 + 4) and the IEND chunk (12).
constexpr std::uint32_t kMinPngBytes = 8 + 25 + 12;
constexpr std::uint32_t kPngBitDepths[] = {1, 2, 4, 8, 16};
constexpr std::uint32_t kPngColourTypes[] = {0, 2, 3, 4, 6};

// Bitmap information headers: the Windows 3 header and its version 4 and
// 5 extensions.
constexpr std::uint32_t kInfoHeaderSizes[] = {40, 108, 124};
constexpr std::uint32_t kBitCounts[] = {1, 4, 8, 16, 24, 32};
constexpr std::uint32_t kUncompressed = 0;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kMaxColourTableEntries = 256;

// Bytes of one row of width pixels at bits per pixel, padded to 32 bits.
constexpr std::uint64_t RowBytes(std::uint64_t width, std::uint64_t bits) { return (width * bits + 31) / 32 * 4; }

std::int32_t AsSigned(std::uint32_t v) { return static_cast<std::int32_t>(v); }

struct IconImage {
    std::int64_t offset;
    std::int64_t bytes;
};

bool CheckPngImage(Source& source, std::int64_t at, std::int64_t bytes, std::uint32_t width, std::uint32_t height) {
    std::uint8_t chunk[8];
    std::uint32_t w = 0, h = 0, depth = 0, colour = 0;
    if (bytes < kMinPngBytes || !source.Read(at + 8, chunk, sizeof chunk) || !source.Be32(at + 16, w) ||
        !source.Be32(at + 20, h) || !source.U8(at + 24, depth) || !source.U8(at + 25, colour)) {
        return false;
    }
    if (!std::equal(std::begin(chunk), std::end(chunk), std::begin(kPngHeaderChunk))) return false;
    if (!OneOf(depth, kPngBitDepths) || !OneOf(colour, kPngColourTypes)) return false;
    // PNG images of 256 pixels and more all stand as 0 in the directory.
    const bool widthFits = width == kIconFullSize ? w >= kIconFullSize : w == width;
    const bool heightFits = height == kIconFullSize ? h >= kIconFullSize : h == height;
    return widthFits && heightFits;
}

// A bitmap image holds twice the icon's height: the colour pixels, then the
// one-bit transparency mask.
bool CheckBitmapImage(Source& source, std::int64_t at, std::int64_t bytes, std::uint32_t width, std::uint32_t height) {
    std::uint32_t headerSize = 0, w = 0, h = 0, planes = 0, bits = 0, compression = 0, used = 0;
    if (!source.Le32(at, headerSize) || !source.Le32(at + 4, w) || !source.Le32(at + 8, h) ||
        !source.Le16(at + 12, planes) || !source.Le16(at + 14, bits) || !source.Le32(at + 16, compression) ||
        !source.Le32(at + 32, used)) {
        return false;
    }
    if (!OneOf(headerSize, kInfoHeaderSizes) || AsSigned(w) != static_cast<std::int32_t>(width) ||
        AsSigned(h) != static_cast<std::int32_t>(2 * height) || planes != 1 || !OneOf(bits, kBitCounts)) {
        return false;
    }
    if (compression != kUncompressed && !(compression == kBitFields && (bits == 16 || bits == 32))) return false;
    if (used > kMaxColourTableEntries || (bits <= 8 && used > (1u << bits))) return false;
    const std::uint64_t colours = used != 0 ? used : (bits <= 8 ? 1u << bits : 0);
    const std::uint64_t masks = compression == kBitFields && headerSize == 40 ? 12 : 0;
    const std::uint64_t pixels = RowBytes(width, bits) * height;
    return std::uint64_t{headerSize} + masks + 4 * colours + pixels <= static_cast<std::uint64_t>(bytes);
}

// ---- JPEG ----------------------------------------------------------------
//
// Start of image, then marker segments (FF, the marker, a big-endian length
// that counts itself) up to the start of scan, with exactly one frame
// header before it; the entropy-coded data that follows is not walked, but
// the file must end with the end-of-image marker.

constexpr std::uint32_t kMarkerPrefix = 0xFF;
constexpr std::uint32_t kStartOfImage = 0xD8;
constexpr std::uint32_t kEndOfImage = 0xD9;
constexpr std::uint32_t kStartOfScan = 0xDA;
constexpr std::uint32_t kDefineHuffmanTables = 0xC4;
constexpr std::uint32_t kReservedExtension = 0xC8;
constexpr std::uint32_t kDefineArithmeticConditioning = 0xCC;
constexpr std::uint32_t kDefineRestartInterval = 0xDD;
constexpr std::int64_t kRestartIntervalLength = 4;
// A run of FF fill bytes before a marker longer than this is not a writer's.
constexpr std::int64_t kMaxFillBytes = 64;
constexpr std::int32_t kMaxSegments = 4096;
constexpr std::uint32_t kMaxComponents = 4;
constexpr std::uint32_t kMaxTableSelector = 3;
constexpr std::uint32_t kMaxSamplingFactor = 4;

bool IsFrameMarker(std::uint32_t m) {
    return m >= 0xC0 && m <= 0xCF && m != kDefineHuffmanTables && m != kReservedExtension &&
           m != kDefineArithmeticConditioning;
}
bool IsLosslessFrame(std::uint32_t m) { return (m & 0x03) == 0x03; }

// Markers that may stand between the start of image and the start of scan,
// each with a length: tables, restart interval, application segments,
// extensions and comments.
bool IsTableOrMiscMarker(std::uint32_t m) {
    return m == kDefineHuffmanTables || m == kDefineArithmeticConditioning || m == 0xDB || m == kDefineRestartInterval ||
           m == 0xDE || m == 0xDF || (m >= 0xE0 && m <= 0xEF) || (m >= 0xF0 && m <= 0xFD) || m == 0xFE;
}

struct Frame {
    std::uint32_t componentCount = 0;
    std::uint32_t componentIds[kMaxComponents] = {};
};

bool ReadFrame(Source& source, std::uint32_t marker, std::int64_t body, std::uint32_t length, Frame& frame) {
    std::uint32_t precision = 0, height = 0, width = 0, count = 0;
    if (!source.U8(body, precision) || !source.Be16(body + 1, height) || !source.Be16(body + 3, width) ||
        !source.U8(body + 5, count)) {
        return false;
    }
    const bool precisionFits = IsLosslessFrame(marker) ? precision >= 2 && precision <= 16
                                                       : precision == 8 || precision == 12;
    if (!precisionFits || width == 0 || count == 0 || count > kMaxComponents || length != 8 + 3 * count) return false;
    frame.componentCount = count;
    for (std::uint32_t k = 0; k < count; ++k) {
        std::uint32_t id = 0, sampling = 0, table = 0;
        if (!source.U8(body + 6 + 3 * k, id) || !source.U8(body + 7 + 3 * k, sampling) ||
            !source.U8(body + 8 + 3 * k, table)) {
            return false;
        }
        const std::uint32_t across = sampling >> 4, down = sampling & 0x0F;
        if (across < 1 || across > kMaxSamplingFactor || down < 1 || down > kMaxSamplingFactor ||
            table > kMaxTableSelector) {
            return false;
        }
        for (std::uint32_t j = 0; j < k; ++j) {
            if (frame.componentIds[j] == id) return false;
        }
        frame.componentIds[k] = id;
    }
    return true;
}

bool CheckScanHeader(Source& source, std::int64_t body, std::uint32_t length, const Frame& frame) {
    std::uint32_t count = 0;
    if (!source.U8(body, count) || count == 0 || count > kMaxComponents || length != 6 + 2 * count) return false;
    for (std::uint32_t k = 0; k < count; ++k) {
        std::uint32_t id = 0, tables = 0;
        if (!source.U8(body + 1 + 2 * k, id) || !source.U8(body + 2 + 2 * k, tables)) return false;
        if ((tables >> 4) > kMaxTableSelector || (tables & 0x0F) > kMaxTableSelector) return false;
        bool inFrame = false;
        for (std::uint32_t j = 0; j < frame.componentCount; ++j) inFrame = inFrame || frame.componentIds[j] == id;
        if (!inFrame) return false;
    }
    return true;
}

// ---- Device-independent bitmaps ------------------------------------------
//
// A bitmap information header, three colour masks behind a Windows 3 header
// with bit-field compression, the colour table and the pixel rows, and
// nothing else: the file's size says it all.

constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kCoreBitCounts[] = {1, 4, 8, 24};
constexpr std::uint64_t kColourMaskBytes = 12;

// The values the header tests and the groups judge alike.
bool IsIconDirectory(std::uint32_t reserved, std::uint32_t type, std::uint32_t count) {
    return reserved == 0 && type == kIconResource && count != 0 && count <= kMaxIconImages;
}
bool IsBitmapHeaderSize(std::uint32_t size) { return size == kCoreHeaderSize || OneOf(size, kInfoHeaderSizes); }

}  // namespace

bool WindowsIconHeaderMayMatch(const std::uint8_t* bytes, std::int32_t length) {
    if (bytes == nullptr || length < kIconHeaderBytes) return true;
    return IsIconDirectory(Le16At(bytes), Le16At(bytes + 2), Le16At(bytes + 4));
}

bool JpegHeaderMayMatch(const std::uint8_t* bytes, std::int32_t length) {
    if (bytes == nullptr || length < 2) return true;
    return bytes[0] == kMarkerPrefix && bytes[1] == kStartOfImage;
}

bool PackedBitmapHeaderMayMatch(const std::uint8_t* bytes, std::int32_t length) {
    if (bytes == nullptr || length < 4) return true;
    return IsBitmapHeaderSize(Le32At(bytes));
}

std::uint16_t IdentifyWindowsIcon(Source& source) {
    if (!WindowsIconHeaderMayMatch(source.held(), static_cast<std::int32_t>(source.heldLength()))) return 0;
    std::uint32_t reserved = 0, type = 0, count = 0;
    if (!source.Le16(0, reserved) || !source.Le16(2, type) || !source.Le16(4, count)) return 0;
    if (!IsIconDirectory(reserved, type, count)) return 0;
    const std::int64_t directoryEnd = kIconHeaderBytes + kIconEntryBytes * count;

    std::vector<IconImage> images;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::int64_t e = kIconHeaderBytes + kIconEntryBytes * i;
        std::uint32_t width = 0, height = 0, entryReserved = 0, planes = 0, bits = 0, bytes = 0, offset = 0;
        if (!source.U8(e, width) || !source.U8(e + 1, height) || !source.U8(e + 3, entryReserved) ||
            !source.Le16(e + 4, planes) || !source.Le16(e + 6, bits) || !source.Le32(e + 8, bytes) ||
            !source.Le32(e + 12, offset)) {
            return 0;
        }
        if (entryReserved != 0 || planes > 1 || (bits != 0 && !OneOf(bits, kBitCounts))) return 0;
        if (width == 0) width = kIconFullSize;
        if (height == 0) height = kIconFullSize;
        // Every image lies behind the directory and inside the bytes there
        // are (a memory block's own, when the input's size is unknown).
        if (offset < directoryEnd || bytes == 0 || std::int64_t{offset} + bytes > source.available()) return 0;
        std::uint8_t start[sizeof kPngSignature];
        if (!source.Read(offset, start, sizeof start)) return 0;
        const bool png = std::equal(std::begin(start), std::end(start), std::begin(kPngSignature));
        const bool fits = png ? CheckPngImage(source, offset, bytes, width, height)
                              : CheckBitmapImage(source, offset, bytes, width, height);
        if (!fits) return 0;
        images.push_back({offset, bytes});
    }
    std::sort(images.begin(), images.end(), [](const IconImage& a, const IconImage& b) { return a.offset < b.offset; });
    for (std::size_t i = 1; i < images.size(); ++i) {
        if (images[i - 1].offset + images[i - 1].bytes > images[i].offset) return 0;
    }
    return kWindowsIcon;
}

std::uint16_t IdentifyJpeg(Source& source) {
    if (!JpegHeaderMayMatch(source.held(), static_cast<std::int32_t>(source.heldLength()))) return 0;
    // The end-of-image marker must close the file: only a known size can
    // show that.
    if (!source.sizeKnown()) return 0;
    const std::int64_t size = source.size();
    std::uint32_t b0 = 0, b1 = 0, last0 = 0, last1 = 0;
    if (!source.U8(0, b0) || !source.U8(1, b1) || b0 != kMarkerPrefix || b1 != kStartOfImage) return 0;
    if (!source.U8(size - 2, last0) || !source.U8(size - 1, last1) || last0 != kMarkerPrefix || last1 != kEndOfImage) {
        return 0;
    }

    Frame frame;
    bool frameSeen = false;
    std::int64_t at = 2;
    for (std::int32_t segments = 0; segments < kMaxSegments; ++segments) {
        std::uint32_t prefix = 0, marker = 0;
        if (!source.U8(at, prefix) || prefix != kMarkerPrefix) return 0;
        std::int64_t fill = 0;
        do {
            if (++fill > kMaxFillBytes || !source.U8(at + fill, marker)) return 0;
        } while (marker == kMarkerPrefix);
        const std::int64_t lengthAt = at + fill + 1;
        std::uint32_t length = 0;
        if (!source.Be16(lengthAt, length) || length < 2) return 0;
        const std::int64_t body = lengthAt + 2;
        const std::int64_t next = lengthAt + length;
        // The segment, and the end-of-image marker behind it, fit the file.
        if (next > size - 2) return 0;

        if (marker == kStartOfScan) {
            return frameSeen && CheckScanHeader(source, body, length, frame) ? kJpeg : 0;
        }
        if (IsFrameMarker(marker)) {
            if (frameSeen || !ReadFrame(source, marker, body, length, frame)) return 0;
            frameSeen = true;
        } else if (!IsTableOrMiscMarker(marker) ||
                   (marker == kDefineRestartInterval && length != kRestartIntervalLength)) {
            // Stuffed zeros, restart markers, a second start of image or an
            // early end of image have no place before the scan.
            return 0;
        }
        at = next;
    }
    return 0;
}

std::uint16_t IdentifyPackedBitmap(Source& source) {
    if (!PackedBitmapHeaderMayMatch(source.held(), static_cast<std::int32_t>(source.heldLength()))) return 0;
    if (!source.sizeKnown()) return 0;
    std::uint32_t headerSize = 0;
    if (!source.Le32(0, headerSize)) return 0;

    std::uint64_t width = 0, height = 0, bits = 0, colours = 0, entryBytes = 4, masks = 0, imageBytes = 0;
    if (headerSize == kCoreHeaderSize) {
        std::uint32_t w = 0, h = 0, planes = 0, count = 0;
        if (!source.Le16(4, w) || !source.Le16(6, h) || !source.Le16(8, planes) || !source.Le16(10, count)) return 0;
        if (w == 0 || h == 0 || planes != 1 || !OneOf(count, kCoreBitCounts)) return 0;
        width = w, height = h, bits = count;
        colours = bits <= 8 ? 1u << bits : 0;
        entryBytes = 3;
    } else if (OneOf(headerSize, kInfoHeaderSizes)) {
        std::uint32_t w = 0, h = 0, planes = 0, count = 0, compression = 0, sizeImage = 0, used = 0;
        if (!source.Le32(4, w) || !source.Le32(8, h) || !source.Le16(12, planes) || !source.Le16(14, count) ||
            !source.Le32(16, compression) || !source.Le32(20, sizeImage) || !source.Le32(32, used)) {
            return 0;
        }
        // A negative height is a top-down bitmap.
        const std::int64_t rows = AsSigned(h) < 0 ? -std::int64_t{AsSigned(h)} : AsSigned(h);
        if (AsSigned(w) <= 0 || rows == 0 || planes != 1 || !OneOf(count, kBitCounts)) return 0;
        if (compression != kUncompressed && !(compression == kBitFields && (count == 16 || count == 32))) return 0;
        if (used > kMaxColourTableEntries || (count <= 8 && used > (1u << count))) return 0;
        width = static_cast<std::uint64_t>(AsSigned(w)), height = static_cast<std::uint64_t>(rows), bits = count;
        colours = used != 0 ? used : (bits <= 8 ? 1u << bits : 0);
        masks = compression == kBitFields && headerSize == 40 ? kColourMaskBytes : 0;
        imageBytes = sizeImage;
    } else {
        return 0;
    }
    // Larger than the file, a row or the row count cannot be right (and
    // their product cannot overflow).
    const std::uint64_t size = static_cast<std::uint64_t>(source.size());
    if (RowBytes(width, bits) > size || height > size) return 0;
    const std::uint64_t pixels = RowBytes(width, bits) * height;
    if (imageBytes != 0 && imageBytes != pixels) return 0;
    const std::uint64_t expected = headerSize + masks + entryBytes * colours + pixels;
    return expected == size ? kPackedBitmap : 0;
}

}  // namespace tarvi
