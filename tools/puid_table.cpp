/*
 * Finds the PUIDs of a code and version pair by binary search in a constant table, then splits the
 * row's comma-separated text into strings. The search relies on the table having the same order as
 * the comparison.
 */
#include "puid_table.h"

#include <algorithm>
#include <iterator>

namespace plx::cli {
namespace {

struct PuidRow {
    std::int32_t code;
    std::uint32_t version;
    const char* puids;  // comma-separated
};

// Ascending by code, then version; the generator refuses any other order.
constexpr PuidRow PuidTable[] = {
#include "puid_table.inc"
};

}  // namespace

std::vector<std::string> PuidsOf(std::int32_t code, std::uint32_t version) {
    const auto before = [](const PuidRow& row, const PuidRow& key) {
        return row.code != key.code ? row.code < key.code : row.version < key.version;
    };
    const PuidRow key{code, version, nullptr};
    const PuidRow* row = std::lower_bound(std::begin(PuidTable), std::end(PuidTable), key, before);
    std::vector<std::string> puids;
    // lower_bound stops at the first row not below the key, which may be a neighbour or the end.
    if (row == std::end(PuidTable) || row->code != code || row->version != version) return puids;
    std::string list = row->puids;
    // For "a,b" the pieces start at 0 and 2; then at becomes 4, past the size of 3, and the loop
    // ends.
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        puids.push_back(list.substr(at, comma - at));
        at = comma + 1;
    }
    return puids;
}

}  // namespace plx::cli
