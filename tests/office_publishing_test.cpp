// SPDX-License-Identifier: BSD-2-Clause
// FrameMaker MIF, Xerox XIF and Interpress, OfficePower, Uniplex, CEO
// Write, the "MT2" header, WiziWord and PDF.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "frame/context.h"
#include "recognisers/recognisers.h"
#include "support/cases.h"
#include "support/corpus.h"
#include "support/recognise.h"

namespace plx::test {
namespace {

// ------------------------------------------------------- FrameMaker MIF

TEST(FrameMakerMif, MifFileDigitAndBookLines) {
    // Each row holds a label, a header and the expected code with its version slot, where
    // kUntouched means the slot was not written. The digit at byte 9 picks the version: 4 gives 1,
    // 5 gives 2, while 3 and 7 are still accepted with 0. A Book line has to agree through its
    // 13th byte, the space after #, so its first 12 bytes are refused. With 9 bytes there is no
    // digit to read and the check ends before it writes.
    RunCases(CheckFrameMakerMif, {
        {"MIFFile 3", Bytes("<MIFFile 3.00> # Generated"), {42, 0}},
        {"MIFFile 4", Bytes("<MIFFile 4.00> # Generated"), {42, 1}},
        {"MIFFile 5", Bytes("<MIFFile 5.00> # Generated"), {42, 2}},
        {"MIFFile 7", Bytes("<MIFFile 7.00> # Generated"), {42, 0}},
        {"byte 0 is not tested", Bytes("XMIFFile 4.00>"), {42, 1}},
        {"MIFFile 5 in exactly 10 bytes", Bytes("<MIFFile 5"), {42, 2}},
        {"9 bytes", Bytes("<MIFFile "), {0, kUntouched}},
        {"mifFile", Bytes("<mifFile 4.00>"), {0, 0}},
        {"Book 4.0", Bytes("<Book 4.0> # Generated"), {42, 1}},
        {"Book 5.0", Bytes("<Book 5.0> # Generated"), {42, 2}},
        {"Book 5.5 as the whole 13-byte header", Bytes("<Book 5.5> # "), {42, 2}},
        {"Book 6.0", Bytes("<Book 6.0> # Generated"), {0, 0}},
        {"first 12 bytes of Book 4.0", Bytes("<Book 4.0> #"), {0, 0}},
        {"Book 4.0 without the space after #", Bytes("<Book 4.0> #x"), {0, 0}},
    });
}

TEST(FrameMakerMif, WritesZeroAfterTheLengthTestWhateverTheOutcome) {
    // The slot is preset to 5, so a 0 afterwards proves a write. The refused plain text ends at 0
    // too, because the write depends on the length and not on a match.
    EXPECT_EQ(RunCheck(CheckFrameMakerMif, Bytes("<MIFFile 7.00>"), {.versionBefore = 5}), (Result{42, 0}));
    EXPECT_EQ(RunCheck(CheckFrameMakerMif, Bytes("plain text here"), {.versionBefore = 5}), (Result{0, 0}));
    // Nine bytes are one short of the ten needed, so the preset 5 must survive.
    EXPECT_EQ(RunCheck(CheckFrameMakerMif, Bytes("<Book 4.0"), {.versionBefore = 5}), (Result{0, 5}));
}

// ---------------------------------------------------- Xerox XIF, Interpress

TEST(XeroxXif, XifAndInterpress) {
    // Two formats share this recogniser, so it can answer 103 or 616. Byte 1 is free (00 and FF
    // both pass), and the letters at 2 to 4 pass as "mDi" as well as "MDI", but the slash at 5 is
    // required. The Interpress text is case sensitive and needs all 17 bytes. Refusals expect 0
    // rather than kUntouched, since the slot is written even for an empty header.
    RunCases(CheckXeroxXif, {
        {"8F 00 m D i /", Bytes({0x8F, 0x00, 0x6D, 0x44, 0x69, 0x2F}), {103, 0}},
        {"8F, any byte, MDI/", Bytes({0x8F, 0xFF}).at(2, "MDI/1.0"), {103, 0}},
        {"8F 00 MDI without the slash in 5 bytes", Bytes({0x8F, 0x00, 'M', 'D', 'I'}), {0, 0}},
        {"8F 00 MDI\\", Bytes({0x8F, 0x00}).at(2, "MDI\\"), {0, 0}},
        {"8E 00 MDI/", Bytes({0x8E, 0x00}).at(2, "MDI/"), {0, 0}},
        {"Interpress/Xerox/ and a version", Bytes("Interpress/Xerox/3.0 "), {616, 4}},
        {"Interpress/Xerox/ as the whole header", Bytes("Interpress/Xerox/"), {616, 4}},
        {"first 16 bytes of Interpress/Xerox/", Bytes("Interpress/Xerox"), {0, 0}},
        {"interpress/Xerox/", Bytes("interpress/Xerox/3.0 "), {0, 0}},
        {"empty header: the slot is written all the same", Bytes(), {0, 0}},
    });
}

// ---------------------------------------------------------- OfficePower

TEST(OfficePower, VersionStringAfterAnEscape) {
    // The version text is looked for at two fixed places, and each needs just enough bytes to hold
    // it: "6.0" at 3 needs 3 + 3 = 6 bytes, "7.0" at 8 needs 8 + 3 = 11. The literals are split
    // after \x1B because a hex escape takes every hex digit that follows, and the "ab" would
    // become part of it.
    RunCases(CheckOfficePower, {
        {"ESC, two bytes, 6.0 as 6 bytes", Bytes("\x1B" "ab6.0"), {102, 0}},
        {"ESC, two bytes, 6. as 5 bytes", Bytes("\x1B" "ab6."), {0, kUntouched}},
        {"ESC, seven bytes, 7.0 as 11 bytes", Bytes("\x1B" "abcdefg7.0"), {102, 1}},
        {"ESC, seven bytes, 7. as 10 bytes", Bytes("\x1B" "abcdefg7."), {0, kUntouched}},
        {"6.1 at 3 and no 7.0 at 8", Bytes("\x1B" "ab6.1defg7.1"), {0, kUntouched}},
        {"6.0 at 3 wins over 7.0 at 8", Bytes("\x1B" "ab6.0ef7.0"), {102, 0}},
        {"no escape at 0", Bytes("xab6.0"), {0, kUntouched}},
        {"empty", Bytes(), {0, kUntouched}},
    });
}

// -------------------------------------------------------------- Uniplex

std::string Ruler(int dots) { return std::string("L").append(static_cast<std::size_t>(dots), '.').append("TR"); }
// With 25 dots the ruler is four above the 21 that suffice, so a case that adds one byte to it
// fails because of that byte and not because of the dot count.
const std::string kRuler = Ruler(25);
const std::string kTenDots(10, '.');

// Puts the text at byte 0, so a position in the string is also the position in the header.
Bytes Text(const std::string& text) { return Bytes().at(0, text); }

TEST(Uniplex, RulerLinesByLineEnd) {
    // A ruler counts only if its line is read in line mode, and an LF is what starts that mode.
    // After the ten dots the LF is used up as the end of the line just read, so the ruler behind
    // it is walked over. With CR LF the line ends at the CR, and the LF is still there to start
    // the next one. Text with CR alone has no LF, so a ruler on its second line stays unread.
    RunCases(CheckUniplex, {
        {"ruler as the first LF line, then text", Text(kRuler + "\nordinary text\n"), {101, 0}},
        {"ruler alone, no line end", Text(kRuler), {101, 0}},
        {"ruler after an abandoned first line", Text("Some text\n" + kRuler + "\nmore\n"), {101, 0}},
        {"ruler after a line of ten dots read to its LF is walked over",
         Text(kTenDots + "\n" + kRuler + "\nmore text\n"), {0, 0}},
        {"CR LF: the line after the ten dots is read", Text(kTenDots + "\r\n" + kRuler + "\r\nmore text\r\n"),
         {101, 0}},
        {"CR alone: a ruler on the second line is never read", Text("Some text\r" + kRuler + "\rmore\r"), {0, 0}},
        {"CR alone after ten dots", Text(kTenDots + "\r" + kRuler + "\rmore\r"), {0, 0}},
        {"a leading LF starts line mode at byte 1", Text("\n" + kRuler + "\nx"), {101, 0}},
    });
}

TEST(Uniplex, WhatMakesARulerLine) {
    // The limit lies between 20 and 21 dots, and a capital L must be present. Apart from the
    // 20-dot row, each refused row has 25 dots, so the byte named in its label is the cause. The
    // row with a space splits them as 12 + 13 to keep that total.
    RunCases(CheckUniplex, {
        {"20 dots", Text(Ruler(20) + "\nx"), {0, 0}},
        {"21 dots", Text(Ruler(21) + "\nx"), {101, 0}},
        {"a space in the ruler", Text(std::string("L").append(12, '.').append(" ").append(13, '.').append("TR\nx")), {0, 0}},
        {"no L", Text(std::string("#").append(25, '.').append("TR\nx")), {0, 0}},
        {"a small l is bad", Text(std::string("l").append(25, '.').append("TR\nx")), {0, 0}},
        {"every neutral mark", Text("#ACHIJMRTac|L" + std::string(21, '.') + "\nx"), {101, 0}},
        {"a } is bad", Text(kRuler + "}\nx"), {0, 0}},
        {"a high byte is bad", Text(kRuler + "\x80\nx"), {0, 0}},
        {"a digit is bad", Text(kRuler + "5\nx"), {0, 0}},
    });
}

TEST(Uniplex, StrayControlsCountOnlyWhereOuterModeLooks) {
    // A match is not final until the scan ends: a stray control byte in a later walked line takes
    // it back. In ".\x01." the dot behind the 01 matters, because line mode stops on that dot and
    // the LF after it can still start the ruler line. The "x" in the last row keeps the 01 from
    // being the last byte, which is not examined.
    RunCases(CheckUniplex, {
        {"a later walked line with 01 undoes a match", Text(kRuler + "\ntext \x01 here\nmore\n"), {0, 0}},
        {"a TAB in a walked line", Text("Some\ttext\n" + kRuler + "\nx"), {0, 0}},
        {"a control byte at 0", Text("\x02" + kRuler + "\nx"), {0, 0}},
        {"a control byte that line mode classifies only makes its line bad",
         Text("Text\n.\x01.\n" + kRuler + "\nend"), {101, 0}},
        {"the last byte is never looked at", Text(kRuler + "\x01"), {101, 0}},
        {"nor by outer mode walking a line", Text(kRuler + "\ntext\x01"), {101, 0}},
        {"a control byte just before the last byte is", Text(kRuler + "\n\x01x"), {0, 0}},
    });
}

// In "ab" the a is neutral and the b is bad, so line mode stops on the LF and the ruler is missed.
// In "abc" it stops on the c, outer mode then meets the LF, and the ruler is read.
TEST(Uniplex, ALineAbandonedAtItsLastByteHidesTheNextLine) {
    // Line mode stops on the byte after the first bad one; when that byte is
    // the LF, the LF is passed over and outer mode walks the next line.
    RunCases(CheckUniplex, {
        {"bad byte directly before the LF", Text("Text\nab\n" + kRuler + "\nend"), {0, 0}},
        {"bad byte two before the LF", Text("Text\nabc\n" + kRuler + "\nend"), {101, 0}},
    });
}

TEST(Uniplex, WritesZeroWhateverTheOutcome) {
    // Headers too short to hold a ruler still get a 0 in the slot, so callers cannot take an
    // unchanged slot as the sign of a refusal here.
    RunCases(CheckUniplex, {
        {"empty", Bytes(), {0, 0}},
        {"one byte", Bytes("."), {0, 0}},
        {"two bytes", Bytes("L."), {0, 0}},
    });
}

// ----------------------------------------------- CEO Write, MT2, WiziWord

TEST(CeoWrite, DotStarStarHeader) {
    // Nine bytes are needed although the pattern covers eight. Byte 4 may vary, as 32 and 39 show.
    // The 1F 1F row has only byte 6 wrong and the 1E 1E row only byte 7, so each of the two must
    // be tested by itself.
    RunCases(CheckCeoWrite, {
        {"2E 2A 2A 20 32 20 1E 1F and a ninth byte", Bytes({0x2E, 0x2A, 0x2A, 0x20, 0x32, 0x20, 0x1E, 0x1F, 0x41}),
         {104, 0}},
        {"39 at byte 4", Bytes({0x2E, 0x2A, 0x2A, 0x20, 0x39, 0x20, 0x1E, 0x1F, 0x41}), {104, 0}},
        {"the eight bytes alone", Bytes({0x2E, 0x2A, 0x2A, 0x20, 0x32, 0x20, 0x1E, 0x1F}), {0, kUntouched}},
        {"21 at byte 5", Bytes({0x2E, 0x2A, 0x2A, 0x20, 0x32, 0x21, 0x1E, 0x1F, 0x41}), {0, kUntouched}},
        {"1F 1E at bytes 6-7", Bytes({0x2E, 0x2A, 0x2A, 0x20, 0x32, 0x20, 0x1F, 0x1E, 0x41}), {0, kUntouched}},
        {"1F 1F at bytes 6-7", Bytes({0x2E, 0x2A, 0x2A, 0x20, 0x32, 0x20, 0x1F, 0x1F, 0x41}), {0, kUntouched}},
        {"1E 1E at bytes 6-7", Bytes({0x2E, 0x2A, 0x2A, 0x20, 0x32, 0x20, 0x1E, 0x1E, 0x41}), {0, kUntouched}},
        {".*  ", Bytes({0x2E, 0x2A, 0x20, 0x20, 0x32, 0x20, 0x1E, 0x1F, 0x41}), {0, kUntouched}},
    });
}

TEST(Mt2Header, EightyMt2InAtLeast160Bytes) {
    // The signature fills four bytes, but the header must have 160; the two padded lengths sit on
    // either side of that limit.
    RunCases(CheckMt2Header, {
        {"160 bytes", Bytes("\x80" "MT2").padded(160), {105, 0}},
        {"159 bytes", Bytes("\x80" "MT2").padded(159), {0, kUntouched}},
        {"81 MT2", Bytes("\x81" "MT2").padded(160), {0, kUntouched}},
        {"80 mt2", Bytes("\x80" "mt2").padded(160), {0, kUntouched}},
    });
}

TEST(WiziWord, EscapeXvAndTheNameAtByte6) {
    // ESC, "xv", three free bytes and the eight-letter name make 3 + 3 + 8 = 14 bytes. The row
    // with 00 at byte 3 can match only if Bytes keeps the literal beyond its first NUL.
    RunCases(CheckWiziWord, {
        {"14 bytes", Bytes("\x1B" "xvabcWiziWord"), {47, 0}},
        {"other free bytes", Bytes("\x1B" "xv\x00\xFF\x01WiziWord and more"), {47, 0}},
        {"13 bytes", Bytes("\x1B" "xvabcWiziWor"), {0, kUntouched}},
        {"wiziword", Bytes("\x1B" "xvabcwiziword"), {0, kUntouched}},
        {"ESC Xv", Bytes("\x1B" "XvabcWiziWord"), {0, kUntouched}},
        {"ESC xV", Bytes("\x1B" "xVabcWiziWord"), {0, kUntouched}},
        {"no ESC", Bytes("\x1A" "xvabcWiziWord"), {0, kUntouched}},
        {"the name one byte late", Bytes("\x1B" "xvabcdWiziWord"), {0, kUntouched}},
    });
}

// ------------------------------------------------------------------- PDF

TEST(Pdf, PercentPdfAtByteZero) {
    // Four bytes are enough and no version is read: the slot is 0 with or without "-1.4" behind
    // the signature.
    RunCases(CheckPdf, {
        {"%PDF as the whole header", Bytes("%PDF"), {107, 0}},
        {"%PDF-1.4", Bytes("%PDF-1.4\n"), {107, 0}},
        {"%PD", Bytes("%PD"), {0, kUntouched}},
        {"%pdf", Bytes("%pdf-1.4\n"), {0, kUntouched}},
        {"a space first", Bytes(" %PDF-1.4\n"), {0, kUntouched}},
    });
}

// ------------------------------------------------- through the dispatcher

TEST(OfficePublishingHints, EachHintRunsItsRecogniserFirst) {
    // A hint names the recogniser to run first, not the answer: hint 103 is expected to return 616
    // with version 4 for an Interpress header.
    const struct {
        std::int32_t hint;
        Bytes bytes;
        Result expected;
    } cases[] = {
        {42, Bytes("<MIFFile 5.00> # Generated"), {42, 2}},
        {101, Text(kRuler + "\nordinary text\n"), {101, 0}},
        {102, Bytes("\x1B" "abcdefg7.0 text"), {102, 1}},
        {103, Bytes("Interpress/Xerox/3.0 "), {616, 4}},
        {104, Bytes({0x2E, 0x2A, 0x2A, 0x20, 0x32, 0x20, 0x1E, 0x1F, 0x41}), {104, 0}},
        {105, Bytes("\x80" "MT2").padded(160), {105, 0}},
    };
    // EXPECT_EQ lets the loop go on after a failure, and the printed hint tells which row failed.
    for (const auto& c : cases) EXPECT_EQ(Identify(c.bytes, c.hint), c.expected) << "hint " << c.hint;
}

// --------------------------------------------------------- real files

// PDF files from the shared corpus (FILES.tsv names their origin), from
// PDF 1.2 to a "%PDF-1.8" header, with CR and LF after the version.
class PdfRealFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(PdfRealFiles, IsPdfThroughBothEntryPoints) {
    // The first 4096 bytes, as the file entry point reads them.
    const std::optional<Bytes> header = ReadCorpus(GetParam(), kFileHeader);
    // The skip returns from the test, so the optional is not dereferenced below when it is empty.
    if (!header) GTEST_SKIP() << GetParam() << " is not in the corpus";
    EXPECT_EQ(RunCheck(CheckPdf, *header), (Result{107, 0}));
    // Without a hint, the block must also get past the recognisers that are tried before PDF.
    EXPECT_EQ(Identify(*header), (Result{107, 0})) << "as a block";
    EXPECT_EQ(IdentifyPath(CorpusPath(GetParam())), (Result{107, 0})) << "by path";
}

// Each name becomes a test of its own, so a missing file skips that one and leaves the others
// running.
INSTANTIATE_TEST_SUITE_P(Corpus, PdfRealFiles,
                         ::testing::Values("c059_032270.pdf", "c061_020806.pdf", "c063_033689.pdf", "c065_text_only_pdfa1b.pdf",
                                           "c067_pdf-17-header18.pdf", "c069_hello_world.pdf",
                                           "c071_magika_test.pdf"));

TEST(FrameMakerMifRealFiles, BinaryMakerFileIsNotMif) {
    // A FrameMaker binary document opens "<MakerFile 5.5"; only the MIF text
    // form carries "MIFFile" at byte 1.
    const std::optional<Bytes> header = ReadCorpus("c041_testMIF.mif", kFileHeader);
    if (!header) GTEST_SKIP() << "c041_testMIF.mif is not in the corpus";
    // The slot is expected to be 0 and not kUntouched, because this header is long enough to pass
    // the length test.
    EXPECT_EQ(RunCheck(CheckFrameMakerMif, *header), (Result{0, 0}));
}

}  // namespace
}  // namespace plx::test
