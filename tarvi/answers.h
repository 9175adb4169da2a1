/* SPDX-License-Identifier: BSD-2-Clause */
// The identifiers this library answers, and the format groups that decide
// them. An identifier is answered only when the host's map turns it into
// the file's own format, with a version name that is right for the file or
// no version name at all; every other input gets no answer.
#pragma once

#include <cstdint>

#include "source.h"

namespace tarvi {

// Word 97 and later documents: shown as the family "Microsoft Word for Windows".
constexpr std::uint16_t kWordForWindows97 = 1125;
// Lotus 1-2-3 97 and later worksheets: shown as the family "Lotus 123".
constexpr std::uint16_t kLotus123Release97 = 1401;
// Windows icons: shown as the family "Windows Icon".
constexpr std::uint16_t kWindowsIcon = 1515;
// JPEG images: "JPEG".
constexpr std::uint16_t kJpeg = 1535;
// Device-independent bitmaps without a file header: "Windows Bitmap (BMP,DIB)".
constexpr std::uint16_t kPackedBitmap = 1500;
// Paradox tables: "Paradox 3.5" and "Paradox 4.0".
constexpr std::uint16_t kParadox35 = 1207;
constexpr std::uint16_t kParadox4 = 1217;
// WordStar 3.x and 4.0 documents: "WordStar 4.0".
constexpr std::uint16_t kWordStar4 = 1003;

// What the input's first bytes alone say of a group: false only when
// these bytes already rule out its formats, true when they do not, or when
// they are too few to say. Each group's Identify begins with its own test
// on the held bytes and reads nothing before it, so a group refused here
// can be skipped without a read: probe.cpp skips it, and asks for no
// stream at all when every group refuses.
bool WordDocumentHeaderMayMatch(const std::uint8_t* bytes, std::int32_t length);    // word_documents.cpp
bool LotusWorksheetHeaderMayMatch(const std::uint8_t* bytes, std::int32_t length);  // worksheets.cpp
bool WindowsIconHeaderMayMatch(const std::uint8_t* bytes, std::int32_t length);     // images.cpp
bool JpegHeaderMayMatch(const std::uint8_t* bytes, std::int32_t length);            // images.cpp
bool PackedBitmapHeaderMayMatch(const std::uint8_t* bytes, std::int32_t length);    // images.cpp
bool ParadoxTableHeaderMayMatch(const std::uint8_t* bytes, std::int32_t length);    // tables.cpp
bool WordStarHeaderMayMatch(const std::uint8_t* bytes, std::int32_t length);        // wordstar.cpp

// Each returns its identifier, or 0 when the input is not of its formats.
std::uint16_t IdentifyWordDocument(Source& source);      // word_documents.cpp
std::uint16_t IdentifyLotusWorksheet(Source& source);    // worksheets.cpp
std::uint16_t IdentifyWindowsIcon(Source& source);       // images.cpp
std::uint16_t IdentifyJpeg(Source& source);              // images.cpp
std::uint16_t IdentifyPackedBitmap(Source& source);      // images.cpp
std::uint16_t IdentifyParadoxTable(Source& source);      // tables.cpp
std::uint16_t IdentifyWordStarDocument(Source& source);  // wordstar.cpp

}  // namespace tarvi
