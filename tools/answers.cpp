// SPDX-License-Identifier: BSD-2-Clause
#include "answers.h"

#include <algorithm>
#include <cctype>

#include "system.h"

namespace plx::cli {
namespace {

// Builds each item character by character. Empty items are dropped, so "doc,,dot," gives "doc" and
// "dot", and a null or empty text gives an empty list. Spaces are kept as part of an item.
std::vector<std::string> SplitCommas(const char* text) {
    std::vector<std::string> items;
    std::string item;
    for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
        if (*c == ',') {
            if (!item.empty()) items.push_back(item);
            item.clear();
        } else {
            item += *c;
        }
    }
    // The last item has no comma after it to push it.
    if (!item.empty()) items.push_back(item);
    return items;
}

Answer FromDescription(const PelluxDescription& d) {
    Answer answer;
    answer.code = d.code;
    answer.version = d.version;
    answer.sibling = d.sibling;
    answer.name = d.name;
    answer.catalogueName = d.catalogueName;
    // Zero and negative identifiers both become 0, so the cast to unsigned never wraps.
    answer.catalogueId = d.catalogueId > 0 ? static_cast<std::uint32_t>(d.catalogueId) : 0;
    answer.kind = d.kind;
    answer.mime = d.mime;
    answer.extensions = SplitCommas(d.extensions);
    // The main identifier goes in before the others because readers of puids rely on it being
    // first. When it is empty, the first of the others takes that place.
    if (d.puid[0] != '\0') answer.puids.push_back(d.puid);
    for (const std::string& other : SplitCommas(d.otherPuids)) answer.puids.push_back(other);
    return answer;
}

PelluxDescription EmptyDescription() {
    // Value-initialisation zeroes the other fields, so text fields the library leaves alone read
    // as empty; size is then set to the struct's own byte count.
    PelluxDescription d{};
    d.size = sizeof d;
    return d;
}

// The lower-case extension of the path's last component, "" for none.
std::string ExtensionOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = base.find_last_of('.');
    // A leading dot marks a hidden file and a trailing dot has nothing after it, so ".profile" and
    // "name." both have no extension. "a.tar.gz" gives "gz".
    if (dot == std::string::npos || dot == 0 || dot + 1 == base.size()) return "";
    std::string extension = base.substr(dot + 1);
    // tolower is undefined for negative values, which a plain char holding a non-ASCII byte can
    // be.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

}  // namespace

Answer DescribeIdentified(const Identification& result) {
    PelluxDescription d = EmptyDescription();
    // A result made up by the tool (the summary's) carries no basis.
    const PelluxResult* basis = result.basis.size != 0 ? &result.basis : nullptr;
    // Without a row in the table the caller still gets a usable answer: a name built from the
    // code, a generic type and no extensions, which also keeps WarningsFor silent.
    if (!DescribeAnswer(result.code, result.version, basis, &d)) {
        Answer unknown;
        unknown.code = result.code;
        unknown.version = result.version;
        unknown.name = "format code " + std::to_string(result.code) + " (not in the answer table)";
        unknown.kind = "other";
        unknown.mime = "application/octet-stream";
        return unknown;
    }
    Answer answer = FromDescription(d);
    // The version reported is the one the match found, whatever version the description carries.
    answer.version = result.version;
    return answer;
}

std::vector<Answer> AllAnswers() {
    std::vector<Answer> answers;
    PelluxDescription d = EmptyDescription();
    // One description is refilled for each row, so every row is turned into its own Answer before
    // the next call. The first index refused ends the list.
    for (std::uint32_t i = 0; AnswerRowAt(i, &d); ++i) answers.push_back(FromDescription(d));
    return answers;
}

const char* BasisStep(const PelluxResult& basis) {
    switch (basis.basis) {
        case PELLUX_BASIS_HINT: return "hint";
        case PELLUX_BASIS_PROBE_ORDER: return "probe-order";
        case PELLUX_BASIS_COMPOUND: return "compound";
        case PELLUX_BASIS_SIBLING: return "sibling";
        case PELLUX_BASIS_FOREIGN: return "foreign-signature";
        default: return "none";
    }
}

const char* EvidenceName(const PelluxResult& basis) {
    switch (basis.evidence) {
        case PELLUX_EVIDENCE_SIGNATURE: return "signature";
        case PELLUX_EVIDENCE_STRUCTURE: return "structure";
        case PELLUX_EVIDENCE_STATISTICS: return "statistics";
        case PELLUX_EVIDENCE_WEAK: return "weak";
        case PELLUX_EVIDENCE_EXTERNAL: return "external";
        default: return "none";
    }
}

std::string BasisText(const PelluxResult& basis) {
    // Converted before the switch, so basisName must hold terminated text even for the steps that
    // do not print it.
    const std::string name = basis.basisName;
    switch (basis.basis) {
        case PELLUX_BASIS_HINT: return "hint: " + name;
        case PELLUX_BASIS_PROBE_ORDER: return "probe order " + std::to_string(basis.position) + ": " + name;
        case PELLUX_BASIS_COMPOUND: {
            std::string text = "compound stream " + name;
            if (basis.refinement[0] != '\0') text += " (" + std::string(basis.refinement) + ")";
            return text;
        }
        case PELLUX_BASIS_SIBLING: return "sibling identifier " + std::to_string(basis.sibling);
        case PELLUX_BASIS_FOREIGN: return "foreign signature: " + name;
        default: return "none";
    }
}

std::vector<std::string> WarningsFor(const std::string& path, const Identification& result, const Answer& answer) {
    if (result.status != Status::Identified || answer.extensions.empty()) return {};
    const std::string extension = ExtensionOf(path);
    if (extension.empty()) return {};
    // The comparison is exact and only the path's side was lowered, so "A.PNG" matches a listed
    // "png" but would not match a listed "PNG".
    if (std::find(answer.extensions.begin(), answer.extensions.end(), extension) != answer.extensions.end()) {
        return {};
    }
    std::vector<std::string> warnings = {"extension-mismatch"};
    // Reached only after a mismatch: weak evidence with a fitting extension gives no warning.
    if (result.basis.evidence == PELLUX_EVIDENCE_WEAK || result.basis.evidence == PELLUX_EVIDENCE_STATISTICS) {
        warnings.push_back("weak-evidence");
    }
    return warnings;
}

}  // namespace plx::cli
