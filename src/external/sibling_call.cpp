// SPDX-License-Identifier: BSD-2-Clause
// Asking the sibling identification library, and the stream lent to it.
#include <atomic>
#include <cstring>

#include "external/external.h"
#include "platform/platform.h"

namespace plx {
namespace {

constexpr std::int32_t kSiblingQuestion = 13;
constexpr std::uint32_t kSiblingNoAnswer = 0xFFFF;
constexpr std::size_t kModulePathCapacity = 256;
// The library's own name is read whole first: it is longer than the
// sibling's, so it may not fit in modulePath where the sibling's path does.
constexpr std::size_t kModuleNameCapacity = 4096;
// Load results at or below this value are failures, as module handles go.
constexpr std::uintptr_t kHighestFailedLoad = 32;

constexpr std::int32_t kReadAtEndOfWindow = -9;
constexpr std::int32_t kStreamFailed = -1;
constexpr std::int32_t kQueryKnownRequest = 4;
constexpr std::int32_t kQueryKnownAnswer = -10;

bool FitsInt32(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Most installations have no sibling, and each look for it is a system call
// that walks its path: on an input nothing recognises, about a quarter of
// the call. A sibling found missing is therefore taken as missing for a
// second before it is looked for again. A sibling put beside the library is
// seen within that second; one that is there is looked for on every call,
// so one taken away is found missing by the next call.
constexpr std::uint32_t kMissingHeldMilliseconds = 1000;
// When the sibling was last found missing, on MonotonicMilliseconds; 0 until
// it has been (a reading of 0 is kept as 1). Calls on other threads see it
// too: a race between them costs at most one look more.
std::atomic<std::uint32_t> foundMissingAt{0};

bool RecentlyFoundMissing() {
    const std::uint32_t at = foundMissingAt.load(std::memory_order_relaxed);
    return at != 0 && MonotonicMilliseconds() - at < kMissingHeldMilliseconds;
}

// lookedAt is read before the look, so that a thread held up between its
// look and this note does not stretch the hold past a second from the look.
void NoteFoundMissing(std::uint32_t lookedAt) {
    foundMissingAt.store(lookedAt == 0 ? 1 : lookedAt, std::memory_order_relaxed);
}

}  // namespace

extern "C" {

std::int32_t PELLUX_CDECL LentStreamNoop(LentStream*) { return 0; }

// Serves the bytes in hand, then refills the window from the input as often
// as it takes. The result is -9 when the read began with nothing left in
// the window, whatever the refills then delivered.
std::int32_t PELLUX_CDECL LentStreamRead(LentStream* stream, void* dest, std::uint32_t count,
                                         std::int32_t* delivered) {
    std::int32_t ignored = 0;
    if (delivered == nullptr) delivered = &ignored;
    *delivered = 0;
    if (stream == nullptr || count == 0 || dest == nullptr) return 0;

    auto* out = static_cast<std::uint8_t*>(dest);
    std::uint32_t taken = 0;  // from the window as it stood when the read began
    for (bool first = true;; first = false) {
        if (stream->windowLen > stream->windowPos) {
            const std::uint32_t inHand = static_cast<std::uint32_t>(stream->windowLen - stream->windowPos);
            const std::uint32_t n = count < inHand ? count : inHand;
            std::memcpy(out, stream->window + stream->windowPos, n);
            out += n;
            count -= n;
            *delivered += static_cast<std::int32_t>(n);
            stream->windowPos += static_cast<std::int32_t>(n);
            if (first) taken = n;
        }
        if (count == 0) return taken == 0 ? kReadAtEndOfWindow : 0;
        // A host's seek procedure may have reported any position, 0x7FFFFFF0
        // say: the stream ends where a signed 32-bit position does, so that
        // no position it serves overflows.
        const std::int64_t nextOffset = std::int64_t{stream->windowOffset} + stream->windowLen;
        if (nextOffset >= INT32_MAX) return taken == 0 ? kReadAtEndOfWindow : 0;
        std::int32_t got = stream->inputRead != nullptr ? stream->inputRead(stream->window, stream->capacity) : 0;
        if (got <= 0) return taken == 0 ? kReadAtEndOfWindow : 0;
        // A read procedure that reports more than the window holds filled at
        // most the window.
        if (got > stream->capacity) got = stream->capacity;
        if (nextOffset + got > INT32_MAX) got = static_cast<std::int32_t>(INT32_MAX - nextOffset);
        stream->windowOffset = static_cast<std::int32_t>(nextOffset);
        stream->windowLen = got;
        stream->windowPos = 0;
    }
}

std::int32_t PELLUX_CDECL LentStreamSeek(LentStream* stream, std::int32_t origin, std::int32_t offset) {
    if (stream == nullptr) return kStreamFailed;
    std::int32_t how = origin & 0xFFFF;
    std::int64_t target = offset;
    if (how != 2) {
        if (how == 1) {
            target = std::int64_t{offset} + stream->windowOffset + stream->windowPos;
            how = 0;
        }
        if (target >= stream->windowOffset && target < std::int64_t{stream->windowOffset} + stream->windowLen) {
            stream->windowPos = static_cast<std::int32_t>(target - stream->windowOffset);
            return 0;
        }
    }
    // A position that no signed 32-bit offset can name cannot be sought.
    if (stream->inputSeek == nullptr || !FitsInt32(target)) return kStreamFailed;
    const std::int32_t at = stream->inputSeek(static_cast<std::int32_t>(target), how);
    if (at == -1) return kStreamFailed;
    stream->windowOffset = at;
    stream->windowLen = 0;
    stream->windowPos = 0;
    return 0;
}

std::int32_t PELLUX_CDECL LentStreamTell(LentStream* stream, std::int32_t* position) {
    if (stream == nullptr || position == nullptr) return kStreamFailed;
    *position = stream->windowOffset + stream->windowPos;
    return 0;
}

std::int32_t PELLUX_CDECL LentStreamQuery(LentStream*, std::int32_t request) {
    return request == kQueryKnownRequest ? kQueryKnownAnswer : kStreamFailed;
}

}  // extern "C"

std::int32_t CallSiblingIdentifier(LentStream* stream) {
    if (RecentlyFoundMissing()) return 0;
    char moduleName[kModuleNameCapacity];
    char modulePath[kModulePathCapacity];

    const std::uint32_t nameLength = GetModuleFileNameA(moduleHandle, moduleName, kModuleNameCapacity);
    if (nameLength == 0 || nameLength >= kModuleNameCapacity) return 0;  // no name, or cut short
    // The name is the library's full path, taken when it was loaded (on
    // POSIX no name at all when none could be had then): the sibling is only
    // ever looked for in the library's own directory, never in the current
    // directory or along the loader's search. A name without a directory
    // is refused all the same.
    const char* separator = std::strrchr(moduleName, kDirectorySeparator);
    if (separator == nullptr) return 0;
    const std::size_t directoryLength = static_cast<std::size_t>(separator - moduleName) + 1;
    // The sibling's full path must fit beside the directory.
    if (directoryLength + sizeof kSiblingFileName > kModulePathCapacity) return 0;
    std::memcpy(modulePath, moduleName, directoryLength);
    std::memcpy(modulePath + directoryLength, kSiblingFileName, sizeof kSiblingFileName);
    // Most installations have no sibling: then there is nothing to load.
    const std::uint32_t lookedAt = MonotonicMilliseconds();
    if (!FileExists(modulePath)) {
        NoteFoundMissing(lookedAt);
        return 0;
    }
    // The compound document probe may have moved the input; the stream
    // counts on it standing just behind the header bytes. (Without a
    // sibling nothing reads on, and the input is left where it stands.)
    if (stream->inputSeek != nullptr) stream->inputSeek(stream->windowLen, 0);

    // Loaded by its full path, with its own dependencies looked for beside
    // it: the process's current directory, which belongs to the host and
    // to all its threads, is never changed.
    const LibraryHandle library = LoadLibraryFromPath(modulePath);
    if (reinterpret_cast<std::uintptr_t>(library) <= kHighestFailedLoad) return 0;

    std::int32_t result = 0;
    const LibraryProc entryAddress = GetProcAddress(library, kSiblingEntryName);
    if (entryAddress != nullptr) {
        const auto entry = reinterpret_cast<TarviProbeProc>(reinterpret_cast<void*>(entryAddress));
        std::uint16_t identifier = 0;
        const std::uint32_t status = static_cast<std::uint32_t>(entry(kSiblingQuestion, stream, 0, &identifier));
        if ((status & 0xFFFF) != kSiblingNoAnswer) result = identifier;
    }
    FreeLibrary(library);
    return result;
}

std::int32_t IdentifyExternally(const HeaderBuffer& header, const InputProcedures& input, std::int32_t* outCode,
                                std::uint32_t* outVersion) {
    LentStream stream{};
    stream.noop = LentStreamNoop;
    stream.read = LentStreamRead;
    stream.seek = LentStreamSeek;
    stream.tell = LentStreamTell;
    stream.query = LentStreamQuery;
    stream.window = header.bytes;
    stream.capacity = header.length;
    stream.windowLen = header.length;
    stream.windowPos = 0;
    stream.windowOffset = 0;
    stream.inputSeek = input.seek;
    stream.inputRead = input.read;

    const std::int32_t identifier = CallSiblingIdentifier(&stream);
    if (identifier > 0) MapIdentifier(identifier, outCode, outVersion);
    return identifier;
}

}  // namespace plx
