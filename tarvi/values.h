/* SPDX-License-Identifier: BSD-2-Clause */
// Small helpers over bytes already read: little-endian values and set
// membership for the constant tables.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvi {

inline std::uint32_t Le16At(const std::uint8_t* p) { return p[0] | (std::uint32_t{p[1]} << 8); }
inline std::uint32_t Le32At(const std::uint8_t* p) {
    return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

template <std::size_t N>
constexpr bool OneOf(std::uint32_t value, const std::uint32_t (&set)[N]) {
    for (std::uint32_t v : set) {
        if (v == value) return true;
    }
    return false;
}

}  // namespace tarvi
