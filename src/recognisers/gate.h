/* SPDX-License-Identifier: BSD-2-Clause */
// A recogniser's gate: the least a header must hold before that recogniser
// can answer anything, a length and one of a few fixed byte strings at
// offset 0. A gated recogniser tests its gate first, before it reads or
// writes anything else, and answers 0 when the gate is shut; so the
// dispatcher, which sees the gates too (GateOf, in recognisers.h), passes
// over a recogniser whose gate the header's length or first byte already
// shuts, without calling it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "frame/context.h"

namespace plx {

// A lead written as a string literal, NUL bytes inside it included.
template <std::size_t N>
constexpr std::string_view Lead(const char (&bytes)[N]) {
    return std::string_view(bytes, N - 1);
}

struct Gate {
    static constexpr int kMaxLeads = 4;

    std::int32_t minLength;             // a shorter header shuts the gate; at least 1 in every gate
    std::string_view leads[kMaxLeads];  // one of them at offset 0; unused slots are empty

    bool admits(const HeaderView h) const {
        if (h.size() < minLength) return false;
        for (const std::string_view lead : leads) {
            if (!lead.empty() && h.equals(0, lead.data(), static_cast<std::uint32_t>(lead.size()))) return true;
        }
        return false;
    }

    // Whether a header whose first byte is b can pass, its length aside.
    constexpr bool leadsWith(std::uint8_t b) const {
        for (int i = 0; i < kMaxLeads; ++i) {
            if (leads[i].size() > 0 && static_cast<std::uint8_t>(leads[i].data()[0]) == b) return true;
        }
        return false;
    }

    // Whether this names a lead (GateOf of a recogniser without a gate does
    // not). A gate always does, so an empty header never passes one, and a
    // header that does pass begins with the first byte of one of its leads.
    constexpr bool isGate() const {
        for (int i = 0; i < kMaxLeads; ++i) {
            if (leads[i].size() > 0) return true;
        }
        return false;
    }
};

// The gate of a recogniser: recognisers.h gives the gated ones theirs; the
// others keep this one, which names no lead.
template <Recogniser>
inline constexpr Gate GateOf{};

}  // namespace plx
