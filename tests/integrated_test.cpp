// SPDX-License-Identifier: BSD-2-Clause
// Samna Word, Framework, Q&A, Enable, the 00040004 and BOBO headers,
// Digital DX and Digital WPS-PLUS.
#include <gtest/gtest.h>

#include <vector>

#include "recognisers/recognisers.h"
#include "support/cases.h"
#include "support/recognise.h"

namespace plx::test {
namespace {

// Changing byte 0, 1, 4 or 5 alone loses the match, but byte 4 may be 10 or 03, and 04 is refused.
// The base is const, so each variant edits a copy and the cases stay independent.
TEST(SamnaWord, Cases) {
    // Ten bytes is the shortest length accepted, so the 9-byte case sits just below the limit. The
    // EE filler shows that the tail need not be zero.
    const Bytes samna = Bytes({0x1A, 'S', 0x77, 0x88, 0x10, 0x00}).padded(10, 0xEE);
    RunCases(CheckSamnaWord, {
        {"byte 4 = 10", samna, {22, 0}},
        {"byte 4 = 03", Bytes(samna).byte(4, 0x03), {22, 0}},
        {"byte 4 = 04", Bytes(samna).byte(4, 0x04), kNoMatch},
        {"byte 5 = 01", Bytes(samna).byte(5, 0x01), kNoMatch},
        {"small s", Bytes(samna).byte(1, 's'), kNoMatch},
        {"byte 0 = 1B", Bytes(samna).byte(0, 0x1B), kNoMatch},
        {"9 bytes", Bytes(samna).resized(9), kNoMatch},
    });
}

// The word at 12 must exceed 200 and the word at 24 must be at least 2. Both are unsigned: FFFF
// and 8000 would be negative as signed words, yet they match. Storing 0100 at 24 writes 00 01,
// which is 256 in little-endian order but 1, a refusal, if the bytes were read the other way
// round.
TEST(Framework, Cases) {
    const Bytes framework = Bytes().at(6, {0xED, 0xFB}).le16(12, 0x00C9).le16(24, 2).padded(40);
    RunCases(CheckFramework, {
        {"201 and 2", framework, {29, 0}},
        {"large words", Bytes(framework).le16(12, 0xFFFF).le16(24, 0x8000), {29, 0}},
        {"word at 12 = 200", Bytes(framework).le16(12, 0x00C8), kNoMatch},
        {"high byte alone counts", Bytes(framework).le16(12, 0x0100), {29, 0}},
        {"word at 24 = 1", Bytes(framework).le16(24, 0x0001), kNoMatch},
        {"word at 24 = 0x0100 (little-endian)", Bytes(framework).le16(24, 0x0100), {29, 0}},
        {"FB ED swapped", Bytes(framework).at(6, {0xFB, 0xED}), kNoMatch},
        {"39 bytes", Bytes(framework).resized(39), kNoMatch},
    });
}

// Bytes 2 and 3 are judged as a pair: WP, TX and WX pass, while WQ and XP fail although their
// letters occur in accepted pairs or positions. Byte 35 never refuses here; 04 gives version 1 and
// 05 gives version 0.
TEST(QAndA, Cases) {
    const Bytes qa = Bytes("TBWP\0").byte(26, 0x1A).padded(40);
    RunCases(CheckQAndA, {
        {"TBWP", qa, {23, 0}},
        {"TBWP, 04 at 35", Bytes(qa).byte(35, 0x04), {23, 1}},
        {"TBWP, 05 at 35", Bytes(qa).byte(35, 0x05), {23, 0}},
        {"TBTX", Bytes(qa).at(2, "TX"), {23, 0}},
        {"TBWX", Bytes(qa).at(2, "WX"), {23, 0}},
        {"TBWQ", Bytes(qa).byte(3, 'Q'), kNoMatch},
        {"TBXP", Bytes(qa).byte(2, 'X'), kNoMatch},
        {"byte 4 not NUL", Bytes(qa).byte(4, ' '), kNoMatch},
        {"no end-of-file mark at 26", Bytes(qa).byte(26, 0x1B), kNoMatch},
        {"39 bytes", Bytes(qa).resized(39), kNoMatch},
    });
}

// Byte 5 is a range with both ends included, 10 to 30, so 0F and 31 are the nearest refusals. For
// byte 0 the accepted values 01, 80 and 81 have the lowest or highest bit set, and 7E has neither.
TEST(Enable, Cases) {
    const Bytes enable = Bytes({0x01, 0xCD, 0xAB, 0x00, 0x00, 0x20}).padded(10);
    RunCases(CheckEnable, {
        {"byte 0 = 01", enable, {28, 0}},
        {"byte 0 = 80", Bytes(enable).byte(0, 0x80), {28, 0}},
        {"byte 0 = 81", Bytes(enable).byte(0, 0x81), {28, 0}},
        {"byte 0 = 7E", Bytes(enable).byte(0, 0x7E), kNoMatch},
        {"byte 5 = 0F", Bytes(enable).byte(5, 0x0F), kNoMatch},
        {"byte 5 = 10", Bytes(enable).byte(5, 0x10), {28, 0}},
        {"byte 5 = 30", Bytes(enable).byte(5, 0x30), {28, 0}},
        {"byte 5 = 31", Bytes(enable).byte(5, 0x31), kNoMatch},
        {"AB CD swapped", Bytes(enable).at(1, {0xAB, 0xCD}), kNoMatch},
        {"9 bytes", Bytes(enable).resized(9), kNoMatch},
    });
}

// All four header bytes fit in a much shorter buffer, but 511 bytes are refused. The FF filler
// shows that the remaining 508 bytes need not be zero.
TEST(Header00040004, Cases) {
    const Bytes header = Bytes("\x00\x04\x00\x04").padded(512, 0xFF);
    RunCases(Check00040004Header, {
        {"512 bytes", header, {56, 0}},
        {"511 bytes", Bytes(header).resized(511), kNoMatch},
        {"00 04 00 05", Bytes(header).byte(3, 0x05), kNoMatch},
        {"04 00 04 00", Bytes("\x04\x00\x04\x00").padded(512), kNoMatch},
    });
}

TEST(BoboHeader, Cases) {
    // Byte 0 selects the version and the rule for byte 3: 02 gives version 0 and needs 03 there,
    // 04 gives version 1 and takes CC as well as 03. The tested pattern ends at byte 8, yet 9
    // bytes are not enough.
    RunCases(CheckBoboHeader, {
        {"02 .. .. 03 BOBO 00", Bytes({0x02, 0xAA, 0xBB, 0x03}).at(4, "BOBO\0").padded(10), {57, 0}},
        {"02 .. .. 04 BOBO 00", Bytes({0x02, 0xAA, 0xBB, 0x04}).at(4, "BOBO\0").padded(10), kNoMatch},
        {"04 .. .. .. BOBO 00", Bytes({0x04, 0xAA, 0xBB, 0xCC}).at(4, "BOBO\0").padded(10), {57, 1}},
        {"04 .. .. 03 BOBO 00", Bytes({0x04, 0xAA, 0xBB, 0x03}).at(4, "BOBO\0").padded(10), {57, 1}},
        {"04 .. .. .. BOBO 01", Bytes({0x04, 0xAA, 0xBB, 0xCC}).at(4, "BOBO\x01").padded(10), kNoMatch},
        {"02 .. .. 03 BOBO 01", Bytes({0x02, 0xAA, 0xBB, 0x03}).at(4, "BOBO\x01").padded(10), kNoMatch},
        {"03 .. .. 03 BOBO 00", Bytes({0x03, 0xAA, 0xBB, 0x03}).at(4, "BOBO\0").padded(10), kNoMatch},
        {"small letters", Bytes({0x04, 0xAA, 0xBB, 0xCC}).at(4, "bobo\0").padded(10), kNoMatch},
        {"9 bytes", Bytes({0x04, 0xAA, 0xBB, 0xCC}).at(4, "BOBO\0").padded(9), kNoMatch},
    });
}

TEST(DigitalDx, Cases) {
    // Bytes 0, 1, 3 and 7 are free.
    const Bytes dx = Bytes("\x01\x02_\x03_ _\x04___").padded(20, 0x99);
    RunCases(CheckDigitalDx, {
        {"underscores and a space", dx, {30, 0}},
        {"all underscores but 5", Bytes("___________").at(5, " ").padded(20), {30, 0}},
        {"space at 5 missing", Bytes(dx).byte(5, '_'), kNoMatch},
        {"19 bytes", Bytes(dx).resized(19), kNoMatch},
    });
    // Replaces one required underscore at a time, so a recogniser that skipped a position would
    // fail here, and the streamed offset tells which one.
    for (std::size_t offset : {2u, 4u, 6u, 8u, 9u, 10u}) {
        EXPECT_EQ(RunCheck(CheckDigitalDx, Bytes(dx).byte(offset, '-')), kNoMatch) << offset;
    }
}

TEST(DigitalWpsPlus, Cases) {
    const Bytes wps = Bytes("HB\xD1\x07").padded(20);
    RunCases(CheckDigitalWpsPlus, {
        {"HB D1 07", wps, {45, 0}},
        {"HB D1 08", Bytes(wps).byte(3, 0x08), kNoMatch},
        {"hb D1 07", Bytes(wps).at(0, "hb"), kNoMatch},
        {"19 bytes", Bytes(wps).resized(19), kNoMatch},
    });
}

// Q&A (early in the probe order) and Framework test disjoint bytes, so one
// header can satisfy both: without a hint Q&A takes it, hint 29 gives it
// to Framework.
TEST(IntegratedOrder, QAndAComesBeforeFrameworkUnlessFrameworkIsHinted) {
    // The word at 24 fills bytes 24 and 25, leaving 26 for the 1A that Q&A needs. The values 300
    // and 5 clear Framework's limits of 200 and 1.
    const Bytes both = Bytes("TBWP\0").at(6, {0xED, 0xFB}).le16(12, 300).le16(24, 5).byte(26, 0x1A).padded(64);
    // Proves first that Framework accepts these bytes by itself; otherwise the next check would
    // say nothing about order. The parentheses keep the macro from splitting its argument at the
    // comma inside the braces.
    EXPECT_EQ(RunCheck(CheckFramework, both), (Result{29, 0}));
    EXPECT_EQ(Identify(both, 0), (Result{23, 0}));
    EXPECT_EQ(Identify(both, 29), (Result{29, 0}));
}

// A sample passes only if no recogniser probed before its own claims it, so this fails when a new
// or moved recogniser takes one of these headers.
TEST(IntegratedOrder, EachRecogniserIsReachedInTheProbeOrder) {
    const std::vector<Case> cases = {
        {"Samna Word", Bytes({0x1A, 'S', 0, 0, 0x03, 0x00}).padded(10, 'x'), {22, 0}},
        {"Enable", Bytes({0x81, 0xCD, 0xAB, 0, 0, 0x10}).padded(10), {28, 0}},
        {"Digital DX", Bytes("ab_c_ _d___").padded(20, 'x'), {30, 0}},
        {"Digital WPS-PLUS", Bytes("HB\xD1\x07").padded(20), {45, 0}},
        {"00 04 00 04", Bytes("\x00\x04\x00\x04").padded(512), {56, 0}},
        {"BOBO", Bytes({0x04, 1, 2, 3}).at(4, "BOBO\0").padded(10), {57, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Identify(c.bytes), c.expected) << c.why;
    }
}

}  // namespace
}  // namespace plx::test
