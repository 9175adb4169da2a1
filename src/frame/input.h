/* SPDX-License-Identifier: BSD-2-Clause */
// The input of the call in progress and the read and seek procedures over
// it that the compound document probe and the external identification use.
#pragma once

#include <cstdint>

#include "pellux/pellux.h"
#include "platform/platform.h"

namespace plx {

constexpr std::int32_t kHeaderCapacity = 4096;  // bytes read from a file
constexpr std::int32_t kPathCapacity = PELLUX_MAX_PATH;

struct InputSource {
    char path[kPathCapacity];
    HFILE fileHandle;
    std::int32_t callerHandle;
    const FileIoProcs* procs;
};

extern InputSource inputSource;

// Bytes read into buffer (signed). The same type the lent stream carries.
using InputReadProc = LentInputReadProc;
// Seeks to offset from the start; the result is not used by callers.
using InputSeekToProc = std::int32_t (*)(std::int32_t offset);
// Seeks by offset from origin (0 start, 1 current, 2 end); new position or -1.
using InputSeekProc = LentInputSeekProc;

// Over inputSource.fileHandle. BeginFileWindow names the bytes the call's
// first read took from offset 0 (the handle stands behind them); until
// EndFileWindow, the reads that fall on them are served from there.
void BeginFileWindow(const std::uint8_t* bytes, std::int32_t length);
void EndFileWindow();
std::int32_t FileRead(void* buffer, std::int32_t count);
std::int32_t FileSeekTo(std::int32_t offset);
std::int32_t FileSeek(std::int32_t offset, std::int32_t origin);

// Over the caller's FileIoProcs and inputSource.callerHandle.
std::int32_t ProcsRead(void* buffer, std::int32_t count);
std::int32_t ProcsSeekTo(std::int32_t offset);
std::int32_t ProcsSeek(std::int32_t offset, std::int32_t origin);

}  // namespace plx
