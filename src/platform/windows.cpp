// SPDX-License-Identifier: BSD-2-Clause
// The Windows side of the platform layer: the system provides the file,
// memory and module services; the library only keeps its module handle.
#include "platform/platform.h"

namespace plx {

ModuleHandle moduleHandle = nullptr;

bool FileExists(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The tick count is what the 32-bit systems the DLL runs on all have; it
// wraps as the clock's readers expect.
std::uint32_t MonotonicMilliseconds() { return GetTickCount(); }

// Volumes and raw devices are of the disk type too, and refuse reads that
// are not whole sectors; their paths ("\\.\E:") have no file attributes.
bool IsRegularFile(HFILE file, const char* path) {
    if (GetFileType(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(file))) != FILE_TYPE_DISK) return false;
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// A synchronous handle reads at the offset the OVERLAPPED record names and
// leaves its file pointer behind the bytes read. At or past the end the
// read fails with ERROR_HANDLE_EOF, which is a read of nothing here.
std::uint32_t ReadFileAt(HFILE file, void* buffer, std::uint32_t count, std::int64_t offset) {
    if (offset < 0) return 0xFFFFFFFFu;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD got = 0;
    if (ReadFile(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(file)), buffer, count, &got, &at)) return got;
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : 0xFFFFFFFFu;
}

// The sibling's own imports are looked for in its directory and the system
// directory only. A system without those search flags refuses them with
// ERROR_INVALID_PARAMETER; there the altered search path looks in the
// sibling's directory first, then the system directories, the current
// directory and PATH, as a plain load would, but without making the
// sibling's directory the current one.
LibraryHandle LoadLibraryFromPath(const char* path) {
    const HMODULE library =
        LoadLibraryExA(path, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library != nullptr || GetLastError() != ERROR_INVALID_PARAMETER) return library;
    return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace plx

// Entry procedure of the module: on process attach the module handle is
// saved, so the sibling library can be looked for beside this one.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) plx::moduleHandle = instance;
    return TRUE;
}
