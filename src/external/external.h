/* SPDX-License-Identifier: BSD-2-Clause */
// Last-resort identification: the sibling library, the stream lent to it,
// and the map from its identifiers to format codes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/input.h"
#include "pellux/pellux.h"

namespace plx {

struct IdentifierRow {
    std::int32_t identifier;
    std::int32_t formatCode;  // 0: the input stays unrecognised
    std::int32_t versionIndex;
};

constexpr std::size_t kIdentifierMapRows = 374;
extern IdentifierRow IdentifierMap[kIdentifierMapRows];
extern std::int32_t identifierMapSorted;

// -1, 0 or 1 by the identifier field alone.
std::int32_t CompareIdentifierRows(const IdentifierRow& a, const IdentifierRow& b);
// Always writes both: the row's code and version, or 0 and 0.
void MapIdentifier(std::int32_t identifier, std::int32_t* outCode, std::uint32_t* outVersion);

// Lends the sibling a stream whose window is the header buffer (and, with
// the input's seek and read, the rest of the input); writes outCode and
// outVersion only when it answers an identifier above 0. Returns the
// identifier, or 0.
std::int32_t IdentifyExternally(const HeaderBuffer& header, const InputProcedures& input, std::int32_t* outCode,
                                std::uint32_t* outVersion);
std::int32_t CallSiblingIdentifier(LentStream* stream);

extern "C" {
std::int32_t PELLUX_CDECL LentStreamNoop(LentStream* stream);
std::int32_t PELLUX_CDECL LentStreamRead(LentStream* stream, void* dest, std::uint32_t count, std::int32_t* delivered);
std::int32_t PELLUX_CDECL LentStreamSeek(LentStream* stream, std::int32_t origin, std::int32_t offset);
std::int32_t PELLUX_CDECL LentStreamTell(LentStream* stream, std::int32_t* position);
std::int32_t PELLUX_CDECL LentStreamQuery(LentStream* stream, std::int32_t request);
}

constexpr char kSiblingFileName[] = "TARVI.DLL";
constexpr char kSiblingEntryName[] = "TarviProbe";

}  // namespace plx
