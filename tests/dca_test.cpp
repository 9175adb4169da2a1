// SPDX-License-Identifier: BSD-2-Clause
// DCA revisable-form text as DisplayWrite writes it, and DCA Final Form
// Text.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/context.h"
#include "recognisers/recognisers.h"
#include "support/cases.h"
#include "support/recognise.h"

namespace plx::test {
namespace {

// ------------------------------------------- DisplayWrite and DCA / RFT

TEST(CheckDisplayWrite, BothSignatures) {
    // Bytes 0 to 4, 7 and 8 make the signature. The tenth byte matters only for the length.
    const Bytes rft = Bytes("\x00\x05\xE1\x03\x00\x12\x34\xE2\x05\x00");
    // Both forms need ten bytes, although the DisplayWrite 2-4 signature is only five long. The
    // version tells them apart: 0 for revisable-form text, 2 for DisplayWrite.
    RunCases(CheckDisplayWrite, {
        {"revisable-form text", rft, {15, 0}},
        {"bytes 5 and 6 are not examined", Bytes(rft).at(5, "\xFF\xFF"), {15, 0}},
        {"nine bytes", Bytes(rft).resized(9), kNoMatch},
        {"byte 7 E3", Bytes(rft).at(7, "\xE3"), kNoMatch},
        {"byte 8 06", Bytes(rft).at(8, "\x06"), kNoMatch},
        {"byte 4 01", Bytes(rft).at(4, "\x01"), kNoMatch},
        {"DisplayWrite 2-4", Bytes("\x80\x00\x00\x09\x20").padded(10), {15, 2}},
        {"DisplayWrite, nine bytes", Bytes("\x80\x00\x00\x09\x20").padded(9), kNoMatch},
        {"DisplayWrite, byte 4 21", Bytes("\x80\x00\x00\x09\x21").padded(10), kNoMatch},
    });
}

TEST(CheckDisplayWrite, EveryLeadingByteCounts) {
    const Bytes signatures[] = {Bytes("\x00\x05\xE1\x03\x00\x12\x34\xE2\x05\x00"),
                                Bytes("\x80\x00\x00\x09\x20").padded(10)};
    // Flipping the lowest bit gives a near miss, such as 81 for 80, in one byte at a time. Each
    // round starts from a fresh copy, so earlier changes do not add up.
    for (const Bytes& signature : signatures) {
        for (std::size_t offset = 0; offset < 5; ++offset) {
            const Bytes header = Bytes(signature).byte(offset, signature[offset] ^ 0x01);
            // The message names the signature by its first byte, 0 or 128; int{} makes it print as
            // a number and not as a character.
            EXPECT_EQ(RunCheck(CheckDisplayWrite, header), kNoMatch)
                << "byte " << offset << " of " << int{signature[0]};
        }
    }
}

TEST(DisplayWriteThroughTheLibrary, FirstInTheOrderAndHinted) {
    // Padded well past the ten bytes needed, the header must give the same answer from the probe
    // order and from hint 15.
    const Bytes dw = Bytes("\x80\x00\x00\x09\x20").padded(64);
    EXPECT_EQ(Identify(dw), (Result{15, 2}));
    EXPECT_EQ(Identify(dw, 15), (Result{15, 2}));
}

// ---------------------------------------------------------- DCA / FFT

const Bytes kDcaIntroducer = Bytes({0x2B, 0xD2, 0x04, 0x85});

// Introducer at 0 to 3, field class at 6 and 7; bytes 4 and 5 between them are left unset. The
// default length of 10 is the shortest that the recogniser accepts.
Bytes DcaAt0(std::uint8_t byte6, std::uint8_t byte7, std::size_t length = 10) {
    return Bytes(kDcaIntroducer).at(6, {byte6, byte7}).padded(length);
}
// The same layout moved up by one byte: introducer at 1 to 4, field class at 7 and 8.
Bytes DcaAt1(std::uint8_t byte7, std::uint8_t byte8, std::size_t length = 10) {
    return Bytes().at(1, kDcaIntroducer).at(7, {byte7, byte8}).padded(length);
}

TEST(DcaFft, IntroducerAtByteZeroNeedsAFieldClassUnlessHinted) {
    // The last value of a case, when given, sets the hinted flag. Unhinted, the class must be 2B
    // followed by D1, D2 or D4. The hint drops that demand but not the introducer: with 86 as its
    // last byte the header is still refused.
    RunCases(CheckDcaFft, {
        {"2B D4 at 6", DcaAt0(0x2B, 0xD4), {32, 0}},
        {"2B D1 at 6", DcaAt0(0x2B, 0xD1), {32, 0}},
        {"2B D2 at 6", DcaAt0(0x2B, 0xD2), {32, 0}},
        {"2B D3 at 6: refused, the slot is written anyway", DcaAt0(0x2B, 0xD3), {0, 0}},
        {"2C D4 at 6", DcaAt0(0x2C, 0xD4), {0, 0}},
        {"introducer alone", Bytes(kDcaIntroducer).padded(10), {0, 0}},
        {"introducer alone, hinted", Bytes(kDcaIntroducer).padded(10), {32, 0}, true},
        {"introducer with a bad field class, hinted", DcaAt0(0x2B, 0xD3), {32, 0}, true},
        {"a wrong introducer byte, hinted", Bytes({0x2B, 0xD2, 0x04, 0x86}).padded(10), {0, 0}, true},
    });
}

TEST(DcaFft, IntroducerAtByteOneAlwaysNeedsItsFieldClass) {
    // Each hinted case has the same outcome as its unhinted form, so at byte 1 the flag changes
    // nothing.
    RunCases(CheckDcaFft, {
        {"2B D1 at 7", DcaAt1(0x2B, 0xD1), {32, 0}},
        {"2B D1 at 7, hinted", DcaAt1(0x2B, 0xD1), {32, 0}, true},
        {"2B D4 at 7", DcaAt1(0x2B, 0xD4), {32, 0}},
        {"2B D3 at 7", DcaAt1(0x2B, 0xD3), {0, 0}},
        {"2B D3 at 7, hinted: no relaxation at byte 1", DcaAt1(0x2B, 0xD3), {0, 0}, true},
        {"2A D1 at 7", DcaAt1(0x2A, 0xD1), {0, 0}},
        {"introducer alone at 1, hinted", Bytes().at(1, kDcaIntroducer).padded(10), {0, 0}, true},
    });
}

TEST(DcaFft, NineBytesAreRefusedWithoutWritingTheSlot) {
    // kUntouched stands for a version slot left as it was: the length is tested before the slot is
    // written, unlike the later refusals, which leave 0. At byte 1 the full form ends at index 8
    // and fits in nine bytes, yet ten are still required.
    RunCases(CheckDcaFft, {
        {"full form at 0", DcaAt0(0x2B, 0xD4, 9), {0, kUntouched}},
        {"full form at 0, hinted", DcaAt0(0x2B, 0xD4, 9), {0, kUntouched}, true},
        {"full form at 1 ending on the last byte", DcaAt1(0x2B, 0xD1, 9), {0, kUntouched}},
        {"empty, hinted", Bytes(), {0, kUntouched}, true},
    });
}

TEST(DcaFft, OnlyAHintedFlagOfExactlyOneRelaxes) {
    const Bytes bytes = Bytes(kDcaIntroducer).padded(10);
    // The context is global, so it is saved here and put back after the call. Otherwise later code
    // would find a header pointer into a buffer that is gone once this test returns.
    RecognitionContext saved = recognitionContext;
    std::vector<std::uint8_t> buffer(bytes.vector());
    recognitionContext.header = buffer.data();
    recognitionContext.headerLen = static_cast<std::int32_t>(buffer.size());
    // The flag is set by hand because a case can only pass true or false. With 2 the introducer
    // alone is refused, so the check compares with 1 and does not merely test for non-zero.
    recognitionContext.hinted = 2;
    const std::int32_t code = CheckDcaFft();
    recognitionContext = saved;
    EXPECT_EQ(code, 0);
}

TEST(DcaFft, TheHintRelaxesThroughTheDispatcher) {
    // Without the hint another recogniser may claim these bytes, so that line asks only that the
    // code is not 32. With a field class in place no hint is needed.
    const Bytes introducerAlone = Bytes(kDcaIntroducer).padded(16);
    EXPECT_EQ(Identify(introducerAlone, 32), (Result{32, 0}));
    EXPECT_NE(Identify(introducerAlone, 0).code, 32);
    EXPECT_EQ(Identify(DcaAt0(0x2B, 0xD4, 16), 0), (Result{32, 0}));
}

}  // namespace
}  // namespace plx::test
