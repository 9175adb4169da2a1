// SPDX-License-Identifier: BSD-2-Clause
// The format catalogue for hosts without Windows string-table resources:
// the same strings under the same IDs, served with the contract of the
// Windows string loader.
#include <cstdint>
#include <cstring>

#include "pellux/pellux.h"

namespace plx {
namespace {

struct CatalogueString {
    std::uint32_t id;
    const char* text;
};

constexpr CatalogueString CatalogueStrings[] = {
#include "catalogue_strings.inc"
};

const char* FindCatalogueString(std::uint32_t id) {
    // Rows are in ID order.
    std::size_t low = 0, high = sizeof CatalogueStrings / sizeof CatalogueStrings[0];
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (CatalogueStrings[mid].id < id) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    const std::size_t count = sizeof CatalogueStrings / sizeof CatalogueStrings[0];
    return low < count && CatalogueStrings[low].id == id ? CatalogueStrings[low].text : nullptr;
}

}  // namespace
}  // namespace plx

extern "C" PELLUX_EXPORT std::int32_t PELLUX_CALL PelluxLoadString(std::uint32_t id, char* buffer,
                                                                  std::int32_t size) {
    if (buffer == nullptr || size <= 0) return 0;
    const char* text = plx::FindCatalogueString(id);
    if (text == nullptr) {
        buffer[0] = '\0';
        return 0;
    }
    std::size_t length = std::strlen(text);
    if (length > static_cast<std::size_t>(size) - 1) length = static_cast<std::size_t>(size) - 1;
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return static_cast<std::int32_t>(length);
}
