// SPDX-License-Identifier: BSD-2-Clause
// Wang PC and Wang WITA.
#include <gtest/gtest.h>

#include "recognisers/recognisers.h"
#include "support/cases.h"
#include "support/compose.h"
#include "support/recognise.h"

namespace plx::test {
namespace {

// -------------------------------------------------------------- Wang PC

Bytes WangPc() { return Bytes().byte(1024, 0x86).resized(1152); }

TEST(CheckWangPc, ZeroRecordOrFillBytes) {
    RunCases(CheckWangPc, {
        {"zeros with 86 at 1024", WangPc(), {26, 0}},
        {"1151 bytes", WangPc().resized(1151), kNoMatch},
        {"85 at 1024", WangPc().byte(1024, 0x85), kNoMatch},
        {"non-zero byte behind the first 128", WangPc().byte(128, 1), {26, 0}},
        {"non-zero byte 127, 100 FF", WangPc().byte(127, 1).fill(500, 100, 0xFF), {26, 0}},
        {"non-zero byte 0, 100 FF spread out",
         WangPc().byte(0, 1).fill(1, 50, 0xFF).fill(974, 50, 0xFF), {26, 0}},
        {"non-zero byte 127, 99 FF", WangPc().byte(127, 1).fill(500, 99, 0xFF), kNoMatch},
        {"FF at byte 0 counts", WangPc().byte(0, 0xFF).fill(500, 99, 0xFF), {26, 0}},
        {"FF from 1025 on does not count", WangPc().byte(127, 1).fill(925, 99, 0xFF).fill(1025, 50, 0xFF),
         kNoMatch},
    });
}

// ------------------------------------------------------------ Wang WITA

const Bytes kWita = Bytes({0xFB, 0x00, 0x01, 0x11, 0x22, 0x33, 0x44, 0x55, 0xFA, 0x00, 0x01});

TEST(WangWita, ElevenBytePatternAnywhere) {
    RunCases(CheckWangWita, {
        {"the pattern as the whole header", kWita, {34, 0}},
        {"its first ten bytes", Bytes(kWita).resized(10), {0, kUntouched}},
        {"at byte 5 of 40", Bytes().fill(0, 40, 'x').at(5, kWita), {34, 0}},
        {"ending on the last byte", Bytes().fill(0, 40, 'x').at(29, kWita), {34, 0}},
        {"free bytes of any value", Bytes({0xFB, 0x00, 0x01, 0xFB, 0xFA, 0x00, 0x01, 0xFF, 0xFA, 0x00, 0x01}),
         {34, 0}},
        {"FA 00 02 at the end", Bytes(kWita).byte(10, 0x02).padded(20, 'x'), {0, kUntouched}},
    });
}

TEST(WangWita, AFailedAttemptResumesAfterTheByteThatFailed) {
    RunCases(CheckWangWita, {
        {"FB directly before the pattern hides it", Bytes({0xFB}).at(1, kWita), {0, kUntouched}},
        {"FB 00 directly before the pattern hides it", Bytes({0xFB, 0x00}).at(2, kWita).padded(20, 'x'),
         {0, kUntouched}},
        {"a pattern that starts on the byte where FA was expected is hidden",
         Bytes(kWita).byte(8, 0xFB).at(8, kWita).padded(30, 'x'), {0, kUntouched}},
        {"the same pattern one byte later is found", Bytes(kWita).byte(8, 0xFB).at(9, kWita).padded(30, 'x'),
         {34, 0}},
    });
}

// A run of FB bytes: attempts start on its first byte and every second one
// after it, each failing on the FB behind it, so the pattern whose FB ends
// the run is found only when the run is of odd length. Runs at offsets
// across 64-byte stretches, in front of a header's last possible start,
// with and without lone FB bytes early on (two of them, each followed by
// neither 00 nor FB, make the search go on a block at a time).
TEST(WangWita, ARunOfFbFindsThePatternBehindItOnlyWhenOdd) {
    for (const bool loneLeads : {false, true}) {
        for (std::size_t run = 1; run <= 9; ++run) {
            for (std::size_t at = 20; at < 160; at += 13) {
                Bytes b = Bytes().fill(0, 300, 'x');
                if (loneLeads) b.at(3, {0xFB, 0x01}).at(9, {0xFB, 0xFA});
                b.fill(at, run - 1, 0xFB).at(at + run - 1, kWita);
                const Result expected = run % 2 == 1 ? Result{34, 0} : Result{0, kUntouched};
                EXPECT_EQ(RunCheck(CheckWangWita, b), expected) << "run " << run << " at " << at << " " << loneLeads;
                // The same run with the pattern's last byte the header's last.
                const Bytes ending = Bytes(b).resized(at + run - 1 + 11);
                EXPECT_EQ(RunCheck(CheckWangWita, ending), expected) << "run " << run << " ending the header";
                // A run that a 00 does not end hides nothing behind it.
                Bytes broken = Bytes(b).byte(at + run, 0x02).at(at + run + 20, kWita);
                EXPECT_EQ(RunCheck(CheckWangWita, broken), (Result{34, 0})) << "run " << run << " at " << at;
            }
        }
    }
    RunCases(CheckWangWita, {
        {"a run to the header's end", Bytes().fill(0, 40, 'x').fill(20, 20, 0xFB), kNoMatch},
        {"a run over the last start, then 00", Bytes().fill(0, 40, 'x').fill(20, 15, 0xFB).byte(35, 0x00),
         kNoMatch},
        {"FB runs all along, the pattern behind an odd one",
         Cat({Repeat(Cat({Bytes().fill(0, 6, 0xFB), Bytes("ab")}), 100), Bytes().fill(0, 4, 0xFB), kWita}),
         {34, 0}},
        {"FB 00 FB, then the pattern: the attempt resumes on its FB", Cat({Bytes({0xFB, 0x00, 0xFB}), kWita}),
         {34, 0}},
        {"FB 00 FB FB, then the pattern: a run of two from the resumption",
         Cat({Bytes({0xFB, 0x00, 0xFB, 0xFB}), kWita}), kNoMatch},
        {"FB 00 FB FB FB, then the pattern: a run of three from the resumption",
         Cat({Bytes({0xFB, 0x00, 0xFB, 0xFB, 0xFB}), kWita}), {34, 0}},
        {"FB runs all along, the pattern behind an even one",
         Cat({Repeat(Cat({Bytes().fill(0, 7, 0xFB), Bytes("ab")}), 100), Bytes().fill(0, 5, 0xFB), kWita}),
         kNoMatch},
    });
}

// ------------------------------------------------- through the dispatcher

TEST(WangThroughTheLibrary, ProbeOrderAndHint) {
    EXPECT_EQ(Identify(WangPc().padded(2048)), (Result{26, 0}));
    EXPECT_EQ(Identify(WangPc(), 26), (Result{26, 0}));
}

}  // namespace
}  // namespace plx::test
