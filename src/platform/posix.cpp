// SPDX-License-Identifier: BSD-2-Clause
// POSIX stand-ins for the Windows file, memory and module services.
#include "platform/platform.h"
#include "platform/sanitizers.h"
#include "platform/thread_storage.h"

#include <dlfcn.h>
#include <link.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <atomic>
#include <mutex>

namespace plx {

ModuleHandle moduleHandle = nullptr;

#if defined(PELLUX_COUNT_RESOURCES)
namespace {
std::atomic<std::int64_t> allocationCount{0}, releaseCount{0}, openCount{0}, closeCount{0};
void Count(std::atomic<std::int64_t>& counter) { counter.fetch_add(1, std::memory_order_relaxed); }
}  // namespace

ResourceCounts CountedResources() {
    return {allocationCount.load(), releaseCount.load(), openCount.load(), closeCount.load()};
}
#define PELLUX_COUNT(counter) Count(counter)
#else
#define PELLUX_COUNT(counter) ((void)0)
#endif

namespace {
// The library's own file name, resolved while it is being loaded: only then
// is the current directory the one the loader used for a relative name (a
// host may dlopen "lib/libpellux.so" and change directory later). Empty when
// no absolute name could be had; then no sibling is looked for.
char ownFileName[PATH_MAX] = {};

struct ContainsAddress {
    const void* address;
    bool found;
};

// True when the address lies in a loaded segment of the main program.
int InMainProgram(dl_phdr_info* info, std::size_t, void* data) {
    auto* query = static_cast<ContainsAddress*>(data);
    const auto address = reinterpret_cast<std::uintptr_t>(query->address);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) continue;
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (address >= start && address - start < segment.p_memsz) query->found = true;
    }
    return 1;  // the main program comes first: no other module is looked at
}

void ResolveOwnFileName(const void* address) {
    // Linked into a program, the library's file is the program's; the name
    // the loader recorded for it may be a bare name found through PATH.
    ContainsAddress query{address, false};
    dl_iterate_phdr(InMainProgram, &query);
    const char* name = "/proc/self/exe";
    if (!query.found) {
        Dl_info info{};
        if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return;
        name = info.dli_fname;
    }
    char resolved[PATH_MAX];
    if (realpath(name, resolved) == nullptr || resolved[0] != '/') return;
    std::strcpy(ownFileName, resolved);
}

// In place of the entry procedure that receives the module handle on
// process attach: any address inside this module identifies it (dladdr).
__attribute__((constructor)) void SaveModuleHandle() {
    moduleHandle = reinterpret_cast<ModuleHandle>(&SaveModuleHandle);
    ResolveOwnFileName(reinterpret_cast<const void*>(&SaveModuleHandle));
}
}  // namespace

namespace {

int OpenLeasedFile(const char* path) {
    const int handle = ::open(path, O_PATH | O_CLOEXEC);
    if (handle < 0) return -1;
    int fd = -1;
    struct stat st;
    if (::fstat(handle, &st) == 0 && S_ISREG(st.st_mode)) {
        char byHandle[32];
        std::snprintf(byHandle, sizeof byHandle, "/proc/self/fd/%d", handle);
        do {
            fd = ::open(byHandle, O_RDONLY | O_CLOEXEC | O_NOCTTY);
        } while (fd < 0 && errno == EINTR);
    }
    ::close(handle);
    return fd;
}

}  // namespace

// Nothing the library opens may hold it up: a named pipe without a writer
// would block the open, a pipe or terminal without data every read, and a
// terminal device opened here must not become the host's controlling
// terminal. An ordinary file reads as it always does.
HFILE _lopen(const char* path, std::int32_t /*mode: always read-only, deny none*/) {
    int fd;
    do {
        fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    // An ordinary file under another process's write lease refuses a
    // non-blocking open at once; a blocking one waits until the holder lets
    // the lease go, for no longer than the kernel's lease-break time. Such a
    // file is opened again without O_NONBLOCK, through a path-only handle
    // whose status says it is an ordinary file: the second open reaches that
    // same file, so one swapped for a pipe in between cannot hold it up.
    if (fd < 0 && (errno == EWOULDBLOCK || errno == EAGAIN)) fd = OpenLeasedFile(path);
    if (fd < 0) return kHfileError;
    PELLUX_COUNT(openCount);
    return fd;
}

std::uint32_t _lread(HFILE file, void* buffer, std::uint32_t count) {
    if (count > INT32_MAX) count = INT32_MAX;
    ssize_t got;
    do {
        got = ::read(file, buffer, count);
    } while (got < 0 && errno == EINTR);
    // Nothing there yet (a pipe whose writer stalls, a quiet terminal): the
    // read delivered nothing, as at the end of a file.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    return got < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(got);
}

std::uint32_t ReadFileAt(HFILE file, void* buffer, std::uint32_t count, std::int64_t offset) {
    if (count > INT32_MAX) count = INT32_MAX;
    if (offset < 0) return 0xFFFFFFFFu;
    ssize_t got;
    do {
        got = ::pread(file, buffer, count, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    return got < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(got);
}

std::int32_t _llseek(HFILE file, std::int32_t offset, std::int32_t origin) {
    int whence;
    switch (origin) {
        case 0: whence = SEEK_SET; break;
        case 1: whence = SEEK_CUR; break;
        case 2: whence = SEEK_END; break;
        default: return -1;
    }
    // A position past 0x7FFFFFFF has no answer: that seek fails, and the
    // position goes back to where it was, as after any failed seek. From
    // the start, a 32-bit offset cannot get there.
    if (whence == SEEK_SET) {
        const off_t at = ::lseek(file, offset, SEEK_SET);
        return at < 0 ? -1 : static_cast<std::int32_t>(at);
    }
    const off_t before = ::lseek(file, 0, SEEK_CUR);
    const off_t at = ::lseek(file, offset, whence);
    if (at < 0) return -1;
    if (at > INT32_MAX) {
        if (before >= 0) ::lseek(file, before, SEEK_SET);
        return -1;
    }
    return static_cast<std::int32_t>(at);
}

HFILE _lclose(HFILE file) {
    PELLUX_COUNT(closeCount);
    return ::close(file) == 0 ? 0 : kHfileError;
}

#if !defined(PELLUX_HAVE_ASAN)
namespace {
// Nearly every call's header buffer is 4096 bytes (a file) or 4098 (a
// block): the C heap's round trip for a block of that size cost about 100 ns
// a call, so released blocks of that size are kept for the next calls. A
// thread takes and gives back its blocks at a place of its own among
// kKeptPlaces, so threads calling at the same time seldom touch the same
// place; the places belong to the library, not to the threads, so a thread
// that ends leaves nothing behind and the library can still be unloaded
// (with the kept blocks going back to the heap). Under the address sanitizer
// every block goes back to the heap, so that a use after release is still
// caught.
constexpr std::size_t kKeptBlockBytes = 4098;
// Cache-line aligned, so that a 4096-byte read and the recognisers' 16-byte
// loads split no more lines than they must.
constexpr std::size_t kKeptBlockAlignment = 64;
constexpr std::size_t kKeptBlockSpace =
    (kKeptBlockBytes + kKeptBlockAlignment - 1) / kKeptBlockAlignment * kKeptBlockAlignment;
constexpr std::uint32_t kKeptPlaces = 64;
struct alignas(64) KeptPlace {
    std::atomic<void*> block{nullptr};  // released, waiting for a call
};
KeptPlace keptPlaces[kKeptPlaces];
std::atomic<std::uint32_t> placesGiven{0};

// This thread's place (1-based; 0 until its first call), and the latest
// block of the kept size handed out on this thread.
PELLUX_QUICK_TLS thread_local std::uint32_t ownPlace = 0;
PELLUX_QUICK_TLS thread_local void* lentBlock = nullptr;

KeptPlace& OwnPlace() {
    if (ownPlace == 0) ownPlace = placesGiven.fetch_add(1, std::memory_order_relaxed) % kKeptPlaces + 1;
    return keptPlaces[ownPlace - 1];
}

// A host may unload the library and load it again: the kept blocks go back
// to the heap with it.
__attribute__((destructor)) void ReleaseKeptBlocks() {
    for (KeptPlace& place : keptPlaces) std::free(place.block.exchange(nullptr));
}
}  // namespace
#endif

HLOCAL LocalAlloc(std::uint32_t /*flags: fixed memory*/, std::size_t bytes) {
    void* memory = nullptr;
#if !defined(PELLUX_HAVE_ASAN)
    if (bytes <= kKeptBlockBytes) {
        memory = OwnPlace().block.exchange(nullptr, std::memory_order_acquire);
        if (memory == nullptr) memory = std::aligned_alloc(kKeptBlockAlignment, kKeptBlockSpace);
        lentBlock = memory;
    } else
#endif
    {
        memory = std::malloc(bytes == 0 ? 1 : bytes);
    }
    if (memory != nullptr) PELLUX_COUNT(allocationCount);
    return memory;
}

HLOCAL LocalFree(HLOCAL memory) {
    if (memory == nullptr) return nullptr;
    PELLUX_COUNT(releaseCount);
#if !defined(PELLUX_HAVE_ASAN)
    if (memory == lentBlock) {
        lentBlock = nullptr;
        void* empty = nullptr;
        if (OwnPlace().block.compare_exchange_strong(empty, memory, std::memory_order_release)) return nullptr;
    }
#endif
    std::free(memory);
    return nullptr;
}

bool FileExists(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

// The coarse clock is read from memory the kernel shares with the process;
// systems without it have the ordinary monotonic clock.
std::uint32_t MonotonicMilliseconds() {
#if defined(CLOCK_MONOTONIC_COARSE)
    constexpr clockid_t kClock = CLOCK_MONOTONIC_COARSE;
#else
    constexpr clockid_t kClock = CLOCK_MONOTONIC;
#endif
    timespec now{};
    clock_gettime(kClock, &now);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}

bool IsRegularFile(HFILE file, const char* /*path: the descriptor says it all*/) {
    struct stat st;
    return ::fstat(file, &st) == 0 && S_ISREG(st.st_mode);
}

std::uint32_t GetModuleFileNameA(ModuleHandle module, char* name, std::uint32_t size) {
    if (size == 0) return 0;
    // Only this library's own name is known, and only when it is absolute.
    if (module != moduleHandle || ownFileName[0] != '/') {
        name[0] = '\0';
        return 0;
    }
    const char* full = ownFileName;
    const std::size_t length = std::strlen(full);
    if (length >= size) {
        std::memcpy(name, full, size - 1);
        name[size - 1] = '\0';
        return size;
    }
    std::memcpy(name, full, length + 1);
    return static_cast<std::uint32_t>(length);
}

namespace {
// The loader serialises loads and releases itself, under a lock of its own
// that the thread sanitizer cannot see: it reports the loader's bookkeeping
// of one thread's load and another's release as a race. Under the sanitizer
// alone, loads and releases therefore take a turn under a lock it can see.
// Elsewhere no lock is taken: one would only repeat the loader's, and a
// library constructor that calls us from inside another load would hold the
// loader's lock and then want ours, while a load of ours would hold ours and
// then want the loader's.
#if defined(PELLUX_HAVE_TSAN)
std::mutex loaderLock;
struct LoaderTurn {
    LoaderTurn() { loaderLock.lock(); }
    ~LoaderTurn() { loaderLock.unlock(); }
    LoaderTurn(const LoaderTurn&) = delete;
    LoaderTurn& operator=(const LoaderTurn&) = delete;
};
#else
struct LoaderTurn {
    LoaderTurn() {}
};
#endif
}  // namespace

// A path with a slash is loaded as it stands; what the library needs is
// found through its own run path ($ORIGIN) and the loader's usual search,
// LD_LIBRARY_PATH included.
LibraryHandle LoadLibraryFromPath(const char* path) {
    const LoaderTurn oneAtATime;
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

LibraryProc GetProcAddress(LibraryHandle library, const char* name) {
    return dlsym(library, name);
}

std::int32_t FreeLibrary(LibraryHandle library) {
    const LoaderTurn oneAtATime;
    return dlclose(library) == 0 ? 1 : 0;
}

}  // namespace plx
