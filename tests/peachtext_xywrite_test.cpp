// SPDX-License-Identifier: BSD-2-Clause
// PeachText, Rapid File, Lotus Manuscript and XyWrite.
#include <gtest/gtest.h>

#include <string>

#include "recognisers/recognisers.h"
#include "support/cases.h"
#include "support/recognise.h"

namespace plx::test {
namespace {

// --- PeachText -------------------------------------------------------------------

// Text behind the commands, so that every command lies well inside the scan.
Bytes PeachText(const std::string& commands) { return Bytes().append(commands).append(" body text\r\n"); }

TEST(CheckPeachText, KeywordCount) {
    // Five keywords are needed, and the first two rows between them use all thirteen names. A
    // keyword is compared only over its own length, so "\LMX" counts as LM. Repeats count again,
    // which lets one name reach five by itself. The 12 bytes that PeachText appends keep the last
    // command clear of the unscanned end.
    RunCases(CheckPeachText, {
        {"five keywords", PeachText("\\SETUP\\TEXT\\COPY\\CPI\\CTR"), {27, 0}},
        {"the other eight", PeachText("\\LEFT\\NOTE\\HEAD\\FOOT\\TAB\\RIGHT\\LM\\RM"), {27, 0}},
        {"four keywords", PeachText("\\SETUP\\TEXT\\COPY\\CPI"), kNoMatch},
        {"lower case does not count", PeachText("\\setup\\text\\copy\\cpi\\ctr"), kNoMatch},
        {"keywords without the escape", PeachText("SETUP TEXT COPY CPI CTR LM RM"), kNoMatch},
        {"text behind a keyword is not examined", PeachText("\\LMX\\RMX\\TABX\\CPIX\\CTRX"), {27, 0}},
        {"the same keyword five times", PeachText("\\LM\\LM\\LM\\LM\\LM"), {27, 0}},
        // The scan steps two bytes past an escape: a doubled escape hides
        // the keyword behind it.
        {"doubled escapes", PeachText("\\\\LM\\\\LM\\\\LM\\\\LM\\\\LM"), kNoMatch},
    });
}

TEST(CheckPeachText, EveryKeywordCountsWithItsWholeName) {
    // This list must hold every name the recogniser knows; a name left out here would go untested
    // by itself.
    const std::string keywords[] = {"SETUP", "TEXT", "COPY", "CPI", "CTR", "LEFT", "NOTE",
                                    "HEAD",  "FOOT", "TAB",  "RIGHT", "LM", "RM"};
    for (const std::string& keyword : keywords) {
        const std::string whole = std::string("\\").append(keyword).append(" ");
        // Drops the last letter, so TEXT becomes TEX and LM becomes L. The space behind it keeps
        // the next byte from completing the name.
        const std::string cut = std::string("\\").append(keyword, 0, keyword.size() - 1).append(" ");
        std::string fiveWhole;
        std::string fiveCut;
        // Five copies are exactly the number needed, so the whole form matches only if each copy
        // counts, and the cut form shows that the last letter is really compared.
        for (int n = 0; n < 5; ++n) {
            fiveWhole += whole;
            fiveCut += cut;
        }
        EXPECT_EQ(RunCheck(CheckPeachText, PeachText(fiveWhole)), (Result{27, 0})) << keyword;
        EXPECT_EQ(RunCheck(CheckPeachText, PeachText(fiveCut)), kNoMatch) << keyword << " cut short";
    }
}

TEST(CheckPeachText, CmdChangesTheEscape) {
    // After CMD the next byte becomes the escape and the one behind it is skipped. In
    // "\CMD||SETUP" the skipped byte is the escape of SETUP, so just TEXT, COPY, CPI and CTR
    // count; adding LM brings the total back to five. The count is kept across a change: LM and RM
    // before it and TAB, CPI and CTR after it also make five.
    RunCases(CheckPeachText, {
        {"keywords behind the new escape", PeachText("\\CMD| |SETUP|TEXT|COPY|CPI|CTR"), {27, 0}},
        {"the old escape no longer counts", PeachText("\\CMD| \\SETUP\\TEXT\\COPY\\CPI\\CTR"), kNoMatch},
        {"the byte after the new escape is skipped unread",
         PeachText("\\CMD||SETUP|TEXT|COPY|CPI|CTR"), kNoMatch},
        {"the skipped byte, then four more", PeachText("\\CMD||SETUP|TEXT|COPY|CPI|CTR|LM"), {27, 0}},
        {"keywords counted before the change carry on", PeachText("\\LM\\RM\\CMD|.|TAB|CPI|CTR"), {27, 0}},
        {"CMD behind the new escape changes it again", PeachText("\\CMD|.|CMD#.#LM#RM#TAB#CPI#CTR"), {27, 0}},
    });
}

TEST(CheckPeachText, ScanStopsFiveBytesBeforeTheEnd) {
    // The fifth escape stands at offset 12: it is examined only while
    // 12 < L - 5.
    const Bytes five = Bytes("\\LM\\LM\\LM\\LM\\LM");
    // The five commands take 15 bytes. With 18 bytes the limit is 18 - 5 = 13 and offset 12 is
    // examined; with 17 it is 12 and the fifth command is missed.
    EXPECT_EQ(RunCheck(CheckPeachText, Bytes(five).padded(18, ' ')), (Result{27, 0}));
    EXPECT_EQ(RunCheck(CheckPeachText, Bytes(five).padded(17, ' ')), kNoMatch);
    // A "CMD" change at the last examined position reads the new escape at
    // L - 2 and nothing beyond.
    EXPECT_EQ(RunCheck(CheckPeachText, Bytes("\\CMD|x")), kNoMatch);
    // The limit is 5 - 5 = 0, so not even the escape at offset 0 is looked at.
    EXPECT_EQ(RunCheck(CheckPeachText, Bytes("\\LM\\L")), kNoMatch);  // five bytes: nothing examined
}

// --- Rapid File, Lotus Manuscript --------------------------------------------------

TEST(CheckRapidFile, Signatures) {
    // Each signature is five bytes long, but ten bytes are required. The mixed row joins the start
    // of one signature to the end of the other, so the two must be compared as wholes.
    RunCases(CheckRapidFile, {
        {"first signature", Bytes("\x6D\xB3\x35\x88\x04").padded(10), {25, 0}},
        {"second signature", Bytes("\x05\xA2\x64\xB0\x04").padded(10), {25, 0}},
        {"nine bytes", Bytes("\x05\xA2\x64\xB0\x04").padded(9), kNoMatch},
        {"last byte 05", Bytes("\x05\xA2\x64\xB0\x05").padded(10), kNoMatch},
        {"signatures mixed", Bytes("\x6D\xB3\x64\xB0\x04").padded(10), kNoMatch},
    });
    const Bytes signatures[] = {Bytes("\x6D\xB3\x35\x88\x04").padded(10), Bytes("\x05\xA2\x64\xB0\x04").padded(10)};
    for (const Bytes& signature : signatures) {
        for (std::size_t offset = 0; offset < 5; ++offset) {
            // Flips the lowest bit of one byte, for example 6D to 6C or 04 to 05, which shows that
            // each of the five bytes is compared. The edit is made on a copy, so the next round
            // starts from the intact signature.
            const Bytes header = Bytes(signature).byte(offset, signature[offset] ^ 0x01);
            // The int conversion prints the first byte as a number, 109 or 5, where a byte type
            // would be streamed as a character.
            EXPECT_EQ(RunCheck(CheckRapidFile, header), kNoMatch) << "byte " << offset << " of " << int{signature[0]};
        }
    }
}

TEST(CheckLotusManuscript, ReleaseMarks) {
    // The rule for the line end depends on the mark: *R1 needs none, *R2 needs CR LF, and *R2h
    // takes LF or CR LF. All of them need ten bytes, so the rows are padded with spaces to that
    // length, and the nine-byte row fails on length alone.
    RunCases(CheckLotusManuscript, {
        {"*R1", Bytes("*R1").padded(10, ' '), {24, 0}},
        {"*R2 CR LF", Bytes("*R2\r\n").padded(10, ' '), {24, 0}},
        {"*R2h LF", Bytes("*R2h\n").padded(10, ' '), {24, 0}},
        {"*R2h CR LF", Bytes("*R2h\r\n").padded(10, ' '), {24, 0}},
        {"*R1, nine bytes", Bytes("*R1").padded(9, ' '), kNoMatch},
        {"*R2 and a lone LF", Bytes("*R2\n").padded(10, ' '), kNoMatch},
        {"*R2 and a lone CR", Bytes("*R2\rx").padded(10, ' '), kNoMatch},
        {"*R2h and a lone CR", Bytes("*R2h\rx").padded(10, ' '), kNoMatch},
        {"*R3", Bytes("*R3\r\n").padded(10, ' '), kNoMatch},
        {"small r", Bytes("*r1").padded(10, ' '), kNoMatch},
        {"plus sign for the asterisk", Bytes("+R1").padded(10, ' '), kNoMatch},
    });
}

// --- XyWrite -----------------------------------------------------------------------

std::string Times(const std::string& unit, std::size_t n) {
    // Starts empty, so a count of 0 would yield an empty string.
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += unit;
    return s;
}

// Eleven spaces behind the body, so that the scan (which stops ten bytes
// before the end) reaches every byte of it.
Bytes Xy(const std::string& body) { return Bytes().append(body).append(std::string(11, ' ')); }

// Five bytes long: opener AE, two letters, closer AF and a space. The offsets in the scan limit
// test are built on this length.
const std::string kWindow = "\xAE" "PG\xAF ";       // one command, closed
// The literal has to be split after \xAE, since the digits 1 and 2 would otherwise be read as part
// of the hex escape.
const std::string kSigWindow = "\xAE" "12DI\xAF ";  // digits, then DI
const std::string kCrLf = "\r\n";
// Eleven is one more than the scan tolerates before a decision. The count constructor is used
// because a string built from a plain literal would end at its first NUL.
const std::string kNuls(11, '\0');

TEST(CheckXyWrite, Decisions) {
    // A match needs eight closed commands, or four together with five CR LF in either order; MD+
    // decides without any count. The version is 2 after MD+ or when digits stand directly before
    // DI, CM, LI or PI inside a window, otherwise 1. One such window among eight is enough. In
    // "1-DI" the dash separates the digits from DI, so the version stays 1.
    RunCases(CheckXyWrite, {
        {"MD+ decides at once", Xy("\xAE" "MD+"), {17, 2}},
        {"eight closed commands", Xy(Times(kWindow, 8)), {17, 1}},
        {"seven closed commands", Xy(Times(kWindow, 7)), kNoMatch},
        {"four commands, then five CR LF", Xy(Times(kWindow, 4) + Times(kCrLf, 5)), {17, 1}},
        {"five CR LF, then four commands", Xy(Times(kCrLf, 5) + Times(kWindow, 4)), {17, 1}},
        {"four commands, four CR LF", Xy(Times(kWindow + kCrLf, 4)), kNoMatch},
        {"three commands, five CR LF", Xy(Times(kWindow + kCrLf, 3) + Times(kCrLf, 2)), kNoMatch},
        {"CR alone is no line end", Xy(Times(kWindow, 4) + Times("\r ", 5)), kNoMatch},
        {"digits then DI: Signature", Xy(Times(kSigWindow, 8)), {17, 2}},
        {"digits then CM, LI, PI", Xy("\xAE" "1CM\xAF \xAE" "2LI\xAF \xAE" "3PI\xAF " + Times(kWindow, 5)), {17, 2}},
        {"digits then CM alone", Xy("\xAE" "1CM\xAF " + Times(kWindow, 7)), {17, 2}},
        {"digits then LI alone", Xy("\xAE" "2LI\xAF " + Times(kWindow, 7)), {17, 2}},
        {"digits then PI alone", Xy("\xAE" "3PI\xAF " + Times(kWindow, 7)), {17, 2}},
        {"one Signature window among plain ones", Xy(Times(kWindow, 7) + kSigWindow), {17, 2}},
        {"Signature with lines", Xy(kSigWindow + Times(kWindow, 3) + Times(kCrLf, 5)), {17, 2}},
        {"digits then XY", Xy(Times("\xAE" "12XY\xAF ", 8)), {17, 1}},
        {"DI without digits before it", Xy(Times("\xAE" "DI\xAF ", 8)), {17, 1}},
        {"another byte between digits and DI clears the flag", Xy(Times("\xAE" "1-DI\xAF ", 8)), {17, 1}},
        {"DI behind the closer is outside the window", Xy(Times("\xAE" "PG1\xAF" "DI ", 8)), {17, 1}},
    });
}

TEST(CheckXyWrite, CommandWindow) {
    // The window counts from the opener: with seven digits the closer is byte 1 + 7 + 1 = 9 and
    // counts, with eight digits it is the tenth and does not. In the nested row both openers reach
    // the same closer, so four units give eight commands. The inner opener stands three bytes
    // behind the outer one, just outside the two bytes in which an 8-bit value rejects the header.
    RunCases(CheckXyWrite, {
        {"closer as the ninth byte of the window", Xy(Times("\xAE" "1234567\xAF ", 8)), {17, 1}},
        {"closer as the tenth byte: not counted", Xy(Times("\xAE" "12345678\xAF ", 8)), kNoMatch},
        // Every opener starts a window, even one inside another's window.
        {"an opener inside a window counts again", Xy(Times("\xAE" "AB\xAE" "CD\xAF ", 4)), {17, 1}},
        {"a closer without an opener counts nothing", Xy(Times("PG\xAF ", 8)), kNoMatch},
    });
}

TEST(CheckXyWrite, Rejections) {
    // A byte of 80 or above in either of the two places behind an opener refuses the whole header,
    // and a second opener is such a byte. In the near-decision row the bad opener comes after
    // seven commands, before the eighth could decide. NULs are counted too: ten pass, the eleventh
    // refuses, but once a decision has been made neither rule matters.
    RunCases(CheckXyWrite, {
        {"8-bit byte right behind an opener", Xy("\xAE\xC1" + Times(kWindow, 8)), kNoMatch},
        {"8-bit byte two behind an opener", Xy("\xAE" "A\x80" + Times(kWindow, 8)), kNoMatch},
        {"two openers in a row", Xy("\xAE\xAE" "PG\xAF " + Times(kWindow, 8)), kNoMatch},
        {"7F behind an opener is fine", Xy("\xAE\x7F\x7F " + Times(kWindow, 8)), {17, 1}},
        {"8-bit byte three behind an opener is fine", Xy("\xAE" "AB\xC1 " + Times(kWindow, 8)), {17, 1}},
        {"the rejection wins over an earlier near-decision",
         Xy(Times(kWindow, 7) + "\xAE\xFF" + Times(kWindow, 3)), kNoMatch},
        {"eleven NULs before the decision", Xy(kNuls + Times(kWindow, 8)), kNoMatch},
        {"ten NULs before the decision", Xy(kNuls.substr(1) + Times(kWindow, 8)), {17, 1}},
        {"eleven NULs after the decision", Xy(Times(kWindow, 8) + kNuls), {17, 1}},
    });
}

// The line ends that count with four commands are every CR LF before the
// fourth command's opener, wherever they stand among the other bytes.
TEST(CheckXyWrite, LinesBeforeTheFourthCommand) {
    // With a CR LF in front the unit is 62 bytes, so the line ends fall on offsets 0, 62, 124 and
    // so on, at a different place in each block.
    const std::string filler(60, 'x');  // spreads the bytes over several 64-byte blocks
    // Both bytes of a line end must be adjacent: in "\r\xAE\n" the opener parts them, which leaves
    // four. A fifth CR LF after the fourth command still decides. Until it arrives the NULs go on
    // counting, so eleven of them between the fourth command and the fifth line refuse the header.
    RunCases(CheckXyWrite, {
        {"five CR LF between the third and the fourth command",
         Xy(Times(kWindow, 3) + Times(kCrLf, 5) + kWindow), {17, 1}},
        {"the fifth CR LF right before the fourth opener",
         Xy(Times(kWindow, 3) + Times(kCrLf, 5) + "\xAE" "PG\xAF"), {17, 1}},
        {"a CR right before the fourth opener is no line end",
         Xy(Times(kWindow, 3) + Times(kCrLf, 4) + "\r" + kWindow), kNoMatch},
        {"an LF right behind the fourth opener's CR is inside the window",
         Xy(Times(kCrLf, 4) + Times(kWindow, 3) + "\r\xAE\n" "PG\xAF"), kNoMatch},
        {"line ends among NULs", Xy(kCrLf + std::string(5, '\0') + Times(kCrLf, 2) + std::string(5, '\0') +
                                    Times(kCrLf, 2) + Times(kWindow, 4)), {17, 1}},
        {"line ends far apart", Xy(Times(kCrLf + filler, 5) + Times(kWindow, 4)), {17, 1}},
        {"four far-apart line ends, then the fifth after the fourth command",
         Xy(Times(kCrLf + filler, 4) + Times(kWindow + filler, 4) + kCrLf), {17, 1}},
        {"four far-apart line ends, then a NUL-free tail", Xy(Times(kCrLf + filler, 4) + Times(kWindow + filler, 4)),
         kNoMatch},
        {"eleven NULs far apart before the fourth command",
         Xy(Times(std::string(1, '\0') + filler, 11) + Times(kWindow, 8)), kNoMatch},
        {"ten NULs far apart before the fourth command",
         Xy(Times(std::string(1, '\0') + filler, 10) + Times(kWindow, 8)), {17, 1}},
        {"eleven NULs far apart after the fourth command, before the fifth line",
         Xy(Times(kWindow, 4) + Times(kCrLf, 4) + Times(std::string(1, '\0') + filler, 11) + kCrLf), kNoMatch},
        {"NULs alone, with no opener", Xy(kNuls + kCrLf + "\xAD" "PG\xAF"), kNoMatch},
    });
}

TEST(CheckXyWrite, ScanStopsTenBytesBeforeTheEnd) {
    // Seven closed commands, then the eighth at offset 35: examined only
    // while 35 < L - 10.
    const Bytes eight = Bytes().append(Times(kWindow, 8));
    // The eight commands take 40 bytes. At 46 the limit is 36 and offset 35 is examined; at 45 the
    // limit is 35 and the scan ends with seven.
    EXPECT_EQ(RunCheck(CheckXyWrite, Bytes(eight).padded(46, ' ')), (Result{17, 1}));
    EXPECT_EQ(RunCheck(CheckXyWrite, Bytes(eight).resized(45, ' ')), kNoMatch);
    // After four commands and four CR LF, the fifth CR LF at offset 28.
    const Bytes lines = Bytes().append(Times(kWindow + kCrLf, 4) + kCrLf);
    // Four units of 5 + 2 bytes put the last CR at 28. With 39 bytes the limit is 29 and it is
    // read; with 38 it is 28 and it is not.
    EXPECT_EQ(RunCheck(CheckXyWrite, Bytes(lines).padded(39, ' ')), (Result{17, 1}));
    EXPECT_EQ(RunCheck(CheckXyWrite, Bytes(lines).padded(38, ' ')), kNoMatch);
    // Headers of ten bytes or fewer are refused before the scan.
    EXPECT_EQ(RunCheck(CheckXyWrite, Bytes("\xAE" "MD+").padded(10, ' ')), kNoMatch);
    // One byte more than ten is enough to examine offset 0, where MD+ decides at once.
    EXPECT_EQ(RunCheck(CheckXyWrite, Bytes("\xAE" "MD+").padded(11, ' ')), (Result{17, 2}));
}

// --- Through the library -------------------------------------------------------------

TEST(FurtherWordProcessorsThroughTheLibrary, ProbeOrderAndHints) {
    // These calls go through the dispatcher, so a recogniser tried earlier that claimed one of
    // these headers would show up here though the direct checks above still pass.
    const Bytes peach = PeachText("\\SETUP\\TEXT\\COPY\\CPI\\CTR\r\n");
    EXPECT_EQ(Identify(peach), (Result{27, 0}));
    EXPECT_EQ(Identify(peach, 27), (Result{27, 0}));
    EXPECT_EQ(Identify(Xy(Times(kWindow, 8))), (Result{17, 1}));
    // The version found by the recogniser must also come through when the hint runs it first.
    EXPECT_EQ(Identify(Xy(Times(kSigWindow, 8)), 17), (Result{17, 2}));
    EXPECT_EQ(Identify(Bytes("*R1\r\nsome text\r\n")), (Result{24, 0}));
    EXPECT_EQ(Identify(Bytes("*R2h\r\nsome text\r\n"), 24), (Result{24, 0}));
    EXPECT_EQ(Identify(Bytes("\x6D\xB3\x35\x88\x04").padded(64)), (Result{25, 0}));
    EXPECT_EQ(Identify(Bytes("\x05\xA2\x64\xB0\x04").padded(64), 25), (Result{25, 0}));
}

}  // namespace
}  // namespace plx::test
