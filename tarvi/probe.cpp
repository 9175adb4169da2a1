// SPDX-License-Identifier: BSD-2-Clause
// The entry point: one question about one input, answered with an
// identifier or with no answer at all.
#include <cstddef>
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

// A group's test of the input's first bytes: the same test its Identify
// begins with, so a group refused here would have refused the input
// without reading anything.
using HeaderTest = bool (*)(const std::uint8_t* bytes, std::int32_t length);

struct GroupRow {
    Group identify;
    HeaderTest mayMatch;
};

// Every group's tests are strict enough that at most one can claim an
// input; the cheap signature tests come first.
constexpr GroupRow kGroups[] = {
    {IdentifyWordDocument, WordDocumentHeaderMayMatch},
    {IdentifyLotusWorksheet, LotusWorksheetHeaderMayMatch},
    {IdentifyWindowsIcon, WindowsIconHeaderMayMatch},
    {IdentifyJpeg, JpegHeaderMayMatch},
    {IdentifyPackedBitmap, PackedBitmapHeaderMayMatch},
    {IdentifyParadoxTable, ParadoxTableHeaderMayMatch},
    {IdentifyWordStarDocument, WordStarHeaderMayMatch},
};
constexpr std::size_t kGroupCount = sizeof kGroups / sizeof kGroups[0];

std::uint16_t Identify(LentStream* stream) {
    // The window holds the input's first bytes when the question is asked:
    // the bytes the source takes as its held bytes. An input every group
    // refuses on them costs no seek, read or buffer.
    const bool inHand = stream->windowOffset == 0 && stream->windowLen > 0;
    const std::uint8_t* first = inHand ? stream->window : nullptr;
    const std::int32_t firstLength = inHand ? stream->windowLen : 0;
    bool candidate[kGroupCount];
    bool any = false;
    for (std::size_t g = 0; g < kGroupCount; ++g) {
        candidate[g] = kGroups[g].mayMatch(first, firstLength);
        any = any || candidate[g];
    }
    if (!any) return 0;
    Source source(stream);
    if (source.heldLength() == 0) return 0;
    for (std::size_t g = 0; g < kGroupCount; ++g) {
        if (!candidate[g]) continue;
        const std::uint16_t identifier = kGroups[g].identify(source);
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
