/* SPDX-License-Identifier: BSD-2-Clause */
// Running one recogniser, or the whole library, over a test header.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>

#include <gtest/gtest.h>

#include "frame/answer_table.h"
#include "frame/context.h"
#include "pellux/pellux.h"
#include "recognisers/recognisers.h"
#include "support/bytes.h"

namespace plx::test {

struct Result {
    std::int32_t code;
    std::uint32_t version;
    bool operator==(const Result&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Result& r) {
    return out << "{code " << r.code << ", version " << r.version << "}";
}

// A version slot value that no recogniser writes, to tell "left alone"
// from "wrote 0".
constexpr std::uint32_t kUntouched = 0xA5A5A5A5u;

struct CheckOptions {
    bool hinted = false;
    std::uint32_t versionBefore = kUntouched;
};

// Every pair a recogniser writes must have its exact row in the answer
// table: so each recogniser's test table checks the answer table too. The
// library's answer may also carry an index an earlier recogniser left, for
// a code recorded as one whose recogniser leaves the slot alone.
inline void ExpectAnswerRow(std::int32_t code, std::uint32_t version, std::uint32_t versionBefore,
                            bool leftoverAllowed = false) {
    if (code <= 0 || version == versionBefore) return;
    if (leftoverAllowed && FindLeftoverVersion(code) != nullptr) return;
    const AnswerRow* row = FindAnswer(code, version, 0, nullptr);
    if (row == nullptr || row->code != code || row->version != version) {
        ADD_FAILURE() << "no answer-table row for code " << code << ", version " << version
                      << " (res/answers.tsv)";
    }
}

// Runs one recogniser over exactly bytes.size() bytes of freshly allocated
// memory: under AddressSanitizer any read past the header is reported.
inline Result RunCheck(Recogniser check, const Bytes& bytes, CheckOptions options = {}) {
    const std::size_t n = bytes.size();
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[n == 0 ? 0 : n]);
    if (n > 0) std::memcpy(buffer.get(), bytes.data(), n);
    RecognitionContext saved = recognitionContext;
    recognitionContext.header = buffer.get();
    recognitionContext.headerLen = static_cast<std::int32_t>(n);
    recognitionContext.version = options.versionBefore;
    recognitionContext.hinted = options.hinted ? 1 : 0;
    ResetHeaderSummary();
    const std::int32_t code = check();
    const Result result{code, recognitionContext.version};
    recognitionContext = saved;
    ExpectAnswerRow(result.code, result.version, options.versionBefore);
    return result;
}

// The whole library over a memory block.
inline Result Identify(const Bytes& bytes, std::int32_t hint = 0) {
    std::uint32_t version = kUntouched;
    const std::int32_t code =
        PelluxBlock(bytes.data(), static_cast<std::int32_t>(bytes.size()), hint, &version);
    ExpectAnswerRow(code, version, kUntouched, true);
    return {code, version};
}

}  // namespace plx::test
