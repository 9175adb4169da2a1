/* SPDX-License-Identifier: BSD-2-Clause */
// A recogniser's gate: the least a header must hold before that recogniser
// can answer anything, a length, one of a few fixed byte strings at offset
// 0 and/or one fixed string at another offset (a mark). A gated recogniser
// tests its gate first, before it reads or writes anything else, and
// answers 0 when the gate is shut; so the dispatcher, which sees the gates
// too (GateOf, in recognisers.h), passes over a recogniser whose gate the
// header's length, first byte or mark already shuts, without calling it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "frame/context.h"

namespace plx {

// A lead written as a string literal, NUL bytes inside it included.
template <std::size_t N>
constexpr std::string_view Lead(const char (&bytes)[N]) {
    return std::string_view(bytes, N - 1);
}

// Bytes that must stand at a fixed offset other than 0.
struct Mark {
    std::int32_t offset;
    std::string_view bytes;  // empty: no mark

    [[gnu::always_inline]] bool at(const HeaderView h) const {
        return h.size() >= offset + static_cast<std::int64_t>(bytes.size()) &&
               std::memcmp(h.data() + offset, bytes.data(), bytes.size()) == 0;
    }
};

struct Gate {
    static constexpr int kMaxLeads = 4;

    std::int32_t minLength;             // a shorter header shuts the gate; at least 1 in every gate
    std::string_view leads[kMaxLeads];  // one of them at offset 0, if any is named; unused slots are empty
    Mark mark = {};                     // and, if named, these bytes at their offset too

    // Written without loops and inlined, each lead and the mark compared by
    // memcmp over its whole length: at a call through GateOf, a constant,
    // the compiler folds the empty slots away and turns each lead into a
    // compare or two of words, where a loop over the slots and their bytes
    // stayed a loop.
    [[gnu::always_inline]] bool admits(const HeaderView h) const {
        if (h.size() < minLength) return false;
        if (!mark.bytes.empty()) {
            if (!mark.at(h)) return false;
            if (!hasLeads()) return true;
        }
        // No lead: false, so that a gate that names nothing admits nothing.
        static_assert(kMaxLeads == 4, "one term a lead slot");
        return leadAt(h, leads[0]) || leadAt(h, leads[1]) || leadAt(h, leads[2]) || leadAt(h, leads[3]);
    }

    // Whether a header whose first byte is b can pass, its length and mark
    // aside: any can when the gate names no lead.
    constexpr bool leadsWith(std::uint8_t b) const {
        if (!hasLeads()) return true;
        for (int i = 0; i < kMaxLeads; ++i) {
            if (leads[i].size() > 0 && static_cast<std::uint8_t>(leads[i].data()[0]) == b) return true;
        }
        return false;
    }

    constexpr bool hasLeads() const {
        for (int i = 0; i < kMaxLeads; ++i) {
            if (leads[i].size() > 0) return true;
        }
        return false;
    }

    // Whether this names a lead or a mark (GateOf of a recogniser without a
    // gate does neither). A gate always does, and its least length covers
    // its mark, so an empty header never passes one.
    constexpr bool isGate() const { return hasLeads() || !mark.bytes.empty(); }

    [[gnu::always_inline]] static bool leadAt(const HeaderView h, const std::string_view lead) {
        return !lead.empty() && static_cast<std::size_t>(h.size()) >= lead.size() &&
               std::memcmp(h.data(), lead.data(), lead.size()) == 0;
    }
};

// The gate of a recogniser: recognisers.h gives the gated ones theirs; the
// others keep this one, which names no lead.
template <Recogniser>
inline constexpr Gate GateOf{};

}  // namespace plx
