// SPDX-License-Identifier: BSD-2-Clause
// Drawing and CAD recognisers: DXF, IGES, WiziDraw, RIFF CDR drawings and
// the signature-only graphics formats.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "recognisers/recognisers.h"
#include "support/cases.h"
#include "support/corpus.h"
#include "support/recognise.h"

namespace plx::test {
namespace {

// ---- DXF ----------------------------------------------------------------

// The four opening lines of a text DXF, each behind indent spaces.
Bytes DxfText(std::size_t indent, const char* lineEnd = "\r\n") {
    // With indent 0 and CR LF ends the text comes to 38 bytes: 15 for the four words, 8 for their
    // line ends and 15 for the closing pair.
    std::string text;
    for (const char* line : {"0", "SECTION", "2", "HEADER"}) {
        // The indent is built as a std::string first so that each + joins strings instead of
        // adding to a pointer.
        text += std::string(indent, ' ') + line + lineEnd;
    }
    // This pair takes no indent, so the argument varies just the four lines above it.
    text += "  9" + std::string(lineEnd) + "$ACADVER" + lineEnd;
    // An indent of 31 gives 162 bytes and one of 32 gives 166. Both are filled to the same 200, so
    // those two rows differ in the indent and not in the length.
    return Bytes().at(0, text).padded(200, ' ');
}

// Text forms expect version 0 and the two AutoCAD banners version 2, under the one code 608. Most
// refused rows change a single property of an accepted input, so a failing row points at the rule
// that moved: indent, line end, letter case or length.
TEST(AutoCadDxf, TextAndBinaryForms) {
    // The limit of 31 spaces holds for each line by itself, which is why one row indents the first
    // line by 31 and the second by 32. The 199-byte rows hold the same opening bytes as accepted
    // ones and fail on length alone; 200 is the least that matches.
    RunCases(CheckAutoCadDxf, {
        {"text DXF, lines flush left", DxfText(0), {608, 0}},
        {"text DXF, every line behind 31 spaces", DxfText(31), {608, 0}},
        {"text DXF, exactly 200 bytes", DxfText(2).resized(200, ' '), {608, 0}},
        {"32 spaces before a line", DxfText(32), kNoMatch},
        {"31 spaces, then a line indented by 32",
         Bytes().at(0, std::string(31, ' ') + "0\r\n" + std::string(32, ' ') + "SECTION\r\n2\r\nHEADER\r\n")
             .padded(200, ' '),
         kNoMatch},
        {"LF line ends", DxfText(2, "\n"), kNoMatch},
        {"CR line ends", DxfText(2, "\r"), kNoMatch},
        {"lower-case section name", Bytes("0\r\nsection\r\n2\r\nHEADER\r\n").padded(200, ' '), kNoMatch},
        {"last line ends in LF alone", Bytes("0\r\nSECTION\r\n2\r\nHEADER\n").padded(200, ' '), kNoMatch},
        {"a tab is not an indent", Bytes("\t0\r\nSECTION\r\n2\r\nHEADER\r\n").padded(200, ' '), kNoMatch},
        {"text DXF of 199 bytes", DxfText(0).resized(199, ' '), kNoMatch},

        {"binary DXF banner", Bytes("AutoCAD Binary DXF\r\n\x1A\x00").padded(200), {608, 2}},
        {"DXB banner and anything after", Bytes("AutoCAD DXB 1.0\r\n\x1A").padded(200, 0xEE), {608, 2}},
        {"binary banner in 199 bytes", Bytes("AutoCAD Binary DXF\r\n\x1A\x00").padded(199), kNoMatch},
        {"AutoCAD and a second space", Bytes("AutoCAD  Binary DXF").padded(200), kNoMatch},
        {"product name in lower case", Bytes("autocad Binary DXF").padded(200), kNoMatch},
        {"DXB without its space", Bytes("AutoCAD DXB\r\n").padded(200), kNoMatch},
        {"Binary dxf in lower case", Bytes("AutoCAD Binary dxf").padded(200), kNoMatch},
    });
}

// ---- IGES ---------------------------------------------------------------

// Five 80-column cards, each followed by lineEnd; column 73 takes the
// section letters in turn and columns 74-80 the sequence numbers from
// firstSequence.
Bytes IgesDeck(const std::string& lineEnd, const char* sections = "SSGGG", int firstSequence = 1) {
    std::string deck;
    // Five cards are built although 328 bytes, four cards of 82, are enough for a match. The loop
    // reads sections[0] to sections[4], so a caller's string must hold at least five letters.
    for (int k = 0; k < 5; ++k) {
        // Seven digits and the terminating zero fill this exactly, so the sequence number must
        // stay below 10,000,000.
        char sequence[8];
        std::snprintf(sequence, sizeof sequence, "%07d", firstSequence + k);
        // The replacement is ten characters for ten, so the text part stays 72 long. The section
        // letter then falls at offset 72 and the digits at 73 to 79, which makes 80 bytes before
        // lineEnd.
        deck += std::string(72, ' ').replace(0, 10, "1H,,4HSLOT") + sections[k] + sequence + lineEnd;
    }
    return Bytes().at(0, deck).padded(328, ' ');
}

// The card length follows from what stands at bytes 80 and 81, and the section letters are then
// looked for at that stride. In the mixed row card 0 takes 81 bytes and card 1 takes 82, so card 2
// starts at 163. A stride of 81 expects it at 162 and finds a blank at 234, where the letter
// should be.
TEST(Iges, FourCardsWithSectionLettersAndSmallSequenceNumbers) {
    // Starting at 7, the first four cards carry 7, 8, 9 and 10, so the fourth breaks the limit.
    // The blank-prefix row overwrites six of the seven digits on cards 0 to 3, at multiples of 81,
    // and leaves the last digit standing.
    RunCases(CheckIges, {
        {"CR LF cards (82 bytes)", IgesDeck("\r\n"), {607, kUntouched}},
        {"LF cards (81 bytes)", IgesDeck("\n"), {607, kUntouched}},
        {"LF CR cards (82 bytes)", IgesDeck("\n\r"), {607, kUntouched}},
        {"cards without line ends", IgesDeck(""), {607, kUntouched}},
        {"exactly 328 bytes of CR LF cards", IgesDeck("\r\n").resized(328), {607, kUntouched}},
        {"327 bytes", IgesDeck("\r\n").resized(327), kNoMatch},
        {"every section letter counts", IgesDeck("\n", "DPBCS"), {607, kUntouched}},
        {"blank sequence prefix",
         IgesDeck("\n").at(73, "      ").at(81 + 73, "      ").at(162 + 73, "      ").at(243 + 73, "      "),
         {607, kUntouched}},
        {"a T card among the first four", IgesDeck("\r\n", "SSTGG"), kNoMatch},
        {"lower-case section letter", IgesDeck("\r\n", "SSgGG"), kNoMatch},
        {"sequence numbers reach 10", IgesDeck("\r\n", "SSGGG", 7), kNoMatch},
        {"only card 0's end sets the card length: LF there, CR LF after",
         IgesDeck("\n").at(81, IgesDeck("\r\n")), kNoMatch},
        // Bytes 80 and 81 each count on their own: a card that ends in a
        // stray byte, with CR as the next card's first column, gives 81.
        {"byte 80 no line end, byte 81 CR: 81-byte cards", IgesDeck("X").byte(81, '\r'), {607, kUntouched}},
        {"81-byte cards without a line end at byte 80 or 81", IgesDeck("X"), kNoMatch},
    });
}

// ---- Signature-only formats -----------------------------------------------

TEST(Check0403Header, BytesThreeAndFourAndAVersionByte) {
    // Bytes 0 to 2 are free, as AA BB CC and zeros both match. Byte 8 may be 00 or 02 but not 03,
    // and the input needs 10 bytes although the last one tested is byte 8.
    RunCases(Check0403Header, {
        {"04 03 and byte 8 = 02", Bytes({0xAA, 0xBB, 0xCC, 0x04, 0x03}).byte(8, 0x02).padded(10), {609, kUntouched}},
        {"byte 8 = 00", Bytes({0, 0, 0, 0x04, 0x03}).padded(10), {609, kUntouched}},
        {"byte 8 = 03", Bytes({0, 0, 0, 0x04, 0x03}).byte(8, 0x03).padded(10), kNoMatch},
        {"9 bytes", Bytes({0, 0, 0, 0x04, 0x03}).padded(9), kNoMatch},
        {"03 04 swapped", Bytes({0, 0, 0, 0x03, 0x04}).padded(10), kNoMatch},
        {"04 03 at byte 0", Bytes({0x04, 0x03}).padded(10), kNoMatch},
    });
}

// Three leading bytes, 17 characters and the written-out zero make 21, so the zero is byte 20.
// Byte 2 is 0x12, or 18, which equals the 17 characters plus that zero.
const Bytes kQrvBanner = Bytes("\x1F\x00\x12" "QRV Graphics File\x00");
const Bytes kQuorventiaBanner = Bytes("<0000,Quorventia 3D -- Co");

// The two banners have different lengths, 21 and 25 bytes. A second banner cut to 21 is long
// enough for the first comparison yet four bytes short for its own, so each banner needs its own
// length test.
TEST(GraphicsFileBanner, EitherBannerAtByteZero) {
    // RunCheck's buffer is exactly as long as the case: a read past the end
    // of a short header trips the sanitizer build.
    RunCases(CheckGraphicsFileBanner, {
        {"first banner, 21 bytes", kQrvBanner, {600, kUntouched}},
        {"first banner and more", Bytes(kQrvBanner).padded(64, 0x20), {600, kUntouched}},
        {"first banner without its terminator", Bytes(kQrvBanner).byte(20, '!'), kNoMatch},
        {"first banner with the wrong length byte", Bytes(kQrvBanner).byte(2, 0x11), kNoMatch},
        {"first banner cut to 20 bytes", Bytes(kQrvBanner).resized(20), kNoMatch},
        {"second banner, 25 bytes", kQuorventiaBanner, {600, kUntouched}},
        {"second banner and more", Bytes(kQuorventiaBanner).append("mpany"), {600, kUntouched}},
        {"second banner cut to 24 bytes", Bytes(kQuorventiaBanner).resized(24), kNoMatch},
        {"second banner cut to 22 bytes", Bytes(kQuorventiaBanner).resized(22), kNoMatch},
        {"second banner cut to 21 bytes", Bytes(kQuorventiaBanner).resized(21), kNoMatch},
        {"second banner with a lower-case letter", Bytes(kQuorventiaBanner).byte(6, 'q'), kNoMatch},
    });
}

// The expected 0 means the version slot was written, where the neighbouring signature checks
// expect kUntouched. The 11-byte row has the right four bytes and fails on length alone.
TEST(Dcfe1802Header, WritesVersionZeroOnAMatchOnly) {
    RunCases(CheckDcfe1802Header, {
        {"12 bytes", Bytes({0xDC, 0xFE, 0x18, 0x02}).padded(12), {620, 0}},
        {"11 bytes", Bytes({0xDC, 0xFE, 0x18, 0x02}).padded(11), kNoMatch},
        {"byte 3 differs", Bytes({0xDC, 0xFE, 0x18, 0x03}).padded(12), kNoMatch},
    });
}

Bytes D3a8a8(std::size_t length) {
    // Bytes 0 and 1 are arbitrary filler. Writing at 18 already makes the input 20 bytes long, so
    // a length below 20 cannot be asked for here.
    return Bytes({0x12, 0x34, 0xD3, 0xA8, 0xA8, 0x00}).at(18, {0x05, 0x18}).padded(length);
}

// At 20 bytes all the tested bytes are present, yet the input is refused: the least length is 21,
// one more than the last tested byte needs.
TEST(D3a8a8Header, BytesTwoToFiveAndEighteenNineteen) {
    RunCases(CheckD3a8a8Header, {
        {"21 bytes", D3a8a8(21), {623, kUntouched}},
        {"20 bytes", D3a8a8(20), kNoMatch},
        {"byte 19 differs", D3a8a8(21).byte(19, 0x19), kNoMatch},
        {"byte 18 differs", D3a8a8(21).byte(18, 0x06), kNoMatch},
        {"byte 5 not zero", D3a8a8(21).byte(5, 0x01), kNoMatch},
    });
}

// ---- WiziDraw -----------------------------------------------------------

TEST(WiziDraw, SignatureAtTheFirstMOrSAfterTheFirstComma) {
    // Only the first M or S found is compared with the signatures. In "12,S M11DRAW" the comma is
    // at 2 and the search meets the S at 3, which fails, so the M at 5 is never tried. A signature
    // may start no later than byte 19, and the input needs 30 bytes.
    RunCases(CheckWiziDraw, {
        {"comma at 4, M11DRAW at 5", Bytes("1234,M11DRAW").padded(30, ' '), {617, kUntouched}},
        {"comma at 0, blanks, SYSDRAW at 6", Bytes(",     SYSDRAW").padded(30, ' '), {617, kUntouched}},
        {"no comma: searched from byte 10", Bytes("0123456789abSYSDRAW").padded(30, ' '), {617, kUntouched}},
        {"no comma: signature before byte 10 is not seen", Bytes("SYSDRAW ").padded(30, ' '), kNoMatch},
        // An S at byte 9 must be skipped and the one at byte 10 tried.
        {"no comma: the search starts at byte 10 exactly", Bytes("012345678SSYSDRAW").padded(30, ' '), {617, kUntouched}},
        // No comma among bytes 0-10, so the S at byte 10 is the only one tried.
        {"a comma at byte 11 is not looked for", Bytes("0123456789S,M11DRAW").padded(30, ' '), kNoMatch},
        {"signature before the first comma is not seen", Bytes("M11DRAW,xx").padded(30, ' '), kNoMatch},
        {"signature starting at byte 19", Bytes(",").at(19, "M11DRAW").padded(30, ' '), {617, kUntouched}},
        {"signature starting at byte 20", Bytes(",").at(20, "M11DRAW").padded(30, ' '), kNoMatch},
        {"a stray S before the signature", Bytes("12,S M11DRAW").padded(30, ' '), kNoMatch},
        {"29 bytes", Bytes("1234,M11DRAW").padded(29, ' '), kNoMatch},
        {"lower case", Bytes("1234,m11draw").padded(30, ' '), kNoMatch},
    });
}

// ---- RIFF CDR -------------------------------------------------------------

TEST(CdrDrawing, RiffFormTypeOrWl) {
    // CDR6 has a code of its own, 628; other letters after CDR, and WL, give 520. The four size
    // bytes are not tested. The literals are split before "CDR" because a hex escape takes in all
    // the hex digits that follow, and C and D are such digits.
    RunCases(CheckCdrDrawing, {
        {"CDR6", Bytes("RIFF\x10\x20\x30\x40" "CDR6"), {628, 0}},
        {"CDR5", Bytes("RIFF\x00\x00\x00\x00" "CDR5"), {520, 0}},
        {"CDR and any letter", Bytes("RIFF\xFF\xFF\xFF\xFF" "CDRX").padded(40), {520, 0}},
        {"WL", Bytes("WL").padded(12), {520, 0}},
        {"RIFF WAVE", Bytes("RIFF\x24\x00\x00\x00" "WAVEfmt "), kNoMatch},
        {"RIFX", Bytes("RIFX\x00\x00\x00\x00" "CDR6"), kNoMatch},
        {"11 bytes", Bytes("RIFF\x00\x00\x00\x00" "CDR"), kNoMatch},
        {"WL in 11 bytes", Bytes("WL").padded(11), kNoMatch},
        {"wl in lower case", Bytes("wl").padded(12), kNoMatch},
    });
}

TEST(Drawing, RecognisersThatNeverWriteTheVersionLeaveItAlone) {
    // 607, 609, 600, 623 and 617 hand on whatever the slot held.
    const std::vector<std::pair<Recogniser, Bytes>> matches = {
        {CheckIges, IgesDeck("\r\n")},
        {Check0403Header, Bytes({0, 0, 0, 0x04, 0x03}).padded(10)},
        {CheckGraphicsFileBanner, kQrvBanner},
        {CheckD3a8a8Header, D3a8a8(21)},
        {CheckWiziDraw, Bytes("1234,M11DRAW").padded(30, ' ')},
    };
    for (const auto& [check, bytes] : matches) {
        const Result r = RunCheck(check, bytes, {.versionBefore = 5});
        // Without this a row that no longer matched could still pass the version check below, as
        // nothing would have been written.
        EXPECT_NE(r.code, 0);
        EXPECT_EQ(r.version, 5u) << "code " << r.code;
    }
}

// ---- Real files -----------------------------------------------------------

// Files from the shared corpus (FILES.tsv names their origin), through the
// whole library, as a block and by path.
const CorpusFile kRealFiles[] = {
    {"c275_bin_dxf_r13.dxf", {608, 2}},   // "AutoCAD Binary DXF" banner, release 13
    {"c277_bin_dxf_r2000.dxf", {608, 2}}, // the same banner, release 2000
    {"c279_example-arcs.iges", {607, 0}}, // 80-column cards with LF ends
};

// The IGES row expects version 0 here, while the direct cases above expect kUntouched: at the
// entry points the version is set even when the recogniser does not write it.
TEST(DrawingRealFiles, ThroughBothEntryPoints) { ExpectThroughBothEntryPoints(kRealFiles); }

TEST(DrawingRealFiles, TextDxfWithLfLineEndsIsNotTakenForDxf) {
    // Text DXF writers on other systems end lines in LF alone; the DXF
    // test wants CR LF, so these are left to later recognisers.
    for (const char* name : {"c269_AC1003_LINE_Example.dxf", "c271_Minimal_DXF_AC1006.dxf", "c273_testDXF_ascii.dxf"}) {
        const std::optional<Bytes> bytes = ReadCorpus(name, kFileHeader);
        // This must come before the optional is dereferenced. GTEST_SKIP returns from the test
        // body, so the first name missing also ends the loop for the names after it.
        if (!bytes) GTEST_SKIP() << name << " is not in the corpus";
        // The recogniser is called directly because a later one may well claim the file, and the
        // library's answer would then say nothing about the DXF test.
        EXPECT_EQ(RunCheck(CheckAutoCadDxf, *bytes), kNoMatch) << name;
    }
}

}  // namespace
}  // namespace plx::test
