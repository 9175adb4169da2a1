// SPDX-License-Identifier: BSD-2-Clause
#include "frame/answer_table.h"

#include <cstring>

#include "pellux/pellux.h"

namespace plx {

const AnswerRow AnswerTable[] = {
#include "answer_rows.inc"
};
const std::size_t kAnswerRows = sizeof AnswerTable / sizeof AnswerTable[0];
const AnswerRow LeftoverVersionRows[] = {
#include "answer_leftovers.inc"
};
const std::size_t kLeftoverVersionRows = sizeof LeftoverVersionRows / sizeof LeftoverVersionRows[0];

namespace {

// Rows ascend by code, then version; a pair's general row comes before its
// rows for one basis.
bool Before(const AnswerRow& row, std::int32_t code, std::uint32_t version) {
    return row.code < code || (row.code == code && row.version < version);
}

std::size_t LowerBound(std::int32_t code, std::uint32_t version) {
    std::size_t low = 0, high = kAnswerRows;
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (Before(AnswerTable[mid], code, version)) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low;
}

}  // namespace

const AnswerRow* FindAnswer(std::int32_t code, std::uint32_t version, std::int32_t sibling, const char* stream) {
    const AnswerRow* general = nullptr;
    for (std::size_t i = LowerBound(code, version); i < kAnswerRows; ++i) {
        const AnswerRow& row = AnswerTable[i];
        if (row.code != code || row.version != version) break;
        if (row.unknownBasis) continue;
        if (row.sibling < 0 && row.stream == nullptr) {
            general = &row;
        } else if ((sibling > 0 && row.sibling == sibling) ||
                   (stream != nullptr && row.stream != nullptr && std::strcmp(row.stream, stream) == 0)) {
            return &row;
        }
    }
    return general;
}

const AnswerRow* FindAnswerWithoutBasis(std::int32_t code, std::uint32_t version) {
    for (std::size_t i = LowerBound(code, version); i < kAnswerRows; ++i) {
        const AnswerRow& row = AnswerTable[i];
        if (row.code != code || row.version != version) break;
        if (row.unknownBasis) return &row;
    }
    return FindAnswer(code, version, 0, nullptr);
}

const AnswerRow* FindLeftoverVersion(std::int32_t code) {
    for (std::size_t i = 0; i < kLeftoverVersionRows; ++i) {
        if (LeftoverVersionRows[i].code == code) return &LeftoverVersionRows[i];
    }
    return nullptr;
}

}  // namespace plx

// ---- Descriptions ----------------------------------------------------------
namespace plx {
namespace {

// The first release's layout is frozen: later fields go after otherPuids.
static_assert(PELLUX_DESCRIPTION_SIZE_V1 == 6 * sizeof(std::int32_t) + 7 * sizeof(const char*));

void Fill(const AnswerRow& row, bool exact, PelluxDescription* out) {
    PelluxDescription full{};
    full.code = row.code;
    full.version = row.version;
    full.sibling = row.sibling > 0 ? row.sibling : 0;
    full.exact = exact ? 1 : 0;
    // A row that only stands in for the pair names no catalogue entry.
    full.catalogueId = exact ? row.catalogueId : 0;
    full.name = row.name;
    full.catalogueName = exact ? row.catalogueName : "";
    full.kind = row.kind;
    full.mime = row.mime;
    full.extensions = row.extensions;
    full.puid = row.puid;
    full.otherPuids = row.otherPuids;
    // An earlier, shorter or a later, longer structure: nothing is written
    // past either end, and size stays the caller's.
    full.size = out->size;
    std::memcpy(out, &full, out->size < sizeof full ? out->size : sizeof full);
}

constexpr AnswerRow kUnknownAnswer = {0, 0, -1, nullptr, "unknown format", "", 0, "other",
                                      "application/octet-stream", "", "", "", false};

}  // namespace

std::int32_t Describe(std::int32_t code, std::uint32_t version, const PelluxResult* basis, PelluxDescription* out) {
    if (out == nullptr || out->size < PELLUX_DESCRIPTION_SIZE_V1) return PELLUX_ERR_ARGUMENT;
    if (basis != nullptr && basis->size < PELLUX_RESULT_SIZE_V1) return PELLUX_ERR_ARGUMENT;
    const AnswerRow* row = nullptr;
    if (basis == nullptr || basis->basis == PELLUX_BASIS_NONE) {
        row = FindAnswerWithoutBasis(code, version);
    } else {
        const std::int32_t sibling = basis->basis == PELLUX_BASIS_SIBLING ? basis->sibling : 0;
        const char* stream = basis->basis == PELLUX_BASIS_COMPOUND ? basis->basisName : nullptr;
        row = FindAnswer(code, version, sibling, stream);
    }
    if (row != nullptr) {
        Fill(*row, true, out);
        return 1;
    }
    if (const AnswerRow* leftover = FindLeftoverVersion(code)) {
        Fill(*leftover, false, out);
        out->version = version;
        return 1;
    }
    Fill(kUnknownAnswer, false, out);
    out->code = code;
    out->version = version;
    return 0;
}

std::int32_t DescribeRow(std::uint32_t index, PelluxDescription* out) {
    if (out == nullptr || out->size < PELLUX_DESCRIPTION_SIZE_V1) return PELLUX_ERR_ARGUMENT;
    if (index >= kAnswerRows) return 0;
    Fill(AnswerTable[index], true, out);
    return 1;
}

}  // namespace plx

// ---- The exports for hosts (POSIX; the Windows module keeps its four) ------
#if !defined(_WIN32)
extern "C" PELLUX_EXPORT std::int32_t PELLUX_CALL PelluxDescribe(std::int32_t code, std::uint32_t version,
                                                                const PelluxResult* basis,
                                                                PelluxDescription* out) {
    return plx::Describe(code, version, basis, out);
}

extern "C" PELLUX_EXPORT std::int32_t PELLUX_CALL PelluxAnswerRow(std::uint32_t index, PelluxDescription* out) {
    return plx::DescribeRow(index, out);
}
#endif
// ---- end of the exports for hosts -------------------------------------------
