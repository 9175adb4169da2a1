/* SPDX-License-Identifier: BSD-2-Clause */
// What the tool says about an answer: the library's description of the
// pair (through its answer table), the basis and evidence of the match, and
// the warnings a person should see beside it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "identify.h"

namespace plx::cli {

struct Answer {
    std::int32_t code = 0;
    std::uint32_t version = 0;
    std::int32_t sibling = 0;  // > 0: a row for that sibling identifier
    std::string name;
    std::string catalogueName;  // "" for none
    std::uint32_t catalogueId = 0;
    std::string kind;
    std::string mime;
    std::vector<std::string> extensions;
    std::vector<std::string> puids;  // the main one first
};

// The description of an identified result, following its basis.
Answer DescribeIdentified(const Identification& result);
// Every row of the library's answer table, in its order.
std::vector<Answer> AllAnswers();

// "probe-order", "hint", "compound", "sibling", "foreign-signature", "none".
const char* BasisStep(const PelluxResult& basis);
// "signature", "structure", "statistics", "weak", "external", "none".
const char* EvidenceName(const PelluxResult& basis);
// One line for people and CSV: "probe order 73: CheckPng", "sibling
// identifier 1125", "compound stream WordDocument (Word 6/95)".
std::string BasisText(const PelluxResult& basis);

// "extension-mismatch": the file's extension is not among the format's
// usual ones; "weak-evidence": besides, the match rests on weak or
// statistical evidence. Nothing for a file without an extension or a
// format that lists none.
std::vector<std::string> WarningsFor(const std::string& path, const Identification& result, const Answer& answer);

}  // namespace plx::cli
