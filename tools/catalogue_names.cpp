// SPDX-License-Identifier: BSD-2-Clause
#include "catalogue_names.h"

#include <algorithm>
#include <cstdlib>

#include "system.h"

namespace plx::cli {
namespace {

// Format entries are four strings (name, code, version, flag) from ID 20
// on; family entries three (name, codes, flag) from ID 5000 on. Each list
// ends at the first ID that holds no string.
constexpr std::uint32_t kFirstFormatId = 20;
constexpr std::uint32_t kFormatIdStride = 4;
constexpr std::uint32_t kFirstFamilyId = 5000;
constexpr std::uint32_t kFamilyIdStride = 3;
constexpr std::int32_t kLongestString = 256;
// The ASCII rows differ by line-end flavour ("0", "0M", "0A", "0X"); the
// classifier reports none of them, so code 1 is always named by the first.
constexpr std::int32_t kAsciiCode = 1;
constexpr const char* kAsciiVersionText = "0";

std::string LoadString(std::uint32_t id) {
    char buffer[kLongestString];
    const std::int32_t length = LoadCatalogueString(id, buffer, kLongestString);
    // The returned length sets the size of the string, not a terminator. Zero or a negative length
    // gives "", which Load takes as the end of a list.
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

std::int32_t ParseCode(const std::string& text) {
    // Base 10 is stated because codes are written with leading zeros: "022" must give 22, not the
    // octal 18. Text without digits gives 0.
    return static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

Catalogue Catalogue::Load() {
    Catalogue catalogue;
    // Each step moves to the next entry's name: 20, 24, 28. The flag at id + 3 is not loaded.
    for (std::uint32_t id = kFirstFormatId;; id += kFormatIdStride) {
        FormatEntry entry;
        entry.firstId = id;
        entry.name = LoadString(id);
        // An empty name must end the loop here, as the loop has no other bound.
        if (entry.name.empty()) break;
        entry.codeText = LoadString(id + 1);
        entry.versionText = LoadString(id + 2);
        entry.code = ParseCode(entry.codeText);
        catalogue.formats_.push_back(std::move(entry));
    }
    for (std::uint32_t id = kFirstFamilyId;; id += kFamilyIdStride) {
        FamilyEntry entry;
        entry.firstId = id;
        entry.name = LoadString(id);
        if (entry.name.empty()) break;
        entry.codesText = LoadString(id + 1);
        // For "006,007" the first pass cuts at the comma at 3 and stores 6, the second starts at
        // 4, runs to the end at 7 and stores 7. Setting at to 8 then ends the loop.
        for (std::size_t at = 0; at < entry.codesText.size();) {
            const std::size_t comma = entry.codesText.find(',', at);
            const std::size_t end = comma == std::string::npos ? entry.codesText.size() : comma;
            entry.codes.push_back(ParseCode(entry.codesText.substr(at, end - at)));
            at = end + 1;
        }
        catalogue.families_.push_back(std::move(entry));
    }
    return catalogue;
}

const FormatEntry* Catalogue::FindFormat(std::int32_t code, std::uint32_t version) const {
    // Versions are compared as text, so version 0 matches "0" but never "0M". For code 1 the
    // version passed in is ignored.
    const std::string versionText = code == kAsciiCode ? kAsciiVersionText : std::to_string(version);
    for (const FormatEntry& entry : formats_) {
        // The pointer leads into formats_ and is valid only while this catalogue lives unchanged.
        if (entry.code == code && entry.versionText == versionText) return &entry;
    }
    return nullptr;
}

std::string Catalogue::DisplayName(std::int32_t code, std::uint32_t version) const {
    if (const FormatEntry* entry = FindFormat(code, version)) return entry->name;
    for (const FamilyEntry& family : families_) {
        // A family lists codes without versions, so a code whose version has no format entry still
        // gets a name here.
        for (std::int32_t listed : family.codes) {
            if (listed == code) return family.name;
        }
    }
    return "unnamed format " + std::to_string(code);
}

std::optional<std::string> Catalogue::Family(std::int32_t code) const {
    std::optional<std::string> names;
    for (const FamilyEntry& family : families_) {
        if (std::find(family.codes.begin(), family.codes.end(), code) == family.codes.end()) continue;
        // The separator is added only once a name is held, so a single family comes back as its
        // bare name and no match leaves the optional empty.
        names = names ? *names + "; " + family.name : family.name;
    }
    return names;
}

}  // namespace plx::cli
