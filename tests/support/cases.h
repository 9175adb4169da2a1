/* SPDX-License-Identifier: BSD-2-Clause */
// Tables of cases for recognisers: the bytes of a header and the result a
// recogniser should give for them, each case named for the failure message.
//
//   RunCases(CheckZip, {
//       {"local file header", Bytes("PK\x03\x04").padded(30), {940, 0}},
//       {"20 bytes", Bytes("PK\x03\x04").padded(20), kNoMatch},
//   });
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/recognise.h"

namespace plx::test {

// Code 0 with the version slot left alone.
inline constexpr Result kNoMatch{0, kUntouched};

// A version slot with every bit set.
inline constexpr std::uint32_t kAllBits = 0xFFFFFFFFu;

struct Case {
    const char* why;
    Bytes bytes;
    Result expected;
    bool hinted = false;  // run as the recogniser a caller's hint selects
};

// Runs check over each case's bytes. The options hold for every case; a
// case marked hinted runs hinted whatever they say.
inline void RunCases(Recogniser check, const std::vector<Case>& cases, CheckOptions options = {}) {
    for (const Case& c : cases) {
        CheckOptions run = options;
        run.hinted = options.hinted || c.hinted;
        EXPECT_EQ(RunCheck(check, c.bytes, run), c.expected)
            << c.why << " (" << c.bytes.size() << " bytes" << (run.hinted ? ", hinted" : "") << ")";
    }
}

// A case that names its recogniser, for tables that mix recognisers.
struct CheckCase {
    const char* why;
    Recogniser check;
    Bytes bytes;
    Result expected;
};

inline void RunCases(const std::vector<CheckCase>& cases) {
    for (const CheckCase& c : cases) {
        EXPECT_EQ(RunCheck(c.check, c.bytes), c.expected) << c.why << " (" << c.bytes.size() << " bytes)";
    }
}

}  // namespace plx::test
