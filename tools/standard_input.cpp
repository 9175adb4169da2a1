#include "standard_input.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "system.h"

namespace plx::cli {
namespace {

// Most inputs piped to the tool are single documents of a few kilobytes to
// a few megabytes; a longer one goes to a temporary file instead.
constexpr std::size_t kMemoryBound = 16u << 20;
constexpr std::int32_t kChunk = 64 * 1024;
constexpr std::int64_t kLargestOffset = INT32_MAX;

}  // namespace

HeldInput::~HeldInput() {
    if (spill_ != nullptr) std::fclose(spill_);
}

bool HeldInput::Spill(int* error) {
    spill_ = TemporaryFile();
    if (spill_ == nullptr) {
        *error = errno;
        return false;
    }
    if (std::fwrite(memory_.data(), 1, memory_.size(), spill_) != memory_.size()) {
        *error = errno != 0 ? errno : EIO;
        return false;
    }
    std::vector<unsigned char>().swap(memory_);
    return true;
}

bool HeldInput::ReadAll(int* error) {
    UseBinaryStandardInput();
    const std::int32_t in = StandardInputHandle();
    std::vector<unsigned char> chunk(kChunk);
    for (;;) {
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
        if (kept < static_cast<std::size_t>(got)) cut_ = true;
        if (spill_ == nullptr && memory_.size() + kept > kMemoryBound && !Spill(error)) return false;
        if (spill_ != nullptr) {
            if (std::fwrite(chunk.data(), 1, kept, spill_) != kept) {
                *error = errno != 0 ? errno : EIO;
                return false;
            }
        } else {
            memory_.insert(memory_.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(kept));
        }
        size_ += static_cast<std::int64_t>(kept);
        if (cut_) break;
    }
    if (spill_ != nullptr && std::fflush(spill_) != 0) {
        *error = errno;
        return false;
    }
    return true;
}

std::int32_t HeldInput::Read(void* buffer, std::int32_t count) {
    if (count <= 0 || position_ >= size_) return 0;
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(count, size_ - position_));
    if (spill_ == nullptr) {
        std::memcpy(buffer, memory_.data() + position_, wanted);
    } else if (std::fseek(spill_, static_cast<long>(position_), SEEK_SET) != 0 ||
               std::fread(buffer, 1, wanted, spill_) != wanted) {
        return -1;
    }
    position_ += static_cast<std::int64_t>(wanted);
    return static_cast<std::int32_t>(wanted);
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
