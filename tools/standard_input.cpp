// SPDX-License-Identifier: BSD-2-Clause
#include "standard_input.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "system.h"
#include "text_escape.h"

namespace plx::cli {
namespace {

// Most inputs piped to the tool are single documents of a few kilobytes to
// a few megabytes; a longer one goes to a temporary file instead.
constexpr std::size_t kMemoryBound = 16u << 20;
constexpr std::int32_t kChunk = 64 * 1024;
constexpr std::int64_t kLargestOffset = INT32_MAX;

}  // namespace

HeldInput::~HeldInput() {
    if (spill_ >= 0) CloseInput(spill_);
}

// The input is identified from the bytes held so far, like a file too long
// to be told its end; the warning says why.
void HeldInput::Cut(const char* what, const std::string& directory, int error) {
    cut_ = true;
    warning_ = std::string(what) + " a temporary file in " + DisplayPath(directory) + ": " + ErrorText(error) +
               "; identified from its first " + std::to_string(size_) + " bytes";
}

// Moves the bytes in memory to a temporary file. False, with the memory
// kept, when the file cannot be made or written.
bool HeldInput::Spill() {
    spill_ = TemporaryFile(&spillDirectory_);
    if (spill_ < 0) {
        Cut("cannot create", spillDirectory_, errno);
        return false;
    }
    if (WriteAll(spill_, memory_.data(), static_cast<std::int32_t>(memory_.size())) < 0) {
        Cut("cannot write", spillDirectory_, errno);
        CloseInput(spill_);
        spill_ = -1;
        return false;
    }
    std::vector<unsigned char>().swap(memory_);
    return true;
}

// False once no more bytes can be held.
bool HeldInput::Keep(const unsigned char* bytes, std::size_t count) {
    if (spill_ < 0 && memory_.size() + count > kMemoryBound && !Spill()) return false;
    if (spill_ < 0) {
        memory_.insert(memory_.end(), bytes, bytes + count);
    } else if (WriteAll(spill_, bytes, static_cast<std::int32_t>(count)) < 0) {
        // Part of the chunk may be in the file; the end of the file is not
        // trusted, only what was written before the chunk.
        Cut("cannot write", spillDirectory_, errno);
        return false;
    }
    size_ += static_cast<std::int64_t>(count);
    return true;
}

bool HeldInput::ReadAll(int* error) {
    UseBinaryStandardInput();
    const std::int32_t in = StandardInputHandle();
    std::vector<unsigned char> chunk(kChunk);
    for (;;) {
        // Asked at every chunk: an input that is always ready (/dev/zero)
        // would otherwise keep a stopped run reading.
        if (StopSignal() != 0) {
            *error = EINTR;
            return false;
        }
        if (!WaitForInput(in)) {
            *error = errno;
            return false;
        }
        const std::int32_t got = ReadInput(in, chunk.data(), kChunk);
        if (got < 0 && errno == EAGAIN) continue;
        if (got < 0) {
            *error = errno;
            return false;
        }
        if (got == 0) break;
        // Bytes past the largest offset the library can ask for are not kept.
        const auto kept = static_cast<std::size_t>(std::min<std::int64_t>(got, kLargestOffset - size_));
        if (!Keep(chunk.data(), kept)) break;
        if (kept < static_cast<std::size_t>(got)) {
            cut_ = true;
            break;
        }
    }
    return true;
}

std::int32_t HeldInput::Read(void* buffer, std::int32_t count) {
    if (count <= 0 || position_ >= size_) return 0;
    const auto wanted = static_cast<std::int32_t>(std::min<std::int64_t>(count, size_ - position_));
    if (spill_ < 0) {
        std::memcpy(buffer, memory_.data() + position_, static_cast<std::size_t>(wanted));
    } else {
        if (SeekInput(spill_, static_cast<std::int32_t>(position_), 0) < 0) return -1;
        for (std::int32_t done = 0; done < wanted;) {
            const std::int32_t got = ReadInput(spill_, static_cast<char*>(buffer) + done, wanted - done);
            if (got <= 0) return -1;
            done += got;
        }
    }
    position_ += wanted;
    return wanted;
}

std::int32_t HeldInput::Seek(std::int32_t offset, std::int32_t origin) {
    std::int64_t base;
    switch (origin) {
        case 0: base = 0; break;
        case 1: base = position_; break;
        case 2:
            // Like a file too long for 31-bit offsets: its end cannot be told.
            if (cut_) return -1;
            base = size_;
            break;
        default: return -1;
    }
    const std::int64_t at = base + offset;
    if (at < 0 || at > kLargestOffset) return -1;
    position_ = at;
    return static_cast<std::int32_t>(at);
}

}  // namespace plx::cli
