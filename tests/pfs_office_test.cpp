// SPDX-License-Identifier: BSD-2-Clause
// PFS / First Choice, MultiMate, OfficeWriter, Volkswriter and IBM Writing
// Assistant recognisers, and the code-55 placeholder.
#include <gtest/gtest.h>

#include <string>

#include "recognisers/recognisers.h"
#include "support/cases.h"
#include "support/recognise.h"

namespace plx::test {
namespace {

// ---------------------------------------------------------------- PFS ----

Bytes FirstChoiceDocument(char release, std::uint8_t revision, std::size_t length = 660) {
    // The identifier fills bytes 8 to 17, so the release character falls on 18. The revision at
    // 502 is read for some releases only, and 660 is the shortest length accepted.
    return Bytes().at(8, "\x0C" "GERBILDOC").at(18, std::string(1, release)).byte(502, revision).padded(length);
}

Bytes AtPfsWriteOffset(const Bytes& signature, std::size_t length = 660) {
    // The signatures used here are 11 bytes long and end at 650; the padding behind them serves
    // the length test alone.
    return Bytes().at(640, signature).padded(length);
}

TEST(PfsWrite, FirstChoiceDocumentsAtOffset8) {
    // Releases 3 and 4 fix the version as 5 and 6 whatever byte 502 holds. For a space or release
    // 2 that byte decides: 0 and 2 give version 2, while 3 and FF give version 3.
    RunCases(CheckPfsWrite, {
        {"release 3", FirstChoiceDocument('3', 0), {8, 5}},
        {"release 4", FirstChoiceDocument('4', 0), {8, 6}},
        {"release 3 ignores the byte at 502", FirstChoiceDocument('3', 9), {8, 5}},
        {"plain, revision byte 2", FirstChoiceDocument(' ', 2), {8, 2}},
        {"plain, revision byte 3", FirstChoiceDocument(' ', 3), {8, 3}},
        {"release 2, revision byte 0", FirstChoiceDocument('2', 0), {8, 2}},
        {"release 2, revision byte 0xFF", FirstChoiceDocument('2', 0xFF), {8, 3}},
        {"unknown release 5", FirstChoiceDocument('5', 0), kNoMatch},
        {"small letters", Bytes().at(8, "\x0C" "gerbildoc3").padded(660), kNoMatch},
        {"659 bytes", FirstChoiceDocument('3', 0, 659), kNoMatch},
        {"a First Choice database is no document", Bytes().at(8, "\x0C" "GERBILDB").padded(660), kNoMatch},
    });
}

TEST(PfsWrite, PfsWriteAndTypeSignaturesAtOffset640) {
    // TYPE 2, 3 and 4 give versions 0, 1 and 4, so the version is not the digit itself. WRD PC is
    // accepted with "1." and "2.", but TYPE 3 with "1." is refused. The literals are split after
    // \x04 because the digit behind it would join the hex escape. The IBM signature stands at the
    // same offset but is left to CheckIbmWritingAssistant.
    RunCases(CheckPfsWrite, {
        {"PFS Write 1", AtPfsWriteOffset(Bytes("\x06" "WRD PC" "\x00\x04" "1.")), {8, 0}},
        {"PFS Write 2", AtPfsWriteOffset(Bytes("\x06" "WRD PC" "\x00\x04" "2.")), {8, 0}},
        {"Type 2", AtPfsWriteOffset(Bytes("\x06" "TYPE 2" "\x00\x04" "2.")), {8, 0}},
        {"Type 3", AtPfsWriteOffset(Bytes("\x06" "TYPE 3" "\x00\x04" "2.")), {8, 1}},
        {"Type 4", AtPfsWriteOffset(Bytes("\x06" "TYPE 4" "\x00\x04" "2.")), {8, 4}},
        {"Type 5", AtPfsWriteOffset(Bytes("\x06" "TYPE 5" "\x00\x04" "2.")), kNoMatch},
        {"Type 3 with 1.", AtPfsWriteOffset(Bytes("\x06" "TYPE 3" "\x00\x04" "1.")), kNoMatch},
        {"Type 4 with 2, (last byte at 650)", AtPfsWriteOffset(Bytes("\x06" "TYPE 4" "\x00\x04" "2,")), kNoMatch},
        {"IBM Writing Assistant", AtPfsWriteOffset(Bytes("\x06" "IBM   " "\x00\x04" "1.")), kNoMatch},
        {"signature complete but 659 bytes", AtPfsWriteOffset(Bytes("\x06" "TYPE 4" "\x00\x04" "2."), 659), kNoMatch},
        {"no signature", Bytes().padded(4096), kNoMatch},
    });
}

TEST(PfsWrite, TheDocumentSignatureAt8IsTriedFirst) {
    // Both signatures are valid here: the one at 640 alone would give version 4, so a 5 shows that
    // offset 8 decided.
    const Bytes both = FirstChoiceDocument('3', 0).at(640, "\x06" "TYPE 4" "\x00\x04" "2.");
    EXPECT_EQ(RunCheck(CheckPfsWrite, both), (Result{8, 5}));
}

// ---------------------------------------------------------- MultiMate ----

// Printable identifier, date slashes, block flag 1 at 510, no Advantage
// byte at 420: exactly the 1028 bytes the recogniser needs.
Bytes MultiMate(std::size_t length = 1028) {
    // The eight identifier bytes include 00 and 7F on purpose, as both are allowed beside
    // printable characters. Callers change a single byte of this accepted header, so a refusal can
    // be traced to that byte.
    return Bytes("MMDOC\x00 \x7F")
        .at(406, "/").at(409, "/").at(414, "/").at(417, "/")
        .byte(510, 1)
        .padded(length);
}

TEST(MultiMate, LengthAndIdentifierBytes) {
    // The refused values 01, 1F and 80 lie next to the allowed 00 and the range 20 to 7F. Byte 8
    // is already outside the identifier, so an 01 there does no harm. Byte 507 may be 0 or 1, but
    // not 2.
    RunCases(CheckMultiMate, {
        {"1028 bytes", MultiMate(), {10, 1}},
        {"1027 bytes", MultiMate(1027), kNoMatch},
        {"0x01 among the first eight", Bytes(MultiMate()).byte(3, 0x01), kNoMatch},
        {"0x1F at 7", Bytes(MultiMate()).byte(7, 0x1F), kNoMatch},
        {"0x80 at 0", Bytes(MultiMate()).byte(0, 0x80), kNoMatch},
        {"0x01 at 8 is past the identifier", Bytes(MultiMate()).byte(8, 0x01), {10, 1}},
        {"byte 507 = 1", Bytes(MultiMate()).byte(507, 1), {10, 1}},
        {"byte 507 = 2", Bytes(MultiMate()).byte(507, 2), kNoMatch},
    });
}

TEST(MultiMate, BlockMarkAt1028StandsInForTheFlagAt510) {
    // Clearing the flag leaves the mark at 1028 as the only way to match. Setting that byte makes
    // the header 1029 bytes long. B1 and B3 count as marks and B2 does not, yet B2 does no harm
    // when the flag is 1: either condition is enough.
    const Bytes noFlag = Bytes(MultiMate()).byte(510, 0);
    RunCases(CheckMultiMate, {
        {"exactly 1028 bytes, no flag", noFlag, kNoMatch},
        {"B3 at 1028, no flag", Bytes(noFlag).byte(1028, 0xB3), {10, 1}},
        {"B1 at 1028, no flag", Bytes(noFlag).byte(1028, 0xB1), {10, 1}},
        {"B2 at 1028, no flag", Bytes(noFlag).byte(1028, 0xB2), kNoMatch},
        {"B2 at 1028, flag 1", Bytes(MultiMate()).byte(1028, 0xB2), {10, 1}},
        {"B3 at 1028, flag 2", Bytes(noFlag).byte(510, 2).byte(1028, 0xB3), {10, 1}},
        // The block mark spares only the flag test; the slashes still count.
        {"B3 at 1028, no slash at 414", Bytes(MultiMate()).byte(1028, 0xB3).byte(414, '-'), kNoMatch},
    });
}

TEST(MultiMate, EveryDateSlashIsNeeded) {
    // Each round spoils one slash in a fresh copy, so the other three are intact and the refusal
    // must come from that offset.
    for (std::size_t offset : {406u, 409u, 414u, 417u}) {
        EXPECT_EQ(RunCheck(CheckMultiMate, Bytes(MultiMate()).byte(offset, '\\')), kNoMatch) << offset;
    }
}

TEST(MultiMate, Versions) {
    // With byte 420 at zero the version is 1 and byte 511 is ignored. Once 420 is set, 511
    // decides: 0 and 2 give version 2, 3 and FF give version 3.
    const Bytes advantage = Bytes(MultiMate()).byte(420, 1);
    RunCases(CheckMultiMate, {
        {"byte 420 zero, 511 = 3", Bytes(MultiMate()).byte(511, 3), {10, 1}},
        {"byte 420 set, 511 = 3", Bytes(advantage).byte(511, 3), {10, 3}},
        {"byte 420 set, 511 = 0xFF", Bytes(advantage).byte(511, 0xFF), {10, 3}},
        {"byte 420 set, 511 = 2", Bytes(advantage).byte(511, 2), {10, 2}},
        {"byte 420 set, 511 = 0", advantage, {10, 2}},
    });
}

// -------------------------------------------------------- OfficeWriter ---

Bytes OfficeWriter(const char* release, std::size_t length = 1536) {
    // The release text stands at byte 0 and the two B3 marks at 512 and 1024. Converting to
    // std::string stops at a NUL, so a release made of NULs adds no bytes of its own.
    return Bytes().at(0, std::string(release)).byte(512, 0xB3).byte(1024, 0xB3).padded(length);
}

TEST(OfficeWriter, Releases) {
    // The release text selects the version, 0 to 2 for 4.0 to 6.0. Both marks and all 1536 bytes
    // are required, even though the last mark stands at 1024.
    RunCases(CheckOfficeWriter, {
        {"4.0", OfficeWriter("4.0"), {16, 0}},
        {"5.0", OfficeWriter("5.0"), {16, 1}},
        {"6.0", OfficeWriter("6.0"), {16, 2}},
        {"6.0 in 1535 bytes", OfficeWriter("6.0", 1535), kNoMatch},
        {"no mark at 512", Bytes(OfficeWriter("4.0")).byte(512, 0xB1), kNoMatch},
        {"no mark at 1024", Bytes(OfficeWriter("4.0")).byte(1024, 0), kNoMatch},
    });
}

TEST(OfficeWriter, BlockMarksWithAnUnknownReleaseClearTheVersion) {
    // These headers pass the length and mark tests and fail on the release alone. By then the slot
    // has been written, so the preset 7 becomes 0 although nothing matched.
    for (const char* start : {"5.1", "7.0", "4,0", "\0\0\0"}) {
        EXPECT_EQ(RunCheck(CheckOfficeWriter, OfficeWriter(start), {.versionBefore = 7}), (Result{0, 0})) << start;
    }
    // Without the marks nothing is written.
    EXPECT_EQ(RunCheck(CheckOfficeWriter, Bytes(OfficeWriter("5.1")).byte(1024, 0), {.versionBefore = 7}),
              (Result{0, 7}));
}

// Hint 18 runs the Navy DIF recogniser first, which leaves 0xFFFFFFFF in
// the version slot when it finds nothing. The header then meets the
// OfficeWriter block marks with an unknown release (slot cleared on the way
// to 0) and is finally taken by the Lotus 1-2-3 recogniser in its two-byte
// record form with byte 5 other than 04, which matches without writing the
// slot: the caller receives what OfficeWriter left there.
TEST(OfficeWriter, TheClearedVersionReachesTheCallerThroughALaterMatch) {
    // The opening 00 00 02 is no known release, while the marks and the length satisfy
    // OfficeWriter, so it gets as far as clearing the slot. Byte 5 is 00, which selects the Lotus
    // path that leaves the slot alone.
    const Bytes lotus = Bytes({0x00, 0x00, 0x02, 0x00, 0x06, 0x00}).byte(512, 0xB3).byte(1024, 0xB3).padded(1536);
    EXPECT_EQ(Identify(lotus, 18), (Result{20, 0}));
    // Without the block marks OfficeWriter writes nothing and the Navy DIF
    // value comes through.
    const Bytes unmarked = Bytes(lotus).byte(512, 0);
    // Removing one of the two marks is enough, because OfficeWriter needs both before it writes.
    EXPECT_EQ(Identify(unmarked, 18), (Result{20, 0xFFFFFFFFu}));
}

// --------------------------------------------------------- Volkswriter ---

std::string Repeat(const std::string& piece, int times) {
    // The pieces are joined with nothing between them, so a line end at the end of one piece is
    // directly followed by the start of the next.
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// All three bytes, 14 0D 0A, must be present to count; a plain CR LF does not.
const std::string kLineEnd = "\x14\r\n";

TEST(TotalWord, DotCommands) {
    // Two dot commands are enough, whether the same or different, and they need not start a line.
    // In "...HEAD" the command is found from the second dot on. Near the end a command counts only
    // if it fits completely: "..LAY" is refused, "..LAYOUT" as the last eight bytes is accepted.
    RunCases(CheckTotalWord, {
        {"two ..HEAD, nothing else", Bytes("..HEAD..HEAD"), {14, 0}},
        {"..PAGE and ..FOOT inside text", Bytes("text ..PAGE 1\r\nmore..FOOT x"), {14, 0}},
        {"..LAYOUT and ..HEAD", Bytes("..LAYOUT\r\n..HEAD"), {14, 0}},
        {"three dots before HEAD still count", Bytes("...HEAD...HEAD"), {14, 0}},
        {"one ..HEAD", Bytes("..HEAD and no more"), kNoMatch},
        {"small letters", Bytes("..head..head"), kNoMatch},
        {"second command cut short by the end", Bytes("..HEAD..HEA"), kNoMatch},
        {"last five bytes begin ..LAYOUT", Bytes("..PAGE..LAY"), kNoMatch},
        {"..LAYOUT whole at the end", Bytes("..PAGE..LAYOUT"), {14, 0}},
        {"empty header", Bytes(), kNoMatch},
    });
}

TEST(TotalWord, LineEndTriples) {
    // Fifteen triples match without any dot command. The two counts are kept apart: 14 triples and
    // one ..LAYOUT reach neither limit. A 14 0D at the very end lacks its LF and does not become
    // the fifteenth.
    RunCases(CheckTotalWord, {
        {"15 triples", Bytes().append(Repeat("line" + kLineEnd, 15)), {14, 0}},
        {"14 triples", Bytes().append(Repeat("line" + kLineEnd, 14)), kNoMatch},
        {"14 triples and a ..LAYOUT", Bytes("..LAYOUT").append(Repeat("line" + kLineEnd, 14)), kNoMatch},
        {"14 triples and 14 0D at the end", Bytes().append(Repeat("line" + kLineEnd, 14)).append("x\x14\r"),
         kNoMatch},
        {"15 back to back", Bytes().append(Repeat(kLineEnd, 15)), {14, 0}},
        {"CR LF without the 14", Bytes().append(Repeat("line\r\n", 40)), kNoMatch},
    });
}

// ------------------------------------------- IBM Writing Assistant, 55 ---

TEST(IbmWritingAssistant, SignatureAndLength) {
    // This has the same 11-byte layout as the PFS signatures at 640, but here 700 bytes are
    // required instead of 660, and "2." is refused.
    const Bytes signature = Bytes("\x06" "IBM   " "\x00\x04" "1.");
    RunCases(CheckIbmWritingAssistant, {
        {"700 bytes", AtPfsWriteOffset(signature, 700), {13, 0}},
        {"699 bytes", AtPfsWriteOffset(signature, 699), kNoMatch},
        {"release 2.", AtPfsWriteOffset(Bytes("\x06" "IBM   " "\x00\x04" "2."), 700), kNoMatch},
        {"1, (last byte at 650)", AtPfsWriteOffset(Bytes("\x06" "IBM   " "\x00\x04" "1,"), 700), kNoMatch},
        {"PFS Write 1", AtPfsWriteOffset(Bytes("\x06" "WRD PC" "\x00\x04" "1."), 700), kNoMatch},
    });
}

TEST(Stub55, NeverMatchesAndWritesNothing) {
    // The samples include headers that other recognisers accept, and an OfficeWriter 5.1 header on
    // which CheckOfficeWriter would clear the slot. Here the slot must stay as it was, with the
    // hint flag or without it.
    for (const Bytes& bytes : {Bytes(), FirstChoiceDocument('3', 0), OfficeWriter("5.1"), MultiMate()}) {
        EXPECT_EQ(RunCheck(CheckStub55, bytes), kNoMatch);
        EXPECT_EQ(RunCheck(CheckStub55, bytes, {.hinted = true}), kNoMatch);
    }
}

TEST(Stub55, Hint55ChangesNothing) {
    const Bytes document = FirstChoiceDocument(' ', 3);
    EXPECT_EQ(Identify(document, 55), Identify(document, 0));
    // Pins the actual result, since the comparison above would also hold if both calls failed in
    // the same way.
    EXPECT_EQ(Identify(document, 55), (Result{8, 3}));
}

// ------------------------------------------------------- probe order -----

// A MultiMate header may carry a First Choice identifier at 8 (MultiMate
// looks at the first eight bytes only): MultiMate comes first in the probe
// order, and hint 8 lets PFS take it.
TEST(PfsOfficeOrder, MultiMateComesFirstUnlessPfsIsHinted) {
    // The identifier starts at 8, just behind the eight bytes MultiMate checks, and its 1028 bytes
    // also satisfy the 660 that PFS needs. The two direct checks confirm that both accept the
    // header, so the order alone decides between them.
    const Bytes both = Bytes(MultiMate()).at(8, "\x0C" "GERBILDOC4");
    EXPECT_EQ(RunCheck(CheckMultiMate, both), (Result{10, 1}));
    EXPECT_EQ(RunCheck(CheckPfsWrite, both), (Result{8, 6}));
    EXPECT_EQ(Identify(both, 0), (Result{10, 1}));
    EXPECT_EQ(Identify(both, 8), (Result{8, 6}));
}

TEST(PfsOfficeOrder, EachRecogniserIsReachedWithoutAHint) {
    EXPECT_EQ(Identify(OfficeWriter("6.0")), (Result{16, 2}));
    // The PFS recogniser looks at the same offset but refuses the IBM signature, so this header
    // can go on to its own recogniser and return 13.
    EXPECT_EQ(Identify(AtPfsWriteOffset(Bytes("\x06" "IBM   " "\x00\x04" "1."), 700)), (Result{13, 0}));
    EXPECT_EQ(Identify(AtPfsWriteOffset(Bytes("\x06" "TYPE 3" "\x00\x04" "2."))), (Result{8, 1}));
}

}  // namespace
}  // namespace plx::test
