// SPDX-License-Identifier: BSD-2-Clause
// The fuzzing sibling: built as TARVI.DLL beside the file target, it runs
// the input's script (fuzz_scene.h) on the lent stream: reads of any size,
// seeks from every origin to any offset, tells, queries, calls with null
// pointers, and then answers as the script says. When the input is served
// faithfully it knows what the stream must deliver, and stops the run at the
// first answer that differs: wrong bytes, a wrong count, a wrong position,
// a seek that should have failed or should not have.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_scene.h"
#include "pellux/pellux.h"

namespace {

constexpr std::uint32_t kNoAnswer = 0xFFFF;
constexpr int kMaxOperations = 64;
constexpr std::int32_t kReadAtEndOfWindow = -9;
// The window never holds more than one header's worth; a block's stream
// has only the block's first PELLUX_MAX_BLOCK bytes.
constexpr std::size_t kMaxBlock = PELLUX_MAX_BLOCK;

[[noreturn]] void Fail(const char* what, long long a, long long b) {
    std::fprintf(stderr, "pellux fuzz sibling: %s (%lld, %lld)\n", what, a, b);
    std::abort();
}

#define SIBLING_CHECK(condition, what, a, b) \
    do {                                     \
        if (!(condition)) Fail(what, static_cast<long long>(a), static_cast<long long>(b)); \
    } while (0)

enum Op : std::uint8_t {
    kRead,        // n: 2 bytes, shift: 1 byte (n << shift % 5 bytes)
    kSeek,        // origin: 1 byte, its high half: 1 byte, offset: 4 bytes
    kTell,
    kQuery,       // request: 1 byte, signed
    kNullStream,  // read, seek and tell with a null stream
    kNullTargets, // read into a null destination and with a null count pointer; tell into null
    kNoop,
    kAnswer,      // identifier: 2 bytes, status: 1 byte
    kOps
};

class Script {
public:
    Script(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
    bool empty() const { return at_ >= n_; }
    std::uint32_t Byte() { return at_ < n_ ? p_[at_++] : 0; }
    std::uint32_t Le16() { return Byte() | (Byte() << 8); }
    std::uint32_t Le32() { return Le16() | (Le16() << 16); }

private:
    const std::uint8_t* p_;
    std::size_t n_;
    std::size_t at_ = 0;
};

// What a faithful stream must do: it stands for the whole input (a file) or
// the block's first bytes, and a position counts from the input's start.
class Model {
public:
    explicit Model(const PelluxFuzzScene& scene)
        : bytes_(scene.input),
          length_(scene.isBlock != 0 && scene.inputLength > kMaxBlock ? kMaxBlock : scene.inputLength),
          exact_(scene.exact != 0),
          block_(scene.isBlock != 0) {}

    void AfterRead(LentStream* stream, const std::uint8_t* got, std::uint32_t count, std::int32_t result,
                   std::int32_t delivered) {
        SIBLING_CHECK(result == 0 || result == kReadAtEndOfWindow, "read result", result, 0);
        SIBLING_CHECK(delivered >= 0 && static_cast<std::uint32_t>(delivered) <= count, "delivered count", delivered,
                      count);
        if (!exact_) return;
        const std::int64_t left = position_ < static_cast<std::int64_t>(length_) ? length_ - position_ : 0;
        const std::int64_t expected = left < count ? left : count;
        SIBLING_CHECK(delivered == expected, "delivered other than the input holds", delivered, expected);
        if (delivered > 0) {
            SIBLING_CHECK(std::memcmp(got, bytes_ + position_, static_cast<std::size_t>(delivered)) == 0,
                          "delivered other bytes than the input's", position_, delivered);
        }
        position_ += delivered;
        ExpectPosition(stream);
    }

    void AfterSeek(LentStream* stream, std::int32_t origin, std::int32_t offset, std::int64_t windowStart,
                   std::int64_t windowEnd, std::int32_t result) {
        SIBLING_CHECK(result == 0 || result == -1, "seek result", result, 0);
        if (!exact_) return;
        const std::int32_t how = origin & 0xFFFF;
        std::int64_t target = offset;
        if (how == 1) target += position_;
        if (how == 2) target += static_cast<std::int64_t>(length_);
        // Any origin but "from the end" is served from the window when the
        // target lies in it (an origin the library does not know counts from
        // the start); otherwise the input seeks like a file: origins 0 to 2,
        // targets from 0 to 0x7FFFFFFF, past the end too. A block has nothing
        // behind its window.
        const bool inWindow = how != 2 && target >= windowStart && target < windowEnd;
        const bool inputSeeks = !block_ && how >= 0 && how <= 2 && target >= 0 && target <= INT32_MAX;
        const bool succeeds = inWindow || inputSeeks;
        SIBLING_CHECK((result == 0) == succeeds, "seek succeeded or failed wrongly", result, target);
        if (succeeds) position_ = target;
        ExpectPosition(stream);
    }

    void ExpectPosition(LentStream* stream) const {
        std::int32_t at = -1;
        SIBLING_CHECK(stream->tell(stream, &at) == 0, "tell failed", 0, 0);
        if (exact_) SIBLING_CHECK(at == position_, "tell disagrees", at, position_);
    }

private:
    const std::uint8_t* bytes_;
    std::size_t length_;
    bool exact_;
    bool block_;
    std::int64_t position_ = 0;
};

std::uint32_t StatusFrom(std::uint32_t selector) {
    switch (selector & 7) {
        case 0: return 0;
        case 1: return kNoAnswer;
        case 2: return 0x1FFFF;  // no answer: only the low 16 bits count
        case 3: return 0x10000;  // an answer
        case 4: return 0xFFFFFFFFu;
        default: return selector;
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t PELLUX_CDECL TarviProbe(std::int32_t question,
                                                                                       LentStream* stream,
                                                                                       std::int32_t zero,
                                                                                       std::uint16_t* identifier) {
    auto* scene = static_cast<PelluxFuzzScene*>(dlsym(RTLD_DEFAULT, PELLUX_FUZZ_SCENE_SYMBOL));
    if (scene == nullptr) return static_cast<std::int32_t>(kNoAnswer);
    ++scene->calls;
    SIBLING_CHECK(question == 13 && zero == 0, "the call's constants", question, zero);
    SIBLING_CHECK(identifier != nullptr && *identifier == 0, "identifier not cleared", 0, 0);
    SIBLING_CHECK(stream != nullptr && stream->read != nullptr && stream->seek != nullptr && stream->tell != nullptr &&
                      stream->query != nullptr && stream->noop != nullptr && stream->unused2 == nullptr,
                  "the stream's procedures", 0, 0);

    Model model(*scene);
    model.ExpectPosition(stream);
    Script script(scene->script, scene->scriptLength);
    std::uint32_t status = kNoAnswer;
    std::vector<std::uint8_t> buffer;
    for (int k = 0; k < kMaxOperations && !script.empty(); ++k) {
        switch (script.Byte() % kOps) {
            case kRead: {
                const std::uint32_t n = script.Le16() << (script.Byte() % 3);  // up to 256 KB
                buffer.assign(n, 0);
                std::int32_t delivered = -1;
                const std::int32_t r = stream->read(stream, buffer.data(), n, &delivered);
                model.AfterRead(stream, buffer.data(), n, r, delivered);
                break;
            }
            case kSeek: {
                const std::int32_t origin = static_cast<std::int32_t>(script.Byte() | (script.Byte() << 16));
                const std::int32_t offset = static_cast<std::int32_t>(script.Le32());
                const std::int64_t windowStart = stream->windowOffset;
                const std::int64_t windowEnd = windowStart + stream->windowLen;
                const std::int32_t r = stream->seek(stream, origin, offset);
                model.AfterSeek(stream, origin, offset, windowStart, windowEnd, r);
                break;
            }
            case kTell:
                model.ExpectPosition(stream);
                break;
            case kQuery: {
                const std::int32_t request = static_cast<std::int8_t>(script.Byte());
                const std::int32_t r = stream->query(stream, request);
                SIBLING_CHECK(r == (request == 4 ? -10 : -1), "query result", request, r);
                break;
            }
            case kNullStream: {
                std::uint8_t byte = 0;
                std::int32_t delivered = -1, position = -1;
                SIBLING_CHECK(stream->read(nullptr, &byte, 1, &delivered) == 0 && delivered == 0, "read of a null stream",
                              delivered, 0);
                SIBLING_CHECK(stream->seek(nullptr, 0, 0) == -1, "seek of a null stream", 0, 0);
                SIBLING_CHECK(stream->tell(nullptr, &position) == -1 && position == -1, "tell of a null stream", position, 0);
                break;
            }
            case kNullTargets: {
                std::int32_t delivered = -1;
                SIBLING_CHECK(stream->read(stream, nullptr, 16, &delivered) == 0 && delivered == 0,
                              "read into a null destination", delivered, 0);
                std::uint8_t bytes[16];
                stream->read(stream, bytes, 0, nullptr);
                SIBLING_CHECK(stream->tell(stream, nullptr) == -1, "tell into a null position", 0, 0);
                model.ExpectPosition(stream);
                break;
            }
            case kNoop:
                SIBLING_CHECK(stream->noop(stream) == 0, "slot 0", 0, 0);
                break;
            case kAnswer:
                *identifier = static_cast<std::uint16_t>(script.Le16());
                status = StatusFrom(script.Byte());
                break;
        }
    }
    scene->answered = (status & 0xFFFF) != kNoAnswer ? 1 : 0;
    scene->identifier = *identifier;
    return static_cast<std::int32_t>(status);
}
