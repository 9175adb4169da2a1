/* SPDX-License-Identifier: BSD-2-Clause */
// The progress line of a long scan: on standard error, only when that is a
// terminal, only after the scan has run for a while, and always erased
// before anything else is written to the terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace plx::cli {

class Progress {
public:
    // Shown when enabled (standard error is a terminal). resultsOnTerminal:
    // standard output is a terminal too, so results need the line erased.
    Progress(bool enabled, bool resultsOnTerminal);

    // After each file; redraws the line now and then.
    void FileDone(const std::string& path);
    // Before a result line goes to standard output.
    void BeforeResult();
    // Before a line goes to standard error.
    void BeforeMessage();
    // At the end of the scan.
    void Finish();

private:
    void Erase();

    using Clock = std::chrono::steady_clock;
    bool enabled_;
    bool resultsOnTerminal_;
    bool shown_ = false;
    std::uint64_t files_ = 0;
    Clock::time_point start_;
    Clock::time_point lastDrawn_;
};

}  // namespace plx::cli
