/* SPDX-License-Identifier: BSD-2-Clause */
// Every recogniser of the probe order, by the file that holds its family,
// and the reset the dispatcher calls for the header summary. Each
// recogniser is a function without arguments that reads the header through
// Header(), returns a format code or 0 and may write the version index.
#pragma once

#include <cstdint>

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

// text/wordstar.cpp
std::int32_t CheckWordStar2000();
std::int32_t CheckWordStar3To5();
std::int32_t CheckWordStar5To7();
std::int32_t CheckWordStarWindows();

// text/microsoft.cpp
std::int32_t CheckHtml();
std::int32_t CheckMsWordDos();
std::int32_t CheckMsWorks();
std::int32_t CheckMsWorksAlt();
std::int32_t CheckRtf();

// text/dca.cpp
std::int32_t CheckDcaFft();
std::int32_t CheckDisplayWrite();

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

// text/wang.cpp
std::int32_t CheckWangPc();
std::int32_t CheckWangWita();

// text/plaintext.cpp
std::int32_t CheckCommunicationsFormat();
std::int32_t CheckDollarParenTags();
std::int32_t CheckPlainText();

// text/wordwin_mac.cpp
std::int32_t CheckMacWord();
std::int32_t CheckMacWrite();
std::int32_t CheckMacWrite2();
std::int32_t CheckWordForWindows2();
std::int32_t CheckWordForWindows6();
std::int32_t CheckWriteNow();

// text/integrated.cpp
std::int32_t Check00040004Header();
std::int32_t CheckBoboHeader();
std::int32_t CheckDigitalDx();
std::int32_t CheckDigitalWpsPlus();
std::int32_t CheckEnable();
std::int32_t CheckFramework();
std::int32_t CheckQAndA();
std::int32_t CheckSamnaWord();

// text/interchange.cpp
std::int32_t CheckAmiPro();
std::int32_t CheckInterleaf();
std::int32_t CheckMass11();
std::int32_t CheckNavyDif();
std::int32_t CheckWordPro();

// text/office_publishing.cpp
std::int32_t CheckCeoWrite();
std::int32_t CheckFrameMakerMif();
std::int32_t CheckMt2Header();
std::int32_t CheckOfficePower();
std::int32_t CheckPdf();
std::int32_t CheckUniplex();
std::int32_t CheckWiziWord();
std::int32_t CheckXeroxXif();

// sheets/spreadsheets.cpp
std::int32_t CheckExcel();
std::int32_t CheckExcel5();
std::int32_t CheckLotus123();
std::int32_t CheckQuattroPro();

// sheets/databases.cpp
std::int32_t CheckAccess();
std::int32_t CheckDBase();
std::int32_t CheckFirstChoiceDatabase();
std::int32_t CheckParadox();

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

// graphics/metafile.cpp
std::int32_t CheckAmiDrawSdw();
std::int32_t CheckCgm();
std::int32_t CheckClipboard();
std::int32_t CheckEpsPreview();
std::int32_t CheckHpgl();
std::int32_t CheckPict();
std::int32_t CheckRgipMetafile();
std::int32_t CheckWmf();

// graphics/drawing.cpp
std::int32_t Check0403Header();
std::int32_t CheckAutoCadDxf();
std::int32_t CheckCdrDrawing();
std::int32_t CheckD3a8a8Header();
std::int32_t CheckDcfe1802Header();
std::int32_t CheckGraphicsFileBanner();
std::int32_t CheckIges();
std::int32_t CheckWiziDraw();

// graphics/presentation.cpp
std::int32_t CheckFreelance();
std::int32_t CheckPowerPoint();
std::int32_t CheckPowerPointDirEntry();

// graphics/archive.cpp
std::int32_t CheckFormFlow();
std::int32_t CheckVis000Header();
std::int32_t CheckWindowsHelp();
std::int32_t CheckZip();

}  // namespace plx
