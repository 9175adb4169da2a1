// SPDX-License-Identifier: BSD-2-Clause
#include "frame/input.h"

#include <climits>
#include <cstring>

namespace plx {

constinit PELLUX_QUICK_TLS thread_local CallInput* callInput = nullptr;

namespace {

// The file's first bytes are in the header buffer from the call's first
// read, and the compound document probe reads most of its sectors there
// again. Once the file is known to be an ordinary file, whose bytes are the
// same however they are reached, reads that fall on those bytes are served
// from the buffer and seeks only note the position; the file itself is read
// when a read needs bytes behind them, with one positioned read where the
// handle does not already stand there. The handle is moved only for a seek
// that must ask it (from the current position or from the end), for a read
// that crosses 2^31 - 1, and for a read whose positioned form failed. Any
// other input (a pipe, a device) is sought and read as it comes.

// Never a position: the window's positions are 0 or more.
constexpr std::int64_t kPositionUnknown = -1;

// The readers behind the header read 512 bytes at a time and come back to
// the same bytes many times in one call (a directory tree walked entry by
// entry, a FAT sector left and taken up again). A read of that size that the
// file delivered whole is kept, the last few of them, and a later read that
// lies wholly inside one is served from the copy. That is exact for an
// ordinary file, as the header's bytes are: its bytes are the same on every
// read within the call, and a read inside the copy would have got all its
// bytes from the file, since the file had delivered all of them before. A
// short read is never kept, so what the file had not delivered is never
// made up. The copies live beside the window, not in it, so that starting a
// window does not clear them; only keptCount says which are this window's.
// Eight of them hold every directory sector that a compound file of the
// corpus walks, the largest walking seven. The window and its kept reads
// are those of the call's record (CallInput in input.h): each procedure
// takes the record once and hands it to the helpers.

bool Windowed(CallInput& c) {
    FileWindow& window = c.window;
    if (window.kind == FileWindow::Kind::kUnknown) {
        window.kind = IsRegularFile(c.source.fileHandle, c.source.path) ? FileWindow::Kind::kRegular
                                                                        : FileWindow::Kind::kOther;
    }
    return window.kind == FileWindow::Kind::kRegular;
}

// Moves the file to where the reads have reached; false when it cannot.
bool MoveFileToPosition(CallInput& c) {
    FileWindow& window = c.window;
    if (window.filePosition == window.position) return true;
    if (_llseek(c.source.fileHandle, static_cast<std::int32_t>(window.position), 0) == -1) return false;
    window.filePosition = window.position;
    return true;
}

bool Overlaps(const FileWindow& window, const void* buffer, std::int32_t count) {
    const auto* b = static_cast<const std::uint8_t*>(buffer);
    return b < window.bytes + window.length && window.bytes < b + count;
}

// Copies count bytes at the window's position from a kept read that holds
// them all; false when none does.
bool ServeKept(CallInput& c, std::uint8_t* into, std::int32_t count) {
    FileWindow& window = c.window;
    for (std::int32_t i = 0; i < window.keptCount; ++i) {
        KeptRead& kept = c.kept[i];
        if (window.position < kept.offset || window.position + count > kept.offset + kKeptReadBytes) continue;
        std::memcpy(into, kept.bytes + (window.position - kept.offset), static_cast<std::size_t>(count));
        kept.lastUse = ++window.uses;
        return true;
    }
    return false;
}

// Keeps a whole read of kKeptReadBytes at offset, in place of the copy used
// longest ago once all are taken. A copy whose end lies past 2^31 - 1 is not
// kept: serving it would leave the position where the handle can only be
// moved by reading on.
void KeepRead(CallInput& c, std::int64_t offset, const std::uint8_t* bytes) {
    if (offset + kKeptReadBytes > INT32_MAX) return;
    FileWindow& window = c.window;
    std::int32_t slot = window.keptCount;
    if (slot == kKeptReads) {
        slot = 0;
        for (std::int32_t i = 1; i < kKeptReads; ++i) {
            if (c.kept[i].lastUse < c.kept[slot].lastUse) slot = i;
        }
    } else {
        ++window.keptCount;
    }
    KeptRead& kept = c.kept[slot];
    kept.offset = offset;
    kept.lastUse = ++window.uses;
    std::memcpy(kept.bytes, bytes, kKeptReadBytes);
}

}  // namespace

void BeginFileWindow(const std::uint8_t* bytes, std::int32_t length) {
    FileWindow& window = callInput->window;
    window = FileWindow{};
    window.bytes = bytes;
    window.length = length > 0 ? length : 0;
    window.position = window.length;
    window.filePosition = window.length;
    window.kind = FileWindow::Kind::kUnknown;  // asked when first needed
}

void EndFileWindow() { callInput->window = FileWindow{}; }

std::int32_t FileRead(void* buffer, std::int32_t count) {
    if (count <= 0) return 0;
    CallInput& c = *callInput;
    const HFILE file = c.source.fileHandle;
    if (!Windowed(c)) return static_cast<std::int32_t>(_lread(file, buffer, static_cast<std::uint32_t>(count)));
    FileWindow& window = c.window;
    // A read into the buffer itself (the stream lent to the sibling refills
    // it) leaves it holding other bytes: from then on the file serves all.
    if (Overlaps(window, buffer, count)) window.length = 0;
    std::int32_t served = 0;
    if (window.position < window.length) {
        const std::int64_t inHand = window.length - window.position;
        served = count < inHand ? count : static_cast<std::int32_t>(inHand);
        std::memcpy(buffer, window.bytes + window.position, static_cast<std::size_t>(served));
        window.position += served;
        if (served == count) return served;
    }
    auto* rest = static_cast<std::uint8_t*>(buffer) + served;
    const std::int32_t wanted = count - served;
    if (wanted <= kKeptReadBytes && ServeKept(c, rest, wanted)) {
        window.position += wanted;
        return count;
    }
    // Where the handle stands, it reads on; elsewhere one positioned read
    // takes the bytes, as long as their end is a position a 32-bit seek can
    // name later (a read that crosses 2^31 - 1 moves the handle and reads
    // on, so that the position stays one the handle holds).
    // A positioned read that fails is taken again as a seek and a read, so
    // that a failure answers what that pair answers (an ordinary file that
    // cannot be sought fails the seek first).
    bool positioned = window.filePosition != window.position && window.position + wanted <= INT32_MAX;
    std::uint32_t got = 0xFFFFFFFFu;
    if (positioned) {
        got = ReadFileAt(file, rest, static_cast<std::uint32_t>(wanted), window.position);
        window.filePosition = kPositionUnknown;
        positioned = got != 0xFFFFFFFFu;
    }
    if (!positioned) {
        if (!MoveFileToPosition(c)) return served;
        got = _lread(file, rest, static_cast<std::uint32_t>(wanted));
    }
    if (got == 0xFFFFFFFFu) return served > 0 ? served : -1;
    if (wanted == kKeptReadBytes && got == static_cast<std::uint32_t>(wanted)) KeepRead(c, window.position, rest);
    window.position += got;
    if (!positioned) window.filePosition = window.position;
    return served + static_cast<std::int32_t>(got);
}

std::int32_t FileSeekTo(std::int32_t offset) {
    return FileSeek(offset, 0);
}

std::int32_t FileSeek(std::int32_t offset, std::int32_t origin) {
    CallInput& c = *callInput;
    if (!Windowed(c)) return _llseek(c.source.fileHandle, offset, origin);
    FileWindow& window = c.window;
    // From the start, an ordinary file can be sought to any offset but a
    // negative one.
    if (origin == 0) {
        if (offset < 0) return -1;
        window.position = offset;
        return offset;
    }
    // From elsewhere the file itself answers, moved first to where the
    // reads have reached.
    if (!MoveFileToPosition(c)) return -1;
    const std::int32_t at = _llseek(c.source.fileHandle, offset, origin);
    // On Windows a position past 2^31 - 1 comes back as its low 32 bits,
    // which read as a negative number other than -1.
    if (at != -1) window.position = window.filePosition = static_cast<std::uint32_t>(at);
    return at;
}

std::int32_t ProcsRead(void* buffer, std::int32_t count) {
    const InputSource& source = Input();
    const FileIoProcs* procs = source.procs;
    if (procs == nullptr || procs->read == nullptr) return -1;
    return procs->read(source.callerHandle, buffer, count);
}

// A table without a seek procedure cannot move: every seek fails.
std::int32_t ProcsSeekTo(std::int32_t offset) {
    return ProcsSeek(offset, 0);
}

std::int32_t ProcsSeek(std::int32_t offset, std::int32_t origin) {
    const InputSource& source = Input();
    const FileIoProcs* procs = source.procs;
    if (procs == nullptr || procs->seek == nullptr) return -1;
    return procs->seek(source.callerHandle, offset, origin);
}

namespace {

bool FileOpen() {
    InputSource& source = Input();
    source.fileHandle = _lopen(source.path, 0x40);
    return source.fileHandle != kHfileError;
}

// One read, not repeated when short; the window starts over its bytes.
std::int32_t FileReadHeader(std::uint8_t* header, std::int32_t capacity) {
    const auto got = static_cast<std::int32_t>(_lread(Input().fileHandle, header, static_cast<std::uint32_t>(capacity)));
    if (got > 0) BeginFileWindow(header, got);
    return got;
}

void FileClose() {
    EndFileWindow();
    _lclose(Input().fileHandle);
}

// The caller's open gets the library's copy of the path and two 1s it
// passes on unchanged; exactly -1 is a failure, 0 a handle like any other.
bool CallerOpen() {
    InputSource& source = Input();
    const FileIoProcs* procs = source.procs;
    const std::int32_t handle = procs->open != nullptr ? procs->open(source.path, 1, 1) : -1;
    source.callerHandle = handle;
    return handle != -1;
}

// A read procedure that claims more than it was asked for delivered at
// most the buffer.
std::int32_t CallerReadHeader(std::uint8_t* header, std::int32_t capacity) {
    const std::int32_t got = ProcsRead(header, capacity);
    return got > capacity ? capacity : got;
}

// Without a close procedure the input is simply not closed here.
void CallerClose() {
    const InputSource& source = Input();
    if (source.procs->close != nullptr) source.procs->close(source.callerHandle);
}

}  // namespace

const InputProcedures kFileInput = {FileOpen, FileReadHeader, FileClose, FileRead, FileSeekTo, FileSeek};
const InputProcedures kCallerInput = {CallerOpen, CallerReadHeader, CallerClose, ProcsRead, ProcsSeekTo, ProcsSeek};
const InputProcedures kBlockInput = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace plx
