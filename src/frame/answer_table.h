/* SPDX-License-Identifier: BSD-2-Clause */
// The table of every answer the library can give (generated from
// res/answers.tsv): a name, the catalogue's own name, a kind, a MIME type,
// extensions and PRONOM identifiers per pair of format code and version
// index, with rows of their own where the sibling's identifier says more
// than the pair it maps to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pellux/pellux.h"

namespace plx {

struct AnswerRow {
    std::int32_t code;
    std::uint32_t version;
    std::int32_t sibling;       // -1: the row for every basis; else the sibling identifier it describes
    const char* stream;         // nullptr, or the compound stream name it describes
    const char* name;
    const char* catalogueName;  // "" for none
    std::int32_t catalogueId;   // 0 for none
    const char* kind;
    const char* mime;
    const char* extensions;
    const char* puid;           // the main one, "" for none
    const char* otherPuids;
    bool unknownBasis;          // the row for a caller that cannot tell the basis: no source's alone
};

extern const AnswerRow AnswerTable[];
extern const std::size_t kAnswerRows;
// One row per code whose recogniser leaves the version slot alone (version
// * in res/answers.tsv): the code with a version index an earlier
// recogniser left there.
extern const AnswerRow LeftoverVersionRows[];
extern const std::size_t kLeftoverVersionRows;

// The row that describes the pair, preferring one for the sibling
// identifier (> 0) or stream name (non-null) that decided; nullptr when the
// table has no row for the pair.
const AnswerRow* FindAnswer(std::int32_t code, std::uint32_t version, std::int32_t sibling, const char* stream);
// The row for an answer whose basis is not known: the pair's neutral row
// where its sources differ ("basis unknown" rows), else its row for every
// basis; nullptr when the table has no row for the pair.
const AnswerRow* FindAnswerWithoutBasis(std::int32_t code, std::uint32_t version);
// The code's row for a version index left by an earlier recogniser, or
// nullptr when the code's recogniser always writes its own.
const AnswerRow* FindLeftoverVersion(std::int32_t code);

// What PelluxDescribe and PelluxAnswerRow return, on every platform (the
// Windows tool describes through these, its module having no such export).
// basis nullptr: not known.
std::int32_t Describe(std::int32_t code, std::uint32_t version, const PelluxResult* basis, PelluxDescription* out);
std::int32_t DescribeRow(std::uint32_t index, PelluxDescription* out);

}  // namespace plx
