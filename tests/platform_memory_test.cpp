// SPDX-License-Identifier: BSD-2-Clause
// The memory service behind the header buffer: blocks held at the same time
// never share a byte, whatever sizes are asked and in whatever order they
// are released (the service keeps a released block for the next call).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"

namespace plx {
namespace {

bool Apart(const void* a, std::size_t aBytes, const void* b, std::size_t bBytes) {
    const auto x = reinterpret_cast<std::uintptr_t>(a);
    const auto y = reinterpret_cast<std::uintptr_t>(b);
    return x + aBytes <= y || y + bBytes <= x;
}

constexpr std::size_t Sizes[] = {0, 1, 4096, 4098, 4099, 65537};

TEST(PlatformMemory, BlocksHeldTogetherNeverOverlap) {
    for (const std::size_t first : Sizes) {
        for (const std::size_t second : Sizes) {
            for (const bool releaseFirstFirst : {true, false}) {
                SCOPED_TRACE(testing::Message() << first << " then " << second);
                void* a = LocalAlloc(0, first);
                void* b = LocalAlloc(0, second);
                ASSERT_NE(a, nullptr);
                ASSERT_NE(b, nullptr);
                EXPECT_TRUE(Apart(a, first, b, second));
                std::memset(a, 0xAA, first);
                std::memset(b, 0xBB, second);
                LocalFree(releaseFirstFirst ? a : b);
                // Asked again while the other is still held.
                void* c = LocalAlloc(0, first);
                ASSERT_NE(c, nullptr);
                EXPECT_TRUE(Apart(c, first, releaseFirstFirst ? b : a, releaseFirstFirst ? second : first));
                std::memset(c, 0xCC, first);
                LocalFree(c);
                LocalFree(releaseFirstFirst ? b : a);
            }
        }
    }
}

}  // namespace
}  // namespace plx
