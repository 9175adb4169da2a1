// SPDX-License-Identifier: BSD-2-Clause
// PelluxLoadString on arbitrary IDs and buffer sizes.
//
// Input: the ID (4 bytes, little-endian), the size (2 bytes, as a signed
// number), a byte whose bit 0 asks for a null buffer. The buffer has exactly
// the size's bytes, so a write past it stops the run; the answer must keep
// the loader's contract: at most size - 1 characters and a terminator, the
// count returned, nothing written for a size of 0 or less.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_checks.h"
#include "pellux/pellux.h"

namespace {
// Longer than any catalogue string.
constexpr std::int32_t kLargeBuffer = 4096;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 7) return 0;
    const std::uint32_t id = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
    const std::int32_t bufferSize = static_cast<std::int16_t>(data[4] | (data[5] << 8));
    const bool nullBuffer = (data[6] & 1) != 0;

    if (nullBuffer || bufferSize <= 0) {
        // A size of 0 or less writes nothing: a one-byte canary stays.
        std::uint8_t canary = 0x5A;
        const std::int32_t n = PelluxLoadString(id, nullBuffer ? nullptr : reinterpret_cast<char*>(&canary), bufferSize);
        PELLUX_FUZZ_CHECK(n == 0, "no room, yet characters", n, bufferSize);
        PELLUX_FUZZ_CHECK(canary == 0x5A, "no room, yet written", canary, bufferSize);
        return 0;
    }
    const auto bytes = static_cast<std::size_t>(bufferSize);
    const std::unique_ptr<char[]> first(new char[bytes]);
    const std::unique_ptr<char[]> second(new char[bytes]);
    const std::int32_t n = PelluxLoadString(id, first.get(), bufferSize);
    PELLUX_FUZZ_CHECK(n >= 0 && n < bufferSize, "count out of range", n, bufferSize);
    PELLUX_FUZZ_CHECK(first[static_cast<std::size_t>(n)] == '\0', "not terminated", n, bufferSize);
    PELLUX_FUZZ_CHECK(std::strlen(first.get()) == static_cast<std::size_t>(n), "count is not the length", n,
                      std::strlen(first.get()));
    const std::int32_t again = PelluxLoadString(id, second.get(), bufferSize);
    PELLUX_FUZZ_CHECK(again == n && std::memcmp(first.get(), second.get(), static_cast<std::size_t>(n) + 1) == 0,
                      "the same ID twice answered differently", n, again);
    // A smaller buffer holds the start of what a large one holds.
    char whole[kLargeBuffer];
    const std::int32_t full = PelluxLoadString(id, whole, kLargeBuffer);
    const std::int32_t cut = full < bufferSize - 1 ? full : bufferSize - 1;
    PELLUX_FUZZ_CHECK(n == cut && std::memcmp(first.get(), whole, static_cast<std::size_t>(n)) == 0,
                      "a short buffer does not hold the string's start", n, full);
    return 0;
}
