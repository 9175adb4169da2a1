/* SPDX-License-Identifier: BSD-2-Clause */
// The few operating-system services the frame uses, under the names the
// library was designed against. The Windows build takes them from the
// system; the POSIX build supplies stand-ins (posix.cpp) with the same
// contracts, so the frame's code is the same on both.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace plx {

#if defined(_WIN32)
using ::HFILE;
using ::HLOCAL;
using ::_lclose;
using ::_llseek;
using ::_lopen;
using ::_lread;
using ::LocalAlloc;
using ::LocalFree;
using ::GetModuleFileNameA;
using ::GetProcAddress;
using ::FreeLibrary;
using ModuleHandle = ::HMODULE;
using LibraryHandle = ::HMODULE;
using LibraryProc = ::FARPROC;
constexpr char kDirectorySeparator = '\\';
#else
using HFILE = std::int32_t;
using HLOCAL = void*;
using ModuleHandle = const void*;

// Opens path for reading; mode 0x40 (read access, nothing denied to other
// processes) is the only mode the library uses. -1 on failure.
HFILE _lopen(const char* path, std::int32_t mode);
// One read of up to count bytes; the number read, or 0xFFFFFFFF on failure.
std::uint32_t _lread(HFILE file, void* buffer, std::uint32_t count);
// New position from the start, or -1 on failure (the position stays).
std::int32_t _llseek(HFILE file, std::int32_t offset, std::int32_t origin);
HFILE _lclose(HFILE file);
// Fixed memory (flags 0); null on failure.
HLOCAL LocalAlloc(std::uint32_t flags, std::size_t bytes);
HLOCAL LocalFree(HLOCAL memory);

using LibraryHandle = void*;
using LibraryProc = void*;
constexpr char kDirectorySeparator = '/';

// The full file name of this library's module (moduleHandle), as it was
// resolved while the module loaded; the number of characters copied (size
// when the name was cut), 0 for any other module or when no absolute name
// could be had. The copy is always terminated.
std::uint32_t GetModuleFileNameA(ModuleHandle module, char* name, std::uint32_t size);
LibraryProc GetProcAddress(LibraryHandle library, const char* name);
std::int32_t FreeLibrary(LibraryHandle library);
#endif

constexpr HFILE kHfileError = -1;

// One read of up to count bytes at offset from the start of file, an
// ordinary file, without a seek first: the number read (0 at or past the
// end), or 0xFFFFFFFF on failure, as _lread answers. Where the handle's own
// position stands afterwards differs between systems (POSIX leaves it,
// Windows moves it behind the bytes read): a caller that needs it seeks.
std::uint32_t ReadFileAt(HFILE file, void* buffer, std::uint32_t count, std::int64_t offset);

// Loads the library at path, a full path, and the libraries it depends on.
// On POSIX those are found through the library's own run path ($ORIGIN)
// and the loader's usual search (LD_LIBRARY_PATH and the host's
// environment still apply). On Windows they are looked for in its
// directory and the system directory, or, where the loader lacks those
// search flags, through the altered search path: its directory first, then
// the system directories, the current directory and PATH. The current
// directory stays as it is, so other threads of the host see no change of
// process-wide state. Null (or a handle of 32 or less) on failure.
LibraryHandle LoadLibraryFromPath(const char* path);

// True when path names a file that could be loaded (not a directory).
bool FileExists(const char* path);
// A clock of milliseconds that only moves forward, cheap to read (no system
// call) and no finer than a few milliseconds; it wraps around after 2^32
// milliseconds (49.7 days), so readings are compared by their difference.
std::uint32_t MonotonicMilliseconds();
// True when file, opened from path, is an ordinary file on disk: its bytes
// stay where they are whichever way they are read, and it can be sought to
// any offset. Volumes, devices and pipes are not.
bool IsRegularFile(HFILE file, const char* path);

// This library's own module, saved when the module is loaded.
extern ModuleHandle moduleHandle;

#if defined(PELLUX_COUNT_RESOURCES) && !defined(_WIN32)
// Test builds only: the header buffers allocated and released and the files
// opened and closed by path, so that tests can check that every call gives
// back what it took.
struct ResourceCounts {
    std::int64_t allocations;
    std::int64_t releases;
    std::int64_t opens;
    std::int64_t closes;
};
ResourceCounts CountedResources();
#endif

}  // namespace plx
