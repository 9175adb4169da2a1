// SPDX-License-Identifier: BSD-2-Clause
// Wang PC and Wang WITA.
#include <gtest/gtest.h>

#include "recognisers/recognisers.h"
#include "support/cases.h"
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

// ------------------------------------------------- through the dispatcher

TEST(WangThroughTheLibrary, ProbeOrderAndHint) {
    EXPECT_EQ(Identify(WangPc().padded(2048)), (Result{26, 0}));
    EXPECT_EQ(Identify(WangPc(), 26), (Result{26, 0}));
}

}  // namespace
}  // namespace plx::test
