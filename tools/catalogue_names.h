/* SPDX-License-Identifier: BSD-2-Clause */
// Names of format codes and version indexes, from the library's format
// catalogue (read through its string loader, never from a copy).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plx::cli {

struct FormatEntry {
    std::uint32_t firstId = 0;
    std::string name;
    std::string codeText;     // "01", "103"
    std::string versionText;  // "0".."6", "0M", "0A", "0X"
    std::int32_t code = 0;
};

struct FamilyEntry {
    std::uint32_t firstId = 0;
    std::string name;
    std::string codesText;  // "006,007,048,707"
    std::vector<std::int32_t> codes;
};

class Catalogue {
public:
    // Reads every format and family entry from the library.
    static Catalogue Load();

    const std::vector<FormatEntry>& formats() const { return formats_; }
    const std::vector<FamilyEntry>& families() const { return families_; }

    // The name to show for a recognised pair: the first format entry with
    // that code and version text (for code 1 the PC text row), else the
    // first family that lists the code, else "unnamed format N".
    std::string DisplayName(std::int32_t code, std::uint32_t version) const;
    // The family the code belongs to, or nothing when no family lists it.
    // Several families may list one code for several products (022: HP
    // AdvanceWrite Plus and Samna Word IV; 513: four bitmap and icon
    // families): a pair does not tell which product made the file, so all
    // their names are given, joined by "; ", in catalogue order.
    std::optional<std::string> Family(std::int32_t code) const;

private:
    const FormatEntry* FindFormat(std::int32_t code, std::uint32_t version) const;

    std::vector<FormatEntry> formats_;
    std::vector<FamilyEntry> families_;
};

}  // namespace plx::cli
