/* SPDX-License-Identifier: BSD-2-Clause */
// What every fuzz target checks beyond the sanitizers: the documented
// results, the version out-parameter, the resources a call takes and gives
// back, and that the same call twice answers the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "frame/dispatch_tables.h"
#include "pellux/pellux.h"
#include "platform/platform.h"

namespace plx::fuzz {

[[noreturn]] inline void Fail(const char* what, long long a = 0, long long b = 0) {
    std::fprintf(stderr, "pellux fuzz check failed: %s (%lld, %lld)\n", what, a, b);
    std::abort();
}

#define PELLUX_FUZZ_CHECK(condition, what, a, b)                                                     \
    do {                                                                                          \
        if (!(condition)) ::plx::fuzz::Fail(what, static_cast<long long>(a), static_cast<long long>(b)); \
    } while (0)

// A version slot value no call writes, to tell "not written" from "wrote".
constexpr std::uint32_t kUntouched = 0xA5A5A5A5u;

// Every input starts with three bytes that choose the hint: 0 for none, 1 to
// the number of hint rows for that row's code (so that every hinted
// recogniser is one byte away), anything larger for the signed 16-bit
// number in the next two bytes (codes no row knows, negative hints).
constexpr std::size_t kHintBytes = 3;

inline std::int32_t HintFrom(const std::uint8_t* bytes) {
    constexpr std::size_t rows = std::size(HintTable);
    if (bytes[0] == 0) return 0;
    if (bytes[0] <= rows) return HintTable[bytes[0] - 1].hint;
    return static_cast<std::int16_t>(bytes[1] | (bytes[2] << 8));
}

struct Answer {
    std::int32_t code;
    std::uint32_t version;
    bool operator==(const Answer&) const = default;
};

// The out-parameter is written exactly when the call did not fail: the
// version index beside a code, 0 beside "not recognised", nothing beside a
// failure. Memory for a 64 KB buffer never runs out here, so -3 is a fault.
inline void CheckAnswer(const Answer& answer) {
    PELLUX_FUZZ_CHECK(answer.code >= PELLUX_ERR_READ, "result below -2", answer.code, answer.version);
    if (answer.code < 0) PELLUX_FUZZ_CHECK(answer.version == kUntouched, "failure wrote the version", answer.code, answer.version);
    if (answer.code == 0) PELLUX_FUZZ_CHECK(answer.version == 0, "no result but a version", answer.code, answer.version);
}

// The header buffers and files a call takes, counted by the platform layer
// of a PELLUX_COUNT_RESOURCES build; each call gives back all it took.
class ResourceCheck {
public:
    ResourceCheck() : before_(Counts()) {}
    void ExpectBalanced() const {
        const ResourceCounts after = Counts();
        PELLUX_FUZZ_CHECK(after.allocations - before_.allocations == after.releases - before_.releases,
                          "header buffers not all released", after.allocations - before_.allocations,
                          after.releases - before_.releases);
        PELLUX_FUZZ_CHECK(after.opens - before_.opens == after.closes - before_.closes, "files not all closed",
                          after.opens - before_.opens, after.closes - before_.closes);
    }

private:
#if defined(PELLUX_COUNT_RESOURCES)
    static ResourceCounts Counts() { return CountedResources(); }
#else
    struct ResourceCounts {
        std::int64_t allocations, releases, opens, closes;
    };
    static ResourceCounts Counts() { return {}; }
#endif
    ResourceCounts before_;
};

}  // namespace plx::fuzz
