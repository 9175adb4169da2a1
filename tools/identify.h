/* SPDX-License-Identifier: BSD-2-Clause */
// One identification through the library: a file by path, a file's bytes
// as a block, or standard input, as a file or as a block.
#pragma once

#include <cstdint>
#include <string>

#include "system.h"
#include "pellux/pellux.h"

namespace plx::cli {

enum class Status {
    Identified,    // code > 0
    Unrecognised,  // code 0
    Empty,         // the file holds no bytes (code -2 from the library)
    Special,       // a pipe, device or socket that was not read; see error
    Error,         // could not be opened or read; see error
};

struct Identification {
    Status status = Status::Error;
    std::int32_t code = 0;      // the library's result (-1 for a failure before the call)
    std::uint32_t version = 0;  // meaningful when code > 0
    // The system's reason for Status::Error; the kind of file
    // ("fifo (named pipe)", ...) for Status::Special.
    std::string error;
    PelluxResult basis{};      // which step decided, and its evidence (code > 0)
    bool interrupted = false;  // a stop signal ended the wait for the input's bytes
    // Why the result is from the first bytes only (standard input that
    // could not be held whole), or empty.
    std::string warning;
};

// How a file is read.
enum class Reading {
    AtOnce,   // whatever a read delivers now (a regular file)
    Waiting,  // waiting for the bytes to come (a pipe or device read on purpose)
};

// What a regular file found by its status must still be once it is open,
// so that a path swapped for a pipe or a link in between is not read.
struct Expected {
    std::string identity;    // the object the status named (empty: not compared)
    bool followLink = true;  // whether a final symbolic link may be followed
};

// Through PelluxFile, with the tool's own input procedures so that a
// failure keeps the system's reason and a path of any length can be read.
// Read AtOnce, the open input must be the expected regular file.
Identification IdentifyFile(const std::string& path, std::int32_t hint, Reading reading, const Expected& expected);
// The first PELLUX_MAX_BLOCK bytes of the file through PelluxBlock.
Identification IdentifyFileAsBlock(const std::string& path, std::int32_t hint, Reading reading,
                                   const Expected& expected);
// Standard input through PelluxFile like a file of the same bytes
// (compound documents are walked, the sibling is asked): read in place when
// it is a file, otherwise read whole first.
Identification IdentifyStandardInput(std::int32_t hint);
// The first PELLUX_MAX_BLOCK bytes of standard input through PelluxBlock.
Identification IdentifyStandardInputAsBlock(std::int32_t hint);

// A failure found before the library was called (a missing path, an
// unreadable directory), with its errno value.
Identification FailureOf(int error);
// A special file that is not read: what kind of file it is.
Identification SpecialFile(EntryKind kind);

}  // namespace plx::cli
