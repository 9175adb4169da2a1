#include "frame/basis.h"

namespace plx {

CallBasis callBasis = {BasisKind::None, Evidence::None, 0, 0, "", ""};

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

// The project's own sibling decides from the structure of the whole input
// (chains, records, images followed to their ends); another sibling is
// taken to be as careful.
void RecordSiblingBasis(std::int32_t identifier) {
    callBasis = CallBasis{BasisKind::Sibling, Evidence::Structure, 0, identifier, "sibling", ""};
}

}  // namespace plx
