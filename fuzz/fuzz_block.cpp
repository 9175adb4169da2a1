// SPDX-License-Identifier: BSD-2-Clause
// PelluxBlock on arbitrary bytes with arbitrary hints.
//
// Input: three hint bytes (fuzz_checks.h), then the block. The block is
// handed over in a buffer of exactly its length, and the library's header
// buffer is poisoned past the valid bytes, so a read past either stops the
// run. Besides the sanitizers it checks the documented results, that the
// buffers are given back, that the same call twice answers the same, and
// that a block of up to 4096 bytes that no compound probe can decide answers
// what the same bytes answer as a file read through FileIoProcs.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_checks.h"
#include "pellux/pellux.h"

namespace {

using plx::fuzz::Answer;

constexpr std::size_t kFileHeaderBytes = 4096;
constexpr std::size_t kProbedHeaderBytes = 2048;  // compound files shorter than this are not probed
constexpr std::uint8_t kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

Answer Block(const std::uint8_t* bytes, std::size_t length, std::int32_t hint) {
    std::uint32_t version = plx::fuzz::kUntouched;
    const plx::fuzz::ResourceCheck resources;
    const std::int32_t code = PelluxBlock(bytes, static_cast<std::int32_t>(length), hint, &version);
    resources.ExpectBalanced();
    const Answer answer{code, version};
    plx::fuzz::CheckAnswer(answer);
    return answer;
}

// The same bytes as a file of that length, through the host's procedures.
struct OneFile {
    static inline const std::uint8_t* bytes = nullptr;
    static inline std::size_t length = 0;
    static inline std::size_t position = 0;

    static std::int32_t PELLUX_CALL Open(char*, std::int32_t, std::int32_t) {
        position = 0;
        return 3;
    }
    static std::int32_t PELLUX_CALL Read(std::int32_t, void* buffer, std::int32_t count) {
        const std::size_t left = length - position;
        const std::size_t n = count <= 0 ? 0 : (static_cast<std::size_t>(count) < left ? static_cast<std::size_t>(count) : left);
        std::memcpy(buffer, bytes + position, n);
        position += n;
        return static_cast<std::int32_t>(n);
    }
    static std::int32_t PELLUX_CALL Close(std::int32_t) { return 0; }
    static std::int32_t PELLUX_CALL Seek(std::int32_t, std::int32_t offset, std::int32_t origin) {
        std::int64_t target = offset;
        if (origin == 1) target += static_cast<std::int64_t>(position);
        if (origin == 2) target += static_cast<std::int64_t>(length);
        if (origin < 0 || origin > 2 || target < 0 || target > static_cast<std::int64_t>(length)) return -1;
        position = static_cast<std::size_t>(target);
        return static_cast<std::int32_t>(target);
    }
};

Answer File(const std::uint8_t* bytes, std::size_t length, std::int32_t hint) {
    OneFile::bytes = bytes;
    OneFile::length = length;
    const FileIoProcs procs{OneFile::Open, OneFile::Read, nullptr, OneFile::Close, OneFile::Seek};
    std::uint32_t version = plx::fuzz::kUntouched;
    const std::int32_t code = PelluxFile("block", hint, &version, &procs);
    return {code, version};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < plx::fuzz::kHintBytes) return 0;
    const std::int32_t hint = plx::fuzz::HintFrom(data);
    const std::size_t length = size - plx::fuzz::kHintBytes;
    // A copy of exactly the block's length: libFuzzer's own buffer is exact
    // too, but the copy keeps the block apart from the hint bytes.
    const std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[length]);
    if (length > 0) std::memcpy(block.get(), data + plx::fuzz::kHintBytes, length);

    const Answer first = Block(block.get(), length, hint);
    const Answer second = Block(block.get(), length, hint);
    PELLUX_FUZZ_CHECK(first == second, "the same block answered twice differently", first.code, second.code);

    const bool probed = length >= kProbedHeaderBytes &&
                        std::memcmp(block.get(), kCompoundSignature, sizeof kCompoundSignature) == 0;
    if (length > 0 && length <= kFileHeaderBytes && !probed) {
        const Answer asFile = File(block.get(), length, hint);
        PELLUX_FUZZ_CHECK(asFile == first, "a block and the same file answered differently", first.code, asFile.code);
    }
    return 0;
}
