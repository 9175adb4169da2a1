/* SPDX-License-Identifier: BSD-2-Clause */
// The operating-system services the tool needs beyond the C++ library:
// the command line, terminals, signals, directory listings, file identity,
// raw file input, temporary files, the catalogue's string loader and the
// library's calls that report a basis and describe an answer. Paths
// are UTF-8 on Windows (converted at the system's wide-character API) and
// the system's bytes elsewhere. system_posix.cpp and system_windows.cpp are
// the two implementations; nothing else in tools/ is platform-specific.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "pellux/pellux.h"

namespace plx::cli {

// The arguments of main as the tool's path text (on Windows read again
// from the wide-character command line).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

bool IsTerminal(std::FILE* stream);
// Columns of the terminal behind stream, or 80 when it cannot be told.
int TerminalColumns(std::FILE* stream);
// Standard input delivers bytes unchanged (no text-mode translation).
void UseBinaryStandardInput();

// From here on SIGINT and SIGTERM (Ctrl-C and its kin on Windows) only
// set a flag that StopSignal reports: the scan ends after the file in
// progress, and a wait for input (WaitForInput) ends at once.
void CatchStopSignals();
// The signal that asked the scan to stop, or 0. Any thread may ask.
int StopSignal();

// The processors the tool may run on (its affinity where the system has
// one), at least 1.
unsigned ProcessorCount();
// Starts work on a thread of its own that leaves the stop signals to the
// threads that write the output, so that a write waiting on a stalled
// reader is the one a signal ends, and that never flushes standard output
// (WaitForInput). False when the system has no thread to give.
bool StartWorkerThread(std::thread* thread, std::function<void()> work);

enum class EntryKind { File, Directory, SymbolicLink, Fifo, CharacterDevice, BlockDevice, Socket, Other };

struct EntryStatus {
    EntryKind kind = EntryKind::Other;
    // Names the object behind the path: two paths with equal keys are the
    // same directory (loop detection while following links).
    std::string identity;
};

// Status of path, following a final symbolic link when follow is set.
// False with *error set (an errno value) when it cannot be had.
bool StatusOf(const std::string& path, bool follow, EntryStatus* status, int* error);

// The names in directory, without "." and "..", in no particular order.
bool ListDirectory(const std::string& directory, std::vector<std::string>* names, int* error);

std::string JoinPath(const std::string& directory, const std::string& name);
// Whether a backslash is the path separator (and never part of a name):
// then the lines for people need not escape it.
bool BackslashSeparatesNames();

// An entry of a --files-from list as path text (on Windows, a line that is not
// UTF-8 is taken to be in the ANSI code page).
std::string PathFromList(const std::string& entry);

// Raw read-only input behind the library's FileIoProcs. Handles are small
// non-negative numbers; -1 means failure with errno set. The open never
// waits (a named pipe without a writer, a device that waits for a line)
// and never makes a terminal the tool's controlling one; a read that would
// wait fails with errno EAGAIN.
// A final symbolic link is followed only when followLink is set.
std::int32_t OpenInput(const std::string& path, bool followLink = true);
// Status of an open input, as StatusOf gives it; identity may be empty
// where the system cannot tell it from a handle.
bool StatusOfOpen(std::int32_t handle, EntryStatus* status);
std::int32_t ReadInput(std::int32_t handle, void* buffer, std::int32_t count);
// Standard input as such a handle (not to be closed).
std::int32_t StandardInputHandle();
// Waits until a read of handle can deliver bytes or tell the end (for a
// pipe or a device read on purpose). False with errno EINTR when a stop
// signal came first. Standard output is flushed before any wait, so that no
// record written waits with the input (on the thread that writes it: a
// worker thread leaves standard output alone).
bool WaitForInput(std::int32_t handle);
// origin 0, 1, 2: from the start, the current position, the end. The new
// position, or -1 (also when it does not fit 31 bits).
std::int32_t SeekInput(std::int32_t handle, std::int32_t offset, std::int32_t origin);
void CloseInput(std::int32_t handle);

// Whether handle is a regular file read from its start (standard input
// redirected from a file): then it can be read and sought in place.
bool IsFileAtItsStart(std::int32_t handle);

// A new temporary file in the directory TMPDIR names (or the system's
// own), read-write, removed when closed, as a handle of the kind above;
// -1 with errno set on failure. *directory is the directory tried.
std::int32_t TemporaryFile(std::string* directory);
// Writes all count bytes to handle: count, or -1 with errno set (bytes
// before the failure may have been written).
std::int32_t WriteAll(std::int32_t handle, const void* data, std::int32_t count);

// The library's format catalogue string id, with the contract of the
// Windows string loader: characters copied, 0 for an absent id.
std::int32_t LoadCatalogueString(std::uint32_t id, char* buffer, std::int32_t size);

// The run-time version of the library the tool is linked to, or an empty
// string where the library has no call that tells it (the Windows DLL).
std::string LibraryVersion();

// PelluxIdentify where the library has it. Windows' module keeps its four
// exports: there the answer comes from PelluxFile or PelluxBlock and the
// basis stays PELLUX_BASIS_NONE.
std::int32_t IdentifyWithBasis(const char* path, const FileIoProcs* procs, const void* bytes, std::int32_t length,
                               std::int32_t hint, PelluxResult* result);
// PelluxDescribe and PelluxAnswerRow, or on Windows the library's own
// description code linked from its static archive (with no basis: the
// name that favours none of a pair's sources). Describe is false for a
// pair the table does not know; AnswerRowAt false past the last row.
bool DescribeAnswer(std::int32_t code, std::uint32_t version, const PelluxResult* basis, PelluxDescription* out);
bool AnswerRowAt(std::uint32_t index, PelluxDescription* out);

std::string ErrorText(int error);

// Loads the sibling identification library that stands beside the library
// (TARVI.DLL in its directory), when there is one, and keeps it loaded for
// the rest of the run: the library loads and releases it for every input it
// does not recognise, and with this reference held those become reference
// counts instead of mapping the module each time.
void HoldSiblingLibrary();

}  // namespace plx::cli
