/* SPDX-License-Identifier: BSD-2-Clause */
// Whether a recogniser stands in the probe order, for tests of results that
// depend on its place there.
#pragma once

#include <string>

#include "frame/dispatch_tables.h"

namespace plx::test {

inline bool InProbeOrder(const std::string& name) {
    for (const ProbeRow& row : ProbeOrder) {
        if (name == row.name) return true;
    }
    return false;
}

}  // namespace plx::test
