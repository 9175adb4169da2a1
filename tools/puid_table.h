// PRONOM identifiers of the library's answers (res/puid_map.tsv).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plx::cli {

// The PUIDs of a (format code, version index) pair, most likely first;
// empty for a pair that has none.
std::vector<std::string> PuidsOf(std::int32_t code, std::uint32_t version);

}  // namespace plx::cli
