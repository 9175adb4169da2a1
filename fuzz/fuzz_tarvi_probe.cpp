// SPDX-License-Identifier: BSD-2-Clause
// The sibling identification library's entry point, TarviProbe, asked
// straight: no recogniser or compound probe in front of it, so every input
// reaches every group of the sibling. The stream is the library's own lent
// stream over a window of the input's first bytes, and for a file the rest
// of the input through read and seek procedures that may misbehave.
//
// Input: 1 control byte, then the input's bytes. Control bits:
//   0    lent as a memory block (no read or seek procedures behind the window)
//   1-2  reads deliver at most 1, 7 or 512 bytes (0: all asked for)
//   3    every seek fails
//   4    a seek to the end reports 1000 bytes more than there are
//
// Checks: the status is 0 with a known identifier or 0xFFFF with the
// identifier untouched; the same question twice gets the same answer; the
// window is never written past its capacity.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "answers.h"
#include "external/external.h"
#include "pellux/pellux.h"

extern "C" std::int32_t PELLUX_CDECL TarviProbe(std::int32_t question, LentStream* stream, std::int32_t zero,
                                                std::uint16_t* identifier);

namespace {

constexpr std::uint16_t kKnownAnswers[] = {
    tarvi::kWordForWindows97, tarvi::kLotus123Release97, tarvi::kWindowsIcon, tarvi::kJpeg,
    tarvi::kPackedBitmap,     tarvi::kParadox35,         tarvi::kParadox4,    tarvi::kWordStar4,
};
constexpr std::uint16_t kUntouched = 0x7777;
constexpr std::size_t kFileWindow = 4096;
constexpr std::size_t kBlockWindow = PELLUX_MAX_BLOCK;
constexpr std::size_t kGuardBytes = 16;
constexpr std::uint8_t kGuard = 0xA5;
constexpr std::int32_t kShortReads[] = {0, 1, 7, 512};
constexpr std::int64_t kOversizedEnd = 1000;

[[noreturn]] void Fail(const char* what, long long a, long long b) {
    std::fprintf(stderr, "pellux fuzz tarvi_probe: %s (%lld, %lld)\n", what, a, b);
    std::abort();
}

// The input behind the window, as the library's input procedures serve it.
struct Input {
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    std::int64_t position = 0;
    std::int32_t shortReads = 0;
    bool seeksFail = false;
    bool oversizedEnd = false;
};
Input input;

std::int32_t InputSeek(std::int32_t offset, std::int32_t origin) {
    if (input.seeksFail) return -1;
    std::int64_t target = offset;
    if (origin == 1) target += input.position;
    if (origin == 2) target += static_cast<std::int64_t>(input.size) + (input.oversizedEnd ? kOversizedEnd : 0);
    if (origin < 0 || origin > 2 || target < 0 || target > INT32_MAX) return -1;
    input.position = target;
    return static_cast<std::int32_t>(target);
}

std::int32_t InputRead(void* buffer, std::int32_t count) {
    if (count < 0) Fail("negative read count", count, 0);
    if (input.shortReads > 0 && count > input.shortReads) count = input.shortReads;
    std::int32_t n = 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (n < count && input.position >= 0 && static_cast<std::size_t>(input.position) < input.size) {
        out[n++] = input.bytes[input.position++];
    }
    return n;
}

struct Answer {
    std::int32_t status;
    std::uint16_t identifier;
};

Answer Ask(const std::uint8_t* bytes, std::size_t size, std::uint8_t control) {
    const bool block = (control & 0x01) != 0;
    const std::size_t limit = block ? kBlockWindow : kFileWindow;
    const std::size_t headerLen = size < limit ? size : limit;
    // The window with guard bytes behind its capacity.
    std::vector<std::uint8_t> window(headerLen + kGuardBytes, kGuard);
    if (headerLen > 0) std::memcpy(window.data(), bytes, headerLen);

    input = Input{bytes, size, static_cast<std::int64_t>(headerLen), kShortReads[(control >> 1) & 3],
                  (control & 0x08) != 0, (control & 0x10) != 0};
    LentStream stream{};
    stream.noop = plx::LentStreamNoop;
    stream.read = plx::LentStreamRead;
    stream.seek = plx::LentStreamSeek;
    stream.tell = plx::LentStreamTell;
    stream.query = plx::LentStreamQuery;
    stream.window = window.data();
    stream.capacity = static_cast<std::int32_t>(headerLen);
    stream.windowLen = static_cast<std::int32_t>(headerLen);
    if (!block) {
        stream.inputSeek = InputSeek;
        stream.inputRead = InputRead;
    }
    std::uint16_t identifier = kUntouched;
    const std::int32_t status = TarviProbe(13, &stream, 0, &identifier);
    for (std::size_t k = headerLen; k < window.size(); ++k) {
        if (window[k] != kGuard) Fail("the window was written past its capacity", static_cast<long long>(k), headerLen);
    }
    return {status, identifier};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t control = data[0];
    const Answer first = Ask(data + 1, size - 1, control);
    if ((first.status & 0xFFFF) == 0xFFFF) {
        if (first.identifier != kUntouched) Fail("no answer, yet the identifier was written", first.identifier, 0);
    } else {
        if (first.status != 0) Fail("an answer with a status other than 0", first.status, 0);
        bool known = false;
        for (const std::uint16_t id : kKnownAnswers) known = known || id == first.identifier;
        if (!known) Fail("an identifier the sibling does not answer", first.identifier, 0);
    }
    const Answer again = Ask(data + 1, size - 1, control);
    if (again.status != first.status || again.identifier != first.identifier) {
        Fail("the same question answered differently", first.identifier, again.identifier);
    }
    return 0;
}
