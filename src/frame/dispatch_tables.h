// The only place that knows which recogniser a hint selects and the order in
// which recognisers are tried. The order decides results: many formats
// share leading bytes, and the earlier recogniser wins.
#pragma once

#include <cstdint>

#include "frame/context.h"
#include "recognisers/recognisers.h"

namespace plx {

// Two constant tables of function pointers drive identification. RunRecognisers looks a non-zero
// hint up in HintTable, and FindHintRow returns the first match, so a second row with the same
// hint would never be reached. RunHinted sets recognitionContext.hinted around both pointers of
// that row and clears it afterwards. A result of 0, whether from the row or from a hint that has
// none, such as 2, falls through to ProbeOrder. With hint 4, CheckWordStar5To7 runs, then
// CheckWordStar3To5 if that gave 0, and if both gave 0 the probe order calls them again with
// hinted at 0.
struct HintRow {
    std::int32_t hint;
    Recogniser first;
    Recogniser whenFirstGivesZero;  // null for every hint but 4
};

// One step of the probe order. RunProbeOrder calls check through a short-circuiting fold, so the
// first non-zero code ends the run and later rows are not called; a row is reached only after
// every row above it gave 0. The dispatcher calls check without testing it, so it must not be
// null, unlike whenFirstGivesZero in a hint row. It does not read name, which carries the
// function's spelling as text. The number of calls comes from std::size(ProbeOrder), so adding,
// moving or removing a row needs no matching edit in dispatcher.cpp.
struct ProbeRow {
    const char* name;
    Recogniser check;
};

// Builds both fields of a row from one token, so the text and the function it stands for cannot
// drift apart when a recogniser is renamed. PLX_PROBE(CheckGif) becomes ProbeRow { "CheckGif",
// CheckGif }. Pass the bare function name: the # operator turns the argument into text exactly as
// written, so a qualified name or a cast would end up in the string as well. A misspelt name fails
// to compile because the second use must resolve to a declared function. The macro is undefined
// right after the table, which keeps it out of every source that includes this header.
#define PLX_PROBE(check) ProbeRow { #check, check }

// Hint code -> recogniser run first with hinted set. Codes without a row
// select nothing.
inline constexpr HintRow HintTable[] = {
    // hint, recogniser, second chance when the first gives 0
    {1, CheckPlainText, nullptr},
    {3, CheckCommunicationsFormat, nullptr},
    {4, CheckWordStar5To7, CheckWordStar3To5},
    {5, CheckMsWordDos, nullptr},
    {6, CheckWordPerfect4, nullptr},
    {7, CheckWordPerfectWpc, nullptr},
    {8, CheckPfsWrite, nullptr},
    {9, CheckWordStar2000, nullptr},
    {10, CheckMultiMate, nullptr},
    {13, CheckIbmWritingAssistant, nullptr},
    {14, CheckTotalWord, nullptr},
    {15, CheckDisplayWrite, nullptr},
    {16, CheckOfficeWriter, nullptr},
    {17, CheckXyWrite, nullptr},
    {18, CheckNavyDif, nullptr},
    {19, CheckRtf, nullptr},
    {20, CheckLotus123, nullptr},
    {21, CheckExcel, nullptr},
    {22, CheckSamnaWord, nullptr},
    {23, CheckQAndA, nullptr},
    {24, CheckLotusManuscript, nullptr},
    {25, CheckRapidFile, nullptr},
    {26, CheckWangPc, nullptr},
    {27, CheckPeachText, nullptr},
    {28, CheckEnable, nullptr},
    {29, CheckFramework, nullptr},
    {30, CheckDigitalDx, nullptr},
    {31, CheckMass11, nullptr},
    {32, CheckDcaFft, nullptr},
    {33, CheckAmiPro, nullptr},
    {35, CheckInterleaf, nullptr},
    {36, CheckDollarParenTags, nullptr},
    {37, CheckWordStarWindows, nullptr},
    {42, CheckFrameMakerMif, nullptr},
    {44, CheckWordForWindows2, nullptr},
    {45, CheckDigitalWpsPlus, nullptr},
    {51, CheckMacWrite, nullptr},
    {52, CheckMacWrite2, nullptr},
    {53, CheckMacWord, nullptr},
    {54, CheckMacWord, nullptr},
    {55, CheckStub55, nullptr},
    {56, Check00040004Header, nullptr},
    {57, CheckBoboHeader, nullptr},
    {60, CheckWordPerfectMac2, nullptr},
    {101, CheckUniplex, nullptr},
    {102, CheckOfficePower, nullptr},
    {103, CheckXeroxXif, nullptr},
    {104, CheckCeoWrite, nullptr},
    {105, CheckMt2Header, nullptr},
    {111, CheckWordPro, nullptr},
    {703, CheckParadox, nullptr},
    {708, CheckFirstChoiceDatabase, nullptr},
    {770, CheckDBase, nullptr},
    {771, CheckAccess, nullptr},
};

// Every recogniser once; the plain-text classifier last.
inline constexpr ProbeRow ProbeOrder[] = {
    PLX_PROBE(CheckDisplayWrite),
    PLX_PROBE(CheckWordPerfectWpc),
    PLX_PROBE(CheckMultiMate),
    PLX_PROBE(CheckMsWordDos),
    PLX_PROBE(CheckOfficeWriter),
    PLX_PROBE(CheckQAndA),
    PLX_PROBE(CheckEnable),
    PLX_PROBE(CheckPfsWrite),
    PLX_PROBE(CheckFirstChoiceDatabase),
    PLX_PROBE(CheckWordStar2000),
    PLX_PROBE(CheckDigitalDx),
    PLX_PROBE(CheckIbmWritingAssistant),
    PLX_PROBE(CheckRtf),
    PLX_PROBE(CheckWordForWindows2),
    PLX_PROBE(CheckAmiPro),
    PLX_PROBE(CheckLotus123),
    PLX_PROBE(CheckExcel),
    PLX_PROBE(CheckFramework),
    PLX_PROBE(CheckRapidFile),
    PLX_PROBE(CheckSamnaWord),
    PLX_PROBE(CheckLotusManuscript),
    PLX_PROBE(CheckDcaFft),
    PLX_PROBE(CheckMacWord),
    PLX_PROBE(CheckMacWrite),
    PLX_PROBE(CheckMacWrite2),
    PLX_PROBE(Check00040004Header),
    PLX_PROBE(CheckBoboHeader),
    PLX_PROBE(CheckStub55),
    PLX_PROBE(CheckInterleaf),
    PLX_PROBE(CheckWordPerfectMac2),
    PLX_PROBE(CheckCommunicationsFormat),
    PLX_PROBE(CheckNavyDif),
    PLX_PROBE(CheckDBase),
    PLX_PROBE(CheckParadox),
    PLX_PROBE(CheckAccess),
    PLX_PROBE(CheckWordStar5To7),
    PLX_PROBE(CheckWordStarWindows),
    PLX_PROBE(CheckFrameMakerMif),
    PLX_PROBE(CheckXeroxXif),
    PLX_PROBE(CheckOfficePower),
    PLX_PROBE(CheckWordPro),
    PLX_PROBE(CheckQuattroPro),
    PLX_PROBE(CheckMt2Header),
    PLX_PROBE(CheckDigitalWpsPlus),
    PLX_PROBE(CheckTotalWord),
    PLX_PROBE(CheckWmf),
    PLX_PROBE(CheckD3a8a8Header),
    PLX_PROBE(CheckGraphicsFileBanner),
    PLX_PROBE(CheckTiff),
    PLX_PROBE(CheckGif),
    PLX_PROBE(CheckIges),
    PLX_PROBE(CheckAutoCadDxf),
    PLX_PROBE(CheckWriteNow),
    PLX_PROBE(CheckWangWita),
    PLX_PROBE(CheckWiziWord),
    PLX_PROBE(CheckPdf),
    PLX_PROBE(CheckJpeg),
    PLX_PROBE(CheckCdrDrawing),
    PLX_PROBE(Check0403Header),
    PLX_PROBE(CheckRgipMetafile),
    PLX_PROBE(CheckAmiDrawSdw),
    PLX_PROBE(CheckBmp),
    PLX_PROBE(CheckXpm),
    PLX_PROBE(CheckPict),
    PLX_PROBE(CheckSunRaster),
    PLX_PROBE(CheckEpsPreview),
    PLX_PROBE(CheckLotusPic),
    PLX_PROBE(CheckWordForWindows6),
    PLX_PROBE(CheckExcel5),
    PLX_PROBE(CheckHtml),
    PLX_PROBE(CheckFormFlow),
    PLX_PROBE(CheckVis000Header),
    PLX_PROBE(CheckPng),
    PLX_PROBE(CheckMass11),
    PLX_PROBE(CheckWangPc),
    PLX_PROBE(CheckMsWorks),
    PLX_PROBE(CheckMsWorksAlt),
    PLX_PROBE(CheckMsPaint),
    PLX_PROBE(CheckDcx),
    PLX_PROBE(CheckPcx),
    PLX_PROBE(CheckClipboard),
    PLX_PROBE(CheckWindowsIcon),
    PLX_PROBE(CheckPowerPointDirEntry),
    PLX_PROBE(CheckPowerPoint),
    PLX_PROBE(CheckFreelance),
    PLX_PROBE(CheckWiziDraw),
    PLX_PROBE(CheckWordPerfectGraphics),
    PLX_PROBE(CheckWindowsHelp),
    PLX_PROBE(CheckDollarParenTags),
    PLX_PROBE(CheckXyWrite),
    PLX_PROBE(CheckUniplex),
    PLX_PROBE(CheckCeoWrite),
    PLX_PROBE(CheckCgm),
    PLX_PROBE(CheckWordPerfect4),
    PLX_PROBE(CheckWordStar3To5),
    PLX_PROBE(CheckWordPerfectMac1),
    PLX_PROBE(CheckPeachText),
    PLX_PROBE(CheckHpgl),
    PLX_PROBE(CheckDcfe1802Header),
    PLX_PROBE(CheckMacPaint),
    PLX_PROBE(CheckZip),
    PLX_PROBE(CheckPlainText),
};

#undef PLX_PROBE

}  // namespace plx
