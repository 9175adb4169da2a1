// SPDX-License-Identifier: BSD-2-Clause
// What each recogniser of the probe order costs alone, on each generated
// shape and on the first 4096 bytes of the real files of the shared corpus:
// the place to look when PelluxBlock is slow.
//
//   recogniser_costs [--count N] [--top K] [--only CheckName] [--shape text|html|noise|compound|real]
//                    [--real DIR]
//
// Prints, per shape, the K dearest recognisers in nanoseconds per input
// (the best of several passes) and the sum over all of them.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/inputs.h"
#include "frame/context.h"
#include "frame/dispatch_tables.h"
#include "recognisers/header_summary.h"

namespace {

using plx::bench::Buffer;
using Clock = std::chrono::steady_clock;

constexpr int kPasses = 15;

// The header summary is made once per call and shared by the recognisers
// that ask for it: each recogniser is timed with it made just before, and
// the time of making it alone is taken off.
std::int32_t SummaryAlone() {
    (void)plx::Summary();
    return 0;
}

double NanosWithSummary(plx::Recogniser check, const std::vector<Buffer>& inputs) {
    double best = 1e300;
    for (int pass = 0; pass < kPasses; ++pass) {
        const auto start = Clock::now();
        std::int32_t sink = 0;
        for (const Buffer& in : inputs) {
            plx::recognitionContext.header = const_cast<std::uint8_t*>(in.data());
            plx::recognitionContext.headerLen = static_cast<std::int32_t>(in.size());
            plx::recognitionContext.version = 0;
            plx::recognitionContext.hinted = 0;
            plx::ResetHeaderSummary();
            (void)plx::Summary();
            sink += check();
        }
        const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        if (sink == 0x7FFFFFFF) std::puts("");
        best = std::min(best, ns / static_cast<double>(inputs.size()));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t count = 32;
    std::size_t top = 12;
    std::string only, onlyShape;
    // The build's corpus of real files (PELLUX_CORPUS_DIR); none named, none read.
    std::string realDir = std::string(PELLUX_CORPUS_DIR).empty() ? std::string() : PELLUX_CORPUS_DIR "/files";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--count") count = std::strtoul(argv[i + 1], nullptr, 10);
        if (a == "--top") top = std::strtoul(argv[i + 1], nullptr, 10);
        if (a == "--only") only = argv[i + 1];
        if (a == "--shape") onlyShape = argv[i + 1];
        if (a == "--real") realDir = argv[i + 1];
    }
    plx::bench::Random random(0x636F7374ull);
    struct Shape {
        const char* name;
        std::vector<Buffer> inputs;
    };
    std::vector<Shape> shapes = {{"text", {}}, {"html", {}}, {"noise", {}}, {"compound", {}}, {"real", {}}};
    for (std::size_t i = 0; i < count; ++i) {
        shapes[0].inputs.push_back(plx::bench::MakeText(random, plx::bench::kShapeLength, i % 2 ? "\n" : "\r\n"));
        shapes[1].inputs.push_back(plx::bench::MakeHtml(random, plx::bench::kShapeLength));
        shapes[2].inputs.push_back(plx::bench::MakeNoise(random, plx::bench::kShapeLength));
        Buffer c = plx::bench::MakeCompound(random);
        if (c.size() > plx::bench::kShapeLength) c.resize(plx::bench::kShapeLength);
        shapes[3].inputs.push_back(std::move(c));
    }
    for (plx::bench::NamedInput& in : plx::bench::ReadDirectory(realDir, plx::bench::kShapeLength)) {
        shapes[4].inputs.push_back(std::move(in.bytes));
    }
    for (const Shape& shape : shapes) {
        if (!onlyShape.empty() && onlyShape != shape.name) continue;
        if (shape.inputs.empty()) continue;
        const double summary = NanosWithSummary(SummaryAlone, shape.inputs);
        std::vector<std::pair<double, const char*>> costs = {{summary, "(header summary)"}};
        double total = summary;
        for (const plx::ProbeRow& row : plx::ProbeOrder) {
            if (!only.empty() && only != row.name) continue;
            const double ns = std::max(0.0, NanosWithSummary(row.check, shape.inputs) - summary);
            costs.emplace_back(ns, row.name);
            total += ns;
        }
        std::sort(costs.rbegin(), costs.rend());
        std::printf("%s: %.0f ns per input over all %zu recognisers and the header summary\n", shape.name, total,
                    costs.size() - 1);
        for (std::size_t k = 0; k < top && k < costs.size(); ++k) {
            std::printf("  %10.0f  %s\n", costs[k].first, costs[k].second);
        }
    }
    return 0;
}
