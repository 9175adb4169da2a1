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
using ModuleHandle = ::HMODULE;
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
#endif

constexpr HFILE kHfileError = -1;

// This library's own module, saved when the module is loaded.
extern ModuleHandle moduleHandle;

}  // namespace plx
