// SPDX-License-Identifier: BSD-2-Clause
// WordPerfect recognisers: the prefix header of version 5 and later with its
// merge-code walk, the function-code scans of WordPerfect 4 and Macintosh
// WordPerfect 1, and the two graphics signatures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "recognisers/recognisers.h"
#include "support/cases.h"
#include "support/compose.h"
#include "support/corpus.h"
#include "support/probe_order.h"
#include "support/recognise.h"

namespace plx::test {
namespace {

constexpr std::uint8_t kFill = 'a';

// ---------------------------------------------------------------------------
// CheckWordPerfectWpc and its merge-code walk

// A prefix header: FF "WPC", the document area's offset, product type 1,
// file type, major and minor version.
Bytes Prefix(std::uint8_t fileType, std::uint8_t major, std::uint8_t minor, std::uint32_t area = 16) {
    return Bytes("\xFF" "WPC").le32(4, area).byte(8, 1).byte(9, fileType).byte(10, major).byte(11, minor);
}

// A WordPerfect 5 document with a document area at 16 holding area.
Bytes Wp51With(const Bytes& area, std::size_t length = 80) {
    return Prefix(10, 0, 1).at(16, area).padded(length);
}

const Bytes kMerge = {0xDE, 0x48};

TEST(CheckWordPerfectWpc, PrefixHeaderVariants) {
    RunCases(CheckWordPerfectWpc, {
        {"5.0 document", Prefix(10, 0, 0).padded(64), {7, 0}},
        {"5.1 document", Prefix(10, 0, 1).padded(64), {7, 1}},
        {"5.x minor 2 without merge codes", Prefix(10, 0, 2).padded(64), {0, kUntouched}},
        {"6.0", Prefix(10, 2, 0).padded(64), {48, 0}},
        {"6.1", Prefix(10, 2, 1).padded(64), {48, 1}},
        {"7.0", Prefix(10, 2, 2).padded(64), {48, 2}},
        {"major 2 minor 3", Prefix(10, 2, 3).padded(64), {48, 3}},
        {"major 2 minor 4", Prefix(10, 2, 4).padded(64), {48, 4}},
        {"major 2 minor 5 falls through, no merge code", Prefix(10, 2, 5).padded(64), {0, kUntouched}},
        {"major 2 minor 5 with a merge code", Prefix(10, 2, 5).at(16, kMerge).padded(64), {707, 1}},
        {"major 2 minor 1 is not walked for merge codes", Prefix(10, 2, 1).at(16, kMerge).padded(64), {48, 1}},
        {"major 3 minor 1 is a 5.x document", Prefix(10, 3, 1).padded(64), {7, 1}},
        {"merge, minor 0", Prefix(10, 0, 0).at(16, kMerge).padded(64), {707, 0}},
        {"merge, minor 1", Prefix(10, 0, 1).at(16, kMerge).padded(64), {707, 1}},
        {"merge, minor 9", Prefix(10, 0, 9).at(16, kMerge).padded(64), {707, 1}},
        {"graphics major 0", Prefix(22, 0, 7).padded(64), {606, 0}},
        {"graphics major 1", Prefix(22, 1, 0).padded(64), {606, 0}},
        {"graphics major 2", Prefix(22, 2, 0).padded(64), {615, 0}},
        {"graphics major 255", Prefix(22, 255, 0).padded(64), {615, 0}},
        {"other file type", Prefix(11, 0, 1).padded(64), {0, kUntouched}},
        {"product type 2", Prefix(10, 0, 1).byte(8, 2).padded(64), {0, kUntouched}},
        {"marker FE", Prefix(10, 0, 1).byte(0, 0xFE).padded(64), {0, kUntouched}},
        {"identifier in small letters", Prefix(10, 0, 1).at(1, "wpc").padded(64), {0, kUntouched}},
        {"identifier WPD", Prefix(10, 0, 1).byte(3, 'D').padded(64), {0, kUntouched}},
        {"identifier WQC", Prefix(10, 0, 1).byte(2, 'Q').padded(64), {0, kUntouched}},
        {"identifier XPC", Prefix(10, 0, 1).byte(1, 'X').padded(64), {0, kUntouched}},
        {"16 bytes", Prefix(10, 0, 1).padded(16), {7, 1}},
        {"15 bytes", Prefix(10, 0, 1).padded(15), {0, kUntouched}},
        {"15 bytes of a graphics header", Prefix(22, 1, 0).padded(15), {0, kUntouched}},
        {"empty", Bytes(), {0, kUntouched}},
    });
}

TEST(HasWpMergeCode, FindsOnlyTheFourMergeSubcodesOfDe) {
    for (std::uint8_t sub : {0x31, 0x34, 0x48, 0x62}) {
        EXPECT_EQ(RunCheck(CheckWordPerfectWpc, Wp51With({0xDE, sub})), (Result{707, 1})) << int{sub};
    }
    // Decimal readings of the subcodes, and neighbours, are ordinary codes.
    for (std::uint8_t sub : {31, 34, 48, 62, 0x30, 0x49, 0x63}) {
        EXPECT_EQ(RunCheck(CheckWordPerfectWpc, Wp51With({0xDE, sub, 0, 0})), (Result{7, 1})) << int{sub};
    }
    EXPECT_EQ(RunCheck(CheckWordPerfectWpc, Wp51With({0xDD, 0x48, 0, 0})), (Result{7, 1}));
}

TEST(HasWpMergeCode, DocumentAreaOffsetAndWalkLimit) {
    RunCases(CheckWordPerfectWpc, {
        {"area + 20 below the length", Prefix(10, 0, 1).at(16, kMerge).padded(37), {707, 1}},
        {"area + 20 reaches the length", Prefix(10, 0, 1).at(16, kMerge).padded(36), {7, 1}},
        {"area past the header", Prefix(10, 0, 1, 5000).padded(64), {7, 1}},
        {"offset takes byte 5 as the high byte",
         Prefix(10, 0, 1, 0x0110).at(0x0110, kMerge).padded(0x0140), {707, 1}},
        {"... so a merge code at 16 lies before the area",
         Prefix(10, 0, 1, 0x0110).at(16, kMerge).padded(0x0140), {7, 1}},
        {"byte 6 set: no walk", Prefix(10, 0, 1, 0x00010010).at(16, kMerge).padded(64), {7, 1}},
        {"byte 7 set: no walk", Prefix(10, 0, 1, 0x01000010).at(16, kMerge).padded(64), {7, 1}},
        // Single-byte codes (zeros) up to the merge code: the walk looks at
        // a code only while 20 bytes follow its position.
        {"merge code 21 bytes before the end", Prefix(10, 0, 1).at(79, kMerge).padded(100), {707, 1}},
        {"merge code 20 bytes before the end", Prefix(10, 0, 1).at(80, kMerge).padded(100), {7, 1}},
    });
}

// Each code of the document area is stepped over as a whole: a merge code
// hidden in its bytes is not found, one right after it is. A walk that steps
// too short finds the DE in the last skipped byte with 48 after it; one that
// steps too far misses the DE right after the code.
TEST(HasWpMergeCode, StepsOverEachKindOfCode) {
    struct Step {
        const char* why;
        Bytes lead;          // the code, as far as the walk reads it
        std::size_t hidden;  // bytes the walk steps over after the lead
    };
    const std::vector<Step> steps = {
        {"C0", {0xC0}, 3},  {"C1", {0xC1}, 9},  {"C2", {0xC2}, 11}, {"C3", {0xC3}, 3},
        {"C4", {0xC4}, 3},  {"C5", {0xC5}, 5},  {"C6", {0xC6}, 6},  {"C7", {0xC7}, 7},
        {"BF single byte", {0xBF}, 0},
        {"C8 single byte", {0xC8}, 0},
        {"CF single byte", {0xCF}, 0},
        {"D0 with no length", {0xD0, 0x01, 0x00, 0x00}, 0},
        {"DE 30 is no merge code", {0xDE, 0x30, 0x00, 0x00}, 0},
        {"length bytes 02 03 add to 5", {0xD4, 0x01, 0x02, 0x03}, 5},
        {"length bytes FF FF add to 510", {0xFF, 0x01, 0xFF, 0xFF}, 510},
    };
    for (const Step& s : steps) {
        const Bytes after = Cat({s.lead, Bytes().fill(0, s.hidden, 'x'), kMerge});
        EXPECT_EQ(RunCheck(CheckWordPerfectWpc, Wp51With(after, 700)), (Result{707, 1})) << s.why;
        if (s.hidden == 0) continue;
        const Bytes inside =
            Cat({s.lead, Bytes().fill(0, s.hidden - 1, 'x'), Bytes({0xDE, 0x48}), Bytes("xxxx")});
        EXPECT_EQ(RunCheck(CheckWordPerfectWpc, Wp51With(inside, 700)), (Result{7, 1})) << s.why;
    }
}

// ---------------------------------------------------------------------------
// CheckWordPerfect4

// A code byte, filler, and the close byte distance bytes on.
Bytes Wp4(std::uint8_t code, std::uint8_t close, std::size_t distance) {
    return Bytes().fill(0, distance, kFill).byte(0, code).byte(distance, close);
}
const Bytes kC1 = Wp4(0xC1, 0xC1, 3);  // an ordinary code, 4 bytes
const Bytes kF1 = Wp4(0xF1, 0xF1, 105);  // marks 4.2
const Bytes kF2 = Wp4(0xF2, 0x00, 4);    // marks 4.2
const Bytes kD2 = Wp4(0xD2, 0xFF, 3);    // disqualifies; FF is no code
const Bytes kD3 = Wp4(0xD3, 0xD3, 3);    // disqualifies

// Padding with filler past the scanned range.
Bytes Wp4Doc(std::initializer_list<Bytes> parts, std::size_t length = 300) {
    return Cat(parts).padded(length, kFill);
}

TEST(CheckWordPerfect4, EveryTableRowWithItsCloseByteInPlaceAndOneByteOff) {
    struct Row {
        std::uint8_t code, close;
        std::size_t distance;
        Result tenCodes;
    };
    // Ten copies of each row's code; the levels give the version, and the
    // disqualifying rows (CE in the second pass) give 0.
    const std::vector<Row> rows = {
        {0xD1, 0xFF, 4, {6, 0}},   {0xC0, 0xC0, 5, {6, 0}},  {0xC9, 0xC9, 41, {6, 0}},
        {0xF1, 0xF1, 105, {6, 1}}, {0xDD, 0xDD, 23, {6, 0}}, {0xF3, 0xF3, 99, {6, 1}},
        {0xE5, 0xE5, 22, {6, 0}},  {0xEE, 0xEE, 43, {6, 1}}, {0xE6, 0xE6, 10, {6, 0}},
        {0xEF, 0xEF, 17, {6, 1}},  {0xF2, 0x00, 4, {6, 1}},  {0xE3, 0xE3, 148, {6, 0}},
        {0xC1, 0xC1, 3, {6, 0}},   {0xC7, 0xC7, 5, {6, 0}},  {0xC3, 0xC3, 4, {6, 0}},
        {0xCB, 0xCB, 5, {6, 0}},   {0xCC, 0xCC, 3, {6, 0}},  {0xD0, 0xD0, 5, {6, 0}},
        {0xCE, 0xCE, 3, {0, 0}},   {0xD2, 0xFF, 3, {0, 0}},  {0xD3, 0xD3, 3, {0, 0}},
        {0xCD, 0xCD, 2, {0, 0}},
    };
    for (const Row& r : rows) {
        // Each copy gets two bytes of filler after its close byte, so that a
        // close byte one late is not the next copy's code byte.
        const std::size_t unit = r.distance + 3;
        const std::size_t length = 10 * unit + 160;
        auto copies = [&](std::size_t d) { return Repeat(Wp4(r.code, r.close, d).padded(unit, kFill), 10); };
        const std::string name = "code " + std::to_string(r.code);
        EXPECT_EQ(RunCheck(CheckWordPerfect4, Wp4Doc({copies(r.distance)}, length)), r.tenCodes) << name;
        // With the close byte one off, a code closed by its own copy rejects
        // the file at once (no code fitted yet); the others are passed over.
        const Result off = r.close == r.code ? Result{0, kAllBits} : Result{0, 0};
        for (std::size_t d : {r.distance - 1, r.distance + 1}) {
            EXPECT_EQ(RunCheck(CheckWordPerfect4, Wp4Doc({copies(d)}, length)), off)
                << name << " closed at " << d;
        }
    }
}

TEST(CheckWordPerfect4, ThresholdAndScanLimit) {
    RunCases(CheckWordPerfect4, {
        {"nine codes", Wp4Doc({Repeat(kC1, 9)}), {0, 0}},
        {"ten codes", Wp4Doc({Repeat(kC1, 10)}), {6, 0}},
        {"nine codes, one of them 4.2: the level stays", Wp4Doc({kF2, Repeat(kC1, 8)}), {0, 1}},
        {"one code, hinted", Wp4Doc({kC1}), {0, 0}, true},
        {"two codes, hinted", Wp4Doc({Repeat(kC1, 2)}), {6, 0}, true},
        // The scan covers positions below length - 148; the second code
        // stands at 4.
        {"second code at length - 149", Wp4Doc({Repeat(kC1, 2)}, 153), {6, 0}, true},
        {"second code at length - 148", Wp4Doc({Repeat(kC1, 2)}, 152), {0, 0}, true},
        {"149 bytes", Wp4Doc({kC1}, 149), {0, 0}, true},
        {"148 bytes of codes", Repeat(kC1, 37), {0, 0}, true},
        {"no codes", Bytes().padded(300, kFill), {0, 0}},
        {"empty", Bytes(), {0, 0}},
    });
}

TEST(CheckWordPerfect4, CodesThatAreNotCountedOrRejectTheFile) {
    RunCases(CheckWordPerfect4, {
        {"C1 C1 00 C1 C1 is one code", Wp4Doc({Bytes({0xC1, 0xC1, 0x00, 0xC1, 0xC1})}), {0, 0}, true},
        {"... and a second code after it",
         Wp4Doc({Bytes({0xC1, 0xC1, 0x00, 0xC1, 0xC1}), kC1}), {6, 0}, true},
        {"D1 without FF is passed over", Wp4Doc({Bytes({0xD1}), Repeat(kC1, 10)}), {6, 0}},
        {"lone C3 first: rejected, nothing fitted yet",
         Wp4Doc({Bytes({0xC3}), Repeat(kC1, 10)}), {0, kAllBits}},
        {"lone C3 after a 4.2 code", Wp4Doc({kF2, Bytes({0xC3}), Repeat(kC1, 10)}), {0, 1}},
        {"lone C3 after a disqualifying code", Wp4Doc({kD2, Bytes({0xC3}), Repeat(kC1, 10)}), {0, 0}},
        {"lone C3 after the threshold is not looked at", Wp4Doc({Repeat(kC1, 10), Bytes({0xC3})}), {6, 0}},
        {"doubled C3 unclosed still rejects", Wp4Doc({Bytes({0xC3, 0xC3}), Repeat(kC1, 10)}), {0, kAllBits}},
    });
}

// Bytes of C0 and above that no row has, and the runs of FF of binary
// files, are passed without a change to the scan.
TEST(CheckWordPerfect4, BytesThatAreNoCodeArePassed) {
    Bytes noCode;
    for (const int c : {0xC2, 0xC4, 0xC5, 0xC6, 0xC8, 0xCA, 0xCF, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB,
                        0xDC, 0xDE, 0xDF, 0xE0, 0xE1, 0xE2, 0xE4, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xF0,
                        0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF}) {
        noCode = Cat({noCode, Bytes({static_cast<std::uint8_t>(c)})});
    }
    const Bytes ffRun = Bytes().fill(0, 100, 0xFF);
    RunCases(CheckWordPerfect4, {
        {"ten codes, each behind every byte no row has", Wp4Doc({Repeat(Cat({noCode, kC1}), 10)}, 700), {6, 0}},
        {"nine codes, each behind every byte no row has", Wp4Doc({Repeat(Cat({noCode, kC1}), 9)}, 700), {0, 0}},
        {"ten codes, each behind a run of FF", Wp4Doc({Repeat(Cat({ffRun, kC1}), 10)}, 1300), {6, 0}},
        {"a lone C3 behind runs of FF rejects", Wp4Doc({ffRun, ffRun, Bytes({0xC3}), Repeat(kC1, 10)}, 600),
         {0, kAllBits}},
        {"a 4.2 code behind runs of FF, after ten codes",
         Wp4Doc({Repeat(kC1, 10), ffRun, ffRun, kF2}, 600), {6, 1}},
        {"the tenth code right behind a run of FF at the end of the range",
         Wp4Doc({Repeat(kC1, 9), Bytes().fill(0, 95, 0xFF), kC1}, 280), {6, 0}},
        {"... one byte later, past the range", Wp4Doc({Repeat(kC1, 9), Bytes().fill(0, 96, 0xFF), kC1}, 280),
         {0, 0}},
    });
}

TEST(CheckWordPerfect4, DisqualifyingCodes) {
    RunCases(CheckWordPerfect4, {
        {"five codes, then five disqualifying codes",
         Wp4Doc({Repeat(kC1, 5), Repeat(kD2, 5)}), {0, 0}},
        {"a fitting code with the count at ten makes a candidate again",
         Wp4Doc({Repeat(kC1, 5), Repeat(kD2, 5), kC1}), {6, 0}},
        {"disqualifying codes first count towards ten",
         Wp4Doc({Repeat(kD2, 5), Repeat(kC1, 5)}), {6, 0}},
        {"a disqualifying code is not stepped over: the code inside it counts",
         Wp4Doc({Repeat(kC1, 8), Bytes({0xD2, 0xC1, kFill, 0xFF, 0xC1})}), {6, 0}},
        {"a disqualifying code drops the level to 0",
         Wp4Doc({kF2, kD2, Repeat(kC1, 8)}), {6, 0}},
        {"... and a later 4.2 code raises it again",
         Wp4Doc({kF2, kD2, Repeat(kC1, 7), kF2}), {6, 1}},
        // CE has an ordinary row before its disqualifying one, and the
        // first that fits decides.
        {"CE counts as an ordinary code in the first pass",
         Wp4Doc({kF2, Repeat(Wp4(0xCE, 0xCE, 3), 9)}), {6, 1}},
    });
}

TEST(CheckWordPerfect4, SecondPassOverTheRestOfTheRange) {
    const Bytes ten = Repeat(kC1, 10);  // the tenth code stands at 36
    RunCases(CheckWordPerfect4, {
        {"4.2 code later", Wp4Doc({ten, kF1}), {6, 1}},
        {"disqualifying code later", Wp4Doc({ten, kD3}), {0, 0}},
        {"CE with its close byte disqualifies", Wp4Doc({ten, Wp4(0xCE, 0xCE, 3)}), {0, 0}},
        {"CE as the tenth code disqualifies", Wp4Doc({Repeat(kC1, 9), Wp4(0xCE, 0xCE, 3)}), {0, 0}},
        {"4.2 after a disqualification raises the level, file still refused",
         Wp4Doc({ten, kD3, kF1}, 400), {0, 1}},
        {"disqualification after 4.2 code", Wp4Doc({ten, kF1, kD3}, 400), {0, 0}},
        {"unclosed codes are not rejected", Wp4Doc({ten, Bytes({0xC3, 0xD3})}), {6, 0}},
        {"no second pass at level 1", Wp4Doc({kF2, Repeat(kC1, 9), kD3}), {6, 1}},
        // length 200: the range ends at 52.
        {"disqualifying code at the last scanned position", Wp4Doc({ten, Bytes().padded(11, kFill), kD3}, 200), {0, 0}},
        {"disqualifying code just past the range", Wp4Doc({ten, Bytes().padded(12, kFill), kD3}, 200), {6, 0}},
    });
}

TEST(CheckWordPerfect4, HeadersOfOtherFormatsAreExcluded) {
    auto after = [](std::initializer_list<std::uint8_t> start) { return Wp4Doc({Bytes(start), Repeat(kC1, 10)}); };
    RunCases(CheckWordPerfect4, {
        {"0A 05 01 08", after({0x0A, 0x05, 0x01, 0x08}), {0, 0}},
        {"0A 0A 01 40", after({0x0A, 0x0A, 0x01, 0x40}), {0, 0}},
        {"0A 00 00 00", after({0x0A, 0x00, 0x00, 0x00}), {0, 0}},
        {"0A 0B 01 08", after({0x0A, 0x0B, 0x01, 0x08}), {6, 0}},
        {"0A 05 02 08", after({0x0A, 0x05, 0x02, 0x08}), {6, 0}},
        {"0A 05 01 41", after({0x0A, 0x05, 0x01, 0x41}), {6, 0}},
        {"0B 05 01 08", after({0x0B, 0x05, 0x01, 0x08}), {6, 0}},
        {"00 00 01 00", after({0x00, 0x00, 0x01, 0x00}), {0, 0}},
        {"00 00 01 01", after({0x00, 0x00, 0x01, 0x01}), {6, 0}},
        {"excluded header with 4.2 codes", Wp4Doc({Bytes({0, 0, 1, 0}), Repeat(kF2, 10)}), {0, 0}},
    });
}

// ---------------------------------------------------------------------------
// CheckWordPerfectMac1

// The code sizes, grouped by size.
struct Mac1Group {
    std::int32_t size;  // -1: stated in the code; 0: closed by the next copy
    std::vector<std::uint8_t> codes;
};
const std::vector<Mac1Group> kMac1Groups = {
    {-1, {0xC9, 0xD1, 0xDF, 0xE2, 0xF5, 0xFA, 0xFE}},
    {0, {0xD2, 0xD7, 0xD8, 0xDC, 0xEA, 0xED, 0xF2, 0xF6, 0xFC, 0xFD, 0xFF}},
    {3, {0xCD, 0xCF, 0xE1, 0xE7, 0xE8}},
    {4, {0xC1, 0xC2, 0xC6, 0xCA, 0xD3, 0xD4, 0xD5, 0xD9, 0xDA, 0xDB, 0xE0, 0xF4, 0xF7, 0xF8, 0xFB}},
    {5, {0xEC}},
    {6, {0xC7, 0xCB, 0xCC, 0xCE, 0xD0, 0xD6, 0xDE, 0xF0}},
    {7, {0xC3, 0xC4, 0xE4}},
    {8, {0xC8, 0xE9, 0xF9}},
    {10, {0xC0, 0xC5}},
    {11, {0xE6}},
    {18, {0xEF}},
    {23, {0xE5}},
    {24, {0xDD}},
    {32, {0xEB}},
    {44, {0xEE}},
    {106, {0xF1}},
    {150, {0xE3}},
    {196, {0xF3}},
};

// A sized code: the code byte, filler, and its copy closing size bytes.
Bytes Mac1(std::uint8_t code, std::size_t size) {
    return Bytes().fill(0, size, kFill).byte(0, code).byte(size - 1, code);
}
// A code with its size stated: N big-endian at 3-4, N + 10 bytes in all.
Bytes Mac1Stated(std::uint8_t code, std::uint32_t n) {
    return Mac1(code, n + 10).be16(3, n);
}
const Bytes kMacC1 = Mac1(0xC1, 4);

TEST(CheckWordPerfectMac1, EveryCodeSize) {
    for (const Mac1Group& g : kMac1Groups) {
        for (std::uint8_t code : g.codes) {
            const std::string name = "code " + std::to_string(code);
            if (g.size == 0) {
                // No hit of its own; what lies between it and its copy is
                // not looked at.
                for (const Bytes& hidden : {Bytes({0xC1, kFill, kFill}), Bytes({0xC1, kFill, kFill, kFill, kFill})}) {
                    const Bytes hiding = Cat({Bytes({code}), hidden, Bytes({code}), Repeat(kMacC1, 10)}).padded(70, kFill);
                    EXPECT_EQ(RunCheck(CheckWordPerfectMac1, hiding), (Result{59, 0}))
                        << name << " hiding " << hidden.size() << " bytes";
                }
                EXPECT_EQ(RunCheck(CheckWordPerfectMac1, Repeat(Bytes({code, kFill, code}), 20)),
                          (Result{0, kUntouched})) << name;
                continue;
            }
            const Bytes unit = g.size < 0 ? Mac1Stated(code, 1) : Mac1(code, static_cast<std::size_t>(g.size));
            const std::size_t n = unit.size();
            // The tenth code needs its copy before the last two bytes and
            // must start before length - 5.
            const std::size_t enough = std::max(10 * n + 2, 9 * n + 6);
            EXPECT_EQ(RunCheck(CheckWordPerfectMac1, Repeat(unit, 10).padded(enough, kFill)), (Result{59, 0}))
                << name;
            EXPECT_EQ(RunCheck(CheckWordPerfectMac1, Repeat(unit, 10).resized(enough - 1, kFill)),
                      (Result{0, kUntouched}))
                << name << " one byte short";
            const Bytes late = Bytes(unit).byte(n - 1, kFill).byte(n, code);
            EXPECT_EQ(RunCheck(CheckWordPerfectMac1, Repeat(late, 10).padded(12 * n, kFill)), (Result{0, kUntouched}))
                << name << " copy one byte late";
        }
    }
}

TEST(CheckWordPerfectMac1, ScanAndRejections) {
    RunCases(CheckWordPerfectMac1, {
        {"ten C1 codes and two bytes", Repeat(kMacC1, 10).padded(42, kFill), {59, 0}},
        {"ten C1 codes and one byte: the tenth starts at length - 5", Repeat(kMacC1, 10).padded(41, kFill), {0, kUntouched}},
        {"nine codes", Repeat(kMacC1, 9).padded(100, kFill), {0, kUntouched}},
        {"low bytes between codes", Cat({Repeat(Cat({kMacC1, Bytes("xyz")}), 10)}).padded(80, kFill), {59, 0}},
        {"unclosed C1 rejects", Cat({Bytes({0xC1, kFill, kFill, kFill}), Repeat(kMacC1, 10)}).padded(60, kFill), {0, kUntouched}},
        {"stated size read big-endian", Repeat(Mac1Stated(0xC9, 0x100), 10).padded(2700, kFill), {59, 0}},
        {"stated size past the valid bytes", Bytes({0xC9, kFill, kFill, 0x01, 0x00}).padded(200, kFill), {0, kUntouched}},
        {"closing copy next to the code", Cat({Bytes({0xD2, 0xD2}), Repeat(kMacC1, 10)}).padded(60, kFill), {59, 0}},
        {"no closing copy: the scan ends", Cat({Bytes({0xD2}), Repeat(kMacC1, 10)}).padded(60, kFill), {0, kUntouched}},
        {"short", Bytes({0xC1, kFill, kFill, 0xC1}), {0, kUntouched}},
        {"empty", Bytes(), {0, kUntouched}},
    });
}

// A code closed by its next copy, doubled, is closed at once: a run of
// such copies pairs off, and a copy left over at its end hides all up to
// the next copy.
TEST(CheckWordPerfectMac1, RunsOfCodesClosedByTheirCopy) {
    auto run = [](std::uint8_t code, std::size_t n) { return Bytes().fill(0, n, code); };
    const Bytes ten = Repeat(kMacC1, 10);
    RunCases(CheckWordPerfectMac1, {
        {"two FF, then ten codes", Cat({run(0xFF, 2), ten}).padded(60, kFill), {59, 0}},
        {"three FF, then ten codes", Cat({run(0xFF, 3), ten}).padded(60, kFill), {0, kUntouched}},
        {"100 FF, then ten codes", Cat({run(0xFF, 100), ten}).padded(160, kFill), {59, 0}},
        {"101 FF, then ten codes", Cat({run(0xFF, 101), ten}).padded(160, kFill), {0, kUntouched}},
        {"101 FF, a code, a closing FF, then ten codes",
         Cat({run(0xFF, 101), kMacC1, Bytes({0xFF}), ten}).padded(170, kFill), {59, 0}},
        {"... the code hidden, nine after it",
         Cat({run(0xFF, 101), kMacC1, Bytes({0xFF}), Repeat(kMacC1, 9)}).padded(170, kFill), {0, kUntouched}},
        {"a run of D2, then ten codes", Cat({run(0xD2, 6), ten}).padded(60, kFill), {59, 0}},
        {"runs of FF between the codes", Repeat(Cat({kMacC1, run(0xFF, 20)}), 10).padded(250, kFill), {59, 0}},
        // The tenth code starts at 56, where the scan ends for 61 bytes.
        {"a run of FF up to the end of the scan",
         Cat({Repeat(kMacC1, 9), run(0xFF, 20), kMacC1}).padded(61, kFill), {0, kUntouched}},
        {"... and one byte longer", Cat({Repeat(kMacC1, 9), run(0xFF, 20), kMacC1}).padded(62, kFill), {59, 0}},
    });
}

// ---------------------------------------------------------------------------
// CheckWordPerfectMac2: the prefix header of Macintosh 2.x and 3.x documents

Bytes WpMacHeader(std::uint8_t major, std::uint8_t minor, std::size_t length = 32) {
    return Bytes("\xFFWPC").byte(8, 0x01).byte(9, 0x2C).byte(10, major).byte(11, minor).resized(length);
}

TEST(CheckWordPerfectMac2, MajorAndMinorVersion) {
    RunCases(CheckWordPerfectMac2, {
        {"2.0", WpMacHeader(2, 0), {60, 0}},
        {"2.1", WpMacHeader(2, 1), {60, 1}},
        {"2.2", WpMacHeader(2, 2), {60, 0}},
        {"3.0", WpMacHeader(3, 0), {60, 2}},
        {"3.7: minor not looked at", WpMacHeader(3, 7), {60, 2}},
        {"4.0", WpMacHeader(4, 0), kNoMatch},
        {"1.0", WpMacHeader(1, 0), kNoMatch},
        {"20 bytes", WpMacHeader(2, 1, 20), {60, 1}},
        {"19 bytes", WpMacHeader(2, 1, 19), kNoMatch},
        {"file type 0x0A", WpMacHeader(2, 1).byte(9, 0x0A), kNoMatch},
        {"product type 2", WpMacHeader(2, 1).byte(8, 0x02), kNoMatch},
        {"FE WPC", WpMacHeader(2, 1).byte(0, 0xFE), kNoMatch},
        {"FF WPD", WpMacHeader(2, 1).byte(3, 'D'), kNoMatch},
    });
}

TEST(WordPerfectIdentify, HintSixty) {
    EXPECT_EQ(Identify(WpMacHeader(3, 1), 60), (Result{60, 2}));
}

// ---------------------------------------------------------------------------
// CheckWordPerfectGraphics

const Bytes kWpg2 = Bytes().at(10, {0x04, 0x01}).at(14, {0xB0, 0x04, 0xB0, 0x04});

TEST(CheckWordPerfectGraphics, Signatures) {
    RunCases(CheckWordPerfectGraphics, {
        {"version 1, 48 bytes", Bytes({0x0F, 0x06, 0x01, 0x00}).padded(48), {606, 0}},
        {"version 1, 47 bytes", Bytes({0x0F, 0x06, 0x01, 0x00}).padded(47), {0, kUntouched}},
        {"version 1, byte 3 set", Bytes({0x0F, 0x06, 0x01, 0x01}).padded(48), {0, kUntouched}},
        {"version 2, 48 bytes", Bytes(kWpg2).padded(48), {615, 0}},
        {"version 2, 47 bytes", Bytes(kWpg2).padded(47), {0, kUntouched}},
        {"version 2, byte 10", Bytes(kWpg2).byte(10, 5).padded(48), {0, kUntouched}},
        {"version 2, byte 11", Bytes(kWpg2).byte(11, 2).padded(48), {0, kUntouched}},
        {"version 2, byte 14", Bytes(kWpg2).byte(14, 0xB1).padded(48), {0, kUntouched}},
        {"version 2, byte 15", Bytes(kWpg2).byte(15, 5).padded(48), {0, kUntouched}},
        {"version 2, byte 16", Bytes(kWpg2).byte(16, 0xB1).padded(48), {0, kUntouched}},
        {"version 2, byte 17", Bytes(kWpg2).byte(17, 5).padded(48), {0, kUntouched}},
        {"nothing", Bytes().padded(48), {0, kUntouched}},
    });
}

// ---------------------------------------------------------------------------
// Through the library

TEST(WordPerfectIdentify, HintsSixAndSeven) {
    const Bytes twoCodes = Wp4Doc({Repeat(kC1, 2)});
    EXPECT_EQ(Identify(twoCodes, 6), (Result{6, 0}));
    EXPECT_NE(Identify(twoCodes, 0).code, 6);
    EXPECT_EQ(Identify(Wp4Doc({Repeat(kF2, 2)}), 6), (Result{6, 1}));
    EXPECT_EQ(Identify(Prefix(10, 2, 2).padded(64), 7), (Result{48, 2}));
    EXPECT_EQ(Identify(Prefix(10, 0, 1).at(16, kMerge).padded(64), 0), (Result{707, 1}));
}

// CheckWordPerfect4 leaves its level in the version slot when it gives 0.
// In the probe order CheckWordStar3To5 clears the slot right after it, so
// the value reaches the caller only from the hinted run, when a recogniser
// early in the probe order matches without writing the slot: a Lotus 1-2-3
// beginning-of-file record whose version word's high byte is not 04.
TEST(WordPerfectIdentify, TheVersionLeftByAHintedRefusalReachesTheCaller) {
    if (!InProbeOrder("CheckLotus123")) GTEST_SKIP() << "needs CheckLotus123 in the probe order";
    const Bytes lotus = {0x00, 0x00, 0x02, 0x00, 0x06, 0x00};
    const Bytes afterF2 = Wp4Doc({lotus, kF2, Bytes({0xC3})});
    EXPECT_EQ(Identify(afterF2, 6), (Result{20, 1}));
    EXPECT_EQ(Identify(afterF2, 0), (Result{20, 0}));
    EXPECT_EQ(Identify(Wp4Doc({lotus, Bytes({0xC3})}), 6), (Result{20, kAllBits}));
    EXPECT_EQ(Identify(Wp4Doc({lotus, kD2, Bytes({0xC3})}), 6), (Result{20, 0}));
    // Refused after the second pass: a 4.2 code after a disqualifying one.
    EXPECT_EQ(Identify(Wp4Doc({lotus, Repeat(kC1, 2), kD3, kF1}), 6), (Result{20, 1}));
}

// ---------------------------------------------------------------------------
// Real files

TEST(WordPerfectRealFiles, ThroughFileAndBlock) {
    const CorpusFile files[] = {
        {"c003_testWordPerfect_5_0.wp", {7, 0}},
        {"c005_testWordPerfect_5_1.wp", {7, 1}},
        {"c007_TOPOPREC.WPD", {48, 1}},
    };
    ExpectThroughBothEntryPoints(files);
}

}  // namespace
}  // namespace plx::test
