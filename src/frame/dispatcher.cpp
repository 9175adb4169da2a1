// SPDX-License-Identifier: BSD-2-Clause
#include "frame/dispatcher.h"

#include <iterator>
#include <utility>

#include "frame/dispatch_tables.h"
#include "recognisers/foreign_signatures.h"

namespace plx {
namespace {

const HintRow* FindHintRow(std::int32_t hint) {
    for (const HintRow& row : HintTable) {
        if (row.hint == hint) return &row;
    }
    return nullptr;
}

// The probe-order row of a recogniser, for its name and evidence: every
// recogniser a hint selects stands in the probe order once.
const ProbeRow* FindProbeRow(Recogniser check) {
    for (const ProbeRow& row : ProbeOrder) {
        if (row.check == check) return &row;
    }
    return nullptr;
}

void RecordHinted(Recogniser check) {
    const ProbeRow* row = FindProbeRow(check);
    if (row != nullptr) RecordBasis(BasisKind::Hint, row->evidence, row->name);
}

std::int32_t RunHinted(std::int32_t hint) {
    const HintRow* row = FindHintRow(hint);
    if (row == nullptr) return 0;
    recognitionContext.hinted = 1;
    Recogniser decided = row->first;
    std::int32_t result = row->first();
    if (result == 0 && row->whenFirstGivesZero != nullptr) {
        decided = row->whenFirstGivesZero;
        result = row->whenFirstGivesZero();
    }
    recognitionContext.hinted = 0;
    if (result != 0) RecordHinted(decided);
    return result;
}

// Rows of the probe order as bits, for the gated rows a first byte lets in.
struct RowSet {
    std::uint64_t words[2] = {};
    constexpr void add(std::size_t row) { words[row / 64] |= std::uint64_t{1} << (row % 64); }
    constexpr bool has(std::size_t row) const { return ((words[row / 64] >> (row % 64)) & 1u) != 0; }
};
static_assert(std::size(ProbeOrder) <= 128);

struct AdmittedRows {
    RowSet byFirstByte[256];
    constexpr AdmittedRows() {
        for (std::size_t row = 0; row < std::size(ProbeOrder); ++row) {
            const Gate& gate = ProbeOrder[row].gate;
            for (int b = 0; b < 256; ++b) {
                if (gate.leadsWith(static_cast<std::uint8_t>(b))) byFirstByte[b].add(row);
            }
        }
    }
};
constexpr AdmittedRows kAdmittedRows;

// A gated row runs only when the header's first byte, length and mark let
// it through its recogniser's gate: shut, the recogniser would answer 0 and
// write nothing, so passing over it changes no answer. The mark is a
// constant here, so its test folds to a compare or two.
template <std::size_t Row>
bool RowRuns(const RowSet& admitted, const HeaderView h) {
    constexpr const Gate& gate = ProbeOrder[Row].gate;
    if constexpr (!gate.isGate()) {
        return true;  // no gate
    } else {
        static_assert(gate.minLength >= 1, "a gate's least length is at least 1");
        static_assert(gate.mark.bytes.empty() ||
                          (gate.mark.offset > 0 && gate.mark.offset + std::int64_t(gate.mark.bytes.size()) <= gate.minLength),
                      "a mark lies behind byte 0 and inside the least length");
        if (h.size() < gate.minLength) return false;
        if constexpr (gate.hasLeads()) {
            if (!admitted.has(Row)) return false;
        }
        if constexpr (!gate.mark.bytes.empty()) {
            if (!gate.mark.at(h)) return false;
        }
        return true;
    }
}

// The probe order unrolled into direct calls, one after the other: an input
// that nothing recognises passes every row, and a loop's single indirect
// call, with a hundred targets in turn, is one the processor keeps
// mispredicting.
// The row that answered is kept for the call's basis.
template <std::size_t... Row>
std::int32_t RunProbeOrder(std::index_sequence<Row...>) {
    const HeaderView h = Header();
    // An empty header passes no gate: every gate's least length is at least 1.
    const RowSet admitted = h.size() > 0 ? kAdmittedRows.byFirstByte[h.data()[0]] : RowSet{};
    std::int32_t result = 0;
    std::size_t decided = 0;
    (void)(((RowRuns<Row>(admitted, h) && (result = ProbeOrder[Row].check()) != 0) &&
            ((decided = Row), true)) ||
           ...);
    if (result != 0) {
        const ProbeRow& row = ProbeOrder[decided];
        RecordBasis(BasisKind::ProbeOrder, row.evidence, row.name, static_cast<std::int32_t>(decided) + 1);
    }
    return result;
}

}  // namespace

std::int32_t RunRecognisers(std::int32_t hint) {
    ResetHeaderSummary();  // a new header, or the old buffer with new bytes
    // A modern format that no recogniser knows: its bytes would only satisfy
    // the statistical tests by chance, so no recogniser, hinted or not, sees
    // it. The caller goes on as for any unrecognised input.
    if (const ForeignSignature* foreign = MatchForeignSignature(Header())) {
        RecordBasis(BasisKind::Foreign, Evidence::Signature, foreign->format);
        recognitionContext.version = 0;
        return 0;
    }
    std::int32_t result = 0;
    if (hint != 0) result = RunHinted(hint);
    if (result != 0) return result;
    return RunProbeOrder(std::make_index_sequence<std::size(ProbeOrder)>());
}

}  // namespace plx
