/* SPDX-License-Identifier: BSD-2-Clause */
// The recognition context every recogniser reads, the byte-comparison
// primitives, and HeaderView: the bounded view through which recognisers
// read the header buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/thread_storage.h"

namespace plx {

// The header buffer of the call in progress on this thread: each thread has
// a record of its own, so calls on different threads never share one.
// Bytes at and beyond headerLen have no defined content (and are poisoned
// in the sanitizer build).
struct RecognitionContext {
    std::uint8_t* header;
    std::int32_t headerLen;
    std::uint32_t version;  // version index slot, shared by every recogniser of a call
    std::int32_t hinted;    // 1 while the recogniser chosen by the caller's hint runs
};

// constinit: with no initialiser to run on a thread's first use, every
// function reaches the record with a single thread-local lookup.
extern constinit PELLUX_QUICK_TLS thread_local RecognitionContext recognitionContext;

// A recogniser: no arguments, returns a format code or 0, may write
// recognitionContext.version.
using Recogniser = std::int32_t (*)();

// c + 32 for 'A'..'Z', else c.
constexpr std::int32_t LowerAscii(std::int32_t c) { return (c >= 65 && c <= 90) ? c + 32 : c; }

// 0 when the first n bytes are equal, -1 otherwise (whichever side is
// larger). Stops at the first difference. Inline: recognisers call it for
// every signature they test.
inline std::int32_t CompareBytes(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return -1;
    }
    return 0;
}

// The same after folding the 26 ASCII capitals to small letters.
inline std::int32_t CompareBytesNoCase(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return -1;
    }
    return 0;
}

// A read-only view over the first len bytes of the header. Every accessor
// checks its offset against len; a read outside answers a value that no
// byte equals (-1), and the comparisons answer false, so a forgotten length
// gate turns into a failed test rather than a read past the buffer.
//
// Use has() for length gates of the form "fewer than n bytes", and before a
// test of the form "byte k is not X" (an absent byte is not X either).
class HeaderView {
public:
    constexpr HeaderView(const std::uint8_t* bytes, std::int32_t len) : bytes_(bytes), len_(len) {}

    constexpr std::int32_t size() const { return len_; }
    constexpr const std::uint8_t* data() const { return bytes_; }

    // True when bytes offset .. offset + count - 1 all lie below len.
    constexpr bool has(std::int64_t offset, std::int64_t count = 1) const {
        return offset >= 0 && count >= 0 && offset + count <= len_;
    }

    // Byte at offset (0..255), or -1 outside the header.
    constexpr std::int32_t at(std::int64_t offset) const {
        return has(offset) ? bytes_[offset] : -1;
    }
    constexpr bool byteIs(std::int64_t offset, std::uint8_t value) const {
        return at(offset) == value;
    }

    // Little- and big-endian integers; -1 when any byte lies outside.
    constexpr std::int32_t le16(std::int64_t offset) const {
        return has(offset, 2) ? bytes_[offset] | (bytes_[offset + 1] << 8) : -1;
    }
    constexpr std::int32_t be16(std::int64_t offset) const {
        return has(offset, 2) ? (bytes_[offset] << 8) | bytes_[offset + 1] : -1;
    }
    constexpr std::int64_t le32(std::int64_t offset) const {
        if (!has(offset, 4)) return -1;
        return static_cast<std::int64_t>(bytes_[offset]) | (std::int64_t{bytes_[offset + 1]} << 8) |
               (std::int64_t{bytes_[offset + 2]} << 16) | (std::int64_t{bytes_[offset + 3]} << 24);
    }
    constexpr std::int64_t be32(std::int64_t offset) const {
        if (!has(offset, 4)) return -1;
        return (std::int64_t{bytes_[offset]} << 24) | (std::int64_t{bytes_[offset + 1]} << 16) |
               (std::int64_t{bytes_[offset + 2]} << 8) | std::int64_t{bytes_[offset + 3]};
    }

    // Exact comparison with count raw bytes; false when they do not all fit.
    bool equals(std::int64_t offset, const void* bytes, std::uint32_t count) const {
        return has(offset, count) &&
               CompareBytes(bytes_ + offset, static_cast<const std::uint8_t*>(bytes), count) == 0;
    }
    // Comparison with a string literal, its terminator excluded.
    template <std::size_t N>
    bool equals(std::int64_t offset, const char (&literal)[N]) const {
        return equals(offset, literal, static_cast<std::uint32_t>(N - 1));
    }
    bool equalsNoCase(std::int64_t offset, const void* bytes, std::uint32_t count) const {
        return has(offset, count) &&
               CompareBytesNoCase(bytes_ + offset, static_cast<const std::uint8_t*>(bytes), count) == 0;
    }
    template <std::size_t N>
    bool equalsNoCase(std::int64_t offset, const char (&literal)[N]) const {
        return equalsNoCase(offset, literal, static_cast<std::uint32_t>(N - 1));
    }

private:
    const std::uint8_t* bytes_;
    std::int32_t len_;
};

// The view over the current call's header.
inline HeaderView Header() {
    return HeaderView(recognitionContext.header, recognitionContext.headerLen);
}

inline void SetVersion(std::uint32_t v) { recognitionContext.version = v; }
inline bool Hinted() { return recognitionContext.hinted != 0; }

}  // namespace plx
