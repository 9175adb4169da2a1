// SPDX-License-Identifier: BSD-2-Clause
#include "frame/basis.h"

namespace plx {

constinit PELLUX_QUICK_TLS thread_local CallBasis callBasis = {BasisKind::None, Evidence::None, 0, 0, "", ""};

void ClearBasis() { callBasis = CallBasis{BasisKind::None, Evidence::None, 0, 0, "", ""}; }

void RecordBasis(BasisKind kind, Evidence evidence, const char* name, std::int32_t position) {
    callBasis = CallBasis{kind, evidence, position, 0, name, ""};
}

// A well-known stream name inside a compound file whose header, allocation
// table and directory were followed: structure, not a signature alone.
void RecordStreamBasis(const char* streamName) {
    callBasis = CallBasis{BasisKind::Compound, Evidence::Structure, 0, 0, streamName, ""};
}

void RecordStreamRefinement(const char* refinement) { callBasis.refinement = refinement; }

// Whatever sibling library is installed decides by tests of its own, which
// this library cannot rate: its evidence is external. Recorded for every
// identifier it gives, also one that maps to no format code.
void RecordSiblingBasis(std::int32_t identifier) {
    callBasis = CallBasis{BasisKind::Sibling, Evidence::External, 0, identifier, "sibling", ""};
}

}  // namespace plx
