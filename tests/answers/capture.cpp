// SPDX-License-Identifier: BSD-2-Clause
// Linked into the test programs of a capture build (PELLUX_CAPTURE_INPUTS):
// every header a recogniser is called on, and every file handed to
// PelluxFile or pellux, is appended to a file in $PELLUX_CAPTURE_DIR, so the
// answer checker can replay the test suite's own inputs. The recognisers and
// the two file entry points are reached through the linker's --wrap, as
// capture_symbols lists them.
//
// Record: one kind byte ('H' a header, 'F' a whole file), the length as 4
// bytes little-endian, the bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#include "frame/context.h"
#include "pellux/pellux.h"

namespace {

constexpr std::size_t kLargestFileCaptured = 4u << 20;
constexpr std::int32_t kReadChunk = 65536;

std::FILE* CaptureFile() {
    static std::FILE* file = [] () -> std::FILE* {
        const char* dir = std::getenv("PELLUX_CAPTURE_DIR");
        if (dir == nullptr || *dir == '\0') return nullptr;
        const std::string path = std::string(dir) + "/" + std::to_string(getpid()) + ".cap";
        return std::fopen(path.c_str(), "ab");
    }();
    return file;
}

std::uint64_t Fnv64(char kind, const std::uint8_t* p, std::size_t n) {
    std::uint64_t h = 0xCBF29CE484222325ull ^ static_cast<std::uint8_t>(kind);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h ^ n;
}

void Record(char kind, const std::uint8_t* p, std::size_t n) {
    std::FILE* out = CaptureFile();
    if (out == nullptr) return;
    static std::unordered_set<std::uint64_t> seen;
    if (!seen.insert(Fnv64(kind, p, n)).second) return;
    const std::uint8_t length[4] = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                    static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
    std::fputc(kind, out);
    std::fwrite(length, 1, 4, out);
    if (n > 0) std::fwrite(p, 1, n, out);
    std::fflush(out);
}

void RecordHeader() {
    const plx::RecognitionContext& c = plx::recognitionContext;
    if (c.header == nullptr || c.headerLen <= 0) {
        Record('H', nullptr, 0);
        return;
    }
    Record('H', c.header, static_cast<std::size_t>(c.headerLen));
}

void RecordPath(const char* path) {
    if (path == nullptr) return;
    // Only ordinary files: a pipe or a terminal the tests name would hold
    // the capture up, a device like /dev/zero never ends.
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return;
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return;
    std::vector<std::uint8_t> bytes(kLargestFileCaptured);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (!failed && got > 0) Record('F', bytes.data(), got);
}

// Reads the whole input through the caller's procedures (a fresh open),
// as far as they deliver.
void RecordThroughProcs(const char* path, const FileIoProcs* procs) {
    if (procs->open == nullptr || procs->read == nullptr || path == nullptr) return;
    std::string copy = path;
    const std::int32_t handle = procs->open(copy.data(), 1, 1);
    if (handle == -1) return;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> chunk(kReadChunk);
    while (bytes.size() < kLargestFileCaptured) {
        std::int32_t got = procs->read(handle, chunk.data(), kReadChunk);
        if (got <= 0) break;
        if (got > kReadChunk) got = kReadChunk;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    }
    if (procs->close != nullptr) procs->close(handle);
    if (!bytes.empty()) Record('F', bytes.data(), bytes.size());
}

}  // namespace

extern "C" {

#define PLX_CAPTURE_WRAP(symbol)         \
    std::int32_t __real_##symbol();      \
    std::int32_t __wrap_##symbol() {     \
        RecordHeader();                  \
        return __real_##symbol();        \
    }
#include "capture_wrappers.inc"
#undef PLX_CAPTURE_WRAP

std::int32_t __real_PelluxFile(const char* path, std::int32_t hint, std::uint32_t* outVersion,
                               const FileIoProcs* procs);
std::int32_t __wrap_PelluxFile(const char* path, std::int32_t hint, std::uint32_t* outVersion,
                               const FileIoProcs* procs) {
    if (procs == nullptr) {
        RecordPath(path);
    } else {
        RecordThroughProcs(path, procs);
    }
    return __real_PelluxFile(path, hint, outVersion, procs);
}

std::int32_t __real_pellux(const char* path, std::int32_t hint, std::uint32_t* outVersion);
std::int32_t __wrap_pellux(const char* path, std::int32_t hint, std::uint32_t* outVersion) {
    RecordPath(path);
    return __real_pellux(path, hint, outVersion);
}

}  // extern "C"
