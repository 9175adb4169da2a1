// SPDX-License-Identifier: BSD-2-Clause
// Metafile and vector recognisers: fixed signatures, the CGM element walk
// and the HP-GL command scan, and real metafiles.
#include <gtest/gtest.h>

#include <string>

#include "recognisers/recognisers.h"
#include "support/cases.h"
#include "support/corpus.h"
#include "support/recognise.h"

namespace plx::test {
namespace {

// ---- Fixed signatures ------------------------------------------------------

TEST(MetafileSignatures, WmfAndPict) {
    // A picture: size word and frame, then the version opcode.
    const Bytes v1 = Bytes().at(10, "\x11\x01").padded(16);
    const Bytes v2 = Bytes().at(10, "\x00\x11\x02\xFF\x0C\x00");
    RunCases({
        {"placeable key in 4 bytes", CheckWmf, Bytes("\xD7\xCD\xC6\x9A"), {610, 0}},
        {"placeable key, 3 bytes", CheckWmf, Bytes("\xD7\xCD\xC6"), kNoMatch},
        {"standard header, version 0300", CheckWmf, Bytes("\x01\x00\x09\x00\x00\x03"), {610, 1}},
        {"standard header, version 0100", CheckWmf, Bytes("\x01\x00\x09\x00\x00\x01"), {610, 1}},
        {"standard header, version 0200", CheckWmf, Bytes("\x01\x00\x09\x00\x00\x02"), kNoMatch},
        {"standard header, type 2", CheckWmf, Bytes("\x02\x00\x09\x00\x00\x03"), kNoMatch},
        {"standard header in 5 bytes", CheckWmf, Bytes("\x01\x00\x09\x00\x00"), kNoMatch},
        {"header size 10 words", CheckWmf, Bytes("\x01\x00\x0A\x00\x00\x03"), kNoMatch},
        {"version 0103", CheckWmf, Bytes("\x01\x00\x09\x00\x01\x03"), kNoMatch},
        {"PICT 1, no preamble", CheckPict, v1, {602, 1}},
        {"PICT 2, no preamble", CheckPict, v2, {602, 1}},
        {"PICT in 15 bytes", CheckPict, Bytes(v2).resized(15), kNoMatch},
        {"PICT 2, header opcode 0C01", CheckPict, Bytes(v2).byte(15, 0x01), kNoMatch},
        {"PICT 2 without its zero byte", CheckPict, Bytes(v2).byte(10, 0x01), kNoMatch},
        {"PICT 1 behind the preamble", CheckPict, Bytes().at(522, "\x11\x01").padded(530), {602, 0}},
        {"PICT 2 behind the preamble", CheckPict, Bytes().at(522, "\x00\x11\x02\xFF\x0C\x00").padded(530),
         {602, 0}},
        // 529 bytes: the preamble form is not looked at, only byte 10.
        {"preamble form in 529 bytes", CheckPict, Bytes().at(522, "\x11\x01").padded(529), kNoMatch},
        {"bare form in 529 bytes", CheckPict, Bytes(v1).padded(529), {602, 1}},
        {"bare form in 530 bytes", CheckPict, Bytes(v1).padded(530), {602, 1}},
        {"both forms: preamble wins", CheckPict, Bytes(v1).at(522, "\x11\x01").padded(530), {602, 0}},
    });
}

TEST(MetafileSignatures, EpsClipboardRgipAndAmiDraw) {
    const Bytes clipboard = Bytes("\x50\xC3").le16(2, 1).le16(4, 2).padded(31);
    const Bytes sdw = Bytes("SM\x02\x01").padded(10);
    RunCases({
        {"EPS preview", CheckEpsPreview, Bytes("\xC5\xD0\xD3\xC6").padded(30), {503, 0}},
        {"EPS preview in 29 bytes", CheckEpsPreview, Bytes("\xC5\xD0\xD3\xC6").padded(29), kNoMatch},
        {"EPS key big-endian", CheckEpsPreview, Bytes("\xC6\xD3\xD0\xC5").padded(30), kNoMatch},
        {"clipboard", CheckClipboard, clipboard, {605, 0}},
        {"clipboard in 30 bytes", CheckClipboard, Bytes(clipboard).resized(30), kNoMatch},
        {"clipboard, format count 0", CheckClipboard, Bytes(clipboard).le16(2, 0), kNoMatch},
        {"clipboard, count in the high byte", CheckClipboard, Bytes(clipboard).le16(2, 0x0100), {605, 0}},
        {"clipboard, format id 0", CheckClipboard, Bytes(clipboard).le16(4, 0), kNoMatch},
        {"clipboard, id in the high byte", CheckClipboard, Bytes(clipboard).le16(4, 0x0100), {605, 0}},
        {"clipboard NT id C351", CheckClipboard, Bytes(clipboard).byte(0, 0x51), kNoMatch},
        {"%RGIP_METAFILE", CheckRgipMetafile, Bytes("%RGIP_METAFILE"), {613, 0}},
        {"%RGIP_METAFIL", CheckRgipMetafile, Bytes("%RGIP_METAFIL"), kNoMatch},
        {"%RGIP_METAFILX", CheckRgipMetafile, Bytes("%RGIP_METAFILX"), kNoMatch},
        {"%rgip_metafile", CheckRgipMetafile, Bytes("%rgip_metafile"), kNoMatch},
        {"SM 02 01", CheckAmiDrawSdw, sdw, {614, kUntouched}},
        {"SM 00 01", CheckAmiDrawSdw, Bytes(sdw).byte(2, 0x00), {614, kUntouched}},
        {"SM 01 01", CheckAmiDrawSdw, Bytes(sdw).byte(2, 0x01), kNoMatch},
        {"SM 02 02", CheckAmiDrawSdw, Bytes(sdw).byte(3, 0x02), kNoMatch},
        {"SM 02 01 in 9 bytes", CheckAmiDrawSdw, Bytes(sdw).resized(9), kNoMatch},
    });
}

// ---- CGM ---------------------------------------------------------------------

// Writes binary CGM elements one after the other. Parameter bytes are 55,
// so that a header read in the middle of them (class 5, id 42) is invalid.
class Cgm {
public:
    // Short form: parameter length 0 to 30, padded to an even count.
    Cgm& element(std::uint32_t cls, std::uint32_t id, std::uint32_t params) {
        bytes_.be16(at_, (cls << 12) | (id << 5) | params);
        return parameters(at_ + 2, params);
    }
    // Long form: length 31 in the header, then the length word.
    Cgm& longElement(std::uint32_t cls, std::uint32_t id, std::uint32_t params, bool partitioned = false) {
        bytes_.be16(at_, (cls << 12) | (id << 5) | 31).be16(at_ + 2, params | (partitioned ? 0x8000 : 0));
        return parameters(at_ + 4, params);
    }
    Cgm& beginMetafile(std::uint32_t params = 2) { return element(0, 1, params); }
    // Metafile descriptor elements (class 1) with two-byte parameters.
    Cgm& descriptors(std::uint32_t count) {
        for (std::uint32_t id = 1; id <= count; ++id) element(1, id, 2);
        return *this;
    }
    Cgm& noOps(std::uint32_t count, std::uint32_t params) {
        for (std::uint32_t i = 0; i < count; ++i) element(0, 0, params);
        return *this;
    }
    // Valid attribute elements up to len, then zeros up to len.
    Bytes validTo(std::size_t len) {
        while (at_ + 4 <= len) element(5, 1, 2);
        return zerosTo(len);
    }
    Bytes zerosTo(std::size_t len) const { return Bytes(bytes_).padded(len).resized(len); }

private:
    Cgm& parameters(std::size_t from, std::uint32_t count) {
        const std::size_t padded = (count + 1) & ~1u;
        bytes_.fill(from, padded, 0x55);  // grows to from even when padded is 0
        at_ = from + padded;
        return *this;
    }
    Bytes bytes_;
    std::size_t at_ = 0;
};

// Codes are 603 with the version slot left alone.
constexpr Result kCgm{603, kUntouched};

TEST(Cgm, BeginMetafileThenSixValidElements) {
    RunCases({
        {"seven elements, valid to the end", CheckCgm, Cgm().beginMetafile().descriptors(6).validTo(200), kCgm},
        {"199 bytes", CheckCgm, Cgm().beginMetafile().descriptors(6).validTo(199), kNoMatch},
        // Each pair of zero bytes is a no-op with an empty parameter list;
        // the fifth empty list ends the walk and refuses the file.
        {"seven elements, then zeros", CheckCgm, Cgm().beginMetafile().descriptors(6).zerosTo(200), kNoMatch},
        {"first element END METAFILE", CheckCgm, Cgm().element(0, 2, 2).descriptors(6).validTo(200), kNoMatch},
        {"first element a descriptor", CheckCgm, Cgm().element(1, 1, 2).descriptors(6).validTo(200), kNoMatch},
        {"long-form BEGIN METAFILE", CheckCgm, Cgm().longElement(0, 1, 40, true).descriptors(6).validTo(200), kCgm},
        // Odd lengths are padded; unpadded, the next header would be read
        // from parameter bytes.
        {"odd short-form length", CheckCgm, Cgm().beginMetafile().element(1, 1, 3).validTo(200), kCgm},
        {"odd long-form length", CheckCgm, Cgm().beginMetafile().longElement(1, 1, 33).validTo(200), kCgm},
    });
}

TEST(Cgm, ElementClassesAndIds) {
    const struct {
        std::uint32_t cls, id;
        bool valid;
    } elements[] = {
        {0, 5, true},  {0, 6, false}, {1, 15, true}, {1, 16, false}, {1, 0, false}, {2, 7, true},
        {2, 8, false}, {3, 6, true},  {3, 7, false}, {4, 19, true},  {4, 20, false}, {5, 35, true},
        {5, 36, false}, {6, 1, true}, {6, 2, false}, {7, 2, true},   {7, 3, false},  {8, 1, false},
        {15, 1, false},
    };
    for (const auto& e : elements) {
        const Bytes bytes = Cgm().beginMetafile().descriptors(2).element(e.cls, e.id, 2).validTo(200);
        EXPECT_EQ(RunCheck(CheckCgm, bytes), e.valid ? kCgm : kNoMatch) << "class " << e.cls << " id " << e.id;
    }
}

TEST(Cgm, EmptyParameterListsAndNoOps) {
    // BEGIN METAFILE's own empty list counts; four empties pass, five end
    // the walk.
    const Bytes fourEmpty = Cgm().beginMetafile(0).element(1, 1, 0).element(1, 2, 0).element(1, 3, 0).validTo(200);
    EXPECT_EQ(RunCheck(CheckCgm, fourEmpty), kCgm);
    const Bytes fiveEmpty =
        Cgm().beginMetafile(0).element(1, 1, 0).element(1, 2, 0).element(1, 3, 0).element(1, 4, 0).validTo(200);
    EXPECT_EQ(RunCheck(CheckCgm, fiveEmpty), kNoMatch);
    // No-ops with parameters are walked without counting, however many:
    // far more than nine headers are read here.
    const Bytes noOps = Cgm().beginMetafile().descriptors(3).noOps(20, 2).descriptors(3).validTo(200);
    EXPECT_EQ(RunCheck(CheckCgm, noOps), kCgm);
}

TEST(Cgm, WalkEndsAtTheTenthCount) {
    // BEGIN METAFILE weighs two: after eight more counted elements the walk
    // ends, and an invalid element behind them is never read.
    EXPECT_EQ(RunCheck(CheckCgm, Cgm().beginMetafile().descriptors(8).element(8, 1, 2).validTo(200)), kCgm);
    EXPECT_EQ(RunCheck(CheckCgm, Cgm().beginMetafile().descriptors(7).element(8, 1, 2).validTo(200)), kNoMatch);
}

TEST(Cgm, WalkReadsAHeaderOnlyWithTenBytesBehindIt) {
    // Elements of 32 bytes: BEGIN METAFILE and five descriptors (count 7)
    // fill bytes 0-191; the sixth descriptor's header is at 192 and is read
    // only when 192 + 10 <= headerLen.
    const Bytes bytes = Cgm().beginMetafile(30).element(1, 1, 30).element(1, 2, 30).element(1, 3, 30)
                            .element(1, 4, 30).element(1, 5, 30).element(1, 6, 30).zerosTo(202);
    EXPECT_EQ(RunCheck(CheckCgm, bytes), kCgm);
    EXPECT_EQ(RunCheck(CheckCgm, Bytes(bytes).resized(201)), kNoMatch);

    // Count 7 when a no-op without parameters ends at 190: in 200 bytes the
    // walk stops there (190 + 10 reaches headerLen); in 201 it goes on and
    // counts the descriptor at 190.
    const Bytes behindNoOp = Cgm().beginMetafile(30).element(1, 1, 30).element(1, 2, 30).element(1, 3, 30)
                                 .element(1, 4, 30).element(1, 5, 26).element(0, 0, 0).element(1, 6, 2).zerosTo(200);
    EXPECT_EQ(RunCheck(CheckCgm, behindNoOp), kNoMatch);
    EXPECT_EQ(RunCheck(CheckCgm, Bytes(behindNoOp).resized(201)), kCgm);
}

// ---- HP-GL -------------------------------------------------------------------

std::string Repeat(const std::string& command, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += command;
    return s;
}

constexpr Result kHpgl{604, kUntouched};

TEST(Hpgl, ScoresMnemonicsTerminatorsAndParameterRuns) {
    RunCases({
        // IN; earns 7; the scan stops once the position reaches
        // headerLen - 5, so 30 bytes hold nine counted commands, 21 six.
        {"IN; x10", CheckHpgl, Bytes().at(0, Repeat("IN;", 10)), kHpgl},
        {"IN; x7", CheckHpgl, Bytes().at(0, Repeat("IN;", 7)), kNoMatch},
        // A small second letter earns one more: 7 commands of 8 = 56.
        {"in; x8", CheckHpgl, Bytes().at(0, Repeat("in;", 8)), kHpgl},
        {"in; x7", CheckHpgl, Bytes().at(0, Repeat("in;", 7)), kNoMatch},
        // Nine bytes after the first parameter byte earn 5 more; eight do not.
        {"PA1000,2000; x5", CheckHpgl, Bytes().at(0, Repeat("PA1000,2000;", 5)), kHpgl},
        {"PA100,2000; x5", CheckHpgl, Bytes().at(0, Repeat("PA100,2000;", 5)), kNoMatch},
        {"SP1; x10", CheckHpgl, Bytes().at(0, Repeat("SP1;", 10)), kHpgl},
        {"line ends between commands", CheckHpgl, Bytes().at(0, Repeat("IN;\r\n", 10)), kHpgl},
        // Digits as mnemonics: 2 bad each, ten bad end the scan.
        {"12; x10", CheckHpgl, Bytes().at(0, Repeat("12;", 10)), kNoMatch},
        // Seven commands read, 7 + 6 x 8 = 55: a match needs more.
        {"IN; then in; x7", CheckHpgl, Bytes().at(0, "IN;" + Repeat("in;", 7)), kNoMatch},
        // 60 points and 8 bad: the scan ends there, before the two bad
        // mnemonic bytes behind.
        {"60 points, then bad", CheckHpgl,
         Bytes().at(0, Repeat("1N;", 8) + "PA1000,2000;" + std::string(8, '\x01')), kHpgl},
        // The first byte is folded before the test: 7B..9A score, 5B..60 do not.
        {"{N; x10", CheckHpgl, Bytes().at(0, Repeat("{N;", 10)), kHpgl},
        {"[N; x10", CheckHpgl, Bytes().at(0, Repeat("[N;", 10)), kNoMatch},
        // A second byte 5B..60 scores 1 and is bad as well: ten bad here.
        {"1N; x5, I[; x5", CheckHpgl, Bytes().at(0, Repeat("1N;", 5) + Repeat("I[;", 5) + "\n\n\n"), kNoMatch},
        {"1N; x5, IZ; x5", CheckHpgl, Bytes().at(0, Repeat("1N;", 5) + Repeat("IZ;", 5) + "\n\n\n"), kHpgl},
        {"5 bytes", CheckHpgl, Bytes("IN;IN"), kNoMatch},
        {"empty", CheckHpgl, Bytes(), kNoMatch},
    });
}

TEST(Hpgl, SpaceSeparatedParametersBeforeALetter) {
    // After "PA 1 " the next mnemonic starts at the space before "PD": the
    // space is a bad mnemonic byte, and the misaligned reading after it
    // brings the bad count to ten. Ended by ";" instead, the same
    // parameters earn 5.
    const std::string prefix = Repeat("1N;", 5);  // 30 points, 5 bad
    EXPECT_EQ(RunCheck(CheckHpgl, Bytes().at(0, prefix + "PA 1 PD;" + Repeat("IN;", 4))), kNoMatch);
    EXPECT_EQ(RunCheck(CheckHpgl, Bytes().at(0, prefix + "PA 1 ;PD;" + Repeat("IN;", 4))), kHpgl);
    EXPECT_EQ(RunCheck(CheckHpgl, Bytes().at(0, Repeat("PA 10,10;PD 20,20;", 4))), kHpgl);
}

TEST(Hpgl, LongRunsAreReadToTheirEnd) {
    // 30 points and 5 bad, then PA (2 points) with a long run behind it.
    const std::string prefix = Repeat("1N;", 5);
    // Spaces: no run (a sixth bad), read on to the ";" (5 points), then two
    // commands: 30 + 2 + 5 + 14 = 51; four commands: 65.
    const std::string spaces(2000, ' ');
    EXPECT_EQ(RunCheck(CheckHpgl, Bytes().at(0, prefix + "PA" + spaces + ";" + Repeat("IN;", 2) + "\n\n\n")), kNoMatch);
    EXPECT_EQ(RunCheck(CheckHpgl, Bytes().at(0, prefix + "PA" + spaces + ";" + Repeat("IN;", 4) + "\n\n\n")), kHpgl);
    // Zeros: one run of 2001 bytes to the ";" (5 and 5 points): 30 + 2 + 10
    // + 14 = 56 with two commands behind, 49 with one.
    const std::string zeros(2000, '\0');
    EXPECT_EQ(RunCheck(CheckHpgl, Bytes().at(0, prefix + "PA" + zeros + ";" + Repeat("IN;", 2) + "\n\n\n")), kHpgl);
    EXPECT_EQ(RunCheck(CheckHpgl, Bytes().at(0, prefix + "PA" + zeros + ";" + Repeat("IN;", 1) + "\n\n\n")), kNoMatch);
    // A run to the end of the bytes earns its 5 and ends the scan: 7 x 7 +
    // 2 + 5 = 56, one command fewer 49.
    EXPECT_EQ(RunCheck(CheckHpgl, Bytes().at(0, Repeat("IN;", 7) + "PA" + zeros)), kHpgl);
    EXPECT_EQ(RunCheck(CheckHpgl, Bytes().at(0, Repeat("IN;", 6) + "PA" + zeros)), kNoMatch);
}

TEST(Hpgl, RunLengthsWhereverTheRunEnds) {
    // 44 points, then PA (2) and n digits: the run is the n - 1 digits
    // behind the first and its end, 5 more past eight bytes. Ended by ";"
    // (5): 51 or 56. The ends fall inside the sixteen bytes from the run's
    // start, on the last of them, just past them and far behind.
    const std::string prefix44 = Repeat("in;", 2) + Repeat("IN;", 4);
    // 49 points: a run to the end of the bytes earns its 5 or nothing: 56
    // or 51, the end a few bytes or many past the run's start.
    const std::string prefix49 = Repeat("IN;", 7);
    const auto digits = [](int n) { return std::string(static_cast<std::size_t>(n), '7'); };
    RunCases({
        {"run of 8 to a ;", CheckHpgl, Bytes().at(0, prefix44 + "PA" + digits(8) + ";\n\n\n"), kNoMatch},
        {"run of 9 to a ;", CheckHpgl, Bytes().at(0, prefix44 + "PA" + digits(9) + ";\n\n\n"), kHpgl},
        {"; the 16th byte of the run", CheckHpgl, Bytes().at(0, prefix44 + "PA" + digits(16) + ";\n\n\n"), kHpgl},
        {"; the 17th byte of the run", CheckHpgl, Bytes().at(0, prefix44 + "PA" + digits(17) + ";\n\n\n"), kHpgl},
        {"; the 80th byte of the run", CheckHpgl, Bytes().at(0, prefix44 + "PA" + digits(80) + ";\n\n\n"), kHpgl},
        {"run of 8 ended by a letter", CheckHpgl, Bytes().at(0, prefix44 + "PA" + digits(8) + "IN;\n\n\n"), kNoMatch},
        {"run of 20 ended by a letter", CheckHpgl, Bytes().at(0, prefix44 + "PA" + digits(20) + "IN;\n\n\n"),
         kHpgl},
        {"run of 8 to the end", CheckHpgl, Bytes().at(0, prefix49 + "PA" + digits(9)), kNoMatch},
        {"run of 9 to the end", CheckHpgl, Bytes().at(0, prefix49 + "PA" + digits(10)), kHpgl},
        {"run of 15 to the end", CheckHpgl, Bytes().at(0, prefix49 + "PA" + digits(16)), kHpgl},
        {"run of 16 to the end", CheckHpgl, Bytes().at(0, prefix49 + "PA" + digits(17)), kHpgl},
        {"run of 100 to the end", CheckHpgl, Bytes().at(0, prefix49 + "PA" + digits(101)), kHpgl},
    });
}

TEST(Hpgl, EndOfBytesEndsTheScanWithTheCountsSoFar) {
    // 59 points and 9 bad after the commands; then six line-end bytes
    // where the next mnemonic would start. Line feeds are skipped to the
    // end; a CR in the last byte is read as the mnemonic byte: a tenth bad.
    const std::string commands = Repeat("1N;", 8) + "1N1234567890;";
    EXPECT_EQ(RunCheck(CheckHpgl, Bytes().at(0, commands + "\n\n\n\n\n\n")), kHpgl);
    EXPECT_EQ(RunCheck(CheckHpgl, Bytes().at(0, commands + "\r\r\r\r\r\r")), kNoMatch);
    EXPECT_EQ(RunCheck(CheckHpgl, Bytes().at(0, commands + "\r\r\r\r\r\n")), kHpgl);
    // A mnemonic in the last two bytes: no first parameter byte, so the scan
    // ends there without a bad count for the missing run.
    EXPECT_EQ(RunCheck(CheckHpgl, Bytes().at(0, commands + "\n\n\n\nIN")), kHpgl);
    // The scan goes on only while the position is below headerLen - 5: the
    // commands end at 37 and the five bytes behind them are not read.
    EXPECT_EQ(RunCheck(CheckHpgl, Bytes().at(0, commands + "12;12")), kHpgl);
    EXPECT_EQ(RunCheck(CheckHpgl, Bytes().at(0, commands + "12;12;")), kNoMatch);
}

// ---- Real files --------------------------------------------------------------

// Files of the shared corpus (FILES.tsv names where each came from). The
// CGM code leaves the version slot alone: 0 comes from a recogniser that
// ran before it.
const CorpusFile kRealFiles[] = {
    {"c224_testWMF.wmf", {610, 0}},
    {"c226_santa.wmf", {610, 0}},
    {"c228_64716_image1.wmf", {610, 0}},
    {"c231_cow.pict", {602, 0}},  // version 2 picture behind a 512-byte preamble
    {"c233_2MANSAW.CGM", {603, 0}},
    {"c235_35MM-CAM.CGM", {603, 0}},
    {"c237_AIR-TERM.CGM", {603, 0}},
    {"c239_AIRCOMPR.CGM", {603, 0}},
    {"c241_AIRWRENC.CGM", {603, 0}},
    {"c243_ARMYKNIF.CGM", {603, 0}},
    {"c245_col_nav.cgm", {603, 0}},
    {"c247_nav1.cgm", {603, 0}},
    {"c249_techdraw.cgm", {603, 0}},
    {"c251_ICN-S1000DBIKE-AAA-DA00000-0-U8025-00504-B-04-1.CGM", {603, 0}},
    {"c253_ICN-S1000DBIKE-AAA-DA00000-0-U8025-00506-A-04-1.CGM", {603, 0}},
    {"c255_ICN-S1000DBIKE-AAA-DA01010-0-U8025-00508-A-04-1.CGM", {603, 0}},
    {"c261_illuCS6_preview.eps", {503, 0}},
    {"c263_fixture.eps", {503, 0}},
};

TEST(MetafileRealFiles, ThroughBothEntryPoints) { ExpectThroughBothEntryPoints(kRealFiles); }

}  // namespace
}  // namespace plx::test
