// SPDX-License-Identifier: BSD-2-Clause
#include "identify.h"

#include <cerrno>
#include <vector>

#include "pellux/pellux.h"
#include "standard_input.h"

namespace plx::cli {
namespace {

// The input of the PelluxFile call in progress on this thread. The input
// procedures carry no context of their own, and the library calls them on
// the thread that called it, so each thread of the scan keeps its own.
struct CurrentInput {
    const std::string* path = nullptr;  // a file by path,
    HeldInput* held = nullptr;          // standard input held whole,
    std::int32_t inPlace = -1;          // or standard input read in place (never closed)
    Reading reading = Reading::AtOnce;
    const Expected* expected = nullptr;
    int openError = 0;
    int readError = 0;  // the first failed read's errno
};
thread_local CurrentInput currentInput;

// The library copies the path it is given (at most PELLUX_MAX_PATH bytes
// with the terminator) and hands the copy to the open procedure. The
// procedure opens the tool's own copy instead, so a longer path is given
// to the library as this stand-in.
constexpr const char* kLongPathStandIn = "(long path)";
// The handle of held standard input: it is never closed.
constexpr std::int32_t kHeldHandle = 0;

// An openError of its own: the path no longer leads to the file its status
// described.
constexpr int kChanged = -1;
constexpr const char* kChangedText = "changed between its status and its open; not read";

// Opens path as expected: -1 with *error (an errno value or kChanged)
// otherwise.
std::int32_t OpenExpected(const std::string& path, Reading reading, const Expected& expected, int* error) {
    const std::int32_t handle = OpenInput(path, expected.followLink);
    if (handle < 0) {
        // A link where a file was is what O_NOFOLLOW refuses.
        *error = errno == ELOOP && !expected.followLink ? kChanged : errno;
        return -1;
    }
    if (reading == Reading::Waiting) return handle;
    EntryStatus opened;
    if (!StatusOfOpen(handle, &opened) || opened.kind != EntryKind::File ||
        (!expected.identity.empty() && !opened.identity.empty() && opened.identity != expected.identity)) {
        CloseInput(handle);
        *error = kChanged;
        return -1;
    }
    return handle;
}

// A read of an input that has been opened: a read that would wait delivers
// nothing unless the input is read on purpose, so a file that turned into
// a pipe between its status and its open cannot hang the tool.
std::int32_t ReadOpened(std::int32_t handle, void* buffer, std::int32_t count, Reading reading) {
    for (;;) {
        if (reading == Reading::Waiting && !WaitForInput(handle)) return -1;
        const std::int32_t got = ReadInput(handle, buffer, count);
        if (got >= 0 || errno != EAGAIN) return got;
        if (reading == Reading::AtOnce) return 0;
    }
}

std::int32_t PELLUX_CALL OpenCurrent(char* /*libraryCopy*/, std::int32_t, std::int32_t) {
    if (currentInput.held != nullptr) {
        currentInput.held->Rewind();
        return kHeldHandle;
    }
    if (currentInput.inPlace >= 0) {
        SeekInput(currentInput.inPlace, 0, 0);
        return currentInput.inPlace;
    }
    return OpenExpected(*currentInput.path, currentInput.reading, *currentInput.expected, &currentInput.openError);
}

std::int32_t PELLUX_CALL ReadCurrent(std::int32_t handle, void* buffer, std::int32_t count) {
    const std::int32_t got = currentInput.held != nullptr ? currentInput.held->Read(buffer, count)
                                                          : ReadOpened(handle, buffer, count, currentInput.reading);
    if (got < 0 && currentInput.readError == 0) currentInput.readError = errno != 0 ? errno : EIO;
    return got;
}

std::int32_t PELLUX_CALL CloseCurrent(std::int32_t handle) {
    if (currentInput.held == nullptr && currentInput.inPlace < 0) CloseInput(handle);
    return 0;
}

std::int32_t PELLUX_CALL SeekCurrent(std::int32_t handle, std::int32_t offset, std::int32_t origin) {
    if (currentInput.held != nullptr) return currentInput.held->Seek(offset, origin);
    return SeekInput(handle, offset, origin);
}

// The entries are matched by position, so their order has to follow the members of FileIoProcs.
const FileIoProcs kInputProcs = {OpenCurrent, ReadCurrent, nullptr, CloseCurrent, SeekCurrent};

Identification FromResult(std::int32_t code, std::uint32_t version, const PelluxResult& basis) {
    Identification result;
    result.basis = basis;
    result.code = code;
    result.version = code > 0 ? version : 0;
    result.status = code > 0 ? Status::Identified : Status::Unrecognised;
    if (code == PELLUX_ERR_MEMORY) {
        result.status = Status::Error;
        result.error = ErrorText(ENOMEM);
    } else if (code < 0) {
        result.status = Status::Error;
        result.error = "cannot be read";
    }
    return result;
}

Identification ReadFailureOf(int error) {
    Identification result = FailureOf(error);
    result.code = PELLUX_ERR_READ;
    result.interrupted = error == EINTR && StopSignal() != 0;
    return result;
}

Identification IdentifyBytes(const std::vector<unsigned char>& bytes, std::int32_t hint) {
    PelluxResult basis{};
    basis.size = sizeof basis;
    const std::int32_t code =
        IdentifyWithBasis(nullptr, nullptr, bytes.data(), static_cast<std::int32_t>(bytes.size()), hint, &basis);
    return FromResult(code, basis.version, basis);
}

// PelluxFile over the current input, with the failures told apart.
Identification IdentifyCurrent(const char* given, std::int32_t hint) {
    PelluxResult basis{};
    basis.size = sizeof basis;
    const std::int32_t code = IdentifyWithBasis(given, &kInputProcs, nullptr, 0, hint, &basis);
    const CurrentInput input = currentInput;
    currentInput = CurrentInput{};

    if (code == PELLUX_ERR_OPEN) return FailureOf(input.openError != 0 ? input.openError : EIO);
    if (code == PELLUX_ERR_READ) {
        if (input.readError != 0) return ReadFailureOf(input.readError);
        // The first read delivered no byte and no error: an empty file.
        Identification result;
        result.status = Status::Empty;
        result.code = PELLUX_ERR_READ;
        return result;
    }
    return FromResult(code, basis.version, basis);
}

// Up to PELLUX_MAX_BLOCK bytes from handle, or a read failure.
Identification IdentifyFirstBytes(std::int32_t handle, std::int32_t hint, Reading reading) {
    std::vector<unsigned char> bytes(PELLUX_MAX_BLOCK);
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const auto wanted = static_cast<std::int32_t>(bytes.size() - filled);
        const std::int32_t got = ReadOpened(handle, bytes.data() + filled, wanted, reading);
        if (got < 0) return ReadFailureOf(errno);
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return IdentifyBytes(bytes, hint);
}

}  // namespace

Identification FailureOf(int error) {
    Identification result;
    result.status = Status::Error;
    result.code = PELLUX_ERR_OPEN;
    result.error = error == kChanged ? kChangedText : ErrorText(error);
    return result;
}

Identification SpecialFile(EntryKind kind) {
    Identification result;
    result.status = Status::Special;
    result.code = PELLUX_ERR_OPEN;
    switch (kind) {
        case EntryKind::Fifo: result.error = "fifo (named pipe)"; break;
        case EntryKind::CharacterDevice: result.error = "character special"; break;
        case EntryKind::BlockDevice: result.error = "block special"; break;
        case EntryKind::Socket: result.error = "socket"; break;
        default: result.error = "special file"; break;
    }
    return result;
}

Identification IdentifyFile(const std::string& path, std::int32_t hint, Reading reading, const Expected& expected) {
    currentInput = CurrentInput{};
    currentInput.path = &path;
    currentInput.reading = reading;
    currentInput.expected = &expected;
    return IdentifyCurrent(path.size() < PELLUX_MAX_PATH ? path.c_str() : kLongPathStandIn, hint);
}

Identification IdentifyFileAsBlock(const std::string& path, std::int32_t hint, Reading reading,
                                   const Expected& expected) {
    int error = 0;
    const std::int32_t handle = OpenExpected(path, reading, expected, &error);
    if (handle < 0) return FailureOf(error);
    Identification result = IdentifyFirstBytes(handle, hint, reading);
    CloseInput(handle);
    return result;
}

Identification IdentifyStandardInput(std::int32_t hint) {
    UseBinaryStandardInput();
    currentInput = CurrentInput{};
    // Redirected from a file: no copy, and no bound but the file's.
    if (IsFileAtItsStart(StandardInputHandle())) {
        currentInput.inPlace = StandardInputHandle();
        return IdentifyCurrent("-", hint);
    }
    HeldInput held;
    int error = 0;
    if (!held.ReadAll(&error)) return ReadFailureOf(error);
    currentInput.held = &held;
    Identification result = IdentifyCurrent("-", hint);
    result.warning = held.warning();
    return result;
}

Identification IdentifyStandardInputAsBlock(std::int32_t hint) {
    UseBinaryStandardInput();
    return IdentifyFirstBytes(StandardInputHandle(), hint, Reading::Waiting);
}

}  // namespace plx::cli
