/* SPDX-License-Identifier: BSD-2-Clause */
// The input of the call in progress: the header buffer its first bytes are
// read into, and the one record of procedures, chosen when the input opens,
// through which the header read, the compound document probe and the stream
// lent to the sibling reach the rest of it.
#pragma once

#include <cstdint>

#include "pellux/pellux.h"
#include "platform/platform.h"

namespace plx {

constexpr std::int32_t kHeaderCapacity = 4096;  // bytes read from a file
constexpr std::int32_t kPathCapacity = PELLUX_MAX_PATH;

// ---- The header buffer ------------------------------------------------------
// The call's first bytes of the input, owned by the entry point from the
// start of the call to its end. Bytes [0, length) are the input's bytes from
// offset 0 while the compound document probe and the recognisers run: they
// only read them. The last reader, the stream lent to the sibling, treats
// the buffer as its window: it serves those bytes first, then refills the
// buffer from the input with up to length bytes at a time, so once the
// sibling reads on, the buffer holds other bytes of the input (the file
// adaptors notice a read into it and stop serving from their copy).
struct HeaderBuffer {
    std::uint8_t* bytes;
    std::int32_t length;  // valid bytes; also the most a refill reads
};

// What the procedures of one call's input act on.
struct InputSource {
    char path[kPathCapacity];
    HFILE fileHandle;
    std::int32_t callerHandle;
    const FileIoProcs* procs;
};

// The input of the call in progress on this thread.
extern constinit thread_local InputSource inputSource;

// Bytes read into buffer (signed). The same type the lent stream carries.
using InputReadProc = LentInputReadProc;
// Seeks to offset from the start; the result is not used by callers.
using InputSeekToProc = std::int32_t (*)(std::int32_t offset);
// Seeks by offset from origin (0 start, 1 current, 2 end); new position or -1.
using InputSeekProc = LentInputSeekProc;

// One kind of input, over inputSource. open answers false when the input
// cannot be opened; readHeader reads the header buffer once (at most
// capacity bytes; 0 or less when nothing came); close gives the input back.
// read, seekTo and seek serve the readers behind the header. A memory block
// is copied in by the entry point and has nothing behind its bytes: every
// procedure of its record is null.
struct InputProcedures {
    bool (*open)();
    std::int32_t (*readHeader)(std::uint8_t* header, std::int32_t capacity);
    void (*close)();
    InputReadProc read;
    InputSeekToProc seekTo;
    InputSeekProc seek;
};

// The file at inputSource.path, through the file services.
extern const InputProcedures kFileInput;
// The caller's FileIoProcs (inputSource.procs) and the handle its open gave.
extern const InputProcedures kCallerInput;
// A memory block.
extern const InputProcedures kBlockInput;

// The file adaptors. BeginFileWindow names the bytes the call's first read
// took from offset 0 (the handle stands behind them); until EndFileWindow,
// the reads that fall on them are served from there. kFileInput's
// readHeader and close call them.
void BeginFileWindow(const std::uint8_t* bytes, std::int32_t length);
// The size of the reads the file adaptor keeps copies of within a call:
// the readers behind the header read whole sectors of this size.
constexpr std::int32_t kKeptReadBytes = 512;
void EndFileWindow();
std::int32_t FileRead(void* buffer, std::int32_t count);
std::int32_t FileSeekTo(std::int32_t offset);
std::int32_t FileSeek(std::int32_t offset, std::int32_t origin);

// The adaptors over the caller's FileIoProcs and inputSource.callerHandle.
std::int32_t ProcsRead(void* buffer, std::int32_t count);
std::int32_t ProcsSeekTo(std::int32_t offset);
std::int32_t ProcsSeek(std::int32_t offset, std::int32_t origin);

}  // namespace plx
