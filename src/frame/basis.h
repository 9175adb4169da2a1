/* SPDX-License-Identifier: BSD-2-Clause */
// What decided the answer of the call in progress: the step, the name of
// what matched there, and how strong that kind of evidence is. Recorded as
// the call runs, beside the answer, without changing it; the entry point
// copies it out for the caller before the call ends.
#pragma once

#include <cstdint>

#include "platform/thread_storage.h"

namespace plx {

// How much a match of one recogniser proves, judged from its tests. The
// values are those of PELLUX_EVIDENCE_* in the public header (checked where
// the call that reports them is defined).
enum class Evidence : std::int32_t {
    None = 0,
    Signature = 1,   // four or more fixed bytes at fixed places
    Structure = 2,   // header fields checked against each other or the input's length
    Statistics = 3,  // counts and ratios over the header
    Weak = 4,        // three fixed bytes or fewer alone
    External = 5,    // the sibling library's answer, from tests of its own
};

// Which step decided; the values of PELLUX_BASIS_*.
enum class BasisKind : std::int32_t {
    None = 0,
    Hint = 1,
    ProbeOrder = 2,
    Compound = 3,
    Sibling = 4,
    Foreign = 5,
};

struct CallBasis {
    BasisKind kind;
    Evidence evidence;
    std::int32_t position;      // 1-based place in the probe order (BasisKind::ProbeOrder), else 0
    std::int32_t sibling;       // the sibling's identifier (BasisKind::Sibling), else 0
    const char* name;           // recogniser, stream or foreign-signature row name; "" for none
    const char* refinement;     // what the stream's first bytes said (compound probe); "" for none
};

// The basis of the call in progress on this thread.
extern constinit PELLUX_QUICK_TLS thread_local CallBasis callBasis;

// Nothing decided yet: the start of every call.
void ClearBasis();
void RecordBasis(BasisKind kind, Evidence evidence, const char* name, std::int32_t position = 0);
// A compound probe's stream matched by name; its content test may refine it.
void RecordStreamBasis(const char* streamName);
void RecordStreamRefinement(const char* refinement);
void RecordSiblingBasis(std::int32_t identifier);

}  // namespace plx
