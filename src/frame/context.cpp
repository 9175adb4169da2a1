#include "frame/context.h"

namespace plx {

RecognitionContext recognitionContext{};

std::int32_t CompareBytes(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return -1;
    }
    return 0;
}

std::int32_t CompareBytesNoCase(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return -1;
    }
    return 0;
}

}  // namespace plx
