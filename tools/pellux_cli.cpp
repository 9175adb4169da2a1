// pellux: identify the formats of files, directory trees and standard
// input with the library, for people and for programs.
//
//   pellux [OPTIONS] PATH...       (pellux --help for the options)
#include <cstdio>
#include <memory>
#include <string>

#include "catalogue_names.h"
#include "identify.h"
#include "options.h"
#include "output.h"
#include "progress.h"
#include "summary.h"
#include "system.h"
#include "text_escape.h"
#include "walk.h"

namespace plx::cli {
namespace {

// Scripts see these values as the exit status. A failed write to standard output also ends with
// kExitSomeUnread.
constexpr int kExitAllRead = 0;
constexpr int kExitSomeUnread = 1;
constexpr int kExitUsage = 2;

// Receives the callbacks of the walk and sends each outcome, failures included, through Report, so
// that the output, the summary and the exit status agree on what was seen.
class Scan : public WalkVisitor {
public:
    Scan(const Options& options, const Catalogue& catalogue)
        : options_(options),
          writer_(MakeResultWriter(options, catalogue, stdout)),
          progress_(IsTerminal(stderr), IsTerminal(stdout)) {
        // Begin runs here, so a CSV scan has its header row even when no file follows.
        writer_->Begin();
    }

    void File(const std::string& path) override {
        Report(path, options_.asBlock ? IdentifyFileAsBlock(path, options_.hint)
                                      : IdentifyFile(path, options_.hint));
    }

    void StandardInput() override { Report("-", IdentifyStandardInput(options_.hint)); }

    // A path the walk could not reach becomes an ordinary Error result and is counted like a file
    // that could not be read.
    void Failure(const std::string& path, int error) override { Report(path, FailureOf(error)); }

    void Finish() { progress_.Finish(); }

    const Summary& summary() const { return summary_; }
    bool someUnread() const { return someUnread_; }

private:
    // The order matters on a shared terminal: the progress line is erased before a message or a
    // result is written, and FileDone comes last because it may draw the line again.
    void Report(const std::string& path, const Identification& result) {
        if (result.status == Status::Error) {
            someUnread_ = true;
            progress_.BeforeMessage();
            // Results so far first, for a reader of both streams at once.
            std::fflush(stdout);
            std::fprintf(stderr, "pellux: %s: %s\n", DisplayPath(path).c_str(), result.error.c_str());
        }
        // Asking first leaves the progress line standing when the writer would print nothing, as
        // the human writer does for errors.
        if (writer_->Writes(result)) {
            progress_.BeforeResult();
            writer_->Write(path, result);
        }
        summary_.Add(result);
        progress_.FileDone(path);
    }

    const Options& options_;
    std::unique_ptr<ResultWriter> writer_;
    Progress progress_;
    Summary summary_;
    bool someUnread_ = false;
};

int Run(int argc, char** argv) {
    Options options;
    std::string error;
    switch (ParseOptions(argc, argv, &options, &error)) {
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

    // Declared before the scan, so it is destroyed after the writer that refers to it.
    const Catalogue catalogue = Catalogue::Load();
    if (options.catalogue) {
        WriteCatalogue(options.format, catalogue, stdout);
        return kExitAllRead;
    }

    Scan scan(options, catalogue);
    WalkPaths(options, &scan);
    // The progress line has to go before the summary, which may land on the same terminal.
    scan.Finish();
    if (options.summary) {
        // Machine-readable output stays parseable: the chart goes beside it.
        std::fflush(stdout);
        scan.summary().Print(options.format == OutputFormat::Human ? stdout : stderr, catalogue);
    }
    // Output is buffered, so a full disk may show only at this flush; ferror catches a write that
    // failed earlier in the scan. Either one overrides the result of the scan.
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
