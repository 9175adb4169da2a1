/* SPDX-License-Identifier: BSD-2-Clause */
// Turning the paths of the command line and of --files-from into the files
// to identify: directories are walked recursively, in name order.
#pragma once

#include <string>

#include "options.h"
#include "system.h"

namespace plx::cli {

class WalkVisitor {
public:
    virtual ~WalkVisitor() = default;
    // A regular file to identify: named on the command line or in the
    // list, or met in a directory. identity is its status's; followLink
    // says whether a final symbolic link led to it (or may, when it is
    // opened).
    virtual void File(const std::string& path, const std::string& identity, bool followLink) = 0;
    // A named pipe, device, socket or other special file named on the
    // command line or in the list (never one met in a directory).
    virtual void Special(const std::string& path, EntryKind kind) = 0;
    // "-" on the command line.
    virtual void StandardInput() = 0;
    // A directory reached again through another link (or named again):
    // it was walked once and is not walked again.
    virtual void WalkedBefore(const std::string& path) = 0;
    // A path that cannot be examined, a directory that cannot be listed, a
    // list that cannot be read, or a directory loop (ELOOP: a link back
    // into a directory being walked) while following links; error is an
    // errno value.
    virtual void Failure(const std::string& path, int error) = 0;
    // Whether the walk ends here: a stop signal came, or the visitor has
    // no use for more files (its output cannot be written).
    virtual bool Stopped() const { return StopSignal() != 0; }
};

// Visits the command line's paths in order, then those of --files-from,
// until the visitor says it has stopped. Every directory is walked once
// in a run, whatever the links that lead to it. Met in a directory,
// symbolic links are passed over unless followLinks is set, and so are
// devices, pipes and sockets.
void WalkPaths(const Options& options, WalkVisitor* visitor);

}  // namespace plx::cli
