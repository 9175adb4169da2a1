/* SPDX-License-Identifier: BSD-2-Clause */
// A search of the header for one directory entry of a compound (OLE2)
// document, shared by the word-processor and spreadsheet recognisers.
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
    const auto* nameBytes = static_cast<const std::uint8_t*>(name);
    std::int64_t o = 0;
    for (;;) {
        // The first byte alone turns most blocks away.
        if ((nameLen == 0 || h.byteIs(o, nameBytes[0])) && h.equals(o, name, nameLen) &&
            h.equals(o + kLeftSiblingOffset, kNoSibling, sizeof kNoSibling)) {
            return true;
        }
        if (!(o + 2 * kEntrySize < h.size())) return false;
        o += kEntrySize;
    }
}

}  // namespace plx::directory_entry
