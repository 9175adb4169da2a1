/* SPDX-License-Identifier: BSD-2-Clause */
// The input as the host lends it: the bytes it already holds, the input's
// size when the stream can tell it, and bounded reads at any offset.
//
// The lent stream serves its first bytes from a window over the host's
// header buffer; everything past that comes from the input through the
// host's own procedures. Nothing here trusts where the input stands: every
// read beyond the held bytes seeks first, and every read is judged by the
// count of bytes delivered, not by its result.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pellux/pellux.h"

namespace tarvi {

// Most bytes one question may fetch from the input beyond the held bytes.
constexpr std::int64_t kReadBudget = std::int64_t{1} << 20;
// A host holds at most this many bytes: a memory block's limit.
constexpr std::int32_t kMaxHeldBytes = 65535;
// Reads beyond the held bytes go through a few cached chunks.
constexpr std::int64_t kChunkBytes = 4096;
constexpr std::size_t kCachedChunks = 16;

class Source {
public:
    explicit Source(LentStream* stream);
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    // The bytes the host held when it asked: the first bytes of the input.
    const std::uint8_t* held() const { return held_.data(); }
    std::int64_t heldLength() const { return static_cast<std::int64_t>(held_.size()); }
    // The input's size, or -1 when the stream cannot seek to its end (a
    // memory block, or an input whose seeks fail): then only the held
    // bytes can be read.
    std::int64_t size() const { return size_; }
    bool sizeKnown() const { return size_ >= 0; }
    // How many bytes from the start can be read at all.
    std::int64_t available() const { return sizeKnown() ? size_ : heldLength(); }
    // Bytes fetched from the input so far.
    std::int64_t fetched() const { return fetched_; }

    // Copies n bytes at offset to dest; true only when all n are there.
    bool Read(std::int64_t offset, void* dest, std::int64_t n);
    // Values at offset; false when their bytes cannot be read.
    bool U8(std::int64_t offset, std::uint32_t& value);
    bool Le16(std::int64_t offset, std::uint32_t& value);
    bool Le32(std::int64_t offset, std::uint32_t& value);
    bool Be16(std::int64_t offset, std::uint32_t& value);
    bool Be32(std::int64_t offset, std::uint32_t& value);

private:
    struct Chunk {
        std::int64_t index = -1;  // chunk number (offset / kChunkBytes), -1 when empty
        std::int64_t length = 0;
        std::array<std::uint8_t, kChunkBytes> bytes{};
    };
    // The bytes of chunk index, from the held bytes, the cache or the
    // input; nullptr when they cannot be had.
    const std::uint8_t* ChunkBytes(std::int64_t index, std::int64_t& length);
    bool Fetch(std::int64_t offset, std::uint8_t* dest, std::int64_t n);

    LentStream* stream_;
    std::vector<std::uint8_t> held_;
    std::int64_t size_ = -1;
    std::int64_t fetched_ = 0;
    std::vector<Chunk> cache_;
    std::size_t nextVictim_ = 0;
};

}  // namespace tarvi
