/* SPDX-License-Identifier: BSD-2-Clause */
// The only place that knows which recogniser a hint selects and the order in
// which recognisers are tried. The order decides results: many formats
// share leading bytes, and the earlier recogniser wins.
#pragma once

#include <cstdint>

#include "frame/basis.h"
#include "frame/context.h"
#include "recognisers/format_codes.h"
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

// evidence: how much a match of the recogniser proves, judged from its
// tests; a hinted run relaxes some tests but is reported at the same
// strength.
// gate: the gate the recogniser tests first (recognisers.h); one that names
// no lead for a recogniser without a gate.
struct ProbeRow {
    const char* name;
    Recogniser check;
    Evidence evidence;
    Gate gate;
};

#define PLX_PROBE(check, evidence) ProbeRow { #check, check, Evidence::evidence, GateOf<check> }

// Hint code -> recogniser run first with hinted set. Codes without a row
// select nothing.
inline constexpr HintRow HintTable[] = {
    // hint, recogniser, second chance when the first gives 0
    {code::kAsciiText, CheckPlainText, nullptr},
    {code::kCommunicationsFormat, CheckCommunicationsFormat, nullptr},
    {code::kWordStar, CheckWordStar5To7, CheckWordStar3To5},
    {code::kMsWordDos, CheckMsWordDos, nullptr},
    {code::kWordPerfect4, CheckWordPerfect4, nullptr},
    {code::kWordPerfect5, CheckWordPerfectWpc, nullptr},
    {code::kPfsWrite, CheckPfsWrite, nullptr},
    {code::kWordStar2000, CheckWordStar2000, nullptr},
    {code::kMultiMate, CheckMultiMate, nullptr},
    {code::kIbmWritingAssistant, CheckIbmWritingAssistant, nullptr},
    {code::kTotalWord, CheckTotalWord, nullptr},
    {code::kDisplayWrite, CheckDisplayWrite, nullptr},
    {code::kOfficeWriter, CheckOfficeWriter, nullptr},
    {code::kXyWrite, CheckXyWrite, nullptr},
    {code::kNavyDif, CheckNavyDif, nullptr},
    {code::kRtf, CheckRtf, nullptr},
    {code::kLotus123, CheckLotus123, nullptr},
    {code::kExcel, CheckExcel, nullptr},
    {code::kSamnaWord, CheckSamnaWord, nullptr},
    {code::kQAndA, CheckQAndA, nullptr},
    {code::kLotusManuscript, CheckLotusManuscript, nullptr},
    {code::kRapidFile, CheckRapidFile, nullptr},
    {code::kWangPc, CheckWangPc, nullptr},
    {code::kPeachText, CheckPeachText, nullptr},
    {code::kEnable, CheckEnable, nullptr},
    {code::kFramework, CheckFramework, nullptr},
    {code::kDigitalDx, CheckDigitalDx, nullptr},
    {code::kMass11, CheckMass11, nullptr},
    {code::kDcaFft, CheckDcaFft, nullptr},
    {code::kAmiPro, CheckAmiPro, nullptr},
    {code::kInterleaf, CheckInterleaf, nullptr},
    {code::kDollarParenTags, CheckDollarParenTags, nullptr},
    {code::kWordStarWindows, CheckWordStarWindows, nullptr},
    {code::kFrameMakerMif, CheckFrameMakerMif, nullptr},
    {code::kWordForWindows2, CheckWordForWindows2, nullptr},
    {code::kDigitalWpsPlus, CheckDigitalWpsPlus, nullptr},
    {code::kMacWrite, CheckMacWrite, nullptr},
    {code::kMacWrite2, CheckMacWrite2, nullptr},
    {code::kMacWordHint, CheckMacWord, nullptr},
    {code::kMacWord, CheckMacWord, nullptr},
    {code::kStub55, CheckStub55, nullptr},
    {code::k00040004Header, Check00040004Header, nullptr},
    {code::kBoboHeader, CheckBoboHeader, nullptr},
    {code::kWordPerfectMac2, CheckWordPerfectMac2, nullptr},
    {code::kUniplex, CheckUniplex, nullptr},
    {code::kOfficePower, CheckOfficePower, nullptr},
    {code::kXeroxXif, CheckXeroxXif, nullptr},
    {code::kCeoWrite, CheckCeoWrite, nullptr},
    {code::kMt2Header, CheckMt2Header, nullptr},
    {code::kWordPro, CheckWordPro, nullptr},
    {code::kParadox, CheckParadox, nullptr},
    {code::kFirstChoiceDatabase, CheckFirstChoiceDatabase, nullptr},
    {code::kDBase, CheckDBase, nullptr},
    {code::kAccess, CheckAccess, nullptr},
};

// Every recogniser once; the plain-text classifier last. Beside each, the
// strength of its evidence: Signature (four or more fixed bytes at fixed
// places), Structure (header fields checked against each other or against
// the length), Statistics (counts and ratios over the header), Weak (three
// fixed bytes or fewer alone).
inline constexpr ProbeRow ProbeOrder[] = {
    PLX_PROBE(CheckDisplayWrite, Signature),
    PLX_PROBE(CheckWordPerfectWpc, Signature),
    PLX_PROBE(CheckMultiMate, Structure),
    PLX_PROBE(CheckMsWordDos, Signature),
    PLX_PROBE(CheckOfficeWriter, Signature),
    PLX_PROBE(CheckQAndA, Signature),
    PLX_PROBE(CheckEnable, Weak),
    PLX_PROBE(CheckPfsWrite, Signature),
    PLX_PROBE(CheckFirstChoiceDatabase, Signature),
    PLX_PROBE(CheckWordStar2000, Signature),
    PLX_PROBE(CheckDigitalDx, Signature),
    PLX_PROBE(CheckIbmWritingAssistant, Signature),
    PLX_PROBE(CheckRtf, Signature),
    PLX_PROBE(CheckWordForWindows2, Structure),
    PLX_PROBE(CheckAmiPro, Signature),
    PLX_PROBE(CheckLotus123, Signature),
    PLX_PROBE(CheckExcel, Structure),
    PLX_PROBE(CheckFramework, Structure),
    PLX_PROBE(CheckRapidFile, Signature),
    PLX_PROBE(CheckSamnaWord, Signature),
    PLX_PROBE(CheckLotusManuscript, Weak),
    PLX_PROBE(CheckDcaFft, Signature),
    PLX_PROBE(CheckMacWord, Signature),
    PLX_PROBE(CheckMacWrite, Weak),
    PLX_PROBE(CheckMacWrite2, Signature),
    PLX_PROBE(Check00040004Header, Signature),
    PLX_PROBE(CheckBoboHeader, Signature),
    PLX_PROBE(CheckStub55, Weak),
    PLX_PROBE(CheckInterleaf, Signature),
    PLX_PROBE(CheckWordPerfectMac2, Signature),
    PLX_PROBE(CheckCommunicationsFormat, Signature),
    PLX_PROBE(CheckNavyDif, Statistics),
    PLX_PROBE(CheckDBase, Structure),
    PLX_PROBE(CheckParadox, Structure),
    PLX_PROBE(CheckAccess, Signature),
    PLX_PROBE(CheckWordStar5To7, Signature),
    PLX_PROBE(CheckWordStarWindows, Signature),
    PLX_PROBE(CheckFrameMakerMif, Signature),
    PLX_PROBE(CheckXeroxXif, Signature),
    PLX_PROBE(CheckOfficePower, Signature),
    PLX_PROBE(CheckWordPro, Signature),
    PLX_PROBE(CheckQuattroPro, Signature),
    PLX_PROBE(CheckMt2Header, Signature),
    PLX_PROBE(CheckDigitalWpsPlus, Signature),
    PLX_PROBE(CheckTotalWord, Statistics),
    PLX_PROBE(CheckWmf, Structure),
    PLX_PROBE(CheckD3a8a8Header, Signature),
    PLX_PROBE(CheckGraphicsFileBanner, Signature),
    PLX_PROBE(CheckTiff, Signature),
    PLX_PROBE(CheckGif, Weak),
    PLX_PROBE(CheckIges, Structure),
    PLX_PROBE(CheckAutoCadDxf, Structure),
    PLX_PROBE(CheckWriteNow, Signature),
    PLX_PROBE(CheckWangWita, Statistics),  // its pattern is searched for through the header, at no fixed place
    PLX_PROBE(CheckWiziWord, Signature),
    PLX_PROBE(CheckPdf, Signature),
    PLX_PROBE(CheckJpeg, Statistics),  // rated by the weaker of its two paths
    PLX_PROBE(CheckCdrDrawing, Signature),
    PLX_PROBE(Check0403Header, Weak),
    PLX_PROBE(CheckRgipMetafile, Signature),
    PLX_PROBE(CheckAmiDrawSdw, Signature),
    PLX_PROBE(CheckBmp, Structure),
    PLX_PROBE(CheckXpm, Signature),
    PLX_PROBE(CheckPict, Signature),
    PLX_PROBE(CheckSunRaster, Signature),
    PLX_PROBE(CheckEpsPreview, Signature),
    PLX_PROBE(CheckLotusPic, Signature),
    PLX_PROBE(CheckWordForWindows6, Structure),
    PLX_PROBE(CheckExcel5, Structure),
    PLX_PROBE(CheckHtml, Weak),
    PLX_PROBE(CheckFormFlow, Signature),
    PLX_PROBE(CheckVis000Header, Signature),
    PLX_PROBE(CheckPng, Signature),
    PLX_PROBE(CheckMass11, Structure),
    PLX_PROBE(CheckWangPc, Statistics),
    PLX_PROBE(CheckMsWorks, Weak),
    PLX_PROBE(CheckMsWorksAlt, Structure),
    PLX_PROBE(CheckMsPaint, Signature),
    PLX_PROBE(CheckDcx, Signature),
    PLX_PROBE(CheckPcx, Weak),
    PLX_PROBE(CheckClipboard, Weak),
    PLX_PROBE(CheckWindowsIcon, Signature),
    PLX_PROBE(CheckPowerPointDirEntry, Structure),
    PLX_PROBE(CheckPowerPoint, Signature),
    PLX_PROBE(CheckFreelance, Signature),
    PLX_PROBE(CheckWiziDraw, Structure),
    PLX_PROBE(CheckWordPerfectGraphics, Signature),
    PLX_PROBE(CheckWindowsHelp, Signature),
    PLX_PROBE(CheckDollarParenTags, Statistics),
    PLX_PROBE(CheckXyWrite, Statistics),
    PLX_PROBE(CheckUniplex, Statistics),
    PLX_PROBE(CheckCeoWrite, Signature),
    PLX_PROBE(CheckCgm, Structure),
    PLX_PROBE(CheckWordPerfect4, Statistics),
    PLX_PROBE(CheckWordStar3To5, Statistics),
    PLX_PROBE(CheckWordPerfectMac1, Structure),
    PLX_PROBE(CheckPeachText, Statistics),
    PLX_PROBE(CheckHpgl, Statistics),
    PLX_PROBE(CheckDcfe1802Header, Signature),
    PLX_PROBE(CheckMacPaint, Statistics),
    PLX_PROBE(CheckZip, Weak),
    PLX_PROBE(CheckPlainText, Statistics),
};

#undef PLX_PROBE

}  // namespace plx
