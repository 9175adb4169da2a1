// SPDX-License-Identifier: BSD-2-Clause
// WordStar recognisers: the 5.0-7.0 header, the headerless 3.x/4.0
// documents (dot commands, 0x1D records, soft-spaced word ends), and
// WordStar 2000.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "recognisers/recognisers.h"
#include "support/cases.h"
#include "support/compose.h"
#include "support/corpus.h"
#include "support/probe_order.h"
#include "support/recognise.h"

namespace plx::test {
namespace {

// ---------------------------------------------------------------------------
// CheckWordStar5To7

Bytes Ws5Header(std::uint8_t versionByte, std::size_t length = 128) {
    // Byte 1 holds the length 0x7D = 125; offset 125 repeats it, and a closing 1D stands at 125 +
    // 2 = 127, the same shape as Record(n) below. That byte is the 128th, so no shorter length
    // holds the whole header.
    return Bytes("\x1D\x7D\x00\x00").byte(4, versionByte).at(125, "\x7D\x00\x1D").padded(length);
}

TEST(CheckWordStar5To7, Header) {
    // In a refused row kUntouched means the check must leave the version slot as it was.
    // CheckWordStar3To5 differs: its refusals leave 0 or 2 there.
    RunCases(CheckWordStar5To7, {
        {"5.0", Ws5Header(0x50), {4, 3}},
        {"5.5", Ws5Header(0x55), {4, 4}},
        {"6.0", Ws5Header(0x60), {4, 5}},
        {"7.0", Ws5Header(0x70), {4, 6}},
        {"7.0, longer header", Ws5Header(0x70, 600), {4, 6}},
        {"127 bytes", Bytes(Ws5Header(0x70)).resized(127), {0, kUntouched}},
        {"version byte 51", Ws5Header(0x51), {0, kUntouched}},
        {"version byte 40", Ws5Header(0x40), {0, kUntouched}},
        {"bad byte 3", Ws5Header(0x70).byte(3, 1), {0, kUntouched}},
        {"bad byte 1", Ws5Header(0x70).byte(1, 0x7E), {0, kUntouched}},
        {"bad byte 125", Ws5Header(0x70).byte(125, 0), {0, kUntouched}},
        {"bad byte 127", Ws5Header(0x70).byte(127, 0), {0, kUntouched}},
    });
}

// ---------------------------------------------------------------------------
// CheckWordStar3To5

Bytes Lines(const char* line, int times) { return Repeat(Bytes().append(line), times); }
// Text filler that holds no dot, record mark or high-bit byte.
Bytes Text(Bytes bytes, std::size_t length = 200) { return bytes.padded(length, 'x'); }

TEST(CheckWordStar3To5, DotCommands) {
    // Commands at a line start add up, and the file is taken at six, or at four when hinted. A .pa
    // adds one and a .mt two, so three .mt lines make 3 * 2 = 6. The start of the data counts as a
    // line start, or six .pa lines would yield five. Commands such as .lm also raise the version
    // to 2.
    RunCases(CheckWordStar3To5, {
        {"five .pa lines", Text(Lines(".pa\r\n", 5)), {0, 0}},
        {"five .pa lines, hinted", Text(Lines(".pa\r\n", 5)), {4, 0}, true},
        {"four .pa lines, hinted", Text(Lines(".pa\r\n", 4)), {4, 0}, true},
        {"three .pa lines, hinted", Text(Lines(".pa\r\n", 3)), {0, 0}, true},
        {"six .pa lines", Text(Lines(".pa\r\n", 6)), {4, 0}},
        {"three .mt lines count six times", Text(Lines(".mt\r\n", 3)), {4, 0}},
        {"capitals are folded", Text(Lines(".PA\r\n", 6)), {4, 0}},
        {"mixed case", Text(Lines(".Op\r\n", 6)), {4, 0}},
        {"a dot in the middle of a line", Text(Lines("x.pa\r\n", 6)), {0, 0}},
        {"a dot after a CR only", Text(Lines(".pa\r", 6)), {0, 0}},
        {"LF with the high bit set starts a line", Text(Lines(".pa\x8A", 6)), {4, 0}},
        {"LF right after a dot starts a line", Text(Lines(".\n.pa\n", 6)), {4, 0}},
        {"unknown commands", Text(Lines(".zz\n", 10)), {0, 0}},
        {"five .lm lines, then .pa", Text(Cat({Lines(".lm\n", 5), Lines(".pa\n", 1)})), {4, 2}},
        {"the command that passes the limit raises the version",
         Text(Cat({Lines(".pa\n", 5), Lines(".rr\n", 1)})), {4, 2}},
        {"a raised version stays when the file is refused", Text(Lines(".lm\n", 2)), {0, 2}},
    });
}

TEST(CheckWordStar3To5, EveryDotCommand) {
    struct Command {
        const char* line;
        Result sixLines;
    };
    const Command commands[] = {
        {".pa\n", {4, 0}}, {".he\n", {4, 0}}, {".h1\n", {4, 2}}, {".fo\n", {4, 0}}, {".f1\n", {4, 2}},
        {".op\n", {4, 0}}, {".hm\n", {4, 0}}, {".mt\n", {4, 0}}, {".rr\n", {4, 2}}, {".rm\n", {4, 2}},
        {".lm\n", {4, 2}}, {".pf\n", {4, 0}}, {".cw\n", {4, 0}}, {".tb\n", {4, 0}},
    };
    for (const Command& c : commands) {
        EXPECT_EQ(RunCheck(CheckWordStar3To5, Text(Lines(c.line, 6))), c.sixLines) << c.line;
        // One line stays below six, even .mt with its two, so the code is 0. The raised version is
        // still expected: {0, 2} for .lm, {0, 0} for .pa.
        const std::uint32_t refused = c.sixLines.version;
        EXPECT_EQ(RunCheck(CheckWordStar3To5, Text(Lines(c.line, 1))), (Result{0, refused})) << c.line;
    }
}

TEST(CheckWordStar3To5, LengthAndExcludedStarts) {
    // ".mt" twice: four counted commands, the second read at offset 4.
    const Bytes twoMt = Bytes(".mt\n.mt");
    // Enough for a match without a hint, so where a row with these lines is refused, its first
    // bytes are the reason.
    const Bytes sixLines = Lines(".pa\n", 6);
    // Two limits meet here. At 12 bytes the second dot, at 4, is within 12 - 6 = 6, so the refusal
    // comes from the minimum length of 13. At 13 bytes with the second dot at 8 the length is
    // enough, but 8 is past 13 - 6 = 7, so just two of the four needed commands count.
    RunCases(CheckWordStar3To5, {
        {"13 bytes", Bytes(twoMt).padded(13, 'x'), {4, 0}, true},
        {"12 bytes", Bytes(twoMt).padded(12, 'x'), {0, 0}, true},
        // The second dot stands at 8.
        {"dot at length - 6", Bytes("xxx\n").at(4, twoMt).padded(14, 'x'), {4, 0}, true},
        {"dot at length - 5 is not looked at", Bytes("xxx\n").at(4, twoMt).padded(13, 'x'), {0, 0}, true},
        {"empty", Bytes(), {0, 0}},
        {"dot and four asterisks", Text(Cat({Bytes(".****\n"), sixLines})), {0, 0}},
        {"dot and three asterisks", Text(Cat({Bytes(".***x\n"), sixLines})), {4, 0}},
        {"dot and se ttname '", Text(Cat({Bytes(".se ttname '\n"), sixLines})), {0, 0}},
        {"dot and se ttname \"", Text(Cat({Bytes(".se ttname \"\n"), sixLines})), {4, 0}},
        {"se ttname ' without the dot", Text(Cat({Bytes("xse ttname '\n"), sixLines})), {4, 0}},
    });
}

// A well-formed record: 1D, n, 00, ..., n at offset n, 1D at offset n + 2.
Bytes Record(std::uint8_t n) {
    // The order of the writes limits n to 1 or at least 3: with 0 or 2 the repeated length would
    // overwrite the opening 1D or the 00 at offset 2. With 1 the length byte is its own repeat,
    // giving 1D 01 00 1D.
    return Bytes().fill(0, n + 3u, 'x').byte(0, 0x1D).byte(1, n).byte(2, 0).byte(n, n).byte(n + 2u, 0x1D);
}

TEST(CheckWordStar3To5, Records) {
    const Bytes r1 = Cat({Record(1), Bytes("x")});  // 1D 01 00 1D x: 5 bytes
    const Bytes r30 = Cat({Record(30), Bytes("x")});  // 34 bytes
    // Four records decide and set version 3, even over a 2 raised by .lm lines. A record must
    // start at least 21 bytes before the end (36 - 15 = 21) and close by length - 6 (140 - 6 =
    // 134). Four blocks of length 255 take 4 * 259 = 1036 bytes and fit in 1100, so their refusal
    // is due to the length value, not to lack of room.
    RunCases(CheckWordStar3To5, {
        {"four records", Text(Repeat(r1, 4)), {4, 3}},
        {"three records", Text(Repeat(r1, 3)), {0, 0}},
        // The fourth starts at 15.
        {"fourth record 21 bytes before the end", Repeat(r1, 4).padded(36, 'x'), {4, 3}},
        {"fourth record 20 bytes before the end", Repeat(r1, 4).padded(35, 'x'), {0, 0}},
        // The fourth starts at 102 and is closed at 134.
        {"fourth record closed at length - 6", Repeat(r30, 4).padded(140, 'x'), {4, 3}},
        {"fourth record closed at length - 5", Repeat(r30, 4).padded(139, 'x'), {0, 0}},
        {"length 3", Text(Repeat(Cat({Record(3), Bytes("x")}), 4)), {4, 3}},
        {"length 253", Repeat(Cat({Record(253), Bytes("x")}), 4).padded(1100, 'x'), {4, 3}},
        {"length 254 never counts", Repeat(Cat({Record(254), Bytes("x")}), 4).padded(1100, 'x'), {0, 0}},
        {"length 255 never counts", Repeat(Cat({Record(255), Bytes("x")}), 4).padded(1100, 'x'), {0, 0}},
        {"byte 2 not 0", Text(Repeat(Cat({Record(3).byte(2, 1), Bytes("x")}), 4)), {0, 0}},
        {"length not repeated at n", Text(Repeat(Cat({Record(3).byte(3, 4), Bytes("x")}), 4)), {0, 0}},
        {"not closed by 1D", Text(Repeat(Cat({Record(3).byte(5, 0x1C), Bytes("x")}), 4)), {0, 0}},
        {"dot commands below the limit, then four records",
         Text(Cat({Lines(".lm\n", 3), Repeat(r1, 4)})), {4, 3}},
        {"a record mark ends a line start", Text(Cat({Lines(".pa\n", 5), Bytes("\x1D.pa\n")})), {0, 0}},
        {"... where a line feed begins one", Text(Cat({Lines(".pa\n", 5), Bytes("\n.pa\n")})), {4, 0}},
        // A 1D that cannot start a record is passed like any byte, so the
        // record right behind it counts; one a dot takes along never counts.
        {"a stray 1D before each record", Text(Repeat(Cat({Bytes("\x1D"), r1}), 4)), {4, 3}},
        {"a dot before each record takes its 1D along", Text(Repeat(Cat({Bytes("."), r1}), 4)), {0, 0}},
    });
}

TEST(CheckWordStar3To5, SoftSpacedWordEnds) {
    // The space of triple k stands at 3k - 1, so the hundredth is at 299, and the default length
    // of 400 keeps the end of the data out of play.
    auto ends = [](std::uint8_t before, std::uint8_t last, int times, std::size_t length = 400) {
        return Repeat(Bytes({before, last, 0x20}), times).padded(length, 'x');
    };
    // The rows mark the edges of what counts: a last byte of 80 to AF or E0 to FF, after a byte of
    // 21 to 7F and before a space. E5 is 65, the letter e, with the high bit set; C5 is a capital
    // E with it set and falls in the excluded B0 to DF. At 99 the version is still 0, whereas a
    // single .lm raises it.
    RunCases(CheckWordStar3To5, {
        {"100 word ends", ends('a', 0xE5, 100), {4, 2}},
        {"99 word ends", ends('a', 0xE5, 99), {0, 0}},
        // The hundredth space stands at 299; the scan ends before length - 5.
        {"hundredth space at length - 6", ends('a', 0xE5, 100, 305), {4, 2}},
        {"hundredth space at length - 5", ends('a', 0xE5, 100, 304), {0, 0}},
        {"C5 is not a letter with the high bit", ends('a', 0xC5, 100), {0, 0}},
        {"B0 excluded", ends('a', 0xB0, 100), {0, 0}},
        {"DF excluded", ends('a', 0xDF, 100), {0, 0}},
        {"AF counts", ends('a', 0xAF, 100), {4, 2}},
        {"E0 counts", ends('a', 0xE0, 100), {4, 2}},
        {"80 counts", ends('a', 0x80, 100), {4, 2}},
        {"FF counts", ends('a', 0xFF, 100), {4, 2}},
        {"7F before counts", ends(0x7F, 0xE5, 100), {4, 2}},
        {"21 before counts", ends(0x21, 0xE5, 100), {4, 2}},
        {"space before does not count", ends(0x20, 0xE5, 100), {0, 0}},
        {"80 before does not count", ends(0x80, 0xE5, 100), {0, 0}},
        {"no space after", Repeat(Bytes({'a', 0xE5, 'b'}), 100).padded(400, 'x'), {0, 0}},
    });
}

// The word ends are counted over the whole header, whatever the dot
// commands and records around them do, and decide only when neither of
// those has.
TEST(CheckWordStar3To5, SoftSpacedWordEndsAmongDotsAndRecords) {
    const Bytes end = Bytes({'a', 0xE5, 0x20});
    const Bytes r1 = Cat({Record(1), Bytes("x")});
    RunCases(CheckWordStar3To5, {
        // A dot at a line start takes the high-bit letter along; the space
        // behind it still ends a word.
        {"a line-start dot before each high-bit letter", Repeat(Bytes({'.', 0xE5, 0x20}), 100).padded(400, 'x'),
         {4, 2}},
        {"... and a line feed after each space", Repeat(Bytes({'.', 0xE5, 0x20, '\n'}), 100).padded(500, 'x'),
         {4, 2}},
        // 8A is a line feed to the dot commands and a high-bit letter here.
        {"8A as the high-bit letter", Repeat(Bytes({'a', 0x8A, 0x20}), 100).padded(400, 'x'), {4, 2}},
        {"dot commands below the limit keep their raise", Cat({Lines(".lm\n", 2), Repeat(end, 100)}).padded(400, 'x'),
         {4, 2}},
        {"99 word ends and dot commands below the limit", Cat({Lines(".pa\n", 5), Repeat(end, 99)}).padded(400, 'x'),
         {0, 0}},
        {"four records after 100 word ends", Cat({Repeat(end, 100), Repeat(r1, 4)}).padded(400, 'x'), {4, 3}},
        {"six dot commands after 100 word ends",
         Cat({Repeat(end, 100), Bytes("\n"), Lines(".pa\n", 6)}).padded(400, 'x'), {4, 0}},
        {"three records among 100 word ends", Cat({Repeat(r1, 3), Repeat(end, 100)}).padded(400, 'x'), {4, 2}},
        // A space at 1 has no byte before its letter; the first word end
        // counted has its space at 2.
        {"a space at 1 does not count", Cat({Bytes({0xE5, 0x20}), Repeat(end, 99)}).padded(400, 'x'), {0, 0}},
        {"a space at 2 counts", Cat({Bytes({'a', 0xE5, 0x20}), Repeat(end, 99)}).padded(400, 'x'), {4, 2}},
    });
}

// The first stop the scan meets, at every offset across the seams of the
// scan's 16-, 32- and 64-byte blocks, with the other stops it needs behind
// it: found, the header is taken; spoilt, it is refused. Each shape is
// scanned without and with a high-bit byte in the header, which adds the
// soft spaces to the blocks' test (the soft-space shape holds one either
// way); that test reads the byte before each lane, across a seam where the
// lane opens a block.
TEST(CheckWordStar3To5, TheDecidingStopAtEveryOffsetAcrossTheBlockSeams) {
    struct Shape {
        const char* name;
        Bytes others;  // placed at kOthersAt
        Bytes deciding;  // placed so that its byte stopAt stands at the offset
        std::size_t stopAt;
        std::size_t spoilAt;  // in deciding
        std::uint8_t spoilt;
        Result taken;
    };
    constexpr std::size_t kOthersAt = 300;
    constexpr std::size_t kLength = 700;
    const Bytes r1 = Cat({Record(1), Bytes("x")});
    const Shape shapes[] = {
        {"sixth dot command", Cat({Bytes("\n"), Lines(".pa\n", 5)}), Bytes("\n.pa\n"), 1, 0, 'x', {4, 0}},
        {"fourth record", Repeat(r1, 3), r1, 0, 2, 'x', {4, 3}},
        {"hundredth soft space", Repeat(Bytes({'a', 0xE5, 0x20}), 99), Bytes({'a', 0xE5, 0x20}), 2, 1, 'e', {4, 2}},
    };
    for (const Shape& shape : shapes) {
        for (const bool high : {false, true}) {
            for (std::size_t offset = shape.stopAt; offset + shape.deciding.size() <= 260; ++offset) {
                Bytes header = Bytes().padded(kLength, 'x').at(kOthersAt, shape.others);
                if (high) header.byte(kLength - 10, 0xE5);
                header.at(offset - shape.stopAt, shape.deciding);
                EXPECT_EQ(RunCheck(CheckWordStar3To5, header), shape.taken)
                    << shape.name << " at " << offset << (high ? ", with a high-bit byte" : "");
                header.byte(offset - shape.stopAt + shape.spoilAt, shape.spoilt);
                EXPECT_EQ(RunCheck(CheckWordStar3To5, header), (Result{0, 0}))
                    << shape.name << " spoilt at " << offset << (high ? ", with a high-bit byte" : "");
            }
        }
    }
}

// ---------------------------------------------------------------------------
// CheckWordStar2000

TEST(CheckWordStar2000, Identifier) {
    // The identifier ends at offset 2 + 6 = 8, yet nine bytes are refused: the check wants two
    // more bytes behind it.
    RunCases(CheckWordStar2000, {
        {"ten bytes", Bytes("xxWS2000xx"), {9, 0}},
        {"nine bytes", Bytes("xxWS2000x"), {0, kUntouched}},
        {"final 1", Bytes("xxWS2001xx"), {0, kUntouched}},
        {"small letters", Bytes("xxws2000xx"), {0, kUntouched}},
        {"at offset 0", Bytes("WS2000xxxx"), {0, kUntouched}},
    });
}

// ---------------------------------------------------------------------------
// CheckWordStarWindows

TEST(CheckWordStarWindows, ThreeSignaturesInMoreThanTenBytes) {
    RunCases(CheckWordStarWindows, {
        {"# VE # 4.0 as the whole header", Bytes("# VE # 4.0"), {0, kUntouched}},
        {"# VE # 4.0 and one byte", Bytes("# VE # 4.0\r"), {37, 0}},
        {"# VV # 5.0", Bytes("# VV # 5.0\r\n"), {37, 1}},
        {"onGo signature", Bytes({0x55, 0xCE, 0x49, 0xD0, 0x4C, 0xC5, 0x58, 0x06, 0x63, 0x23, 0x00}), {37, 2}},
        {"onGo signature as the whole header", Bytes({0x55, 0xCE, 0x49, 0xD0, 0x4C, 0xC5, 0x58, 0x06, 0x63, 0x23}),
         {0, kUntouched}},
        {"# VE # 4.1", Bytes("# VE # 4.1\r"), {0, kUntouched}},
        {"# VV # 4.0", Bytes("# VV # 4.0\r"), {0, kUntouched}},
    });
}

// ---------------------------------------------------------------------------
// Through the library

TEST(WordStarIdentify, HintFourTriesTheHeaderThenTheHeaderlessForms) {
    EXPECT_EQ(Identify(Ws5Header(0x55), 4), (Result{4, 4}));
    EXPECT_EQ(Identify(Ws5Header(0x55), 0), (Result{4, 4}));
    // Four dot commands: enough only while CheckWordStar3To5 runs hinted.
    const Bytes fourLines = Text(Lines(".pa\r\nsome words\r\n", 4));
    EXPECT_EQ(Identify(fourLines, 4), (Result{4, 0}));
    // Four commands fall short of the unhinted six. Another recogniser may still take the text, so
    // code 4 is ruled out and no exact result is expected.
    EXPECT_NE(Identify(fourLines, 0).code, 4);
    // The flag outlives a call. Left set by the hinted run, it would let later unhinted runs
    // accept four commands.
    EXPECT_EQ(recognitionContext.hinted, 0);
}

TEST(WordStarIdentify, HintNine) {
    EXPECT_EQ(Identify(Bytes("xxWS2000xx"), 9), (Result{9, 0}));
    EXPECT_EQ(Identify(Bytes("xxWS2000xx"), 0), (Result{9, 0}));
}

// CheckWordStar3To5 leaves the version its dot commands raised when it
// refuses the file. A recogniser that matches without writing the slot
// hands it on: run hinted (hint 4), an early one (a Lotus 1-2-3
// beginning-of-file record whose version word's high byte is not 04); in
// the probe order, one after it (HP-GL commands).
TEST(WordStarIdentify, HintThirtySeven) {
    EXPECT_EQ(Identify(Bytes("# VV # 5.0\r\n"), 37), (Result{37, 1}));
}

// CheckWordStar3To5 leaves the version its dot commands raised when it
// refuses the file. A recogniser that matches without writing the slot
// hands it on: run hinted (hint 4), an early one (a Lotus 1-2-3
// beginning-of-file record whose version word's high byte is not 04); in
// the probe order, one after it (HP-GL commands).
TEST(WordStarIdentify, TheVersionLeftByARefusalReachesTheCaller) {
    if (!InProbeOrder("CheckLotus123")) GTEST_SKIP() << "needs CheckLotus123 in the probe order";
    // The line feed at offset 6 makes the first .lm start a line. Three .lm lines are one short of
    // the hinted four, so CheckWordStar3To5 refuses the file but leaves version 2.
    const Bytes lotus = Text(Cat({Bytes({0x00, 0x00, 0x02, 0x00, 0x06, 0x00, '\n'}), Lines(".lm\n", 3)}));
    EXPECT_EQ(Identify(lotus, 4), (Result{20, 2}));
    // Unhinted, the Lotus recogniser matches before CheckWordStar3To5 has run, so nothing has
    // raised the version.
    EXPECT_EQ(Identify(lotus, 0), (Result{20, 0}));
}

TEST(WordStarIdentify, TheVersionLeftInTheProbeOrderReachesTheCaller) {
    if (!InProbeOrder("CheckHpgl")) GTEST_SKIP() << "needs CheckHpgl in the probe order";
    // Two .lm lines are below six, so CheckWordStar3To5 refuses with version 2 and the IN;
    // commands are left for CheckHpgl to match.
    const Bytes plot = Cat({Lines(".lm\n", 2), Lines("IN;", 12)});
    EXPECT_EQ(Identify(plot, 0), (Result{604, 2}));
    // The control: .pa raises no version, which ties the 2 above to .lm.
    EXPECT_EQ(Identify(Cat({Lines(".pa\n", 2), Lines("IN;", 12)}), 0), (Result{604, 0}));
}

// ---------------------------------------------------------------------------
// Real files

// WordStar 4 documents of 128 and 256 bytes, without dot commands or
// records: too short to show the hundred soft-spaced word ends (they hold 8,
// 33 and 11), so no WordStar recogniser takes them, hinted or not.
TEST(WordStarRealFiles, ShortWordStar4FilesAreNotTaken) {
    for (const char* name : {"c011_CENTER.WS", "c013_SAMPLE.WS", "c015_WORDSTAR.WS"}) {
        const std::string path = CorpusPath(name);
        const std::optional<Bytes> bytes = ReadFile(path);
        // The skip returns from the whole test, so the first absent file also ends the checks for
        // the names after it.
        if (!bytes) GTEST_SKIP() << path << " is absent";
        EXPECT_EQ(RunCheck(CheckWordStar3To5, *bytes, {.hinted = true}), (Result{0, 0})) << name;
        EXPECT_EQ(RunCheck(CheckWordStar5To7, *bytes), (Result{0, kUntouched})) << name;
        for (std::int32_t hint : {0, 4}) {
            // Reading by path and passing a memory block are separate routes, so both are tried.
            // Other recognisers may claim so short a file, hence just code 4 is ruled out.
            EXPECT_NE(IdentifyPath(path, hint).code, 4) << name << " hint " << hint;
            EXPECT_NE(Identify(*bytes, hint).code, 4) << name << " hint " << hint << " as a block";
        }
    }
}

}  // namespace
}  // namespace plx::test
