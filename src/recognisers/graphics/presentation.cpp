// SPDX-License-Identifier: BSD-2-Clause
// Presentation graphics: PowerPoint files with their own file header,
// PowerPoint presentations inside a compound document, and Freelance files.
#include <array>
#include <cstddef>

#include "frame/context.h"
#include "recognisers/format_codes.h"
#include "recognisers/recognisers.h"

namespace plx {
namespace {

// A compound document's directory is an array of 128-byte entries: the
// entry's name in UTF-16LE first, its left sibling's entry number at
// offset 68 (FFFFFFFF for none).
constexpr std::int32_t kDirEntrySize = 128;
constexpr std::int32_t kLeftSiblingOffset = 68;
constexpr std::int64_t kNoSibling = 0xFFFFFFFF;

// The bytes of an ASCII name in UTF-16LE, without a terminator.
template <std::size_t N>
constexpr std::array<std::uint8_t, 2 * (N - 1)> Utf16Le(const char (&text)[N]) {
    std::array<std::uint8_t, 2 * (N - 1)> wide{};
    for (std::size_t i = 0; i + 1 < N; ++i) {
        wide[2 * i] = static_cast<std::uint8_t>(text[i]);
        wide[2 * i + 1] = 0;
    }
    return wide;
}

// PowerPoint 4.0 stores its presentation in a stream named "PP40", later
// versions in "PowerPoint Document".
constexpr auto kPp40Name = Utf16Le("PP40");
constexpr auto kPowerPointDocumentName = Utf16Le("PowerPoint Document");

template <std::size_t N>
bool NameIs(const HeaderView h, std::int64_t offset, const std::array<std::uint8_t, N>& name) {
    return h.equals(offset, name.data(), static_cast<std::uint32_t>(N));
}

// The first entry of a sibling chain, as far as the header shows it.
bool HasNoLeftSibling(const HeaderView h, std::int64_t entry) {
    return h.le32(entry + kLeftSiblingOffset) == kNoSibling;
}

}  // namespace

std::int32_t CheckPowerPoint() {
    SetVersion(0);
    const HeaderView h = Header();
    if (h.size() < 8) return 0;
    // The little-endian magic 0BADDEED, then a version byte and three zeros.
    if (!h.equals(0, "\xED\xDE\xAD\x0B") || !h.equals(5, "\x00\x00\x00")) return 0;
    switch (h.at(4)) {
        case 0x04:
            SetVersion(2);
            return code::kPowerPoint;
        case 0x03:
            SetVersion(1);
            return code::kPowerPoint;
        case 0x02:
            return code::kPowerPoint;
        default:
            return 0;
    }
}

std::int32_t CheckPowerPointDirEntry() {
    SetVersion(0);
    const HeaderView h = Header();
    if (h.size() < kDirEntrySize + 1) return 0;

    // Every block examined lies wholly inside the header with at least one
    // byte after it.
    for (std::int64_t o = 0;; o += kDirEntrySize) {
        if (h.byteIs(o, 'P')) {
            if (NameIs(h, o, kPp40Name)) {
                if (HasNoLeftSibling(h, o)) {
                    SetVersion(2);
                    return code::kPowerPoint;
                }
            } else if (NameIs(h, o, kPowerPointDocumentName) && HasNoLeftSibling(h, o)) {
                return code::kPowerPointCompound;
            }
        }
        if (o + 2 * kDirEntrySize >= h.size()) return 0;
    }
}

std::int32_t CheckFreelance() {
    const HeaderView h = Header();
    // The Freelance file header, "DEBR" at bytes 4-7.
    if (!GateOf<CheckFreelance>.admits(h)) return 0;
    SetVersion(0);
    return code::kFreelance;
}

}  // namespace plx
