// SPDX-License-Identifier: BSD-2-Clause
// Navy DIF, Ami Pro, Word Pro, Interleaf and Mass-11.
#include <gtest/gtest.h>

#include <string>

#include "recognisers/recognisers.h"
#include "support/cases.h"
#include "support/recognise.h"

namespace plx::test {
namespace {

// ------------------------------------------------------------ Navy DIF

// repeats times "ab" ESC "[" sequence, padded with spaces to length.
Bytes DifText(int repeats, const std::string& sequence, std::size_t length = 0) {
    // One unit is two filler letters, ESC, [ and the sequence, so 0$K takes 7 bytes and four of
    // them 28. With the default length of 0 nothing is padded, and the last sequence ends on the
    // last byte of the header.
    std::string text;
    for (int k = 0; k < repeats; ++k) text += "ab\x1B[" + sequence;
    return Bytes().at(0, text).padded(length, ' ');
}

// A refusal by CheckNavyDif is not silent: it returns 0 but leaves all bits set in the version
// slot, where other recognisers leave the slot alone or write 0. The dispatcher tests at the end
// of the file depend on this.
TEST(NavyDif, FourSequencesMakeADocumentAndAnythingLessLeavesAllBitsSet) {
    // The scan cases start from three good sequences, so the fourth decides. In ESC ESC [ the
    // second ESC is stepped over and the [ then stands alone, giving three. In ESC [ ESC [ 0$K the
    // first pair matches nothing, but scanning resumes at the second ESC and finds the fourth.
    RunCases(CheckNavyDif, {
        {"four times 0$K", DifText(4, "0$K", 40), {18, 0}},
        {"three times 0$K", DifText(3, "0$K", 40), {0, kAllBits}},
        {"FF $@ counts with the literal byte FF", DifText(4, "\xFF$@", 40), {18, 0}},
        {"7F $@ is no sequence", DifText(3, "\xFF$@", 0).at(24, DifText(1, "\x7F$@")).padded(40, ' '),
         {0, kAllBits}},
        {"$H is a two-byte sequence", DifText(4, "$H", 40), {18, 0}},
        {"mixed sequences count alike", DifText(1, "0 F").append("ab\x1B[$I").append("ab\x1B[2$\\").append("ab\x1B[6 F"),
         {18, 0}},
        {"a sequence without ESC does not count", DifText(3, "1$O", 40).at(30, "ab[1$O"), {0, kAllBits}},
        {"ESC ESC [ hides the sequence: the scan steps over the byte after a lone ESC",
         DifText(3, "0$K").append("ab\x1B\x1B[0$K").padded(40, ' '), {0, kAllBits}},
        {"a failed comparison resumes right after the [", DifText(3, "0$K").append("\x1B[\x1B[0$K").padded(40, ' '),
         {18, 0}},
    });
}

TEST(NavyDif, EveryTableSequenceCounts) {
    const char* const sequences[] = {"0$K", "1$K", "\xFF$@", "\xFF$A", "\xFF N", "0$\\", "1$\\",
                                     "2$\\", "0$]", "1$]", "0$^", "1$^", "6 F", "0 F",
                                     "1$F", "0$F", "0$O", "1$O", "$H", "$I"};
    for (const char* sequence : sequences) {
        // Four copies must match and three must not, which pins the weight of a sequence at one:
        // if it counted twice, three copies would already reach the threshold.
        EXPECT_EQ(RunCheck(CheckNavyDif, DifText(4, sequence)), (Result{18, 0})) << sequence;
        EXPECT_EQ(RunCheck(CheckNavyDif, DifText(3, sequence)), (Result{0, kAllBits})) << sequence;
    }
}

TEST(NavyDif, ASequenceCountsOnlyWhenItsLastByteLiesInTheHeader) {
    // These three units take 21 bytes. ESC [ 1$K fills bytes 21 to 25 and counts; cut to 25 bytes
    // it does not. ESC [ $H also ends at 25 bytes and does count, so the length needed depends on
    // the sequence compared.
    const Bytes three = DifText(3, "0$K");
    RunCases(CheckNavyDif, {
        {"final 1$K ends on the last byte", Bytes(three).append("\x1B[1$K"), {18, 0}},
        {"header one byte shorter", Bytes(three).append("\x1B[1$"), {0, kAllBits}},
        {"final $H ends on the last byte", Bytes(three).append("\x1B[$H"), {18, 0}},
        {"final ESC [ $ with nothing after", Bytes(three).append("\x1B[$"), {0, kAllBits}},
    });
}

// There is no early return that skips the slot: even an empty header leaves all bits set.
// CheckDcaFft behaves differently and does not write for a header that is too short.
TEST(NavyDif, ShortHeadersStillSetAllBits) {
    RunCases(CheckNavyDif, {
        {"empty", Bytes(), {0, kAllBits}},
        {"three bytes", Bytes("\x1B[$"), {0, kAllBits}},
        {"one sequence in four bytes", Bytes("\x1B[$H"), {0, kAllBits}},
    });
}

// ------------------------------------------------------------- Ami Pro

TEST(AmiPro, FourVerLineForms) {
    // Digit 3 is accepted only with CR LF at byte 0; the other three forms take 4 alone. The forms
    // need 11, 13 and 15 bytes, their full length, but the LF form is 9 bytes long and needs a
    // tenth, whatever follows the text.
    RunCases(CheckAmiPro, {
        {"CR LF, digit 4", Bytes("[ver]\r\n\t4\r\n"), {33, 0}},
        {"CR LF, digit 3", Bytes("[ver]\r\n\t3\r\n"), {33, 0}},
        {"CR LF, digit 5", Bytes("[ver]\r\n\t5\r\n"), {0, kUntouched}},
        {"CR LF, first 10 bytes only", Bytes("[ver]\r\n\t4\r"), {0, kUntouched}},
        {"CR CR LF, digit 4", Bytes("[ver]\r\r\n\t4\r\r\n"), {33, 0}},
        {"CR CR LF, digit 3 is not accepted", Bytes("[ver]\r\r\n\t3\r\r\n"), {0, kUntouched}},
        {"CR CR LF, 12 bytes", Bytes("[ver]\r\r\n\t4\r\r"), {0, kUntouched}},
        {"after four bytes", Bytes("\x01\x02\x03\x04[ver]\r\n\t4\r\n"), {33, 0}},
        {"after four bytes, 14 bytes", Bytes("\x01\x02\x03\x04[ver]\r\n\t4\r"), {0, kUntouched}},
        {"after four bytes, digit 3 is not accepted", Bytes("abcd[ver]\r\n\t3\r\n"), {0, kUntouched}},
        {"LF only, with a tenth byte", Bytes("[ver]\n\t4\n["), {33, 0}},
        {"LF only as the whole 9-byte header", Bytes("[ver]\n\t4\n"), {0, kUntouched}},
        {"LF only, digit 3 is not accepted", Bytes("[ver]\n\t3\n["), {0, kUntouched}},
        {"capital VER", Bytes("[VER]\r\n\t4\r\n"), {0, kUntouched}},
    });
}

// ------------------------------------------------------------ Word Pro

const Bytes kWordProShort = Bytes("WordPro\x0D\xFB").at(17, {0x05, 0x98, 0x5C});

Bytes WordProLwp7(std::uint8_t byte42, std::uint8_t byte46, std::size_t length = 48) {
    // Byte 15, just before LWP7, is left at zero because the recogniser checks it; one case sets
    // it to 01 and expects a refusal.
    return Bytes("WordPro").at(16, "LWP7").byte(42, byte42).byte(46, byte46).padded(length);
}

TEST(WordPro, ShortPrefixAndTheLwp7Forms) {
    // In the LWP7 form bytes 42 and 46 must agree: * with 00 gives version 0, . with 01 gives
    // version 1, and the crossed pairs are refused. Byte 46 is the last byte of the 47-byte case,
    // so that refusal comes from the 48-byte minimum and not from a lost field.
    RunCases(CheckWordPro, {
        {"short prefix in 24 bytes", Bytes(kWordProShort).padded(24), {111, 0}},
        {"short prefix in 23 bytes", Bytes(kWordProShort).padded(23), {0, kUntouched}},
        {"short prefix with 5D at 19", Bytes(kWordProShort).byte(19, 0x5D).padded(24), {0, kUntouched}},
        {"LWP7, * and 00", WordProLwp7('*', 0x00), {111, 0}},
        {"LWP7, . and 01", WordProLwp7('.', 0x01), {111, 1}},
        {"LWP7, * and 00 in 47 bytes", WordProLwp7('*', 0x00).resized(47), {0, kUntouched}},
        {"LWP7, * and 01", WordProLwp7('*', 0x01), {0, kUntouched}},
        {"LWP7, . and 00", WordProLwp7('.', 0x00), {0, kUntouched}},
        {"LWP7 with a non-zero byte 15", WordProLwp7('*', 0x00).byte(15, 0x01), {0, kUntouched}},
        {"LWP6", WordProLwp7('*', 0x00).at(16, "LWP6"), {0, kUntouched}},
    });
}

// ----------------------------------------------------------- Interleaf

TEST(Interleaf, OpeningLineAndTheVersionDigitAtByte17) {
    // Byte 17 is compared by value, not checked to be a digit: 8 and above gives 46 and anything
    // lower gives 35, even the byte 01. The 17-byte case stops just before it. The letters of the
    // tag match in either case, one by one, as in oPs.
    RunCases(CheckInterleaf, {
        {"<!OPS version 5", Bytes("<!OPS, Version = 5.0"), {35, 0}},
        {"<!ops version 8", Bytes("<!ops, Version = 8.0"), {46, 0}},
        {"mixed case, version 7", Bytes("<!oPs, Version = 7.1"), {35, 0}},
        {"version 9", Bytes("<!OPS, Version = 9.0"), {46, 0}},
        {"a byte below the digits", Bytes("<!OPS, Version = \x01"), {35, 0}},
        {"exactly 18 bytes", Bytes("<!OPS, Version = 8"), {46, 0}},
        {"17 bytes", Bytes("<!OPS, Version = "), {0, kUntouched}},
        {"<!OP then X", Bytes("<!OPX, Version = 5.0"), {0, kUntouched}},
        {"<?OPS", Bytes("<?OPS, Version = 5.0"), {0, kUntouched}},
        {"space before the tag", Bytes(" <!OPS, Version = 5.0"), {0, kUntouched}},
    });
}

// ------------------------------------------------------------- Mass-11

Bytes Mass11Text(std::initializer_list<std::pair<std::size_t, const char*>> ends, std::size_t length = 500) {
    Bytes bytes = Bytes().fill(0, length, 'a');
    // Converting to a string writes the line end without its terminating NUL, so the fill letter
    // stays in place right after it.
    for (const auto& [offset, text] : ends) bytes.at(offset, std::string(text));
    return bytes;
}

Bytes Mass11Z(std::size_t length = 500) {
    return Bytes({'Z', 0x00}).at(92, {0xC9, 0x00}).at(296, {0xC9, 0x00}).padded(length, 'a');
}

TEST(Mass11, TextFormOfFixedLengthLines) {
    // The first line end must be at 90 and later ones 201 bytes after the start of their line. One
    // or two CR or LF bytes in any mix form an end: LF at 90 starts the next line at 91, giving
    // 292 and 494; CR LF starts it at 92, giving 293 and 496. A third such byte belongs to the new
    // line, so CR LF CR still leads to 293, not 294.
    RunCases(CheckMass11, {
        {"LF at 90, 292, 494", Mass11Text({{90, "\n"}, {292, "\n"}, {494, "\n"}}), {31, 0}},
        {"LF at 90, 292, 494 in 499 bytes", Mass11Text({{90, "\n"}, {292, "\n"}, {494, "\n"}}, 499), {0, kUntouched}},
        {"CR LF at 90, 293, 496", Mass11Text({{90, "\r\n"}, {293, "\r\n"}, {496, "\r\n"}}), {31, 0}},
        {"LF CR, CR CR, LF LF", Mass11Text({{90, "\n\r"}, {293, "\r\r"}, {496, "\n\n"}}), {31, 0}},
        {"CR, then CR LF, then LF", Mass11Text({{90, "\r"}, {292, "\r\n"}, {495, "\n"}}), {31, 0}},
        {"no line end at 90", Mass11Text({{91, "\n"}, {293, "\n"}, {495, "\n"}}), {0, kUntouched}},
        {"second line 202 bytes long", Mass11Text({{90, "\n"}, {293, "\n"}, {495, "\n"}}), {0, kUntouched}},
        {"no third line end", Mass11Text({{90, "\n"}, {292, "\n"}, {495, "\n"}}), {0, kUntouched}},
        {"a third line-end byte is the next line's first byte", Mass11Text({{90, "\r\n\r"}, {293, "\n"}, {495, "\n"}}),
         {31, 0}},
        {"lines counted from after all three bytes are refused", Mass11Text({{90, "\r\n\r"}, {294, "\n"}, {496, "\n"}}),
         {0, kUntouched}},
    });
}

TEST(Mass11, ZForm) {
    // Z at byte 0 rules out the text form: the same lines match behind Y and fail behind Z. Both
    // C9 00 pairs are needed, and the second byte of each is compared too. As with the text form,
    // 499 bytes are refused.
    RunCases(CheckMass11, {
        {"Z 00, C9 00 at 92 and 296", Mass11Z(), {31, 0}},
        {"the same in 499 bytes", Mass11Z(499), {0, kUntouched}},
        {"C9 00 at 92 only", Mass11Z().at(296, {0x00, 0x00}), {0, kUntouched}},
        {"C9 00 at 296 only", Mass11Z().at(92, {0x00, 0x00}), {0, kUntouched}},
        {"C9 01 at 92", Mass11Z().byte(93, 0x01), {0, kUntouched}},
        {"byte 1 not 00", Mass11Z().byte(1, 0x01), {0, kUntouched}},
        {"C9 01 at 296", Mass11Z().byte(297, 0x01), {0, kUntouched}},
        {"Z refuses a text form", Mass11Text({{90, "\n"}, {292, "\n"}, {494, "\n"}}).byte(0, 'Z'), {0, kUntouched}},
        {"the same text behind Y", Mass11Text({{90, "\n"}, {292, "\n"}, {494, "\n"}}).byte(0, 'Y'), {31, 0}},
    });
}

// ------------------------------------------------- through the dispatcher

TEST(InterchangeHints, EachHintRunsItsRecogniserFirst) {
    const struct {
        std::int32_t hint;
        Bytes bytes;
        Result expected;
    } cases[] = {
        {18, DifText(4, "0$K", 40), {18, 0}},
        {31, Mass11Text({{90, "\n"}, {292, "\n"}, {494, "\n"}}), {31, 0}},
        {33, Bytes("[ver]\r\n\t4\r\n"), {33, 0}},
        {35, Bytes("<!OPS, Version = 8.0"), {46, 0}},
        {111, WordProLwp7('.', 0x01), {111, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(Identify(c.bytes, c.hint), c.expected) << "hint " << c.hint;
}

// A 1-2-3 beginning-of-file record whose byte 5 is not 04: CheckLotus123
// answers 20 without writing the version slot, so the caller receives what
// the recognisers before it left there.
const Bytes kLotusWithoutVersion = Bytes({0x00, 0x00, 0x02, 0x00, 0x06, 0x06}).padded(32);

TEST(NavyDifThroughTheDispatcher, TheAllBitsValueReachesTheCaller) {
    // Hint 18 runs CheckNavyDif before the probe order; it refuses and leaves
    // all bits set, and no recogniser up to CheckLotus123 writes the slot.
    EXPECT_EQ(Identify(kLotusWithoutVersion, 18), (Result{20, kAllBits}));
    // The same bytes without the hint give 0, so in the normal order CheckNavyDif has not left its
    // value in the slot by the time CheckLotus123 answers.
    EXPECT_EQ(Identify(kLotusWithoutVersion, 0), (Result{20, 0}));
}

TEST(NavyDifThroughTheDispatcher, LaterWritesOfZeroReplaceIt) {
    // CheckAmiDrawSdw answers 614 without writing, after CheckDcaFft,
    // CheckFrameMakerMif and CheckXeroxXif have written 0 on their way to 0.
    const Bytes amiDraw = Bytes({'S', 'M', 0x02, 0x01}).padded(16);
    // The header is padded to 16 bytes, above the 10 that CheckDcaFft needs before it writes. Its
    // 0 can therefore replace the all-bits value that the hinted run of CheckNavyDif left behind.
    EXPECT_EQ(Identify(amiDraw, 18), (Result{614, 0}));
}

}  // namespace
}  // namespace plx::test
