// SPDX-License-Identifier: BSD-2-Clause
// Calls per second from 1, 2, 4 and 8 threads at once, by path (PelluxFile)
// and by block (PelluxBlock), over every file of the given directories:
//
//   thread_scaling [--seconds S] [--sibling-per-call] [DIR...]
//
// Without directories: the project's samples and the build's corpus files
// beside the source tree, where present. Each thread walks the whole list
// from a start of its own for S seconds (default 2) per row; every answer is
// compared with the serial answer of the same input, and the run fails when
// one differs. The last column is the rate over the rate of one thread.
// The sibling library beside the library answers the unrecognised inputs,
// as in an installation. The benchmark holds a reference to it, as the
// public header advises a host with many inputs to do (and the tool does);
// with --sibling-per-call the library loads and releases it on every such
// call, which the system loader serialises.
//
// The floor row makes no library call: each call opens the file, reads its
// first 4096 bytes and closes it, as a call by path does at the least. What
// it reaches from several threads of one process bounds what calls by path
// can reach there.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "pellux/pellux.h"

namespace {

namespace fs = std::filesystem;

struct Input {
    std::string path;
    std::vector<std::uint8_t> block;  // the file's first PELLUX_MAX_BLOCK bytes
    std::int32_t fileCode = 0;
    std::uint32_t fileVersion = 0;
    std::int32_t blockCode = 0;
    std::uint32_t blockVersion = 0;
};

enum class Way { kFloor, kPath, kBlock };

const char* WayName(Way way) { return way == Way::kFloor ? "floor" : way == Way::kPath ? "path" : "block"; }

// A reference to the sibling beside the loaded library, for the whole run;
// false when there is none.
bool HoldSibling() {
    Dl_info library{};
    if (dladdr(reinterpret_cast<void*>(&PelluxFile), &library) == 0 || library.dli_fname == nullptr) return false;
    std::error_code error;
    const fs::path sibling = fs::canonical(library.dli_fname, error).parent_path() / "TARVI.DLL";
    if (error || !fs::exists(sibling, error)) return false;
    return dlopen(sibling.c_str(), RTLD_NOW | RTLD_LOCAL) != nullptr;
}

std::vector<Input> Collect(const std::vector<fs::path>& roots) {
    std::vector<Input> inputs;
    for (const fs::path& root : roots) {
        std::error_code error;
        if (!fs::is_directory(root, error)) continue;
        for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::end(it);
             it.increment(error)) {
            if (!it->is_regular_file(error)) continue;
            Input in;
            in.path = it->path().string();
            if (in.path.size() >= PELLUX_MAX_PATH) continue;
            std::ifstream file(it->path(), std::ios::binary);
            in.block.resize(PELLUX_MAX_BLOCK);
            file.read(reinterpret_cast<char*>(in.block.data()), PELLUX_MAX_BLOCK);
            in.block.resize(static_cast<std::size_t>(file.gcount()));
            inputs.push_back(std::move(in));
        }
    }
    return inputs;
}

void Call(const Input& in, Way way, std::int32_t& code, std::uint32_t& version) {
    version = 0;
    if (way == Way::kFloor) {
        std::uint8_t buffer[4096];
        const int fd = open(in.path.c_str(), O_RDONLY | O_CLOEXEC);
        code = fd < 0 ? -1 : static_cast<std::int32_t>(read(fd, buffer, sizeof buffer));
        if (fd >= 0) close(fd);
        return;
    }
    if (way == Way::kPath) {
        code = PelluxFile(in.path.c_str(), 0, &version, nullptr);
    } else {
        code = PelluxBlock(in.block.data(), static_cast<std::int32_t>(in.block.size()), 0, &version);
    }
    if (code <= 0) version = 0;
}

struct Row {
    double callsPerSecond;
    long mismatches;
};

Row Measure(const std::vector<Input>& inputs, Way way, unsigned threads, double seconds) {
    std::atomic<bool> go{false}, stop{false};
    std::atomic<long> calls{0}, wrong{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            long made = 0, bad = 0;
            std::size_t k = t * inputs.size() / threads;
            while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
            while (!stop.load(std::memory_order_relaxed)) {
                const Input& in = inputs[k];
                std::int32_t code = 0;
                std::uint32_t version = 0;
                Call(in, way, code, version);
                const bool same = way == Way::kFloor  ? code >= 0
                                  : way == Way::kPath ? (code == in.fileCode && version == in.fileVersion)
                                                      : (code == in.blockCode && version == in.blockVersion);
                if (!same) ++bad;
                ++made;
                if (++k == inputs.size()) k = 0;
            }
            calls += made;
            wrong += bad;
        });
    }
    const auto start = std::chrono::steady_clock::now();
    go.store(true, std::memory_order_release);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (std::thread& thread : pool) thread.join();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {static_cast<double>(calls.load()) / elapsed, wrong.load()};
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 2.0;
    bool hold = true;
    std::vector<fs::path> roots;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--sibling-per-call") == 0) {
            hold = false;
        } else {
            roots.emplace_back(argv[i]);
        }
    }
    if (roots.empty()) {
        roots = {fs::path(PELLUX_SOURCE_DIR) / "samples"};
        // The build's corpus of real files (PELLUX_CORPUS_DIR); none named, none read.
        if (!std::string(PELLUX_CORPUS_DIR).empty()) roots.push_back(fs::path(PELLUX_CORPUS_DIR) / "files");
    }
    std::vector<Input> inputs = Collect(roots);
    if (inputs.empty()) {
        std::fprintf(stderr, "thread_scaling: no files in the given directories\n");
        return 2;
    }
    const char* sibling = hold ? (HoldSibling() ? "held by the benchmark" : "absent") : "loaded per call";
    std::size_t recognised = 0;
    for (Input& in : inputs) {
        Call(in, Way::kPath, in.fileCode, in.fileVersion);
        Call(in, Way::kBlock, in.blockCode, in.blockVersion);
        if (in.fileCode > 0) ++recognised;
    }
    std::printf("%zu files (%zu recognised by path), sibling %s, %.1f s a row, %u hardware threads\n",
                inputs.size(), recognised, hold ? sibling : "loaded per call", seconds,
                std::thread::hardware_concurrency());
    std::printf("%-8s %8s %14s %8s\n", "call", "threads", "calls/s", "vs 1");
    long mismatches = 0;
    for (const Way way : {Way::kFloor, Way::kPath, Way::kBlock}) {
        double one = 0;
        for (const unsigned threads : {1u, 2u, 4u, 8u}) {
            const Row row = Measure(inputs, way, threads, seconds);
            if (threads == 1) one = row.callsPerSecond;
            std::printf("%-8s %8u %14.0f %7.2fx\n", WayName(way), threads,
                        row.callsPerSecond, row.callsPerSecond / one);
            mismatches += row.mismatches;
        }
    }
    if (mismatches != 0) {
        std::printf("%ld answers differed from the serial answer (or a floor read failed)\n", mismatches);
        return 1;
    }
    return 0;
}
