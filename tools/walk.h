// Turning the paths of the command line and of --files-from into the files
// to identify: directories are walked recursively, in name order.
#pragma once

#include <string>

#include "options.h"

namespace plx::cli {

class WalkVisitor {
public:
    virtual ~WalkVisitor() = default;
    // A file to identify: named on the command line or in the list (of any
    // kind), or a regular file met in a directory.
    virtual void File(const std::string& path) = 0;
    // "-" on the command line.
    virtual void StandardInput() = 0;
    // A path that cannot be examined, a directory that cannot be listed, a
    // list that cannot be read, or a directory loop (ELOOP) while following
    // links; error is an errno value.
    virtual void Failure(const std::string& path, int error) = 0;
};

// Visits the command line's paths in order, then those of --files-from.
// Met in a directory, symbolic links are passed over unless followLinks is
// set, and so are devices, pipes and sockets.
void WalkPaths(const Options& options, WalkVisitor* visitor);

}  // namespace plx::cli
