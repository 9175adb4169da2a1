/* SPDX-License-Identifier: BSD-2-Clause */
// The dispatcher: the hinted recogniser first, then the probe order.
#pragma once

#include <cstdint>

namespace plx {

// A header that begins with a foreign signature (recognisers/
// foreign_signatures.h) gives 0 with the version slot 0, and no recogniser
// runs. Otherwise: runs the recogniser chosen by hint with hinted set, then,
// when it gave 0, every recogniser of the probe order until one answers a
// non-zero code.
std::int32_t RunRecognisers(std::int32_t hint);

}  // namespace plx
