/* SPDX-License-Identifier: BSD-2-Clause */
// In the sanitizer build the header buffer's bytes at and beyond headerLen
// are poisoned for the length of a call, so a recogniser that reads past
// the valid bytes stops the test run at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sanitizers.h"

#if defined(PELLUX_HAVE_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace plx {

inline void PoisonHeaderTail(std::uint8_t* buffer, std::int32_t valid, std::size_t capacity) {
#if defined(PELLUX_HAVE_ASAN)
    const std::size_t from = valid < 0 ? 0 : static_cast<std::size_t>(valid);
    if (from < capacity) ASAN_POISON_MEMORY_REGION(buffer + from, capacity - from);
#else
    (void)buffer, (void)valid, (void)capacity;
#endif
}

inline void UnpoisonHeader(std::uint8_t* buffer, std::size_t capacity) {
#if defined(PELLUX_HAVE_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(buffer, capacity);
#else
    (void)buffer, (void)capacity;
#endif
}

}  // namespace plx
