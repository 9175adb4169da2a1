/* SPDX-License-Identifier: BSD-2-Clause */
// A search of the header for one directory entry of a compound (OLE2)
// document, shared by the word-processor, Works and spreadsheet recognisers.
//
// A compound document's directory is an array of 128-byte entries: bytes
// 0-63 the entry's name in UTF-16LE, bytes 68-71 the left-sibling entry
// number (0xFFFFFFFF for none). When the directory sector happens to lie in
// the first bytes of the file, a well-known stream's entry can be found in
// the header at a multiple of 128 without following the allocation tables.
#pragma once

#include <cstdint>

#include "frame/context.h"

namespace plx::directory_entry {

constexpr std::int32_t kEntrySize = 128;
constexpr std::int32_t kLeftSiblingOffset = 68;
constexpr std::uint8_t kNoSibling[] = {0xFF, 0xFF, 0xFF, 0xFF};

// True when an entry whose first nameLen bytes are name and that has no left
// sibling starts at 0, 128, 256, ... Callers turn away headers of 128 bytes
// or fewer first; from there an entry at offset o is examined only while
// o + 128 < headerLen, so the entry and at least one byte after it lie in
// the header.
inline bool HasEntryWithoutLeftSibling(const HeaderView h, const void* name, std::uint32_t nameLen) {
    const auto isEntry = [&](std::int64_t o) {
        return h.equals(o, name, nameLen) && h.equals(o + kLeftSiblingOffset, kNoSibling, sizeof kNoSibling);
    };
    // (size - 1) / 128 entries have a byte behind them; a shorter header has
    // only the one at 0 looked at.
    const std::int64_t entries = h.size() > kEntrySize ? (h.size() - 1) / kEntrySize : 1;
    if (nameLen == 0) {
        for (std::int64_t e = 0; e < entries; ++e) {
            if (isEntry(e * kEntrySize)) return true;
        }
        return false;
    }
    // The first byte alone turns most entries away, and the first bytes of
    // four entries are looked at together, so four that do not start like
    // the name cost one branch.
    const std::int32_t first = static_cast<const std::uint8_t*>(name)[0];
    const auto startsLikeName = [&](std::int64_t e) { return h.at(e * kEntrySize) == first; };
    std::int64_t e = 0;
    for (; e + 4 <= entries; e += 4) {
        if (startsLikeName(e) | startsLikeName(e + 1) | startsLikeName(e + 2) | startsLikeName(e + 3)) {
            for (std::int64_t j = e; j < e + 4; ++j) {
                if (startsLikeName(j) && isEntry(j * kEntrySize)) return true;
            }
        }
    }
    for (; e < entries; ++e) {
        if (startsLikeName(e) && isEntry(e * kEntrySize)) return true;
    }
    return false;
}

}  // namespace plx::directory_entry
