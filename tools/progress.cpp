// SPDX-License-Identifier: BSD-2-Clause
#include "progress.h"

#include "system.h"
#include "text_escape.h"

namespace plx::cli {
namespace {

// A scan shorter than this shows no progress at all.
constexpr std::chrono::milliseconds kQuietStart{1000};
constexpr std::chrono::milliseconds kRedrawInterval{100};
// "\r" back to the line start, then erase to its end.
constexpr const char* kEraseLine = "\r\033[K";

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

Progress::Progress(bool enabled, bool resultsOnTerminal)
    : enabled_(enabled), resultsOnTerminal_(resultsOnTerminal), start_(Clock::now()), lastDrawn_(start_) {}

void Progress::FileDone(const std::string& path) {
    ++files_;
    if (!enabled_) return;
    const Clock::time_point now = Clock::now();
    if (now - start_ < kQuietStart || now - lastDrawn_ < kRedrawInterval) return;
    lastDrawn_ = now;

    const double seconds = std::chrono::duration<double>(now - start_).count();
    char counts[96];
    std::snprintf(counts, sizeof counts, "pellux: %llu files, %.0f files/s, in ",
                  static_cast<unsigned long long>(files_), seconds > 0 ? files_ / seconds : 0.0);
    std::string folder = DisplayPath(FolderOf(path));
    // Keep the line shorter than the terminal, so it never wraps: the end
    // of a long folder name is the telling part.
    const std::size_t room = static_cast<std::size_t>(TerminalColumns(stderr)) - 1;
    const std::size_t used = std::char_traits<char>::length(counts);
    if (used + folder.size() > room) {
        const std::size_t keep = room > used + 3 ? room - used - 3 : 0;
        folder = "..." + folder.substr(folder.size() - keep);
    }
    if (resultsOnTerminal_) std::fflush(stdout);
    std::fprintf(stderr, "%s%s%s", kEraseLine, counts, folder.c_str());
    std::fflush(stderr);
    shown_ = true;
}

void Progress::Erase() {
    if (!shown_) return;
    std::fputs(kEraseLine, stderr);
    std::fflush(stderr);
    shown_ = false;
}

void Progress::BeforeResult() {
    if (resultsOnTerminal_) Erase();
}

void Progress::BeforeMessage() {
    Erase();
}

void Progress::Finish() {
    Erase();
}

}  // namespace plx::cli
