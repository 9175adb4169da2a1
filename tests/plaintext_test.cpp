// SPDX-License-Identifier: BSD-2-Clause
// The plain-text classifier, Communications Format and "$(" tagged text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recognisers/recognisers.h"
#include "support/cases.h"
#include "support/compose.h"
#include "support/recognise.h"

namespace plx::test {
namespace {

// 4096 bytes of 7-bit text with the given number of line ends (CR LF
// unless another is named) and no others.
Bytes FullHeaderWithCrLf(int count, const std::string& end = "\r\n") {
    Bytes b = Bytes().padded(4096, 'a');
    for (int i = 0; i < count; ++i) b.at(static_cast<std::size_t>(100 + i * 300), end);
    return b;
}

// The first length bytes of four lines of 300 letters, each ended by CR LF
// (the fourth CR LF is cut off below 1208 bytes).
Bytes LinesOf300(std::size_t length) { return Repeat(Bytes().padded(300, 'a').append("\r\n"), 4).resized(length); }

// Bytes 0x40 (the EBCDIC space), a CR LF and a lone LF (mixed line ends,
// so only the fallbacks can answer), then 8-bit bytes and one more that the
// scan never looks at.
Bytes EbcdicWithMixedEnds(std::size_t ats, std::size_t highs) {
    return Cat({Bytes().padded(ats, 0x40), Bytes("\r\n\n"), Bytes().padded(highs, 0xC1), Bytes("\xC1")});
}

TEST(CheckPlainText, Classifies) {
    const std::vector<Case> cases = {
        {"empty header", Bytes{}, {1, 0}},
        {"one byte is never classified", Bytes{0x00}, {1, 0}},
        {"two NULs: disallowed control, shorter than 4", Bytes{0x00, 0x00}, {0, 0}},
        {"three NULs", Bytes{0x00, 0x00, 0x00}, {0, 0}},
        {"four NULs: long enough to stay ASCII", Bytes{0x00, 0x00, 0x00, 0x00}, {1, 0}},
        {"last byte not classified", Bytes("abc").at(3, {0x00}), {1, 0}},
        {"lone LF as last byte is not counted", Bytes("ab\r\ncd\n"), {1, 0}},
        {"PostScript", Bytes("%!PS-Adobe-3.0\r\n%%Title: x\r\n"), {503, 1}},
        {"exactly %!", Bytes("%!"), {503, 1}},
        {"single %", Bytes("%"), {1, 0}},
        {"Ctrl-D before %! in a short header", Bytes("\x04%!PS-Adobe-2.0\r\n"), {503, 1}},
        {"9 CR LF in 4096 bytes with one 8-bit byte", FullHeaderWithCrLf(9).at(50, "\xE9"), {0, 0}},
        {"10 CR LF in 4096 bytes with one 8-bit byte", FullHeaderWithCrLf(10).at(50, "\xE9"), {1, 0}},
        {"9 LF in 4096 bytes with one 8-bit byte", FullHeaderWithCrLf(9, "\n").at(50, "\xE9"), {0, 0}},
        {"10 LF in 4096 bytes with one 8-bit byte", FullHeaderWithCrLf(10, "\n").at(50, "\xE9"), {1, 0}},
        {"9 CR in 4096 bytes with one 8-bit byte", FullHeaderWithCrLf(9, "\r").at(50, "\xE9"), {0, 0}},
        {"10 CR in 4096 bytes with one 8-bit byte", FullHeaderWithCrLf(10, "\r").at(50, "\xE9"), {1, 0}},
        {"10 LF beside 2 CR LF and 1 CR CR LF: DOS ends are the larger count",
         FullHeaderWithCrLf(10, "\n").at(3500, "\r\n").at(3600, "\r\n").at(3700, "\r\r\n").at(50, "\xE9"), {1, 0}},
        {"301 bytes, mixed ends, one 8-bit byte", Bytes().padded(301, 'a').at(10, "\r\n").at(50, "\n").at(90, "\xE9"), {0, 0}},
        {"301 bytes, mixed ends, 7-bit only", Bytes().padded(301, 'a').at(10, "\r\n").at(50, "\n"), {1, 0}},
        {"EBCDIC words", Repeat("\xC1\xC2\xC3\x40", 50), {2, 0}},
        {"six EBCDIC spaces", Bytes().padded(6, 0x40), {2, 0}},
        // Nothing but "@" passes the line-end test only while no line end
        // is needed.
        {"301 bytes of @", Bytes().padded(301, 0x40), {2, 0}},
        {"302 bytes of @", Bytes().padded(302, 0x40), {1, 0}},
        {"302 bytes of @, one of them 8-bit", Bytes().padded(302, 0x40).at(300, "\xC1"), {0, 0}},
        {"302 bytes of @, the last 8-bit", Bytes().padded(302, 0x40).at(301, "\xC1"), {1, 0}},
        {"tab, BS and 0x12 are text", Bytes("\t\t\x12\x08" "abc"), {1, 0}},
        {"CR CR LF triples are DOS ends", Repeat("line\r\r\n", 60), {1, 0}},
        {"Macintosh CR ends", Repeat("line of text\r", 60), {1, 0}},
        {"8-bit bytes, then a control", Bytes("\xFF\xFE\xFD\xFC\x01zz"), {0, 0}},
        {"the scan stops at a control: what came before decides", Bytes("ab\x01\xFF\xFE\xFD\xFC"), {1, 0}},
        {"a control as the last of three bytes is never seen", Bytes("ab\x01"), {1, 0}},
        {"a final LF is not a stray line end", Bytes("ab\r\ncd\xE9\n"), {1, 0}},
        // Each kind of line end alone, with an 8-bit byte so that the 7-bit
        // fallback cannot answer in its place.
        {"CR CR LF ends", Repeat("line\r\r\n", 60).at(0, "\xE9"), {1, 0}},
        {"CR ends", Repeat("line of text\r", 60).at(0, "\xE9"), {1, 0}},
        {"LF ends", Repeat("line of text\n", 60).at(0, "\xE9"), {1, 0}},
        // The thresholds step every 302 bytes: 301 bytes need no line end,
        // 302 need one; 1208 bytes allow one stray, 1207 none.
        {"301 bytes without line ends", Bytes().padded(301, 'a').at(10, "\xE9"), {1, 0}},
        {"302 bytes without line ends", Bytes().padded(302, 'a').at(10, "\xE9"), {0, 0}},
        {"1208 bytes, 4 CR LF and a stray LF", LinesOf300(1208).at(900, "\n").at(5, "\xE9"), {1, 0}},
        {"1207 bytes, 3 CR LF and a stray LF", LinesOf300(1207).at(900, "\n").at(5, "\xE9"), {0, 0}},
        // Character classes at their boundaries.
        {"4 low units to 1 high is ASCII", Bytes("abcd\xE9x"), {1, 0}},
        {"3 low units to 1 high is not", Bytes("abc\xE9x"), {0, 0}},
        {"as many @ as spaces: the 4:1 rule", Bytes("@ ab\xE9x"), {1, 0}},
        {"three @ are EBCDIC", Bytes("@@@@"), {2, 0}},
        {"two @ are ASCII", Bytes("@@@"), {1, 0}},
        {"EBCDIC: 2 x (low - @) equals high", Bytes("@@@a\xC1\xC1x"), {2, 0}},
        {"EBCDIC: 2 x (low - @) above high", Bytes("@@@a\xC1x"), {0, 0}},
        {"more @ than spaces: 6 low units to 1 high", Bytes("@abcde\xE9x"), {1, 0}},
        {"more @ than spaces: 5 low units to 1 high", Bytes("@abcd\xE9x"), {0, 0}},
        // The EBCDIC fallback after failed line ends.
        {"fallback EBCDIC: 11 @, 2 x low equals high", EbcdicWithMixedEnds(11, 26), {2, 0}},
        {"fallback EBCDIC: 11 @, 2 x low above high", EbcdicWithMixedEnds(11, 25), {0, 0}},
        {"fallback EBCDIC needs 11 @", EbcdicWithMixedEnds(10, 80), {0, 0}},
        {"fallback EBCDIC: 11 @ in 119 bytes (119 / 10 is 11)", EbcdicWithMixedEnds(11, 104), {2, 0}},
        {"fallback EBCDIC: 11 @ in 120 bytes", EbcdicWithMixedEnds(11, 105), {0, 0}},
        {"mixed ends and a control are not 7-bit text", Bytes("ab\r\ncd\nef\x01gh"), {0, 0}},
        // "%!" only turns ASCII into PostScript; behind 0x04 only while the
        // header is short enough for the line ends to pass.
        {"%! before 8-bit bytes", Bytes("%!\xE9\xE9\xE9\xE9\xE9"), {0, 0}},
        {"Ctrl-D before %! in 301 bytes", Bytes("\x04%!PS-Adobe-2.0\r\n").padded(301, 'a'), {503, 1}},
        {"Ctrl-D before %! in 302 bytes", Bytes("\x04%!PS-Adobe-2.0\r\n").padded(302, 'a'), {0, 0}},
    };
    RunCases(CheckPlainText, cases);
    RunCases(CheckPlainText, cases, {.hinted = true});  // the classifier ignores the hint
}

// ab, then c, then 8-bit bytes: a disallowed control ends the scan before
// the 8-bit bytes (ASCII); any other byte lets them in (not text). The same
// in a full header, where the scan runs over long stretches of text first.
TEST(CheckPlainText, OnlyBsHtAnd0x12AreAllowedControls) {
    for (int c = 0; c <= 0x7F; ++c) {
        const auto byte = static_cast<std::uint8_t>(c);
        const bool scanGoesOn = c >= 0x20 || c == 0x08 || c == 0x09 || c == 0x0A || c == 0x0D || c == 0x12;
        const Result expected{scanGoesOn ? 0 : 1, 0};
        const Bytes shortHeader = Bytes("ab").byte(2, byte).fill(3, 5, 0xE9);
        EXPECT_EQ(RunCheck(CheckPlainText, shortHeader), expected) << "byte " << c;
        const Bytes fullHeader = FullHeaderWithCrLf(10).byte(3001, byte).fill(3002, 1094, 0xE9);
        EXPECT_EQ(RunCheck(CheckPlainText, fullHeader), expected) << "byte " << c << " in 4096 bytes";
    }
}

// A full header's units: each CR LF is one unit (here most CRs in the last
// byte of a 16-byte stretch, their LFs in the first of the next; in one
// variant a BS behind one of them), the last byte is never one. 4085 units
// of which 817 are 8-bit: exactly 4 to 1; two lone LFs are as many strays
// as allowed.
TEST(CheckPlainText, CountsUnitsOverAFullHeader) {
    const auto header = [](int highs, bool bsBehindACrLf) {
        Bytes b = Bytes().padded(4096, 'a');
        for (std::size_t cr : {15u, 415u, 815u, 1215u, 1615u, 2015u, 2415u, 2815u, 3215u}) b.at(cr, "\r\n");
        b.at(1000, "\n").at(2000, "\n");
        if (bsBehindACrLf) {
            b.at(3217, "\x08").at(4080, "\r\n");
        } else {
            b.at(4079, "\r\n");
        }
        for (std::size_t at = 1; highs > 0; at += 4) {
            if (b[at] == 'a') {
                b.byte(at, 0xE9);
                --highs;
            }
        }
        return b.byte(4095, 0xE9);
    };
    for (bool bs : {false, true}) {
        EXPECT_EQ(RunCheck(CheckPlainText, header(817, bs)), (Result{1, 0})) << bs;
        EXPECT_EQ(RunCheck(CheckPlainText, header(818, bs)), (Result{0, 0})) << bs;
    }
}

// A disallowed control among the first bytes ends the scan there: the
// line ends before it decide, against the header's whole length (302 bytes
// a line end, 10 at most). Below 302 bytes no line end is needed.
TEST(CheckPlainText, AControlAmongTheFirstBytesLeavesTheTextBeforeIt) {
    const auto header = [](std::size_t length, const Bytes& before) {
        return Cat({before, Bytes{0x00}}).padded(length, 'a');
    };
    const Bytes lf("\n");
    RunCases(CheckPlainText, {
        {"NUL first, 301 bytes", header(301, {}), {1, 0}},
        {"NUL first, 302 bytes", header(302, {}), {0, 0}},
        {"NUL first, 4096 bytes", header(4096, {}), {0, 0}},
        {"a letter, then NUL, 302 bytes", header(302, Bytes("a")), {0, 0}},
        {"LF, then NUL, 302 bytes", header(302, lf), {1, 0}},
        {"2 LF, then NUL, 1207 bytes", header(1207, Repeat(lf, 2)), {0, 0}},
        {"3 LF, then NUL, 1207 bytes", header(1207, Repeat(lf, 3)), {1, 0}},
        {"3 LF, then NUL, 1208 bytes", header(1208, Repeat(lf, 3)), {0, 0}},
        {"4 LF, then NUL, 1208 bytes", header(1208, Repeat(lf, 4)), {1, 0}},
        {"9 LF, then NUL, 4096 bytes", header(4096, Repeat(lf, 9)), {0, 0}},
        {"10 LF, then NUL, 4096 bytes", header(4096, Repeat(lf, 10)), {1, 0}},
        {"10 CR, then NUL, 4096 bytes", header(4096, Repeat(Bytes("\r"), 10)), {1, 0}},
        {"9 CR LF, then NUL, 4096 bytes", header(4096, Repeat(Bytes("\r\n"), 9)), {0, 0}},
        {"10 CR LF, then NUL, 4096 bytes", header(4096, Repeat(Bytes("\r\n"), 10)), {1, 0}},
        {"10 LF among BS and 0x12, then NUL", header(4096, Repeat(Bytes("\n\x08\x12"), 10)), {1, 0}},
        {"10 LF, then 1F", Cat({Repeat(lf, 10), Bytes{0x1F}}).padded(4096, 'a'), {1, 0}},
        {"9 LF, then 1F", Cat({Repeat(lf, 9), Bytes{0x1F}}).padded(4096, 'a'), {0, 0}},
        {"11 '@', then NUL, 4096 bytes", header(4096, Bytes().padded(11, 0x40)), {0, 0}},
        {"2 '@', then NUL, 20 bytes", header(20, Bytes().padded(2, 0x40)), {1, 0}},
        {"3 '@', then NUL, 20 bytes", header(20, Bytes().padded(3, 0x40)), {2, 0}},
        {"%! and a LF, then NUL, 302 bytes", header(302, Bytes("%!\n")), {503, 1}},
        {"%!, then NUL, 302 bytes", header(302, Bytes("%!")), {0, 0}},
    });
}

TEST(CheckPlainText, WritesVersionZeroWhenItGivesZero) {
    EXPECT_EQ(RunCheck(CheckPlainText, Bytes{0x00, 0x00}, {.versionBefore = 42}), (Result{0, 0}));
}

TEST(CheckPlainText, MixedLineEndsInAFullHeaderFailTheLineEndTest) {
    // Ten CR LF pairs plus three lone CRs: more strays than the two allowed.
    Bytes b = FullHeaderWithCrLf(10).at(3500, "\r").at(3600, "\r").at(3700, "\r").at(50, "\xE9");
    EXPECT_EQ(RunCheck(CheckPlainText, b).code, 0);
    Bytes two = FullHeaderWithCrLf(10).at(3500, "\r").at(3600, "\r").at(50, "\xE9");
    EXPECT_EQ(RunCheck(CheckPlainText, two).code, 1);
}

// Macintosh line ends (lone CRs, one every 40 bytes) in a full header, with
// a few CR LF or CR CR LF ends among them at every offset across 16- and
// 32-byte stretches: two of another kind are as many strays as allowed,
// three are too many (a few 8-bit bytes keep the 7-bit fallback out). A
// CR CR CR LF is a lone CR and a CR CR LF. Then the 8-bit bytes alone: the
// 4095 units (the last byte is never one) take 819 of them, not 820.
TEST(CheckPlainText, CountsMacintoshLineEndsAmongOthers) {
    const auto header = [](int highs) {
        Bytes b = Bytes().padded(4096, 'a');
        for (std::size_t cr = 39; cr < 4096; cr += 40) b.at(cr, "\r");
        for (std::size_t at = 1; highs > 0; at += 2) {
            if (b[at] == 'a') {
                b.byte(at, 0xE9);
                --highs;
            }
        }
        return b;
    };
    struct Mixed {
        const char* why;
        std::string end;
        int count;
        std::int32_t code;
    };
    const Mixed mixed[] = {
        {"two CR LF", "\r\n", 2, 1},       {"three CR LF", "\r\n", 3, 0},
        {"two CR CR LF", "\r\r\n", 2, 1}, {"three CR CR LF", "\r\r\n", 3, 0},
        {"two CR CR CR LF", "\r\r\r\n", 2, 1}, {"three CR CR CR LF", "\r\r\r\n", 3, 0},
        {"two CR CR", "\r\r", 2, 1},       {"two LF CR", "\n\r", 2, 1},
        {"three LF CR", "\n\r", 3, 0},
    };
    for (const Mixed& m : mixed) {
        for (std::size_t shift = 0; shift < 34; ++shift) {
            Bytes b = header(10);
            for (int k = 0; k < m.count; ++k) b.at(1001 + 1000 * static_cast<std::size_t>(k) + shift, m.end);
            EXPECT_EQ(RunCheck(CheckPlainText, b), (Result{m.code, 0})) << m.why << " at +" << shift;
        }
    }
    EXPECT_EQ(RunCheck(CheckPlainText, header(819)), (Result{1, 0}));
    EXPECT_EQ(RunCheck(CheckPlainText, header(820)), (Result{0, 0}));
}

TEST(CheckCommunicationsFormat, NeedsTheSignatureAndTenBytes) {
    EXPECT_EQ(RunCheck(CheckCommunicationsFormat, Bytes("\x1B\x1D" "DID12345")), (Result{3, 0}));
    EXPECT_EQ(RunCheck(CheckCommunicationsFormat, Bytes("\x1B\x1D" "DID1234")), (Result{0, kUntouched}));
    for (std::size_t at = 0; at < 5; ++at) {
        Bytes spoilt = Bytes("\x1B\x1D" "DID12345");
        spoilt.byte(at, static_cast<std::uint8_t>(spoilt[at] ^ 0x20));
        EXPECT_EQ(RunCheck(CheckCommunicationsFormat, spoilt), (Result{0, kUntouched})) << "byte " << at;
    }
}

TEST(CheckDollarParenTags, ScoresTagsOnTheFirstLine) {
    RunCases(CheckDollarParenTags, {
        {"WY SB AB CD EF: 236", Bytes("$(WY)$(SB)$(AB)$(CD)$(EF)"), {36, 0}},
        {"WY SB AB CD: 234", Bytes("$(WY)$(SB)$(AB)$(CD)xx"), {0, kUntouched}},
        {"CR before the first tag", Bytes("\r$(WY)$(SB)$(AB)$(CD)$(EF)"), {0, kUntouched}},
        {"PGS PGM PGM: 300", Bytes("$(PGSa$(PGMb$(PGMc"), {36, 0}},
        {"LF does not stop the scan", Bytes("\n$(WY)$(SB)$(AB)$(CD)$(EF)"), {36, 0}},
        {"tags after a CR are not reached", Bytes("$(WY)\r$(SB)$(AB)$(CD)$(EF)"), {0, kUntouched}},
        {"two-letter tag at the end, five-byte tag cut off", Bytes("$(WY)$(SB)$(AB)$(CD)$(EF"), {36, 0}},
        {"too short", Bytes("$(W"), {0, kUntouched}},
        {"WY needs its ')'", Bytes("$(WYx$(PGSa$(PGMb"), {0, kUntouched}},
        {"two-letter tags back to back", Bytes("$(WY)$(SB)$(AB$(CD$(EF"), {36, 0}},
        {"five-byte tags back to back", Bytes("$(PGS$(PGM$(PGMx"), {36, 0}},
        {"PGS PGM and 17 two-letter tags: 234", Cat({Bytes("$(PGSa$(PGMb"), Repeat("$(AB)", 17)}), {0, kUntouched}},
        {"PGS PGM and 18 two-letter tags: 236", Cat({Bytes("$(PGSa$(PGMb"), Repeat("$(AB)", 18)}), {36, 0}},
        {"PGM PGM and 17 two-letter tags: 234", Cat({Bytes("$(PGMa$(PGMb"), Repeat("$(AB)", 17)}), {0, kUntouched}},
        {"two-letter tags from 0x40 on, 8-bit bytes too", Bytes("$(WY)$(SB)$(@@)$(\xE9\xE9)$(A@)"), {36, 0}},
        {"0x3F is no tag letter (first)", Bytes("$(WY)$(SB)$(@@)$(\xE9\xE9)$(?A)"), {0, kUntouched}},
        {"0x3F is no tag letter (second)", Bytes("$(WY)$(SB)$(@@)$(\xE9\xE9)$(A?)"), {0, kUntouched}},
    });
}

// Long first lines: a CR and the tags on either side of each other, from
// the start of the header to well behind its first few hundred bytes, and
// a CR right in front of the last tag's "$", or inside a tag.
TEST(CheckDollarParenTags, ACrAnywhereBeforeATagStopsTheScan) {
    const Bytes kFourTags("$(WY)$(SB)$(AB)$(CD)");  // 234, one two-letter tag short
    const auto line = [](std::size_t length) { return Bytes().padded(length, 'a'); };
    RunCases(CheckDollarParenTags, {
        {"last tag far behind the first four", Cat({kFourTags, line(1000), Bytes("$(EF)")}), {36, 0}},
        {"CR right before the last tag", Cat({kFourTags, line(1000), Bytes("\r$(EF)")}), {0, kUntouched}},
        {"CR right after the last tag", Cat({kFourTags, line(1000), Bytes("$(EF)\r")}), {36, 0}},
        {"CR between the '$(' and the letters", Cat({kFourTags, line(1000), Bytes("$(\rEF)")}), {0, kUntouched}},
        {"CR between the '$' and the '('", Cat({kFourTags, line(1000), Bytes("$\r(EF)")}), {0, kUntouched}},
        {"CR early, every tag far behind it", Cat({line(20), Bytes("\r"), line(2000), kFourTags, Bytes("$(EF)")}),
         {0, kUntouched}},
        {"a '$' on its own, then a CR, then the last tag",
         Cat({kFourTags, line(400), Bytes("$x"), line(400), Bytes("\r"), line(10), Bytes("$(EF)")}), {0, kUntouched}},
        {"'$' bytes all along, no CR", Cat({kFourTags, Repeat("$a", 900), Bytes("$(EF)")}), {36, 0}},
        {"'$' bytes all along, CR among them", Cat({kFourTags, Repeat("$a", 450), Bytes("\r"), Repeat("$a", 450),
                                                    Bytes("$(EF)")}),
         {0, kUntouched}},
        {"all five tags behind 3000 bytes", Cat({line(3000), kFourTags, Bytes("$(EF)")}), {36, 0}},
        {"LF lines before all five tags", Cat({Repeat(Cat({line(70), Bytes("\n")}), 40), kFourTags, Bytes("$(EF)")}),
         {36, 0}},
    });
    // The five tags at every start across the first few hundred bytes, with
    // a CR right before them, right behind them, or none.
    for (std::size_t start = 1; start < 600; ++start) {
        const Bytes tags = Cat({kFourTags, Bytes("$(EF)")});
        const Bytes before = Cat({line(start - 1), Bytes("\r"), tags, line(100)});
        const Bytes behind = Cat({line(start), tags, Bytes("\r"), line(100)});
        const Bytes none = Cat({line(start), tags, line(100)});
        EXPECT_EQ(RunCheck(CheckDollarParenTags, before), (Result{0, kUntouched})) << "CR before, tags at " << start;
        EXPECT_EQ(RunCheck(CheckDollarParenTags, behind), (Result{36, 0})) << "CR behind, tags at " << start;
        EXPECT_EQ(RunCheck(CheckDollarParenTags, none), (Result{36, 0})) << "no CR, tags at " << start;
    }
    // The first four tags up front and the fifth behind them at every place,
    // a CR at every place between.
    for (std::size_t cr = kFourTags.size(); cr < 600; cr += 7) {
        const Bytes b = Cat({kFourTags, line(cr - kFourTags.size()), Bytes("\r"), line(600 - cr), Bytes("$(EF)")});
        EXPECT_EQ(RunCheck(CheckDollarParenTags, b), (Result{0, kUntouched})) << "CR at " << cr;
    }
}

// A first line that runs on past the first two kilobytes: a CR and the last
// tag on either side of each other around there and far behind, with "$"
// bytes that add nothing on both sides of the CR, and headers that end
// right behind the last tag.
TEST(CheckDollarParenTags, LongFirstLinesOfAFullHeader) {
    const Bytes kFourTags("$(WY)$(SB)$(AB)$(CD)");  // 234, one two-letter tag short
    const auto line = [](std::size_t length) { return Bytes().padded(length, 'a'); };
    const Bytes idle = Repeat("$1$($(1", 3);  // "$" bytes that score nothing
    for (std::size_t cr = 2030; cr < 2070; ++cr) {
        const Bytes crThenTag = Cat({kFourTags, line(cr - kFourTags.size()), Bytes("\r"), idle, Bytes("$(EF)"),
                                     line(4096 - cr - 6 - idle.size())});
        const Bytes tagThenCr = Cat({kFourTags, line(cr - kFourTags.size() - 5), Bytes("$(EF)"), Bytes("\r"),
                                     line(4096 - cr - 1)});
        const Bytes idleThenCr = Cat({kFourTags, line(cr - kFourTags.size() - idle.size()), idle, Bytes("\r"),
                                      Bytes("$(EF)"), line(4096 - cr - 6)});
        EXPECT_EQ(RunCheck(CheckDollarParenTags, crThenTag), kNoMatch) << "CR at " << cr << ", last tag behind";
        EXPECT_EQ(RunCheck(CheckDollarParenTags, tagThenCr), (Result{36, 0})) << "last tag in front of a CR at " << cr;
        EXPECT_EQ(RunCheck(CheckDollarParenTags, idleThenCr), kNoMatch) << "idle '$' bytes, then a CR at " << cr;
    }
    RunCases(CheckDollarParenTags, {
        {"CR at 4000, last tag behind it",
         Cat({kFourTags, idle, line(3980 - idle.size()), Bytes("\r$(EF)"), line(90)}), kNoMatch},
        {"last tag at 3990, CR behind it",
         Cat({kFourTags, idle, line(3970 - idle.size()), Bytes("$(EF)\r"), line(100)}), {36, 0}},
        {"CR as the last byte the scan looks at, tags in front",
         Cat({line(3000), kFourTags, Bytes("$(EF)"), line(1067), Bytes("\rabc")}), {36, 0}},
        {"CR right behind a tag past the first two kilobytes",
         Cat({Bytes("$(WY)$(SB)"), line(2090), Bytes("$(AB)\r$(CD)$(EF)"), line(100)}), kNoMatch},
    });
    // Header lengths around the first two kilobytes, the last tag at the end.
    for (std::size_t length = 2040; length < 2060; ++length) {
        const Bytes b = Cat({kFourTags, line(length - kFourTags.size() - 5), Bytes("$(EF)")});
        EXPECT_EQ(RunCheck(CheckDollarParenTags, b), (Result{36, 0})) << length << " bytes";
        EXPECT_EQ(RunCheck(CheckDollarParenTags, Bytes(b).resized(length - 1)), (Result{36, 0}))
            << length - 1 << " bytes";
        EXPECT_EQ(RunCheck(CheckDollarParenTags, Bytes(b).resized(length - 2)), kNoMatch) << length - 2 << " bytes";
    }
}

}  // namespace
}  // namespace plx::test
