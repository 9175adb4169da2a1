// SPDX-License-Identifier: BSD-2-Clause
// The training run of a release build (scripts/release_build.sh): takes an
// instrumented library through typical inputs, by block and by path, so that
// the profiles it leaves behind tell the compiler which paths are taken and
// how often. The inputs are the benchmark's shapes, drawn from a seed of
// their own and cut to lengths from a few bytes to 4 KiB, and the files of
// the directories named on the command line; then every string of the
// catalogue is read once.
//
//   pellux_train WORK_DIR [DIR...]
//
// WORK_DIR receives the generated inputs as files and is emptied again.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/inputs.h"
#include "pellux/pellux.h"

namespace {

using plx::bench::Buffer;
using plx::bench::Random;
using plx::bench::WriteFile;

constexpr int kPerShape = 256;
constexpr int kPasses = 4;

std::size_t TrainingLength(Random& random) {
    // Mostly whole headers, as most files are longer than 4 KiB.
    if (random.chance(70)) return plx::bench::kShapeLength;
    return 1 + random.below(plx::bench::kShapeLength);
}

std::vector<Buffer> Generate() {
    Random random(0x7472'6169'6E69'6E67ull);
    std::vector<Buffer> inputs;
    for (int i = 0; i < kPerShape; ++i) {
        inputs.push_back(plx::bench::MakeText(random, TrainingLength(random), i % 2 ? "\n" : "\r\n"));
        inputs.push_back(plx::bench::MakeHtml(random, TrainingLength(random)));
        inputs.push_back(plx::bench::MakeNoise(random, TrainingLength(random)));
        inputs.push_back(plx::bench::MakeCompound(random));
    }
    return inputs;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s WORK_DIR [DIR...]\n", argv[0]);
        return 2;
    }
    const std::string work = argv[1];
    if (mkdir(work.c_str(), 0755) != 0 && errno != EEXIST) {
        std::perror(work.c_str());
        return 1;
    }

    std::vector<Buffer> blocks = Generate();
    std::vector<std::string> paths;
    const auto removeGenerated = [&paths, &work](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) unlink(paths[i].c_str());
        rmdir(work.c_str());
    };
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        paths.push_back(work + "/input-" + std::to_string(i));
        if (!WriteFile(paths.back(), blocks[i])) {
            std::perror(paths.back().c_str());
            removeGenerated(paths.size());
            return 1;
        }
    }
    const std::size_t generatedFiles = paths.size();
    for (int d = 2; d < argc; ++d) {
        for (plx::bench::NamedInput& in : plx::bench::ReadDirectory(argv[d], plx::bench::kShapeLength)) {
            paths.push_back(std::string(argv[d]) + "/" + in.name);
            blocks.push_back(std::move(in.bytes));
        }
    }

    std::int64_t recognised = 0;
    for (int pass = 0; pass < kPasses; ++pass) {
        for (const Buffer& b : blocks) {
            std::uint32_t version = 0;
            recognised += PelluxBlock(b.data(), static_cast<std::int32_t>(b.size()), 0, &version) > 0;
        }
        for (const std::string& path : paths) {
            std::uint32_t version = 0;
            recognised += PelluxFile(path.c_str(), 0, &version, nullptr) > 0;
        }
    }
    // And the catalogue, as a host reads it to name what it found: formats
    // from ID 20 in groups of four, families from 5000 in groups of three,
    // each up to the first group without a name.
    char name[256];
    for (std::uint32_t group = 20; PelluxLoadString(group, name, sizeof name) > 0; group += 4) {
        for (std::uint32_t id = group + 1; id < group + 4; ++id) PelluxLoadString(id, name, sizeof name);
    }
    for (std::uint32_t group = 5000; PelluxLoadString(group, name, sizeof name) > 0; group += 3) {
        for (std::uint32_t id = group + 1; id < group + 3; ++id) PelluxLoadString(id, name, sizeof name);
    }
    std::printf("%zu inputs, %d passes by block and by path, %lld answers above 0\n", blocks.size(), kPasses,
                static_cast<long long>(recognised));

    removeGenerated(generatedFiles);
    return 0;
}
