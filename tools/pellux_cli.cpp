// SPDX-License-Identifier: BSD-2-Clause
// pellux: identify the formats of files, directory trees and standard
// input with the library, for people and for programs.
//
//   pellux [OPTIONS] PATH...       (pellux --help for the options)
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "catalogue_names.h"
#include "identify.h"
#include "options.h"
#include "output.h"
#include "parallel_scan.h"
#include "progress.h"
#include "summary.h"
#include "system.h"
#include "text_escape.h"
#include "walk.h"

namespace plx::cli {
namespace {

constexpr int kExitAllRead = 0;
constexpr int kExitSomeUnread = 1;
constexpr int kExitUsage = 2;
// A run ended by a signal exits with 128 + its number, as shells report it.
constexpr int kExitSignalBase = 128;

const char* SignalName(int signal) {
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}

// What the run does with each path, the same on one thread (as the walk's
// visitor) and on several (as the steps of a parallel scan).
class Scan : public WalkVisitor, public ScanSteps {
public:
    Scan(const Options& options, const Catalogue& catalogue)
        : options_(options),
          writer_(MakeResultWriter(options, catalogue, stdout)),
          progress_(IsTerminal(stderr), IsTerminal(stdout)) {
        // Begin runs here, so a CSV scan has its header row even when no file follows.
        writer_->Begin();
    }

    Identification IdentifyFile(const std::string& path, const std::string& identity,
                                bool followLink) const override {
        return Read(path, Reading::AtOnce, Expected{identity, followLink});
    }

    Identification IdentifySpecial(const std::string& path, EntryKind kind) const override {
        // A socket cannot be opened; a pipe or device is read only on
        // request, since its reader may wait for ever.
        if (options_.readSpecial && kind != EntryKind::Socket) return Read(path, Reading::Waiting, Expected{});
        return SpecialFile(kind);
    }

    Identification IdentifyStandardInput() const override {
        return options_.asBlock ? IdentifyStandardInputAsBlock(options_.hint)
                                : plx::cli::IdentifyStandardInput(options_.hint);
    }

    void File(const std::string& path, const std::string& identity, bool followLink) override {
        Report(path, IdentifyFile(path, identity, followLink));
    }

    void Special(const std::string& path, EntryKind kind) override { Report(path, IdentifySpecial(path, kind)); }

    void StandardInput() override { Report("-", IdentifyStandardInput()); }

    void WalkedBefore(const std::string& path) override {
        progress_.BeforeMessage();
        std::fflush(stdout);
        std::fprintf(stderr, "pellux: %s: directory already searched, not searched again\n",
                     DisplayPath(path).c_str());
    }

    // A path the walk could not reach becomes an ordinary Error result and is counted like a file
    // that could not be read.
    void Failure(const std::string& path, int error) override { Report(path, FailureOf(error)); }

    // Once standard output cannot be written (a closed pipe while SIGPIPE
    // is ignored, a full disk), the rest of the walk would be lost.
    bool Stopped() const override { return StopSignal() != 0 || outputError_ != 0; }
    bool OutputFailed() const override { return outputError_ != 0; }

    void Report(const std::string& path, const Identification& result) override {
        // The wait for this input was cut short: it has no result.
        if (result.interrupted) return;
        if (!result.warning.empty()) {
            someUnread_ = true;
            progress_.BeforeMessage();
            std::fflush(stdout);
            std::fprintf(stderr, "pellux: standard input: %s\n", result.warning.c_str());
        }
        if (result.status == Status::Error) {
            someUnread_ = true;
            progress_.BeforeMessage();
            // Results so far first, for a reader of both streams at once.
            std::fflush(stdout);
            std::fprintf(stderr, "pellux: %s: %s\n", DisplayPath(path).c_str(), result.error.c_str());
        }
        errno = 0;
        if (writer_->Writes(result)) {
            progress_.BeforeResult();
            writer_->Write(path, result);
        }
        summary_.Add(result);
        progress_.FileDone(path);
        // Every record goes out as soon as it is made, so that a reader of
        // a pipe sees it at once and an interrupted run loses none. One
        // flush per file costs nothing next to the file's own reads.
        if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && outputError_ == 0) {
            outputError_ = errno != 0 ? errno : EIO;
        }
    }

    void Finish() { progress_.Finish(); }

    const Summary& summary() const { return summary_; }
    bool someUnread() const { return someUnread_; }
    // The errno value of the first failed write of standard output, or 0.
    int outputError() const { return outputError_; }

private:
    Identification Read(const std::string& path, Reading reading, const Expected& expected) const {
        return options_.asBlock ? IdentifyFileAsBlock(path, options_.hint, reading, expected)
                                : plx::cli::IdentifyFile(path, options_.hint, reading, expected);
    }

    const Options& options_;
    std::unique_ptr<ResultWriter> writer_;
    Progress progress_;
    Summary summary_;
    bool someUnread_ = false;
    int outputError_ = 0;
};

int Run(int argc, char** argv) {
    std::vector<std::string> arguments = CommandLineArguments(argc, argv);
    std::vector<char*> argumentPointers;
    for (std::string& argument : arguments) argumentPointers.push_back(argument.data());
    argumentPointers.push_back(nullptr);

    Options options;
    std::string error;
    switch (ParseOptions(static_cast<int>(arguments.size()), argumentPointers.data(), &options, &error)) {
        case Command::Help:
            PrintHelp(stdout);
            return kExitAllRead;
        case Command::Version:
            PrintVersion(stdout);
            return kExitAllRead;
        case Command::UsageError:
            std::fprintf(stderr, "pellux: %s\n", error.c_str());
            PrintUsageHint(stderr);
            return kExitUsage;
        case Command::Run:
            break;
    }

    const Catalogue catalogue = Catalogue::Load();
    if (options.catalogue) {
        WriteCatalogue(options.format, catalogue, stdout);
        return kExitAllRead;
    }

    CatchStopSignals();
    HoldSiblingLibrary();
    Scan scan(options, catalogue);
    const unsigned jobs = options.jobs != 0 ? options.jobs : std::min(ProcessorCount(), kMaxJobs);
    // One thread, or no thread to be had: the walk identifies as it goes.
    if (jobs == 1 || !ScanInParallel(options, jobs, &scan)) WalkPaths(options, &scan);
    scan.Finish();
    if (const int signal = StopSignal(); signal != 0) {
        // A write that waited on a stalled reader ends with EINTR: the
        // record it held is lost, and the line says so.
        const bool written = scan.outputError() == 0 && std::fflush(stdout) == 0 && !std::ferror(stdout);
        std::fprintf(stderr, "pellux: stopped by %s after %llu files; %s\n", SignalName(signal),
                     static_cast<unsigned long long>(scan.summary().files()),
                     written ? "every result so far is written" : "standard output: write failed");
        return kExitSignalBase + signal;
    }
    if (const int outputError = scan.outputError(); outputError != 0) {
        std::fprintf(stderr, "pellux: standard output: %s\n", ErrorText(outputError).c_str());
        return kExitSomeUnread;
    }
    if (options.summary) {
        // Machine-readable output stays parseable: the chart goes beside it.
        std::fflush(stdout);
        scan.summary().Print(options.format == OutputFormat::Human ? stdout : stderr, catalogue);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "pellux: standard output: write failed\n");
        return kExitSomeUnread;
    }
    return scan.someUnread() ? kExitSomeUnread : kExitAllRead;
}

}  // namespace
}  // namespace plx::cli

int main(int argc, char** argv) {
    return plx::cli::Run(argc, argv);
}
