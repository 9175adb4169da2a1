// The operating-system services the tool needs beyond the C++ library:
// terminals, directory listings, file identity, raw file input and the
// catalogue's string loader. system_posix.cpp and system_windows.cpp are
// the two implementations; nothing else in tools/ is platform-specific.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace plx::cli {

bool IsTerminal(std::FILE* stream);
// Columns of the terminal behind stream, or 80 when it cannot be told.
int TerminalColumns(std::FILE* stream);
// Standard input delivers bytes unchanged (no text-mode translation).
void UseBinaryStandardInput();

enum class EntryKind { File, Directory, SymbolicLink, Other };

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

// Raw read-only input behind the library's FileIoProcs. Handles are small
// non-negative numbers; -1 means failure with errno set.
std::int32_t OpenInput(const std::string& path);
std::int32_t ReadInput(std::int32_t handle, void* buffer, std::int32_t count);
// origin 0, 1, 2: from the start, the current position, the end. The new
// position, or -1 (also when it does not fit 31 bits).
std::int32_t SeekInput(std::int32_t handle, std::int32_t offset, std::int32_t origin);
void CloseInput(std::int32_t handle);

// The library's format catalogue string id, with the contract of the
// Windows string loader: characters copied, 0 for an absent id.
std::int32_t LoadCatalogueString(std::uint32_t id, char* buffer, std::int32_t size);

std::string ErrorText(int error);

}  // namespace plx::cli
