// SPDX-License-Identifier: BSD-2-Clause
// Document Content Architecture text: the revisable form as DisplayWrite
// writes it, and the final form's structured fields.
#include "frame/context.h"
#include "recognisers/format_codes.h"
#include "recognisers/recognisers.h"

namespace plx {
namespace {

// The DCA introducer 2B D2 04 85, and the structured-field class bytes that
// may follow the next 2B.
constexpr std::uint8_t kDcaIntroducer[] = {0x2B, 0xD2, 0x04, 0x85};
constexpr std::uint8_t kDcaFieldPrefix = 0x2B;

constexpr bool IsDcaFieldClass(std::int32_t c) { return c == 0xD1 || c == 0xD2 || c == 0xD4; }

}  // namespace

std::int32_t CheckDisplayWrite() {
    const HeaderView h = Header();
    if (!GateOf<CheckDisplayWrite>.admits(h)) return 0;
    // Revisable-form text: bytes 5 and 6 differ from file to file and are
    // not looked at.
    if (h.equals(0, "\x00\x05\xE1\x03\x00") && h.byteIs(7, 0xE2) && h.byteIs(8, 0x05)) {
        SetVersion(0);
        return code::kDisplayWrite;
    }
    if (h.equals(0, "\x80\x00\x00\x09\x20")) {
        SetVersion(2);
        return code::kDisplayWrite;
    }
    return 0;
}

std::int32_t CheckDcaFft() {
    const HeaderView h = Header();
    if (h.size() < 10) return 0;
    SetVersion(0);
    std::int32_t result = 0;
    if (h.equals(0, kDcaIntroducer, sizeof kDcaIntroducer)) {
        // A caller that expects Final Form Text accepts the introducer alone.
        if (recognitionContext.hinted == 1) {
            result = code::kDcaFft;
        } else if (h.byteIs(6, kDcaFieldPrefix) && IsDcaFieldClass(h.at(7))) {
            result = code::kDcaFft;
        }
    }
    if (h.equals(1, kDcaIntroducer, sizeof kDcaIntroducer) && h.byteIs(7, kDcaFieldPrefix) &&
        IsDcaFieldClass(h.at(8))) {
        result = code::kDcaFft;
    }
    return result;
}

}  // namespace plx
