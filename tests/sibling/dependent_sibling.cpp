// SPDX-License-Identifier: BSD-2-Clause
// A TARVI.DLL that needs a library of its own (sibling_helper.cpp) beside
// it, and answers every question with that library's identifier. It shows
// that the sibling's dependencies are found in its own directory without
// the current directory being changed.
#include <cstdint>

#include "pellux/pellux.h"

#if defined(_WIN32)
#define SIBLING_IMPORT extern "C" __declspec(dllimport)
#define SIBLING_EXPORT extern "C" __declspec(dllexport)
#else
#define SIBLING_IMPORT extern "C"
#define SIBLING_EXPORT extern "C" __attribute__((visibility("default")))
#endif

SIBLING_IMPORT int SiblingHelperAnswer();

SIBLING_EXPORT std::int32_t PELLUX_CDECL TarviProbe(std::int32_t, LentStream*, std::int32_t,
                                                    std::uint16_t* identifier) {
    *identifier = static_cast<std::uint16_t>(SiblingHelperAnswer());
    return 0;
}
