// SPDX-License-Identifier: BSD-2-Clause
// Reading the lent stream.
#include "source.h"

#include <algorithm>
#include <cstring>

namespace tarvi {
namespace {

constexpr std::int32_t kFromStart = 0;
constexpr std::int32_t kFromEnd = 2;

}  // namespace

Source::Source(LentStream* stream) : stream_(stream) {
    cache_.reserve(kCachedChunks);
    // The held bytes come first, before anything moves the window: from
    // the start of the window, exactly as many as it holds, so that no
    // read reaches past it to the input.
    const std::int32_t inHand = stream->windowLen;
    if (inHand <= 0 || inHand > kMaxHeldBytes) return;
    if (stream->seek(stream, kFromStart, 0) != 0) return;
    held_.resize(static_cast<std::size_t>(inHand));
    std::int32_t delivered = 0;
    stream->read(stream, held_.data(), static_cast<std::uint32_t>(inHand), &delivered);
    if (delivered != inHand) {
        held_.clear();
        return;
    }

    // A stream that cannot seek to its end is a memory block (or an input
    // without seeks): its held bytes are all there is to read.
    if (stream->seek(stream, kFromEnd, 0) != 0) return;
    std::int32_t end = -1;
    if (stream->tell(stream, &end) != 0) return;
    if (end < inHand) return;  // an end before the held bytes cannot be right
    size_ = end;
}

bool Source::Fetch(std::int64_t offset, std::uint8_t* dest, std::int64_t n) {
    if (!sizeKnown() || offset < 0 || n <= 0 || offset + n > size_) return false;
    if (fetched_ + n > kReadBudget) return false;
    if (stream_->seek(stream_, kFromStart, static_cast<std::int32_t>(offset)) != 0) return false;
    std::int32_t delivered = 0;
    // The result says only whether the read began inside the window; the
    // delivered count says what arrived.
    stream_->read(stream_, dest, static_cast<std::uint32_t>(n), &delivered);
    if (delivered > 0) fetched_ += delivered;
    return delivered == n;
}

const std::uint8_t* Source::ChunkBytes(std::int64_t index, std::int64_t& length) {
    const std::int64_t start = index * kChunkBytes;
    length = std::min(kChunkBytes, available() - start);
    if (length <= 0) return nullptr;
    if (start + length <= heldLength()) return held_.data() + start;
    for (Chunk& chunk : cache_) {
        if (chunk.index == index) return chunk.bytes.data();
    }
    if (cache_.size() < kCachedChunks) {
        cache_.emplace_back();
        nextVictim_ = cache_.size() - 1;
    }
    Chunk& chunk = cache_[nextVictim_];
    nextVictim_ = (nextVictim_ + 1) % kCachedChunks;
    chunk.index = -1;
    if (!Fetch(start, chunk.bytes.data(), length)) return nullptr;
    chunk.index = index;
    chunk.length = length;
    return chunk.bytes.data();
}

bool Source::Read(std::int64_t offset, void* dest, std::int64_t n) {
    if (n == 0) return true;
    if (offset < 0 || n < 0 || offset > available() || n > available() - offset) return false;
    auto* out = static_cast<std::uint8_t*>(dest);
    if (offset + n <= heldLength()) {
        std::memcpy(out, held_.data() + offset, static_cast<std::size_t>(n));
        return true;
    }
    while (n > 0) {
        const std::int64_t index = offset / kChunkBytes;
        std::int64_t length = 0;
        const std::uint8_t* bytes = ChunkBytes(index, length);
        const std::int64_t within = offset - index * kChunkBytes;
        if (bytes == nullptr || within >= length) return false;
        const std::int64_t take = std::min(n, length - within);
        std::memcpy(out, bytes + within, static_cast<std::size_t>(take));
        out += take;
        offset += take;
        n -= take;
    }
    return true;
}

bool Source::U8(std::int64_t offset, std::uint32_t& value) {
    std::uint8_t b = 0;
    if (!Read(offset, &b, 1)) return false;
    value = b;
    return true;
}

bool Source::Le16(std::int64_t offset, std::uint32_t& value) {
    std::uint8_t b[2];
    if (!Read(offset, b, 2)) return false;
    value = b[0] | (std::uint32_t{b[1]} << 8);
    return true;
}

bool Source::Le32(std::int64_t offset, std::uint32_t& value) {
    std::uint8_t b[4];
    if (!Read(offset, b, 4)) return false;
    value = b[0] | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 24);
    return true;
}

bool Source::Be16(std::int64_t offset, std::uint32_t& value) {
    std::uint8_t b[2];
    if (!Read(offset, b, 2)) return false;
    value = (std::uint32_t{b[0]} << 8) | b[1];
    return true;
}

bool Source::Be32(std::int64_t offset, std::uint32_t& value) {
    std::uint8_t b[4];
    if (!Read(offset, b, 4)) return false;
    value = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
    return true;
}

}  // namespace tarvi
