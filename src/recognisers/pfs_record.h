/* SPDX-License-Identifier: BSD-2-Clause */
// The identifier record of the PFS family: a count byte followed by text.
// First Choice writes it at offset 8, in its documents and its databases
// alike; a file of fewer than 660 bytes is none of the family's.
#pragma once

#include <cstdint>

namespace plx {

inline constexpr std::int32_t kPfsDocumentOffset = 8;
inline constexpr std::int32_t kPfsMinLength = 660;

}  // namespace plx
