/* SPDX-License-Identifier: BSD-2-Clause */
// The command line of pellux.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace plx::cli {

enum class OutputFormat { Human, Json, Csv };

struct Options {
    std::vector<std::string> paths;          // "-" is standard input
    std::optional<std::string> filesFrom;    // a list of paths ("-": standard input)
    bool nulSeparated = false;               // -0: the list is NUL-separated
    bool followLinks = false;                // -L
    bool asBlock = false;                    // --block
    bool readSpecial = false;                // -s: read devices and named pipes
    bool bare = false;                       // -b: no path on human lines
    bool raw = false;                        // -r: paths on human lines unescaped
    bool showPuid = false;                   // --puid on human lines
    bool mime = false;                       // -i, --mime: the MIME type on human lines
    bool summary = false;                    // --summary
    bool catalogue = false;                  // --catalogue
    OutputFormat format = OutputFormat::Human;
    std::int32_t hint = 0;
    unsigned jobs = 0;                       // -j: threads that identify (0: one per processor)
};

// The most threads -j takes: past this, threads only cost memory.
constexpr unsigned kMaxJobs = 1024;

enum class Command { Run, Help, Version, UsageError };

// Parses argv. On UsageError, *error says what was wrong.
Command ParseOptions(int argc, char** argv, Options* options, std::string* error);

void PrintHelp(std::FILE* out);
void PrintVersion(std::FILE* out);
// One line pointing at --help, after a usage error.
void PrintUsageHint(std::FILE* out);

}  // namespace plx::cli
