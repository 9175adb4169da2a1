// The entry point: one question about one input, answered with an
// identifier or with no answer at all.
#include <cstdint>

#include "answers.h"
#include "source.h"

#if defined(_WIN32)
#define TARVI_EXPORT extern "C" __declspec(dllexport)
#else
#define TARVI_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace tarvi {
namespace {

// The host asks this question: what is the input lent in the stream?
constexpr std::int32_t kIdentifyQuestion = 13;
constexpr std::int32_t kAnswered = 0;
constexpr std::int32_t kNoAnswer = 0xFFFF;

using Group = std::uint16_t (*)(Source&);

// Every group's tests are strict enough that at most one can claim an
// input; the cheap signature tests come first.
constexpr Group kGroups[] = {
    IdentifyWordDocument,
    IdentifyLotusWorksheet,
    IdentifyWindowsIcon,
    IdentifyJpeg,
    IdentifyPackedBitmap,
    IdentifyParadoxTable,
    IdentifyWordStarDocument,
};

std::uint16_t Identify(LentStream* stream) {
    Source source(stream);
    if (source.heldLength() == 0) return 0;
    for (Group group : kGroups) {
        const std::uint16_t identifier = group(source);
        if (identifier != 0) return identifier;
    }
    return 0;
}

}  // namespace
}  // namespace tarvi

TARVI_EXPORT std::int32_t PELLUX_CDECL TarviProbe(std::int32_t question, LentStream* stream, std::int32_t zero,
                                                  std::uint16_t* identifier) {
    if (question != tarvi::kIdentifyQuestion || zero != 0 || identifier == nullptr || stream == nullptr ||
        stream->read == nullptr || stream->seek == nullptr || stream->tell == nullptr) {
        return tarvi::kNoAnswer;
    }
    std::uint16_t answer = 0;
    try {
        answer = tarvi::Identify(stream);
    } catch (...) {
        // Out of memory, most likely: no answer is a true answer.
        answer = 0;
    }
    if (answer == 0) return tarvi::kNoAnswer;
    *identifier = answer;
    return tarvi::kAnswered;
}
