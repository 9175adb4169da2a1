/* SPDX-License-Identifier: BSD-2-Clause */
// A FileIoProcs table over a file held in memory, counting every call. One
// MemoryFile is current at a time (the procedures are plain functions).
//
//   MemoryFile file(Bytes("..."));
//   PelluxFile("name", 0, &version, file.procs());
//   EXPECT_EQ(file.reads, 1);
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pellux/pellux.h"
#include "support/bytes.h"

namespace plx::test {

class MemoryFile {
public:
    explicit MemoryFile(const Bytes& contents) : bytes_(contents.vector()), size_(bytes_.size()) { Install(); }
    // A file of size bytes whose byte at i is pattern(i), held nowhere.
    MemoryFile(std::size_t size, std::function<std::uint8_t(std::size_t)> pattern)
        : size_(size), pattern_(std::move(pattern)) {
        Install();
    }
    ~MemoryFile() {
        if (current_ == this) current_ = nullptr;
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const FileIoProcs* procs() const { return &procs_; }
    FileIoProcs& table() { return procs_; }

    std::int32_t handle = 7;  // what open returns (-1: the open fails)
    std::int32_t readBonus = 0;  // added to what every read reports
    int opens = 0, reads = 0, closes = 0, seeks = 0;
    std::int32_t closedHandle = -99;
    std::int32_t readHandle = -99;
    std::int64_t position = 0;
    std::vector<std::int64_t> seekTargets;  // every position a seek asked for (from the start)
    std::int64_t bytesRead = 0;              // delivered by all reads together
    std::vector<std::int32_t> readCounts;    // every count a read asked for
    std::string openedPath;
    std::pair<std::int32_t, std::int32_t> openArguments{0, 0};

private:
    void Install() {
        current_ = this;
        procs_ = FileIoProcs{Open, Read, nullptr, Close, Seek};
    }
    std::uint8_t ByteAt(std::size_t i) const { return pattern_ ? pattern_(i) : bytes_[i]; }

    static std::int32_t PELLUX_CALL Open(char* path, std::int32_t a, std::int32_t b) {
        ++current_->opens;
        current_->openArguments = {a, b};
        current_->openedPath = path;
        current_->position = 0;
        return current_->handle;
    }
    static std::int32_t PELLUX_CALL Read(std::int32_t h, void* buffer, std::int32_t count) {
        MemoryFile* f = current_;
        ++f->reads;
        f->readHandle = h;
        f->readCounts.push_back(count);
        std::int32_t n = 0;
        auto* out = static_cast<std::uint8_t*>(buffer);
        while (n < count && f->position >= 0 && static_cast<std::size_t>(f->position) < f->size_) {
            out[n++] = f->ByteAt(static_cast<std::size_t>(f->position++));
        }
        f->bytesRead += n;
        return n + f->readBonus;
    }
    static std::int32_t PELLUX_CALL Close(std::int32_t h) {
        ++current_->closes;
        current_->closedHandle = h;
        return 0;
    }
    static std::int32_t PELLUX_CALL Seek(std::int32_t, std::int32_t offset, std::int32_t origin) {
        MemoryFile* f = current_;
        ++f->seeks;
        std::int64_t target = offset;
        if (origin == 1) target += f->position;
        if (origin == 2) target += static_cast<std::int64_t>(f->size_);
        f->seekTargets.push_back(target);
        if (origin < 0 || origin > 2 || target < 0 || target > INT32_MAX) return -1;
        f->position = target;
        return static_cast<std::int32_t>(target);
    }

    std::vector<std::uint8_t> bytes_;
    std::size_t size_;
    std::function<std::uint8_t(std::size_t)> pattern_;
    FileIoProcs procs_{};
    static inline MemoryFile* current_ = nullptr;
};

}  // namespace plx::test
