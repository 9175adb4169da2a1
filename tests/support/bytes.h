/* SPDX-License-Identifier: BSD-2-Clause */
// A short byte builder for test headers: place patterns at offsets, pad to
// a length. at() grows the buffer with zero bytes as needed.
//
//   Bytes().at(0, "\xFFWPC").le16(4, 16).padded(600)
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace plx::test {

class Bytes {
public:
    Bytes() = default;
    // A string literal without its terminator (embedded NULs are kept).
    template <std::size_t N>
    Bytes(const char (&literal)[N]) { at(0, literal); }
    Bytes(std::initializer_list<std::uint8_t> bytes) { at(0, bytes); }

    template <std::size_t N>
    Bytes& at(std::size_t offset, const char (&literal)[N]) {
        return raw(offset, literal, N - 1);
    }
    Bytes& at(std::size_t offset, const std::string& text) { return raw(offset, text.data(), text.size()); }
    Bytes& at(std::size_t offset, std::initializer_list<std::uint8_t> bytes) {
        return raw(offset, bytes.begin(), bytes.size());
    }
    Bytes& at(std::size_t offset, const Bytes& other) {
        return raw(offset, other.bytes_.data(), other.bytes_.size());
    }
    Bytes& byte(std::size_t offset, std::uint8_t value) { return at(offset, {value}); }
    Bytes& raw(std::size_t offset, const void* data, std::size_t count) {
        grow(End(offset, count));
        const auto* p = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < count; ++i) bytes_[offset + i] = p[i];
        return *this;
    }
    Bytes& fill(std::size_t offset, std::size_t count, std::uint8_t value) {
        grow(End(offset, count));
        for (std::size_t i = 0; i < count; ++i) bytes_[offset + i] = value;
        return *this;
    }
    // Append at the end.
    template <std::size_t N>
    Bytes& append(const char (&literal)[N]) { return at(bytes_.size(), literal); }
    Bytes& append(const std::string& text) { return at(bytes_.size(), text); }
    // Grow (never shrink) to length, filling with value.
    Bytes& padded(std::size_t length, std::uint8_t value = 0) {
        if (bytes_.size() < length) bytes_.resize(length, value);
        return *this;
    }
    // Cut or grow to exactly length.
    Bytes& resized(std::size_t length, std::uint8_t value = 0) {
        bytes_.resize(length, value);
        return *this;
    }
    Bytes& le16(std::size_t offset, std::uint32_t v) { return at(offset, {b(v, 0), b(v, 8)}); }
    Bytes& be16(std::size_t offset, std::uint32_t v) { return at(offset, {b(v, 8), b(v, 0)}); }
    Bytes& le32(std::size_t offset, std::uint32_t v) { return at(offset, {b(v, 0), b(v, 8), b(v, 16), b(v, 24)}); }
    Bytes& be32(std::size_t offset, std::uint32_t v) { return at(offset, {b(v, 24), b(v, 16), b(v, 8), b(v, 0)}); }

    std::size_t size() const { return bytes_.size(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    // Unchecked: i must be below size(), because reading never grows the buffer.
    std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }
    const std::vector<std::uint8_t>& vector() const { return bytes_; }

private:
    static std::uint8_t b(std::uint32_t v, int shift) { return static_cast<std::uint8_t>((v >> shift) & 0xFF); }
    // Where count bytes from offset end; a test whose offset arithmetic
    // wrapped below zero stops here instead of writing far past the bytes.
    static std::size_t End(std::size_t offset, std::size_t count) {
        if (count > std::numeric_limits<std::size_t>::max() - offset) throw std::length_error("Bytes: offset past any size");
        return offset + count;
    }
    // Zero bytes up to length. Out of line: inlined into a caller that
    // knows its buffer to be a byte or two long, the vector's relocation
    // (a memmove) looks to g++ 12 like a write past that buffer.
    [[gnu::noinline]] void grow(std::size_t length) {
        if (bytes_.size() < length) bytes_.resize(length);  // the new bytes are value-initialised: zero
    }
    std::vector<std::uint8_t> bytes_;
};

}  // namespace plx::test
