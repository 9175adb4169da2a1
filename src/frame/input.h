/* SPDX-License-Identifier: BSD-2-Clause */
// The input of the call in progress: the header buffer its first bytes are
// read into, and the one record of procedures, chosen when the input opens,
// through which the header read, the compound document probe and the stream
// lent to the sibling reach the rest of it.
#pragma once

#include <cstdint>

#include "pellux/pellux.h"
#include "platform/platform.h"
#include "platform/thread_storage.h"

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

// The file adaptor's place in an ordinary file within one call (input.cpp
// says how the reads use it). kOther outside a call's window: every read and
// seek goes to the file.
struct FileWindow {
    const std::uint8_t* bytes = nullptr;  // the file's bytes from offset 0
    std::int32_t length = 0;              // 0: nothing served from memory
    enum class Kind { kUnknown, kRegular, kOther } kind = Kind::kOther;
    std::int64_t position = 0;      // where the next read starts
    std::int64_t filePosition = 0;  // where the handle stands, or unknown after a positioned read
    std::int32_t keptCount = 0;     // copies in the record's kept reads that belong to this window
    std::uint32_t uses = 0;         // stamps for the copies' last use
};

// The size of the reads the file adaptor keeps copies of within a call:
// the readers behind the header read whole sectors of this size.
constexpr std::int32_t kKeptReadBytes = 512;
constexpr std::int32_t kKeptReads = 8;  // input.cpp says why eight
struct KeptRead {
    std::int64_t offset;    // where in the file bytes begin
    std::uint32_t lastUse;  // the window's use stamp when it was kept or last served
    std::uint8_t bytes[kKeptReadBytes];
};

// Everything the input of one call holds, some 4.6 KB. It is needed from
// the start of a call to its end and never between calls, so it lives in
// the frame of the call (InputCall), not in each thread's own storage: that
// stays about a hundred bytes, small enough for the quick form of
// thread-local access (platform/thread_storage.h). Only the window's
// fields start initialised; the path and the handles are written before
// they are read, and the kept reads are known by the window's count alone.
struct CallInput {
    InputSource source;
    FileWindow window;
    KeptRead kept[kKeptReads];
};

// The record of the call in progress on this thread, null between calls.
// The input procedures and the stream lent to the sibling take no context
// argument: they find the record here.
extern constinit PELLUX_QUICK_TLS thread_local CallInput* callInput;

// The source of the call in progress.
inline InputSource& Input() { return callInput->source; }

// Holds the record of one call in the frame that opens it and makes it this
// thread's for that span. Calls do not nest (the entry point refuses a call
// from inside a caller's procedure before it opens one); the record in
// place before is put back all the same, so that no exit leaves a pointer
// into a frame that has gone.
class InputCall {
public:
    InputCall() : previous_(callInput) { callInput = &record_; }
    ~InputCall() { callInput = previous_; }
    InputCall(const InputCall&) = delete;
    InputCall& operator=(const InputCall&) = delete;
    InputSource& source() { return record_.source; }

private:
    CallInput* previous_;
    CallInput record_;
};

// Bytes read into buffer (signed). The same type the lent stream carries.
using InputReadProc = LentInputReadProc;
// Seeks to offset from the start; the result is not used by callers.
using InputSeekToProc = std::int32_t (*)(std::int32_t offset);
// Seeks by offset from origin (0 start, 1 current, 2 end); new position or -1.
using InputSeekProc = LentInputSeekProc;

// One kind of input, over the call's source. open answers false when the input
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

// The file at the source's path, through the file services.
extern const InputProcedures kFileInput;
// The caller's FileIoProcs (the source's procs) and the handle its open gave.
extern const InputProcedures kCallerInput;
// A memory block.
extern const InputProcedures kBlockInput;

// The file adaptors. BeginFileWindow names the bytes the call's first read
// took from offset 0 (the handle stands behind them); until EndFileWindow,
// the reads that fall on them are served from there. kFileInput's
// readHeader and close call them.
void BeginFileWindow(const std::uint8_t* bytes, std::int32_t length);
void EndFileWindow();
std::int32_t FileRead(void* buffer, std::int32_t count);
std::int32_t FileSeekTo(std::int32_t offset);
std::int32_t FileSeek(std::int32_t offset, std::int32_t origin);

// The adaptors over the caller's FileIoProcs and the source's callerHandle.
std::int32_t ProcsRead(void* buffer, std::int32_t count);
std::int32_t ProcsSeekTo(std::int32_t offset);
std::int32_t ProcsSeek(std::int32_t offset, std::int32_t origin);

}  // namespace plx
