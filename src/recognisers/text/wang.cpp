// SPDX-License-Identifier: BSD-2-Clause
// Wang documents: Wang PC files, told by a fixed byte behind their first
// kilobyte, and Wang WITA files, told by a pattern anywhere in the header.
#include "frame/context.h"
#include "recognisers/byte_search.h"
#include "recognisers/format_codes.h"
#include "recognisers/recognisers.h"

namespace plx {
namespace {

// Wang PC documents carry 86 at 1024; before it stand either a first
// record of 128 zero bytes or at least 100 FF bytes among the first 1024.
constexpr std::int32_t kWangPcMinLength = 1152;
constexpr std::int32_t kWangPcTextBlock = 1024;
constexpr std::int32_t kWangPcZeroRecord = 128;
constexpr std::int32_t kWangPcMinFillBytes = 100;

// Wang WITA: FB 00 01, five bytes of any value, FA 00 01. Each step names
// the byte expected and how far the scan moves on when it is there.
struct WitaStep {
    std::uint8_t value;
    std::int32_t advance;
};

constexpr WitaStep WangWitaPattern[] = {
    {0xFB, 1},
    {0x00, 1},
    {0x01, 6},  // over the five free bytes
    {0xFA, 1},
    {0x00, 1},
    {0x01, 0},
};
constexpr std::int32_t kWangWitaPatternLength = 11;

}  // namespace

std::int32_t CheckWangPc() {
    const HeaderView h = Header();
    if (h.size() < kWangPcMinLength) return 0;
    if (!h.byteIs(kWangPcTextBlock, 0x86)) return 0;
    bool zeroRecord = true;
    for (std::int32_t i = 0; i < kWangPcZeroRecord; ++i) {
        if (h.at(i) != 0) {
            zeroRecord = false;
            break;
        }
    }
    if (zeroRecord) {
        SetVersion(0);
        return code::kWangPc;
    }
    std::int32_t fillBytes = 0;
    for (std::int32_t i = 0; i < kWangPcTextBlock; ++i) {
        if (h.byteIs(i, 0xFF)) ++fillBytes;
    }
    if (fillBytes >= kWangPcMinFillBytes) {
        SetVersion(0);
        return code::kWangPc;
    }
    return 0;
}

// A failed attempt resumes one byte after the byte that failed, not after
// the attempt's start; every attempt starts where all eleven bytes fit.
std::int32_t CheckWangWita() {
    const HeaderView h = Header();
    const std::int32_t end = h.size() - (kWangWitaPatternLength - 1);
    if (end <= 0) return 0;
    // An attempt anywhere but at the first pattern byte fails at once, and
    // one at an FB followed by neither 00 nor FB fails at its second byte
    // and resumes behind it, where no attempt could start either.
    auto attempts = search::LeadStops(h, end, WangWitaPattern[0].value,
                                      search::OneOf<2>{{WangWitaPattern[1].value, WangWitaPattern[0].value}});
    std::int32_t i = 0;
    for (;;) {
        i = attempts.Next(i);
        if (i >= end) return 0;
        // An attempt at an FB followed by FB fails on the second, and the
        // next starts behind it: through a run of FB bytes, attempts start
        // on every second one from here, and only the run's last FB can
        // start one that goes on, when the run from here is of odd length.
        // The run is passed over at once rather than one attempt at a time
        // (palettes and pixel data hold long ones).
        if (h.byteIs(i + 1, WangWitaPattern[0].value)) {
            std::int32_t run = 2;
            while (h.byteIs(i + run, WangWitaPattern[0].value)) ++run;
            if (run % 2 == 0) {
                i += run;
                continue;
            }
            i += run - 1;
            if (i >= end) return 0;
        }
        bool matched = true;
        for (const WitaStep& step : WangWitaPattern) {
            if (!h.byteIs(i, step.value)) {
                matched = false;
                break;
            }
            i += step.advance;
        }
        if (matched) {
            SetVersion(0);
            return code::kWangWita;
        }
        i += 1;
        if (i >= end) return 0;
    }
}

}  // namespace plx
