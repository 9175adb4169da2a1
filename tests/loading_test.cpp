// SPDX-License-Identifier: BSD-2-Clause
// The shared library loaded at run time, as Python's ctypes and plug-in
// hosts load it. With glibc its thread-local records take the initial-exec
// model (src/platform/thread_storage.h), which places them in the C library's
// small static reserve of thread storage: a library whose records grew
// past a few hundred bytes would no longer load beside others that use it.
#include <gtest/gtest.h>

#include <cstdint>

#include "pellux/pellux.h"

#if defined(__ELF__) && defined(PELLUX_SHARED_LIBRARY)
#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <thread>
#endif

namespace {

#if defined(__ELF__) && defined(PELLUX_SHARED_LIBRARY)

// The size of the thread-local segment of the loaded module at base.
struct SegmentQuery {
    ElfW(Addr) base;
    std::int64_t size = -1;  // -1: no such module; 0: no segment
};

int FindSegment(dl_phdr_info* info, std::size_t /*size*/, void* data) {
    auto* query = static_cast<SegmentQuery*>(data);
    if (info->dlpi_addr != query->base) return 0;
    query->size = 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type == PT_TLS) query->size = static_cast<std::int64_t>(info->dlpi_phdr[i].p_memsz);
    }
    return 1;
}

// What the waiting thread calls when the library did not load.
std::int32_t PELLUX_CALL NoBlock(const void*, std::int32_t, std::int32_t, std::uint32_t*) { return -1; }

// 256 bytes leave the reserve (about 1.7 KB in a process of glibc 2.36)
// to other libraries: the records are about a hundred.
constexpr std::int64_t kMostThreadStorage = 256;

TEST(Loading, TheLibraryLoadsAtRunTimeWithAFewHundredBytesOfThreadStorage) {
    using BlockProc = std::int32_t(PELLUX_CALL*)(const void*, std::int32_t, std::int32_t, std::uint32_t*);
    // A thread that was running before the load: its records are set up
    // by the load itself, the hard case for records in the static block.
    std::atomic<BlockProc> loaded{nullptr};
    std::int32_t earlier = 0;
    std::thread before([&] {
        BlockProc b = nullptr;
        while ((b = loaded.load()) == nullptr) std::this_thread::yield();
        std::uint32_t v = 9;
        earlier = b("%!PS-Adobe-3.0\r\n", 16, 0, &v);
    });
    void* handle = dlopen(PELLUX_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        loaded.store(&NoBlock);
        before.join();
        FAIL() << dlerror();
    }
    ASSERT_NE(handle, nullptr) << dlerror();
    link_map* map = nullptr;
    ASSERT_EQ(dlinfo(handle, RTLD_DI_LINKMAP, &map), 0);
    SegmentQuery query{map->l_addr};
    dl_iterate_phdr(FindSegment, &query);
    ASSERT_GE(query.size, 0) << "the loaded library is not among the modules";
    EXPECT_LE(query.size, kMostThreadStorage) << "thread-local segment of " << query.size << " bytes";

    // This thread and the one waiting, both there before the load, and one
    // that starts after it all reach their records.
    const auto block = reinterpret_cast<BlockProc>(dlsym(handle, "PelluxBlock"));
    loaded.store(block != nullptr ? block : &NoBlock);
    before.join();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(earlier, 503);
    std::uint32_t version = 9;
    EXPECT_EQ(block("%!PS-Adobe-3.0\r\n", 16, 0, &version), 503);
    std::int32_t other = 0;
    std::thread later([&] {
        std::uint32_t v = 9;
        other = block("%!PS-Adobe-3.0\r\n", 16, 0, &v);
    });
    later.join();
    EXPECT_EQ(other, 503);
    dlclose(handle);
}

#else

TEST(Loading, TheLibraryLoadsAtRunTimeWithAFewHundredBytesOfThreadStorage) {
    GTEST_SKIP() << "no shared ELF library in this build";
}

#endif

}  // namespace
