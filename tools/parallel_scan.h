/* SPDX-License-Identifier: BSD-2-Clause */
// A scan on several threads (-j) whose results are taken in the order a
// scan on one thread takes them: the walk runs on a thread of its own,
// worker threads identify the files it finds, and the calling thread takes
// each result once every result before it has been taken.
#pragma once

#include <string>

#include "identify.h"
#include "options.h"
#include "system.h"

namespace plx::cli {

// What a scan does with what the walk finds, split by the thread that may
// do it.
class ScanSteps {
public:
    virtual ~ScanSteps() = default;
    // On any thread, several at once.
    virtual Identification IdentifyFile(const std::string& path, const std::string& identity,
                                        bool followLink) const = 0;
    // On the walk's thread, once every result before it is reported: what
    // may wait for its bytes is read in its turn, as on one thread.
    virtual Identification IdentifySpecial(const std::string& path, EntryKind kind) const = 0;
    virtual Identification IdentifyStandardInput() const = 0;
    // On the calling thread, in walk order.
    virtual void Report(const std::string& path, const Identification& result) = 0;
    virtual void WalkedBefore(const std::string& path) = 0;
    // Whether no more results can be used (standard output failed).
    virtual bool OutputFailed() const = 0;
};

// Walks the options' paths with workers threads identifying. A stop signal
// ends the scan after the files in progress: the results taken are those
// a scan on one thread would have taken first, every one whole. False, with
// nothing taken, when the threads could not be started.
bool ScanInParallel(const Options& options, unsigned workers, ScanSteps* steps);

}  // namespace plx::cli
