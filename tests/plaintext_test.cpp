// The plain-text classifier, Communications Format and "$(" tagged text.
#include <gtest/gtest.h>

#include "recognisers/recognisers.h"
#include "support/cases.h"
#include "support/compose.h"
#include "support/recognise.h"

namespace plx::test {
namespace {

// 4096 bytes of 7-bit text with the given number of CR LF pairs and no
// other line ends.
Bytes FullHeaderWithCrLf(int pairs) {
    Bytes b = Bytes().padded(4096, 'a');
    for (int i = 0; i < pairs; ++i) b.at(static_cast<std::size_t>(100 + i * 300), "\r\n");
    return b;
}

TEST(CheckPlainText, Classifies) {
    RunCases(CheckPlainText, {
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
        {"301 bytes, mixed ends, one 8-bit byte", Bytes().padded(301, 'a').at(10, "\r\n").at(50, "\n").at(90, "\xE9"), {0, 0}},
        {"301 bytes, mixed ends, 7-bit only", Bytes().padded(301, 'a').at(10, "\r\n").at(50, "\n"), {1, 0}},
        {"EBCDIC words", Repeat("\xC1\xC2\xC3\x40", 50), {2, 0}},
        {"six EBCDIC spaces", Bytes().padded(6, 0x40), {2, 0}},
        {"tab, BS and 0x12 are text", Bytes("\t\t\x12\x08" "abc"), {1, 0}},
        {"CR CR LF triples are DOS ends", Repeat("line\r\r\n", 60), {1, 0}},
        {"Macintosh CR ends", Repeat("line of text\r", 60), {1, 0}},
        {"8-bit bytes, then a control", Bytes("\xFF\xFE\xFD\xFC\x01zz"), {0, 0}},
        {"the scan stops at a control: what came before decides", Bytes("ab\x01\xFF\xFE\xFD\xFC"), {1, 0}},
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

TEST(CheckCommunicationsFormat, NeedsTheSignatureAndTenBytes) {
    EXPECT_EQ(RunCheck(CheckCommunicationsFormat, Bytes("\x1B\x1D" "DID12345")), (Result{3, 0}));
    EXPECT_EQ(RunCheck(CheckCommunicationsFormat, Bytes("\x1B\x1D" "DID1234")), (Result{0, kUntouched}));
    EXPECT_EQ(RunCheck(CheckCommunicationsFormat, Bytes("\x1B\x1D" "DIE12345")), (Result{0, kUntouched}));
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
    });
}

}  // namespace
}  // namespace plx::test
