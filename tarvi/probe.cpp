// The entry point: one question about one input, answered with an
// identifier or with no answer at all.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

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

// What the bytes in hand say of a group before it reads anything: false
// only where the group would refuse the input for those bytes alone, having
// read nothing beyond them (so a group skipped leaves the stream and the
// read budget as it would have), and an input every group refuses costs no
// stream reads, seeks or buffers at all. A test passes where the bytes the
// group reads first are not all in hand: the group reads further and
// decides.
class HeldBytes {
public:
    HeldBytes(const std::uint8_t* bytes, std::int32_t length) : bytes_(bytes), length_(length) {}
    bool Has(std::int32_t offset, std::int32_t n) const { return bytes_ != nullptr && offset + n <= length_; }
    std::uint32_t Le16(std::int32_t at) const { return bytes_[at] | std::uint32_t{bytes_[at + 1]} << 8; }
    std::uint32_t Le32(std::int32_t at) const { return Le16(at) | Le16(at + 2) << 16; }
    const std::uint8_t* bytes() const { return bytes_; }
    std::int32_t length() const { return length_; }

private:
    const std::uint8_t* bytes_;
    std::int32_t length_;
};

using HeaderTest = bool (*)(const HeldBytes&);

// A compound file's signature.
bool MayBeWordDocument(const HeldBytes& h) {
    constexpr std::uint8_t kSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (!h.Has(0, sizeof kSignature)) return true;
    return std::equal(std::begin(kSignature), std::end(kSignature), h.bytes());
}

// The beginning-of-file record (type 0, 26 bytes) of revision 0x1003 to 0x1005.
bool MayBeLotusWorksheet(const HeldBytes& h) {
    if (!h.Has(0, 6)) return true;
    return h.Le16(0) == 0 && h.Le16(2) == 26 && h.Le16(4) >= 0x1003 && h.Le16(4) <= 0x1005;
}

// An icon directory: reserved 0, type 1, 1 to 256 images.
bool MayBeWindowsIcon(const HeldBytes& h) {
    if (!h.Has(0, 6)) return true;
    return h.Le16(0) == 0 && h.Le16(2) == 1 && h.Le16(4) >= 1 && h.Le16(4) <= 256;
}

// The start-of-image marker.
bool MayBeJpeg(const HeldBytes& h) {
    if (!h.Has(0, 2)) return true;
    return h.bytes()[0] == 0xFF && h.bytes()[1] == 0xD8;
}

// A core (12 bytes) or info header (40, 108 or 124 bytes) first.
bool MayBePackedBitmap(const HeldBytes& h) {
    if (!h.Has(0, 4)) return true;
    const std::uint32_t size = h.Le32(0);
    return size == 12 || size == 40 || size == 108 || size == 124;
}

// A keyed (0) or unkeyed (2) table. The group reads its whole header, the
// extension's version bytes included, before it looks at the type: only
// when all of them are in hand does skipping it leave the stream as the
// group would have left it.
bool MayBeParadoxTable(const HeldBytes& h) {
    if (!h.Has(0, 0x5B)) return true;
    return h.bytes()[4] == 0 || h.bytes()[4] == 2;
}

// No NUL or ESC before the first ^Z: the group's own first look at the
// bytes in hand.
bool MayBeWordStarDocument(const HeldBytes& h) {
    if (h.bytes() == nullptr) return true;
    for (std::int32_t i = 0; i < h.length(); ++i) {
        const std::uint8_t c = h.bytes()[i];
        if (c == 0x1A) break;
        if (c == 0x00 || c == 0x1B) return false;
    }
    return true;
}

struct GroupRow {
    Group identify;
    HeaderTest mayBe;
};

// Every group's tests are strict enough that at most one can claim an
// input; the cheap signature tests come first.
constexpr GroupRow kGroups[] = {
    {IdentifyWordDocument, MayBeWordDocument},
    {IdentifyLotusWorksheet, MayBeLotusWorksheet},
    {IdentifyWindowsIcon, MayBeWindowsIcon},
    {IdentifyJpeg, MayBeJpeg},
    {IdentifyPackedBitmap, MayBePackedBitmap},
    {IdentifyParadoxTable, MayBeParadoxTable},
    {IdentifyWordStarDocument, MayBeWordStarDocument},
};
constexpr std::size_t kGroupCount = sizeof kGroups / sizeof kGroups[0];

std::uint16_t Identify(LentStream* stream) {
    // The window holds the input's first bytes when the question is asked.
    const bool inHand = stream->windowOffset == 0 && stream->windowLen > 0;
    const HeldBytes held(inHand ? stream->window : nullptr, inHand ? stream->windowLen : 0);
    bool candidate[kGroupCount];
    bool any = false;
    for (std::size_t g = 0; g < kGroupCount; ++g) {
        candidate[g] = kGroups[g].mayBe(held);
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
