/* SPDX-License-Identifier: BSD-2-Clause */
// Every recogniser of the probe order, by the file that holds its family,
// and the reset the dispatcher calls for the header summary. Each
// recogniser is a function without arguments that reads the header through
// Header(), returns a format code or 0 and may write the version index.
// Beside some of them, their gates (gate.h): the least length and leading
// bytes each tests first, which the dispatcher reads too.
#pragma once

#include <cstdint>

#include "recognisers/gate.h"
#include "recognisers/pfs_record.h"

namespace plx {

// header_summary.cpp: forgets the summary of the last header. The
// dispatcher calls it before the recognisers look at a new header (or at
// new bytes in the same buffer).
void ResetHeaderSummary();

// text/wordperfect.cpp
std::int32_t CheckWordPerfect4();
std::int32_t CheckWordPerfectGraphics();
std::int32_t CheckWordPerfectMac1();
std::int32_t CheckWordPerfectMac2();
std::int32_t CheckWordPerfectWpc();
template <> inline constexpr Gate GateOf<CheckWordPerfectMac2>{20, {Lead("\xFFWPC")}};
template <> inline constexpr Gate GateOf<CheckWordPerfectWpc>{16, {Lead("\xFFWPC")}};  // the 16-byte prefix header

// text/wordstar.cpp
std::int32_t CheckWordStar2000();
std::int32_t CheckWordStar3To5();
std::int32_t CheckWordStar5To7();
std::int32_t CheckWordStarWindows();
template <> inline constexpr Gate GateOf<CheckWordStar5To7>{128, {Lead("\x1D\x7D\x00\x00")}};
// "# V" for the first two kinds, 55 for the third.
template <> inline constexpr Gate GateOf<CheckWordStarWindows>{11, {"# V", Lead("\x55")}};

// text/microsoft.cpp
std::int32_t CheckHtml();
std::int32_t CheckMsWordDos();
std::int32_t CheckMsWorks();
std::int32_t CheckMsWorksAlt();
std::int32_t CheckRtf();
template <> inline constexpr Gate GateOf<CheckMsWordDos>{128, {"1", "2"}};  // the 128-byte header Word and Write share
template <> inline constexpr Gate GateOf<CheckRtf>{10, {"{\\"}};

// text/dca.cpp
std::int32_t CheckDcaFft();
std::int32_t CheckDisplayWrite();
// The revisable form, or the 80 00 00 09 20 header of DisplayWrite 2 to 4.
template <> inline constexpr Gate GateOf<CheckDisplayWrite>{10, {Lead("\x00\x05\xE1\x03\x00"),
                                                                 Lead("\x80\x00\x00\x09\x20")}};

// text/pfs_office.cpp
std::int32_t CheckIbmWritingAssistant();
std::int32_t CheckMultiMate();
std::int32_t CheckOfficeWriter();
std::int32_t CheckPfsWrite();
std::int32_t CheckStub55();
std::int32_t CheckTotalWord();

// text/peachtext_xywrite.cpp
std::int32_t CheckLotusManuscript();
std::int32_t CheckPeachText();
std::int32_t CheckRapidFile();
std::int32_t CheckXyWrite();
template <> inline constexpr Gate GateOf<CheckLotusManuscript>{10, {"*R"}};
template <> inline constexpr Gate GateOf<CheckRapidFile>{10, {Lead("\x6D\xB3\x35\x88\x04"),
                                                              Lead("\x05\xA2\x64\xB0\x04")}};

// text/wang.cpp
std::int32_t CheckWangPc();
std::int32_t CheckWangWita();

// text/plaintext.cpp
std::int32_t CheckCommunicationsFormat();
std::int32_t CheckDollarParenTags();
std::int32_t CheckPlainText();
template <> inline constexpr Gate GateOf<CheckCommunicationsFormat>{10, {Lead("\x1B\x1D" "DID")}};

// text/wordwin_mac.cpp
std::int32_t CheckMacWord();
std::int32_t CheckMacWrite();
std::int32_t CheckMacWrite2();
std::int32_t CheckWordForWindows2();
std::int32_t CheckWordForWindows6();
std::int32_t CheckWriteNow();
template <> inline constexpr Gate GateOf<CheckMacWord>{40, {Lead("\xFE")}};
template <> inline constexpr Gate GateOf<CheckMacWrite>{20, {Lead("\x00\x06")}};
template <> inline constexpr Gate GateOf<CheckMacWrite2>{150, {Lead("\x00.")}};
template <> inline constexpr Gate GateOf<CheckWriteNow>{8, {"WriteNow"}};
template <> inline constexpr Gate GateOf<CheckWordForWindows2>{30, {}, {24, Lead("\x80\x01\x00\x00")}};

// text/integrated.cpp
std::int32_t Check00040004Header();
std::int32_t CheckBoboHeader();
std::int32_t CheckDigitalDx();
std::int32_t CheckDigitalWpsPlus();
std::int32_t CheckEnable();
std::int32_t CheckFramework();
std::int32_t CheckQAndA();
std::int32_t CheckSamnaWord();
template <> inline constexpr Gate GateOf<Check00040004Header>{512, {Lead("\x00\x04\x00\x04")}};
template <> inline constexpr Gate GateOf<CheckBoboHeader>{10, {Lead("\x02"), Lead("\x04")}};  // the type byte
template <> inline constexpr Gate GateOf<CheckDigitalWpsPlus>{20, {Lead("HB\xD1\x07")}};
template <> inline constexpr Gate GateOf<CheckQAndA>{40, {"TB"}};
template <> inline constexpr Gate GateOf<CheckSamnaWord>{10, {Lead("\x1AS")}};
template <> inline constexpr Gate GateOf<CheckEnable>{10, {}, {1, Lead("\xCD\xAB")}};
template <> inline constexpr Gate GateOf<CheckFramework>{40, {}, {6, Lead("\xED\xFB")}};

// text/interchange.cpp
std::int32_t CheckAmiPro();
std::int32_t CheckInterleaf();
std::int32_t CheckMass11();
std::int32_t CheckNavyDif();
std::int32_t CheckWordPro();
template <> inline constexpr Gate GateOf<CheckInterleaf>{18, {"<!"}};
template <> inline constexpr Gate GateOf<CheckWordPro>{24, {"WordPro"}};

// text/office_publishing.cpp
std::int32_t CheckCeoWrite();
std::int32_t CheckFrameMakerMif();
std::int32_t CheckMt2Header();
std::int32_t CheckOfficePower();
std::int32_t CheckPdf();
std::int32_t CheckUniplex();
std::int32_t CheckWiziWord();
std::int32_t CheckXeroxXif();
template <> inline constexpr Gate GateOf<CheckCeoWrite>{9, {".** "}};
template <> inline constexpr Gate GateOf<CheckMt2Header>{160, {Lead("\x80" "MT2")}};
template <> inline constexpr Gate GateOf<CheckOfficePower>{1, {Lead("\x1B")}};  // ESC
template <> inline constexpr Gate GateOf<CheckPdf>{4, {"%PDF"}};
template <> inline constexpr Gate GateOf<CheckWiziWord>{14, {Lead("\x1Bxv")}};  // ESC "xv"

// sheets/spreadsheets.cpp
std::int32_t CheckExcel();
std::int32_t CheckExcel5();
std::int32_t CheckLotus123();
std::int32_t CheckQuattroPro();
template <> inline constexpr Gate GateOf<CheckExcel>{10, {Lead("\x09")}};
template <> inline constexpr Gate GateOf<CheckLotus123>{30, {Lead("\x00")}};
template <> inline constexpr Gate GateOf<CheckQuattroPro>{10, {Lead("\x00\x00\x02\x00")}};

// sheets/databases.cpp
std::int32_t CheckAccess();
std::int32_t CheckDBase();
std::int32_t CheckFirstChoiceDatabase();
std::int32_t CheckParadox();
// The count byte and "GERBILDB", one letter short of the PFS document
// identifier it resembles.
template <> inline constexpr Gate GateOf<CheckFirstChoiceDatabase>{kPfsMinLength, {},
                                                               {kPfsDocumentOffset, Lead("\x0C" "GERBILDB")}};

// graphics/raster.cpp
std::int32_t CheckBmp();
std::int32_t CheckDcx();
std::int32_t CheckGif();
std::int32_t CheckJpeg();
std::int32_t CheckLotusPic();
std::int32_t CheckMacPaint();
std::int32_t CheckMsPaint();
std::int32_t CheckPcx();
std::int32_t CheckPng();
std::int32_t CheckSunRaster();
std::int32_t CheckTiff();
std::int32_t CheckWindowsIcon();
std::int32_t CheckXpm();
// An OS/2 bitmap array, a bitmap or an icon.
template <> inline constexpr Gate GateOf<CheckBmp>{30, {"BA", "BM", "CI", "IC"}};
template <> inline constexpr Gate GateOf<CheckDcx>{5, {Lead("\xB1\x68\xDE\x3A")}};
template <> inline constexpr Gate GateOf<CheckGif>{4, {"GIF"}};
template <> inline constexpr Gate GateOf<CheckJpeg>{12, {Lead("\xFF\xD8\xFF")}};
// The fixed start of every Lotus PIC file.
template <> inline constexpr Gate GateOf<CheckLotusPic>{
    18, {Lead("\x01\x00\x00\x00\x01\x00\x08\x00\x44\x00\x00\x00\x00\x0C\x7F\x09\x06")}};
template <> inline constexpr Gate GateOf<CheckMsPaint>{33, {"DanM", "LinS"}};
template <> inline constexpr Gate GateOf<CheckPcx>{21, {Lead("\x0A")}};
template <> inline constexpr Gate GateOf<CheckPng>{21, {Lead("\x89PNG\r\n\x1A\n")}};
template <> inline constexpr Gate GateOf<CheckSunRaster>{36, {Lead("\x59\xA6\x6A\x95")}};
template <> inline constexpr Gate GateOf<CheckTiff>{4, {Lead("II\x2A\x00"), Lead("MM\x00\x2A")}};
template <> inline constexpr Gate GateOf<CheckWindowsIcon>{51, {Lead("\x00\x00\x01\x00")}};

// graphics/metafile.cpp
std::int32_t CheckAmiDrawSdw();
std::int32_t CheckCgm();
std::int32_t CheckClipboard();
std::int32_t CheckEpsPreview();
std::int32_t CheckHpgl();
std::int32_t CheckPict();
std::int32_t CheckRgipMetafile();
std::int32_t CheckWmf();
template <> inline constexpr Gate GateOf<CheckAmiDrawSdw>{10, {"SM"}};
template <> inline constexpr Gate GateOf<CheckClipboard>{31, {Lead("\x50\xC3")}};
template <> inline constexpr Gate GateOf<CheckEpsPreview>{30, {Lead("\xC5\xD0\xD3\xC6")}};
template <> inline constexpr Gate GateOf<CheckRgipMetafile>{14, {"%RGIP_METAFILE"}};

// graphics/drawing.cpp
std::int32_t Check0403Header();
std::int32_t CheckAutoCadDxf();
std::int32_t CheckCdrDrawing();
std::int32_t CheckD3a8a8Header();
std::int32_t CheckDcfe1802Header();
std::int32_t CheckGraphicsFileBanner();
std::int32_t CheckIges();
std::int32_t CheckWiziDraw();
template <> inline constexpr Gate GateOf<CheckCdrDrawing>{12, {"R", "WL"}};  // a RIFF form, or the older header
template <> inline constexpr Gate GateOf<CheckDcfe1802Header>{12, {Lead("\xDC\xFE\x18\x02")}};
template <> inline constexpr Gate GateOf<CheckGraphicsFileBanner>{21, {Lead("\x1F\x00\x12" "QRV Graphics File\x00"),
                                                   Lead("<0000,Quorventia 3D -- Co")}};
template <> inline constexpr Gate GateOf<Check0403Header>{10, {}, {3, Lead("\x04\x03")}};
template <> inline constexpr Gate GateOf<CheckD3a8a8Header>{21, {}, {2, Lead("\xD3\xA8\xA8\x00")}};

// graphics/presentation.cpp
std::int32_t CheckFreelance();
std::int32_t CheckPowerPoint();
std::int32_t CheckPowerPointDirEntry();
// The Freelance file header, "DEBR" at bytes 4-7.
template <> inline constexpr Gate GateOf<CheckFreelance>{
    16, {Lead("\x00\x01\x40\x00" "DEBR" "\x40\x00\x04\x00\x01\x00\x00\x00")}};

// graphics/archive.cpp
std::int32_t CheckFormFlow();
std::int32_t CheckVis000Header();
std::int32_t CheckWindowsHelp();
std::int32_t CheckZip();
template <> inline constexpr Gate GateOf<CheckVis000Header>{21, {Lead("VIS000\x1A")}};
template <> inline constexpr Gate GateOf<CheckZip>{21, {"PK"}};
// "ENCR" may stand in for four of the template's blanks, never for its name.
template <> inline constexpr Gate GateOf<CheckFormFlow>{31, {"FormFlow"}};


}  // namespace plx
