// SPDX-License-Identifier: BSD-2-Clause
#include "summary.h"

#include <algorithm>
#include <string>
#include <vector>

#include "output.h"

namespace plx::cli {
namespace {

// Tallies scan results and prints them as a bar chart. Add folds each result into a counter keyed
// by status, code and version; Print turns every counter into a labelled row, sorts the rows and
// scales their bars to the largest count.
constexpr std::size_t kBarWidth = 40;

}  // namespace

void Summary::Add(const Identification& result) {
    const bool identified = result.status == Status::Identified;
    // Code and version count only for an identified result; zeroed otherwise, all results of
    // another status share one row.
    const Key key{static_cast<int>(result.status), identified ? result.code : 0, identified ? result.version : 0};
    ++counts_[key];
    ++total_;
}

void Summary::Print(std::FILE* out, const Catalogue& catalogue) const {
    struct Row {
        std::uint64_t count;
        Key key;
        std::string label;
    };
    std::vector<Row> rows;
    std::size_t labelWidth = 0;
    std::uint64_t largest = 0;
    for (const auto& [key, count] : counts_) {
        // The label is made from the key alone, so only these three fields are filled in.
        Identification result;
        result.status = static_cast<Status>(std::get<0>(key));
        result.code = std::get<1>(key);
        result.version = std::get<2>(key);
        std::string label = DescribeResult(result, catalogue);
        if (result.status == Status::Unrecognised) label = "not recognised";
        if (result.status == Status::Empty) label = "empty files";
        if (result.status == Status::Special) label = "special files, not read";
        labelWidth = std::max(labelWidth, label.size());
        largest = std::max(largest, count);
        rows.push_back({count, key, std::move(label)});
    }
    // Largest first; equal counts in the order of status, code and version.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.count > b.count; });

    std::fprintf(out, "\nSummary: %llu %s\n", static_cast<unsigned long long>(total_),
                 total_ == 1 ? "file" : "files");
    const int countWidth = static_cast<int>(std::to_string(largest).size());
    // Adding half of largest rounds to the nearest mark: with largest 200, a count of 50 gives
    // 2100 / 200 = 10 marks, and a count of 2 gives 180 / 200 = 0, raised to 1. Add never stores a
    // zero count, so largest is above zero whenever a row exists.
    for (const Row& row : rows) {
        // Every row gets at least one mark, the largest the full width.
        const std::size_t marks = std::max<std::size_t>(
            1, static_cast<std::size_t>((row.count * kBarWidth + largest / 2) / largest));
        std::fprintf(out, "  %*llu  %-*s  %s\n", countWidth, static_cast<unsigned long long>(row.count),
                     static_cast<int>(labelWidth), row.label.c_str(), std::string(marks, '#').c_str());
    }
}

}  // namespace plx::cli
