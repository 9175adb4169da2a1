/* SPDX-License-Identifier: BSD-2-Clause */
// --summary: counts per result, largest first, with a text bar chart.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <tuple>

#include "catalogue_names.h"
#include "identify.h"

namespace plx::cli {

class Summary {
public:
    void Add(const Identification& result);
    void Print(std::FILE* out, const Catalogue& catalogue) const;
    std::uint64_t files() const { return total_; }

private:
    // (status, code, version): one row of the chart each.
    using Key = std::tuple<int, std::int32_t, std::uint32_t>;
    std::map<Key, std::uint64_t> counts_;
    std::uint64_t total_ = 0;
};

}  // namespace plx::cli
