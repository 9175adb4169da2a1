/* SPDX-License-Identifier: BSD-2-Clause */
// The three output formats of results (human lines, JSON Lines, CSV), and
// the catalogue listing in each.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "catalogue_names.h"
#include "identify.h"
#include "options.h"

namespace plx::cli {

class ResultWriter {
public:
    virtual ~ResultWriter() = default;
    // Called once before the first record (the CSV header row).
    virtual void Begin() {}
    // One record. Writers of people's lines skip failures, which are
    // reported on standard error; JSON and CSV carry them as records too.
    virtual void Write(const std::string& path, const Identification& result) = 0;
    // Whether Write puts anything on the output for this result.
    virtual bool Writes(const Identification& result) const = 0;
};

std::unique_ptr<ResultWriter> MakeResultWriter(const Options& options, const Catalogue& catalogue,
                                               std::FILE* out);

// "NAME (code C, version V)", "not recognised", ...: how a result reads in
// the default output and in the summary.
std::string DescribeResult(const Identification& result, const Catalogue& catalogue);

void WriteCatalogue(OutputFormat format, const Catalogue& catalogue, std::FILE* out);

}  // namespace plx::cli
