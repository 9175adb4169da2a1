// SPDX-License-Identifier: BSD-2-Clause
// Word for DOS and Write, Works, RTF and HTML.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>

#include "pellux/pellux.h"
#include "recognisers/recognisers.h"
#include "support/cases.h"
#include "support/corpus.h"
#include "support/probe_order.h"
#include "support/recognise.h"

namespace plx::test {
namespace {

constexpr Result kNoMatchWroteZero{0, 0};

// --- Word for DOS and Write ----------------------------------------------------

// The 128-byte file header: "1" or "2", BE 00 00 00 AB, zeros.
Bytes WordHeader(char first = '1') {
    return Bytes().at(0, {static_cast<std::uint8_t>(first), 0xBE, 0x00, 0x00, 0x00, 0xAB}).padded(128);
}

// Words at 28 and 106 both non-zero: the header is told apart by 116/118.
Bytes Word55Header() { return WordHeader().le16(28, 0x20).le16(106, 0x03); }

TEST(CheckMsWordDos, VersionsAndRejections) {
    RunCases(CheckMsWordDos, {
        {"zeros behind the signature", WordHeader(), {5, 0}},
        {"signature starting '2'", WordHeader('2'), {5, 0}},
        {"127 bytes", WordHeader().resized(127), kNoMatch},
        {"longer headers are fine", WordHeader().padded(4096), {5, 0}},
        {"byte 96 set: Write", WordHeader().byte(96, 1), {43, 0}},
        {"byte 97 set: Write", WordHeader().byte(97, 0x80), {43, 0}},
        {"Write wins over the Word version words", Word55Header().byte(96, 1).le16(116, 9), {43, 0}},
        {"word 28 zero", WordHeader().le16(106, 3).le16(116, 9), {5, 0}},
        {"word 106 zero", WordHeader().le16(28, 0x20).le16(116, 9), {5, 0}},
        {"words 28 and 106 read as 16 bits", WordHeader().le16(28, 0x0100).le16(106, 0x0100), {5, 1}},
        {"words 116 and 118 zero", Word55Header(), {5, 1}},
        {"word 116 non-zero", Word55Header().le16(116, 1), {5, 2}},
        {"word 118 non-zero in its high byte", Word55Header().le16(118, 0x0100), {5, 2}},
        {"first byte '3'", WordHeader('3'), kNoMatch},
        {"byte 1 BF", WordHeader().byte(1, 0xBF), kNoMatch},
        {"byte 2 non-zero", WordHeader().byte(2, 1), kNoMatch},
        {"byte 3 non-zero", WordHeader().byte(3, 1), kNoMatch},
        {"byte 4 non-zero", WordHeader().byte(4, 1), kNoMatch},
        {"byte 5 AA", WordHeader().byte(5, 0xAA), kNoMatch},
    });
}

// --- Works ---------------------------------------------------------------------

Bytes WorksHeader(std::uint8_t version, std::size_t length = 140) {
    return Bytes().at(0, {version, 0xFE}).resized(length);
}

TEST(CheckMsWorks, VersionByteAndLengthGate) {
    RunCases(CheckMsWorks, {
        {"version byte 4: Windows 3.0", WorksHeader(4), {39, 1}},
        {"version byte 1: DOS 2.0", WorksHeader(1), {39, 0}},
        {"version byte 2", WorksHeader(2), kNoMatchWroteZero},
        {"139 bytes", WorksHeader(4, 139), kNoMatchWroteZero},
        {"byte 1 FD", Bytes().at(0, {4, 0xFD}).resized(140), kNoMatchWroteZero},
        {"empty header still clears the slot", Bytes{}, kNoMatchWroteZero},
    });
}

TEST(CheckMsWorks, ClearsTheSlotOnEveryCall) {
    for (std::uint32_t before : {7u, 0xFFFFFFFFu}) {
        EXPECT_EQ(RunCheck(CheckMsWorks, WorksHeader(2), {.versionBefore = before}), kNoMatchWroteZero);
        EXPECT_EQ(RunCheck(CheckMsWorks, Bytes("\x04\xFE"), {.versionBefore = before}), kNoMatchWroteZero);
    }
}

// A compound-document directory entry named "MM" without a left sibling.
Bytes MmEntry() { return Bytes("M\0M\0").at(68, "\xFF\xFF\xFF\xFF").padded(128); }

TEST(CheckMsWorksAlt, BlocksNeedOneByteBehindThem) {
    RunCases(CheckMsWorksAlt, {
        {"entry at 0, 129 bytes", Bytes().at(0, MmEntry()).resized(129), {39, 1}},
        {"entry at 0, 128 bytes", Bytes().at(0, MmEntry()).resized(128), kNoMatchWroteZero},
        {"entry at 128, 257 bytes", Bytes().at(128, MmEntry()).resized(257), {39, 1}},
        {"entry at 128, 256 bytes", Bytes().at(128, MmEntry()).resized(256), kNoMatchWroteZero},
        {"entry at 3840 of 4096", Bytes().at(3840, MmEntry()).resized(4096), {39, 1}},
        {"entry at 3968 of 4096: the last block is never examined", Bytes().at(3968, MmEntry()).resized(4096),
         kNoMatchWroteZero},
        {"entry at 384, 513 bytes: the fourth of four blocks", Bytes().at(384, MmEntry()).resized(513), {39, 1}},
        {"entry at 512, 641 bytes: a fifth block", Bytes().at(512, MmEntry()).resized(641), {39, 1}},
        {"entry at 512, 640 bytes", Bytes().at(512, MmEntry()).resized(640), kNoMatchWroteZero},
        {"entry behind blocks that start with M alone",
         Bytes().at(0, "M").at(128, "M\0M\0").at(256, "MM").at(640, MmEntry()).resized(1024), {39, 1}},
        {"entry off the 128-byte grid", Bytes().at(64, MmEntry()).resized(512), kNoMatchWroteZero},
        {"left sibling present", Bytes().at(0, MmEntry()).at(71, {0x7F}).resized(300), kNoMatchWroteZero},
        {"name MN", Bytes().at(0, MmEntry()).at(2, "N").resized(300), kNoMatchWroteZero},
        {"name MM in 8-bit characters", Bytes().at(0, MmEntry()).at(0, "MM\0\0").resized(300), kNoMatchWroteZero},
    });
}

TEST(CheckMsWorksAlt, EveryPatternByteCounts) {
    for (std::size_t offset : {0, 1, 2, 3, 68, 69, 70, 71}) {
        const Bytes entry = MmEntry();
        const Bytes header = Bytes().at(128, entry).byte(128 + offset, entry[offset] ^ 0x01).resized(300);
        EXPECT_EQ(RunCheck(CheckMsWorksAlt, header), kNoMatchWroteZero) << "byte " << offset << " of the entry";
    }
}

TEST(CheckMsWorksAlt, ClearsTheSlotOnEveryCall) {
    EXPECT_EQ(RunCheck(CheckMsWorksAlt, Bytes("x"), {.versionBefore = 0xFFFFFFFFu}), kNoMatchWroteZero);
    EXPECT_EQ(RunCheck(CheckMsWorksAlt, Bytes().padded(1000), {.versionBefore = 5}), kNoMatchWroteZero);
}

// Runs recognisers one after another over one buffer with one shared slot,
// as the dispatcher does, and answers the first code that is not 0.
Result RunInTurn(std::initializer_list<Recogniser> checks, const Bytes& bytes, std::uint32_t versionBefore) {
    Result last{0, versionBefore};
    for (Recogniser check : checks) {
        last = RunCheck(check, bytes, {.versionBefore = last.version});
        if (last.code != 0) break;
    }
    return last;
}

// A Microsoft Paint bitmap: matched by CheckMsPaint, which writes no version.
const Bytes kPaintBitmap = Bytes("DanM").le16(4, 640).le16(6, 480).padded(200);

TEST(WorksVersionWrites, ReachALaterRecogniserThatMatchesWithoutWriting) {
    // What the two Works recognisers leave in the slot is what a Paint
    // bitmap, found right after them, is reported with.
    EXPECT_EQ(RunInTurn({CheckMsPaint}, kPaintBitmap, 9), (Result{507, 9}));
    EXPECT_EQ(RunInTurn({CheckMsWorks, CheckMsPaint}, kPaintBitmap, 9), (Result{507, 0}));
    EXPECT_EQ(RunInTurn({CheckMsWorksAlt, CheckMsPaint}, kPaintBitmap, 9), (Result{507, 0}));

    // Through the whole library the slot also holds 0 when the Works
    // recognisers start (recognisers earlier in the order clear it on every
    // call), so the caller sees 0 either way.
    if (!InProbeOrder("CheckMsPaint")) GTEST_SKIP() << "CheckMsPaint is not in the probe order yet";
    EXPECT_EQ(Identify(kPaintBitmap), (Result{507, 0}));
}

TEST(WorksThroughTheLibrary, VersionIndexes) {
    EXPECT_EQ(Identify(WorksHeader(1, 600)), (Result{39, 0}));
    EXPECT_EQ(Identify(WorksHeader(4, 600)), (Result{39, 1}));
    // A compound document in memory: no compound walk for a block, so the
    // directory entry in the header decides.
    const Bytes compound = Bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1").at(1024, MmEntry()).resized(2048);
    EXPECT_EQ(Identify(compound), (Result{39, 1}));
}

// --- RTF -----------------------------------------------------------------------

TEST(CheckRtf, SignatureAndVersion) {
    RunCases(CheckRtf, {
        {"rtf1", Bytes("{\\rtf1\\ansi"), {19, 1}},
        {"RtF0", Bytes("{\\RtF0\\ansi"), {19, 0}},
        {"RTF and a space", Bytes("{\\RTF \\ansi"), {19, 1}},
        {"nine bytes", Bytes("{\\rtf1\\an"), kNoMatch},
        {"ten bytes, digit 0", Bytes("{\\rtf0").padded(10, ' '), {19, 0}},
        {"slash instead of backslash", Bytes("{/rtf1\\ansi"), kNoMatch},
        {"no brace", Bytes(" \\rtf1\\ansi"), kNoMatch},
        {"rxf", Bytes("{\\rxf1\\ansi"), kNoMatch},
        {"rtx", Bytes("{\\rtx1\\ansi"), kNoMatch},
        {"8-bit R is not folded", Bytes("{\\\xD2tf1\\ansi"), kNoMatch},
    });
}

// --- HTML ----------------------------------------------------------------------

TEST(CheckHtml, KnownTags) {
    RunCases(CheckHtml, {
        {"html", Bytes("<html>"), {108, 3}},
        {"TITLE behind text", Bytes("text <TITLE>x"), {108, 3}},
        {"HeAd", Bytes("<HeAd>"), {108, 3}},
        {"headline: only the name's bytes count", Bytes("<headline>"), {108, 3}},
        {"comment", Bytes("<!-- note -->"), {108, 3}},
        {"bare comment opener closed at once", Bytes("<!-->"), {108, 3}},
        {"unknown tag passed over, a later one found", Bytes("<p><b><head>"), {108, 3}},
        {"closer far behind", Bytes("<head").padded(4000, ' ').append(">"), {108, 3}},
    });
}

// Only H, T (either case) and '!' behind a '<' begin a known tag's name,
// wherever the '<' stands among many others: every byte is tried behind
// the '<' of each of the four openers below, which follow 200 '<'s.
TEST(CheckHtml, OnlyTheFirstLettersOfKnownNamesOpenATag) {
    for (int c = 0; c < 256; ++c) {
        const std::string b(1, static_cast<char>(c));
        const Bytes header = Bytes().append(std::string(200, '<')).append(" <" + b + "tml <" + b + "itle <" + b +
                                                                         "ead <" + b + "-- >");
        const bool opens = c == 'H' || c == 'h' || c == 'T' || c == 't' || c == '!';
        EXPECT_EQ(RunCheck(CheckHtml, header), opens ? (Result{108, 3}) : kNoMatch) << "byte " << c;
    }
}

TEST(CheckHtml, Refusals) {
    RunCases(CheckHtml, {
        {"empty", Bytes{}, kNoMatch},
        {"HEAD never closed", Bytes("<HEAD and more text"), kNoMatch},
        {"closer only before the tag", Bytes("> <html"), kNoMatch},
        {"p alone", Bytes("<p>"), kNoMatch},
        {"'<' in the last byte", Bytes("text >< "), kNoMatch},
        {"'<' as the only byte", Bytes("<"), kNoMatch},
        {"HTM where the bytes end", Bytes("> <HTM"), kNoMatch},
        {"TITL where the bytes end", Bytes("<TITL"), kNoMatch},
        {"<!- where the bytes end", Bytes("<!-"), kNoMatch},
        {"name that fits exactly, no closer", Bytes("<title"), kNoMatch},
        {"space inside the name", Bytes("< html>"), kNoMatch},
        {"DOCTYPE is not a known tag", Bytes("<!DOCTYPE x>"), kNoMatch},
        {"8-bit H is not folded", Bytes("<\xC8TML>"), kNoMatch},
    });
}

// --- Hints and order -------------------------------------------------------------

TEST(MicrosoftThroughTheLibrary, ProbeOrderAndHints) {
    EXPECT_EQ(Identify(Word55Header().le16(116, 1)), (Result{5, 2}));
    EXPECT_EQ(Identify(WordHeader().byte(96, 1), 5), (Result{43, 0}));
    EXPECT_EQ(Identify(Bytes("{\\rtf1\\ansi hello}\r\n")), (Result{19, 1}));
    EXPECT_EQ(Identify(Bytes("{\\rtf0\\ansi hello}\r\n"), 19), (Result{19, 0}));
    EXPECT_EQ(Identify(Bytes("<html><body>hello</body></html>\r\n")), (Result{108, 3}));
    // An unclosed tag leaves the page to the plain-text classifier.
    EXPECT_EQ(Identify(Bytes("just <head and text\r\n")), (Result{1, 0}));
}

// --- Real files ------------------------------------------------------------------

struct RealFile {
    const char* name;
    std::optional<Result> viaFile;  // empty where the compound probe decides a file
    Result viaBlock;
};

TEST(MicrosoftRealFiles, DecidedByTheseRecognisers) {
    const RealFile files[] = {
        // A Windows Write file whose word at 96 is zero, and whose word at
        // 106 is zero too: reported as Word for DOS, version index 0.
        {"c031_testMSWriteFile.wri", Result{5, 0}, {5, 0}},
        {"c043_lorem-ipsum.rtf", Result{19, 1}, {19, 1}},
        {"c045_crlf.rtf", Result{19, 1}, {19, 1}},
        {"c047_fixture.rtf", Result{19, 1}, {19, 1}},
        {"c049_magika_test.rtf", Result{19, 1}, {19, 1}},
        {"c051_crlf.htm", Result{108, 3}, {108, 3}},
        {"c053_testHTML_head.html", Result{108, 3}, {108, 3}},  // <!DOCTYPE first, then <head>
        {"c055_doc.html", Result{108, 3}, {108, 3}},
        // Works 4 compound document: as a block, its "MM" directory entry at
        // 1280 decides; as a file the compound walk answers first.
        {"c034_testWORKSWordProcessor4.0.wps", std::nullopt, {39, 1}},
    };
    for (const RealFile& f : files) {
        const std::optional<Bytes> bytes = ReadCorpus(f.name);
        if (!bytes) GTEST_SKIP() << f.name << " is not in the corpus";
        if (f.viaFile) {
            EXPECT_EQ(IdentifyPath(CorpusPath(f.name)), *f.viaFile) << f.name << " by path";
        }
        EXPECT_EQ(Identify(*bytes), f.viaBlock) << f.name << " as a block";
    }
}

TEST(MicrosoftRealFiles, HtmlTagBeyondTheFirst4096Bytes) {
    // The first known tag of this page stands at 4713: a file read stops at
    // 4096 bytes and never sees it, a memory block of the whole page does.
    const char* name = "c057_testlargerbuffer.html";
    const std::optional<Bytes> bytes = ReadCorpus(name);
    if (!bytes) GTEST_SKIP() << name << " is not in the corpus";
    ASSERT_GT(bytes->size(), 4713u);
    EXPECT_NE(IdentifyPath(CorpusPath(name)).code, 108);
    EXPECT_EQ(Identify(*bytes), (Result{108, 3}));
}

}  // namespace
}  // namespace plx::test
