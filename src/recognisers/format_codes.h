/* SPDX-License-Identifier: BSD-2-Clause */
// The format codes the library answers by itself, one name each, in code
// order: what the recognisers return, the hints select and the compound
// probe's stream names stand for. res/answers.tsv describes each code with
// its versions; the codes only the sibling identifier reports keep their
// numbers in the identifier map (src/external/identifier_map.cpp).
#pragma once

#include <cstdint>

namespace plx::code {

// Text and word processing.
inline constexpr std::int32_t kAsciiText = 1;
inline constexpr std::int32_t kEbcdicText = 2;
inline constexpr std::int32_t kCommunicationsFormat = 3;
inline constexpr std::int32_t kWordStar = 4;  // 3.3 to 7.0
inline constexpr std::int32_t kMsWordDos = 5;
inline constexpr std::int32_t kWordPerfect4 = 6;
inline constexpr std::int32_t kWordPerfect5 = 7;
inline constexpr std::int32_t kPfsWrite = 8;  // and Professional Write, First Choice documents
inline constexpr std::int32_t kWordStar2000 = 9;
inline constexpr std::int32_t kMultiMate = 10;
inline constexpr std::int32_t kIbmWritingAssistant = 13;
inline constexpr std::int32_t kTotalWord = 14;  // and Volkswriter 3
inline constexpr std::int32_t kDisplayWrite = 15;  // and DCA/RFT
inline constexpr std::int32_t kOfficeWriter = 16;
inline constexpr std::int32_t kXyWrite = 17;
inline constexpr std::int32_t kNavyDif = 18;
inline constexpr std::int32_t kRtf = 19;
inline constexpr std::int32_t kLotus123 = 20;
inline constexpr std::int32_t kExcel = 21;
inline constexpr std::int32_t kSamnaWord = 22;
inline constexpr std::int32_t kQAndA = 23;
inline constexpr std::int32_t kLotusManuscript = 24;
inline constexpr std::int32_t kRapidFile = 25;
inline constexpr std::int32_t kWangPc = 26;
inline constexpr std::int32_t kPeachText = 27;
inline constexpr std::int32_t kEnable = 28;
inline constexpr std::int32_t kFramework = 29;
inline constexpr std::int32_t kDigitalDx = 30;
inline constexpr std::int32_t kMass11 = 31;
inline constexpr std::int32_t kDcaFft = 32;
inline constexpr std::int32_t kAmiPro = 33;
inline constexpr std::int32_t kWangWita = 34;
inline constexpr std::int32_t kInterleaf = 35;
inline constexpr std::int32_t kDollarParenTags = 36;
inline constexpr std::int32_t kWordStarWindows = 37;  // and its relatives
inline constexpr std::int32_t kMsWorks = 39;
inline constexpr std::int32_t kFrameMakerMif = 42;
inline constexpr std::int32_t kMsWrite = 43;
inline constexpr std::int32_t kWordForWindows2 = 44;
inline constexpr std::int32_t kDigitalWpsPlus = 45;
inline constexpr std::int32_t kInterleaf8 = 46;
inline constexpr std::int32_t kWiziWord = 47;
inline constexpr std::int32_t kWordPerfect6 = 48;
inline constexpr std::int32_t kWordForWindows6 = 49;
inline constexpr std::int32_t kMacWrite = 51;
inline constexpr std::int32_t kMacWrite2 = 52;
inline constexpr std::int32_t kMacWord = 54;
inline constexpr std::int32_t k00040004Header = 56;
inline constexpr std::int32_t kBoboHeader = 57;  // a ClarisWorks document
inline constexpr std::int32_t kMsWorksMac = 58;
inline constexpr std::int32_t kWordPerfectMac1 = 59;
inline constexpr std::int32_t kWordPerfectMac2 = 60;
inline constexpr std::int32_t kWriteNow = 62;
inline constexpr std::int32_t kUniplex = 101;
inline constexpr std::int32_t kOfficePower = 102;
inline constexpr std::int32_t kXeroxXif = 103;
inline constexpr std::int32_t kCeoWrite = 104;
inline constexpr std::int32_t kMt2Header = 105;
inline constexpr std::int32_t kPdf = 107;
inline constexpr std::int32_t kHtml = 108;
inline constexpr std::int32_t kWordPro = 111;
inline constexpr std::int32_t kPageMaker = 112;
inline constexpr std::int32_t kVis000Header = 201;  // a WinCIM message

// Images, drawings and presentations.
inline constexpr std::int32_t kPcx = 501;  // and DCX
inline constexpr std::int32_t kTiff = 502;
inline constexpr std::int32_t kPostScript = 503;  // with a preview, or program text
inline constexpr std::int32_t kPng = 504;
inline constexpr std::int32_t kMsPaint = 507;
inline constexpr std::int32_t kMacPaint = 508;
inline constexpr std::int32_t kGif = 512;
inline constexpr std::int32_t kBmp = 513;
inline constexpr std::int32_t kWindowsIcon = 517;
inline constexpr std::int32_t kCdrDrawing = 520;
inline constexpr std::int32_t kJpeg = 521;
inline constexpr std::int32_t kSunRaster = 522;
inline constexpr std::int32_t kXpm = 524;
inline constexpr std::int32_t kGraphicsFileBanner = 600;
inline constexpr std::int32_t kLotusPic = 601;
inline constexpr std::int32_t kPict = 602;
inline constexpr std::int32_t kCgm = 603;
inline constexpr std::int32_t kHpgl = 604;
inline constexpr std::int32_t kClipboard = 605;
inline constexpr std::int32_t kWordPerfectGraphics1 = 606;
inline constexpr std::int32_t kIges = 607;
inline constexpr std::int32_t kAutoCadDxf = 608;
inline constexpr std::int32_t k0403Header = 609;
inline constexpr std::int32_t kWmf = 610;
inline constexpr std::int32_t kRgipMetafile = 613;
inline constexpr std::int32_t kAmiDrawSdw = 614;
inline constexpr std::int32_t kWordPerfectGraphics2 = 615;
inline constexpr std::int32_t kInterpress = 616;
inline constexpr std::int32_t kWiziDraw = 617;
inline constexpr std::int32_t kFreelance = 618;
inline constexpr std::int32_t kPowerPoint = 619;  // 2.0 to 95
inline constexpr std::int32_t kDcfe1802Header = 620;
inline constexpr std::int32_t kD3a8a8Header = 623;  // a Presentation Manager metafile
inline constexpr std::int32_t kFormFlow = 624;
inline constexpr std::int32_t kPowerPointCompound = 627;  // 95 to 2003
inline constexpr std::int32_t kCdrDrawing6 = 628;

// Databases, spreadsheets and archives.
inline constexpr std::int32_t kParadox = 703;
inline constexpr std::int32_t kWordPerfectMerge = 707;
inline constexpr std::int32_t kFirstChoiceDatabase = 708;
inline constexpr std::int32_t kDBase = 770;
inline constexpr std::int32_t kAccess = 771;
inline constexpr std::int32_t kQuattroPro = 801;
inline constexpr std::int32_t kZip = 940;
inline constexpr std::int32_t kWindowsHelp = 950;

// Codes a caller may pass as a hint that no recogniser answers.
inline constexpr std::int32_t kMacWordHint = 53;  // selects CheckMacWord, which answers kMacWord
inline constexpr std::int32_t kStub55 = 55;       // selects CheckStub55, which answers nothing

}  // namespace plx::code
