/*
 * Runs one identification through the library and turns the outcome into an Identification.
 * IdentifyFile hands PelluxFile a table of callbacks that open, read, seek and close the input,
 * while the two block routes fill a buffer of at most PELLUX_MAX_BLOCK bytes and share
 * IdentifyBytes. The callbacks find their path and leave their errno values in the file-wide
 * currentInput, which has to be set before PelluxFile runs and is cleared after it. FromResult
 * maps the library's codes to a status; system failures go through FailureOf instead.
 */
#include "identify.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "pellux/pellux.h"
#include "system.h"

namespace plx::cli {
namespace {

// The input of the PelluxFile call in progress; the library serves one
// call at a time, and so does the tool.
struct OpenedInput {
    // Borrowed from IdentifyFile's caller, so it is valid only while that call runs.
    const std::string* path = nullptr;
    int openError = 0;
    int readError = 0;  // the first failed read's errno
};
OpenedInput currentInput;

// The library copies the path it is given (at most PELLUX_MAX_PATH bytes
// with the terminator) and hands the copy to the open procedure. The
// procedure opens the tool's own copy instead, so a longer path is given
// to the library as this stand-in.
constexpr const char* kLongPathStandIn = "(long path)";

std::int32_t PELLUX_CALL OpenCurrent(char* /*libraryCopy*/, std::int32_t, std::int32_t) {
    const std::int32_t handle = OpenInput(*currentInput.path);
    // errno is saved at once, before later work in the library or in other callbacks can overwrite
    // it.
    if (handle < 0) currentInput.openError = errno;
    return handle;
}

std::int32_t PELLUX_CALL ReadCurrent(std::int32_t handle, void* buffer, std::int32_t count) {
    const std::int32_t got = ReadInput(handle, buffer, count);
    // Later failures leave the first value alone, so the reported reason is the one that started
    // the trouble.
    if (got < 0 && currentInput.readError == 0) currentInput.readError = errno;
    return got;
}

std::int32_t PELLUX_CALL CloseCurrent(std::int32_t handle) {
    CloseInput(handle);
    return 0;
}

std::int32_t PELLUX_CALL SeekCurrent(std::int32_t handle, std::int32_t offset, std::int32_t origin) {
    return SeekInput(handle, offset, origin);
}

// The entries are matched by position, so their order has to follow the members of FileIoProcs.
const FileIoProcs kInputProcs = {OpenCurrent, ReadCurrent, nullptr, CloseCurrent, SeekCurrent};

// Keeps the version only for a positive code: code 7 with version 2 stays 7 and 2 as Identified,
// while code 0 becomes Unrecognised with version 0.
Identification FromResult(std::int32_t code, std::uint32_t version) {
    Identification result;
    result.code = code;
    result.version = code > 0 ? version : 0;
    result.status = code > 0 ? Status::Identified : Status::Unrecognised;
    // Tested ahead of the general negative branch so that running out of memory keeps its own
    // message.
    if (code == PELLUX_ERR_MEMORY) {
        result.status = Status::Error;
        result.error = ErrorText(ENOMEM);
    } else if (code < 0) {
        result.status = Status::Error;
        result.error = "cannot be read";
    }
    return result;
}

Identification IdentifyBytes(const std::vector<unsigned char>& bytes, std::int32_t hint) {
    std::uint32_t version = 0;
    const std::int32_t code =
        PelluxBlock(bytes.data(), static_cast<std::int32_t>(bytes.size()), hint, &version);
    return FromResult(code, version);
}

}  // namespace

// Presets the open-failure code; callers whose failure came from reading replace it with
// PELLUX_ERR_READ afterwards.
Identification FailureOf(int error) {
    Identification result;
    result.status = Status::Error;
    result.code = PELLUX_ERR_OPEN;
    result.error = ErrorText(error);
    return result;
}

Identification IdentifyFile(const std::string& path, std::int32_t hint) {
    currentInput = OpenedInput{&path, 0, 0};
    // The comparison is strict because the terminator takes one of the PELLUX_MAX_PATH bytes.
    const char* given = path.size() < PELLUX_MAX_PATH ? path.c_str() : kLongPathStandIn;
    std::uint32_t version = 0;
    const std::int32_t code = PelluxFile(given, hint, &version, &kInputProcs);
    // The errno values are copied out before the reset, which also drops the pointer to the
    // caller's path.
    const OpenedInput input = currentInput;
    currentInput = OpenedInput{};

    // EIO stands in when the library reports an open failure but OpenCurrent recorded no errno.
    if (code == PELLUX_ERR_OPEN) return FailureOf(input.openError != 0 ? input.openError : EIO);
    if (code == PELLUX_ERR_READ) {
        if (input.readError != 0) {
            Identification result = FailureOf(input.readError);
            result.code = PELLUX_ERR_READ;
            return result;
        }
        // The first read delivered no byte and no error: an empty file.
        Identification result;
        result.status = Status::Empty;
        result.code = PELLUX_ERR_READ;
        return result;
    }
    return FromResult(code, version);
}

Identification IdentifyFileAsBlock(const std::string& path, std::int32_t hint) {
    const std::int32_t handle = OpenInput(path);
    if (handle < 0) return FailureOf(errno);
    std::vector<unsigned char> bytes(PELLUX_MAX_BLOCK);
    std::size_t filled = 0;
    int readError = 0;
    // A read may deliver less than was asked, so the loop goes on until the buffer is full, the
    // input ends or a read fails. With room for 65535 bytes, a first read of 40000 leaves 25535
    // wanted.
    while (filled < bytes.size()) {
        const auto wanted = static_cast<std::int32_t>(bytes.size() - filled);
        const std::int32_t got = ReadInput(handle, bytes.data() + filled, wanted);
        // Taken before CloseInput runs, as closing may change errno.
        if (got < 0) readError = errno;
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    CloseInput(handle);
    // A failed read discards the bytes already gathered, so a partly read file is never identified
    // from a fragment.
    if (readError != 0) {
        Identification result = FailureOf(readError);
        result.code = PELLUX_ERR_READ;
        return result;
    }
    bytes.resize(filled);
    return IdentifyBytes(bytes, hint);
}

Identification IdentifyStandardInput(std::int32_t hint) {
    // Has to come before the first read: a text-mode stream on Windows would alter line ends and
    // stop at a Ctrl-Z byte.
    UseBinaryStandardInput();
    std::vector<unsigned char> bytes(PELLUX_MAX_BLOCK);
    // fread itself repeats short reads, so a count below the buffer size means end of input or an
    // error, which ferror tells apart.
    const std::size_t filled = std::fread(bytes.data(), 1, bytes.size(), stdin);
    if (std::ferror(stdin)) {
        Identification result = FailureOf(errno != 0 ? errno : EIO);
        result.code = PELLUX_ERR_READ;
        return result;
    }
    bytes.resize(filled);
    return IdentifyBytes(bytes, hint);
}

}  // namespace plx::cli
