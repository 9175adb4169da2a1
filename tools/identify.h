// One identification through the library: a file by path, a file's bytes
// as a block, or standard input as a block.
#pragma once

#include <cstdint>
#include <string>

namespace plx::cli {

enum class Status {
    Identified,    // code > 0
    Unrecognised,  // code 0
    Empty,         // the file holds no bytes (code -2 from the library)
    Error,         // could not be opened or read; see error
};

struct Identification {
    Status status = Status::Error;
    std::int32_t code = 0;      // the library's result (-1 for a failure before the call)
    std::uint32_t version = 0;  // meaningful when code > 0
    std::string error;          // the system's reason, for Status::Error
};

// Through PelluxFile, with the tool's own input procedures so that a
// failure keeps the system's reason and a path of any length can be read.
Identification IdentifyFile(const std::string& path, std::int32_t hint);
// The first PELLUX_MAX_BLOCK bytes of the file through PelluxBlock.
Identification IdentifyFileAsBlock(const std::string& path, std::int32_t hint);
// The first PELLUX_MAX_BLOCK bytes of standard input through PelluxBlock.
Identification IdentifyStandardInput(std::int32_t hint);

// A failure found before the library was called (a missing path, an
// unreadable directory), with its errno value.
Identification FailureOf(int error);

}  // namespace plx::cli
