// SPDX-License-Identifier: BSD-2-Clause
// The cost of identification beside the identifier people use instead and
// beside the cost of reading the file at all.
//
//   pellux_bench [--samples DIR] [--real DIR] [--count N] [--tiny] [benchmark flags]
//   pellux_bench --write-tree DIR N      writes N small files for the tool's tree run
//
// One run measures, over the same inputs: PelluxBlock per input, PelluxFile
// per file (from the page cache), libmagic's magic_buffer and magic_file on
// the same bytes and files, the floor (open, read 4096 bytes, close, no
// identification) and one memchr pass over each input's first 4 KiB. It
// ends with a table of medians (nanoseconds of CPU time per input, over 7
// repetitions unless --benchmark_repetitions says otherwise) and the
// target ratios, each as the ratio of two rows and as the median of passes
// of its two sides taken in turn (PairedRatio), on which the targets are
// judged.
//
// The sets: generated text, HTML, noise and compound files of 4 KiB, the
// files of samples/, the real files of the shared corpus ("real": the first
// 4096 bytes as blocks, the whole files in place for PelluxFile), the real
// files that nothing but the sibling could answer ("unknown") and all of
// them together ("mixed").
//
// The library is measured from a private copy in a directory of its own,
// where no sibling identification library stands beside it: an input that
// nothing recognises then costs the failed attempt to load one. When the
// build tree holds a sibling (TARVI.DLL beside libpellux.so), a second copy
// with the sibling beside it is measured as well, in the rows "+ sibling",
// as the command-line tool uses it: the program holds its own reference to
// the sibling for the whole run, so the library's load and release of it
// for each unrecognised input only count references.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <magic.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "bench/inputs.h"
#include "pellux/pellux.h"

namespace {

using plx::bench::Buffer;
using plx::bench::NamedInput;
using plx::bench::Random;
using plx::bench::WriteFile;

constexpr std::size_t kFloorRead = 4096;
constexpr std::size_t kDefaultCount = 64;
constexpr char kDefaultRepetitions[] = "--benchmark_repetitions=7";
constexpr char kDefaultMinTime[] = "--benchmark_min_time=0.1";
constexpr char kDefaultDisplay[] = "--benchmark_display_aggregates_only=true";

// Targets, as ratios of medians measured in the same run.
constexpr double kBlockOverMagicAtLeast = 200.0;
constexpr double kFileOverFloorAtMost = 1.5;
constexpr double kTextOverMemchrAtMost = 25.0;
constexpr double kSiblingAddsAtMostNs = 5000.0;
constexpr double kFileWithSiblingOverFloorAtMost = 2.5;

struct Input {
    Buffer bytes;
    std::string path;  // the same bytes as a file, or the whole real file
};

struct InputSet {
    std::string name;
    std::vector<Input> inputs;
};

std::vector<InputSet> sets;
magic_t cookie = nullptr;
std::string fileRoot;

// A copy of the library, loaded on its own.
struct Library {
    void* handle = nullptr;
    decltype(&PelluxBlock) block = nullptr;
    decltype(&PelluxFile) file = nullptr;
    std::vector<std::string> copies;  // files to remove at the end
};
Library alone, withSibling;
void* siblingReference = nullptr;  // the program's own hold on the sibling

InputSet& SetNamed(const std::string& name) {
    for (InputSet& s : sets) {
        if (s.name == name) return s;
    }
    sets.push_back({name, {}});
    return sets.back();
}

void BuildSets(const std::string& samplesDir, const std::string& realDir, std::size_t count, bool tiny) {
    Random random(0x5045'4C4C'5558ull);
    for (std::size_t i = 0; i < count; ++i) {
        SetNamed("text").inputs.push_back({plx::bench::MakeText(random, plx::bench::kShapeLength, i % 2 ? "\n" : "\r\n"), {}});
    }
    for (std::size_t i = 0; i < count; ++i) {
        SetNamed("html").inputs.push_back({plx::bench::MakeHtml(random, plx::bench::kShapeLength), {}});
    }
    for (std::size_t i = 0; i < count; ++i) {
        SetNamed("noise").inputs.push_back({plx::bench::MakeNoise(random, plx::bench::kShapeLength), {}});
    }
    for (std::size_t i = 0; i < count; ++i) {
        SetNamed("compound").inputs.push_back({plx::bench::MakeCompound(random), {}});
    }
    std::vector<NamedInput> samples = plx::bench::ReadDirectory(samplesDir, PELLUX_MAX_BLOCK);
    if (samples.size() > count) samples.resize(count);
    InputSet& sampleSet = SetNamed("samples");
    for (NamedInput& s : samples) sampleSet.inputs.push_back({std::move(s.bytes), {}});
    if (sampleSet.inputs.empty()) sets.pop_back();
    InputSet& realSet = SetNamed("real");
    for (NamedInput& r : plx::bench::ReadDirectory(realDir, kFloorRead)) {
        if (tiny && !realSet.inputs.empty()) break;
        realSet.inputs.push_back({std::move(r.bytes), realDir + "/" + r.name});
    }
    if (realSet.inputs.empty()) sets.pop_back();

    InputSet mixed{"mixed", {}};
    for (const InputSet& s : sets) mixed.inputs.insert(mixed.inputs.end(), s.inputs.begin(), s.inputs.end());
    sets.push_back(std::move(mixed));
}

// The real inputs that the library alone does not recognise, as a block or
// as a file: each of them reaches the sibling.
void AddUnknownSet() {
    const InputSet* real = nullptr;
    for (const InputSet& s : sets) {
        if (s.name == "real") real = &s;
    }
    if (real == nullptr) return;
    InputSet unknown{"unknown", {}};
    for (const Input& in : real->inputs) {
        std::uint32_t version = 0;
        if (alone.block(in.bytes.data(), static_cast<std::int32_t>(in.bytes.size()), 0, &version) == 0 &&
            alone.file(in.path.c_str(), 0, &version, nullptr) == 0) {
            unknown.inputs.push_back(in);
        }
    }
    if (unknown.inputs.empty()) return;
    sets.insert(sets.end() - 1, std::move(unknown));  // before mixed, which it adds nothing to
}

// Every generated input also as a file; the mixed set shares the files of
// the others.
bool WriteSetFiles() {
    char pattern[] = "/tmp/pellux-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return false;
    fileRoot = pattern;
    std::map<const std::uint8_t*, std::string> written;
    for (InputSet& s : sets) {
        if (s.name == "mixed" || s.name == "real") continue;
        for (std::size_t i = 0; i < s.inputs.size(); ++i) {
            Input& in = s.inputs[i];
            in.path = fileRoot + "/" + s.name + "-" + std::to_string(i);
            if (!WriteFile(in.path, in.bytes)) return false;
        }
    }
    InputSet& mixed = sets.back();
    std::size_t k = 0;
    for (const InputSet& s : sets) {
        if (s.name == "mixed") continue;
        for (const Input& in : s.inputs) mixed.inputs[k++].path = in.path;
    }
    return true;
}

bool CopyFile(const std::string& from, const std::string& to) {
    Buffer bytes;
    std::FILE* f = std::fopen(from.c_str(), "rb");
    if (f == nullptr) return false;
    char chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(f);
    return WriteFile(to, bytes);
}

// The library copied into dir (with the sibling beside it when one is
// named), then loaded from there.
bool LoadCopy(const std::string& dir, const char* sibling, Library* library) {
    if (mkdir(dir.c_str(), 0755) != 0) return false;
    const std::string path = dir + "/libpellux.so";
    library->copies.push_back(path);
    if (!CopyFile(PELLUX_SHARED_LIBRARY, path)) return false;
    if (sibling != nullptr) {
        library->copies.push_back(dir + "/TARVI.DLL");
        if (!CopyFile(sibling, dir + "/TARVI.DLL")) return false;
    }
    library->copies.push_back(dir);  // removed last
    library->handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library->handle == nullptr) return false;
    library->block = reinterpret_cast<decltype(&PelluxBlock)>(dlsym(library->handle, "PelluxBlock"));
    library->file = reinterpret_cast<decltype(&PelluxFile)>(dlsym(library->handle, "PelluxFile"));
    return library->block != nullptr && library->file != nullptr;
}

void Unload(Library* library) {
    if (library->handle != nullptr) dlclose(library->handle);
    for (const std::string& path : library->copies) {
        if (unlink(path.c_str()) != 0) rmdir(path.c_str());
    }
}

void RemoveSetFiles() {
    if (fileRoot.empty()) return;
    for (const InputSet& s : sets) {
        if (s.name == "mixed" || s.name == "real" || s.name == "unknown") continue;
        for (const Input& in : s.inputs) unlink(in.path.c_str());
    }
    rmdir(fileRoot.c_str());
}

// One input through one method.
using Step = void (*)(const Input&);

template <Library* library>
void BlockStep(const Input& in) {
    std::uint32_t version = 0;
    benchmark::DoNotOptimize(library->block(in.bytes.data(), static_cast<std::int32_t>(in.bytes.size()), 0, &version));
}

template <Library* library>
void FileStep(const Input& in) {
    std::uint32_t version = 0;
    benchmark::DoNotOptimize(library->file(in.path.c_str(), 0, &version, nullptr));
}

void MagicBufferStep(const Input& in) {
    benchmark::DoNotOptimize(magic_buffer(cookie, in.bytes.data(), in.bytes.size()));
}

void MagicFileStep(const Input& in) { benchmark::DoNotOptimize(magic_file(cookie, in.path.c_str())); }

std::uint8_t floorBuffer[kFloorRead];

void FloorStep(const Input& in) {
    const int fd = open(in.path.c_str(), O_RDONLY | O_CLOEXEC);
    benchmark::DoNotOptimize(read(fd, floorBuffer, sizeof floorBuffer));
    close(fd);
    benchmark::ClobberMemory();
}

void MemchrStep(const Input& in) {
    const std::size_t n = in.bytes.size() < plx::bench::kShapeLength ? in.bytes.size() : plx::bench::kShapeLength;
    benchmark::DoNotOptimize(std::memchr(in.bytes.data(), 0, n));
}

// Each iteration takes every input of the set through the step once; the
// counter per_input is the time of an iteration divided by the number of
// inputs.
template <Step step>
void Cycle(benchmark::State& state, const InputSet* set) {
    for (auto _ : state) {
        for (const Input& in : set->inputs) step(in);
    }
    state.counters["per_input"] = benchmark::Counter(static_cast<double>(set->inputs.size()),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

struct Method {
    const char* key;
    const char* label;
    Step step;
    void (*run)(benchmark::State&, const InputSet*);
    bool needsSibling;
};

template <Step step>
constexpr Method Row(const char* key, const char* label, bool needsSibling = false) {
    return {key, label, step, Cycle<step>, needsSibling};
}

constexpr Method Methods[] = {
    Row<BlockStep<&alone>>("block", "PelluxBlock"),
    Row<BlockStep<&withSibling>>("block_sibling", "  + sibling", true),
    Row<MagicBufferStep>("magic_buffer", "magic_buffer"),
    Row<FileStep<&alone>>("file", "PelluxFile"),
    Row<FileStep<&withSibling>>("file_sibling", "  + sibling", true),
    Row<MagicFileStep>("magic_file", "magic_file"),
    Row<FloorStep>("floor", "open-read-close"),
    Row<MemchrStep>("memchr", "memchr 4 KiB"),
};

// Keeps the console output and collects each benchmark's median (or its
// only run, without repetitions).
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto perInput = run.counters.find("per_input");
            if (perInput == run.counters.end() || run.error_occurred) continue;
            const double ns = perInput->second.value * 1e9;
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") medians_[name] = ns;
            } else if (run.run_type == Run::RT_Iteration && run.repetitions <= 1) {
                medians_[name] = ns;
            }
        }
    }
    double median(const std::string& name) const {
        const auto it = medians_.find(name);
        return it == medians_.end() ? -1.0 : it->second;
    }

private:
    std::map<std::string, double> medians_;
};

// The ratios' two sides are also measured in passes taken in turn (see
// PairedRatio for the order), and each ratio is the median of the rounds'
// ratios. The rows of the table are measured seconds apart, and on a shared
// machine the host's load swings within seconds: a single row can move by
// half for that alone. Passes a few milliseconds apart see the same load.
// The targets are judged on the paired ratios.
struct Spread {
    double median = -1;
    double low = -1;   // first quartile
    double high = -1;  // third quartile
};

double ThreadNanos() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Nanoseconds of CPU time per input over repeat passes of the set.
double PassNanos(Step step, const InputSet& set, int repeat) {
    const double start = ThreadNanos();
    for (int r = 0; r < repeat; ++r) {
        for (const Input& in : set.inputs) step(in);
    }
    return (ThreadNanos() - start) / (static_cast<double>(repeat) * static_cast<double>(set.inputs.size()));
}

// Each side repeats its pass until it lasts about a millisecond (judged by
// its row's median), and the rounds take about a second in all. A round
// takes the passes in the order numerator, denominator, denominator,
// numerator: each side has one pass behind the other side's (its code and
// data gone cold from the caches and the branch predictor) and one behind
// its own, so neither side's figure depends on which went first. (Rounds of
// two passes in alternating order do not cancel this: a median over them
// falls among the rounds of whichever order came once more often.)
// difference takes the rounds' differences (numerator - denominator, ns per
// input) instead of their ratios.
Spread PairedRatio(Step numerator, double numeratorRow, Step denominator, double denominatorRow,
                   const InputSet& set, bool difference = false) {
    if (numeratorRow <= 0 || denominatorRow <= 0) return {};
    const double inputs = static_cast<double>(set.inputs.size());
    const auto repeatFor = [&](double row) {
        return static_cast<int>(std::clamp(1e6 / (row * inputs), 1.0, 10000.0));
    };
    const int repeatNumerator = repeatFor(numeratorRow);
    const int repeatDenominator = repeatFor(denominatorRow);
    const double roundNanos =
        2 * inputs * (numeratorRow * repeatNumerator + denominatorRow * repeatDenominator);
    const int rounds = static_cast<int>(std::clamp(1e9 / roundNanos, 11.0, 201.0)) | 1;
    std::vector<double> ratios;
    for (int k = 0; k < rounds; ++k) {
        double top = PassNanos(numerator, set, repeatNumerator);
        double bottom = PassNanos(denominator, set, repeatDenominator);
        bottom = (bottom + PassNanos(denominator, set, repeatDenominator)) / 2;
        top = (top + PassNanos(numerator, set, repeatNumerator)) / 2;
        if (difference) {
            ratios.push_back(top - bottom);
        } else if (bottom > 0) {
            ratios.push_back(top / bottom);
        }
    }
    if (ratios.empty()) return {};
    std::sort(ratios.begin(), ratios.end());
    const std::size_t n = ratios.size();
    return {ratios[n / 2], ratios[n / 4], ratios[(3 * n) / 4]};
}

const InputSet* SetByName(const std::string& name) {
    for (const InputSet& s : sets) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

const Method& MethodByKey(const char* key) {
    for (const Method& m : Methods) {
        if (std::strcmp(m.key, key) == 0) return m;
    }
    return Methods[0];
}

// One ratio (or with difference, the difference in ns per input): of the
// rows' medians, and of the paired passes over the set, with the target
// judged on the latter. Without met the line is for information.
void PrintRatio(const MedianReporter& medians, const char* what, const char* numeratorKey,
                const char* denominatorKey, const char* setName, const char* target, bool (*met)(double),
                bool tiny, bool difference = false) {
    const InputSet* set = SetByName(setName);
    const double top = medians.median(std::string(numeratorKey) + "/" + setName);
    const double bottom = medians.median(std::string(denominatorKey) + "/" + setName);
    if (set == nullptr || top < 0 || bottom <= 0) {
        std::printf("  %-48s  not measured\n", what);
        return;
    }
    const double rows = difference ? top - bottom : top / bottom;
    if (tiny) {  // one input a set: nothing to judge
        std::printf("  %-48s %9.2f %9s  %-20s  %s\n", what, rows, "-", "", target);
        return;
    }
    const Spread paired = PairedRatio(MethodByKey(numeratorKey).step, top, MethodByKey(denominatorKey).step,
                                      bottom, *set, difference);
    const bool measured = difference || paired.median > 0;
    const char* verdict = met == nullptr ? "" : measured && met(paired.median) ? "met" : "NOT MET";
    std::printf("  %-48s %9.2f %9.2f  %8.2f to %-8.2f  %-7s %s\n", what, rows, paired.median, paired.low,
                paired.high, target, verdict);
}

void PrintTable(const MedianReporter& medians, bool tiny) {
    std::printf("\nMedian ns per input (%zu inputs in the mixed set)\n", sets.back().inputs.size());
    std::printf("%-18s", "");
    for (const InputSet& s : sets) std::printf(" %10s", s.name.c_str());
    std::printf("\n");
    for (const Method& m : Methods) {
        if (m.needsSibling && withSibling.handle == nullptr) continue;
        std::printf("%-18s", m.label);
        for (const InputSet& s : sets) {
            const double t = medians.median(std::string(m.key) + "/" + s.name);
            if (t < 0) {
                std::printf(" %10s", "-");
            } else {
                std::printf(" %10.0f", t);
            }
        }
        std::printf("\n");
    }
    std::printf("\nRatios (same run)%41s %9s  %-20s  %s\n", "rows", "paired", "paired quartiles", "target");
    PrintRatio(medians, "magic_buffer / PelluxBlock, real files", "magic_buffer", "block", "real", ">= 200",
               [](double r) { return r >= kBlockOverMagicAtLeast; }, tiny);
    PrintRatio(medians, "PelluxFile / open-read-close floor, real files", "file", "floor", "real", "<= 1.5",
               [](double r) { return r <= kFileOverFloorAtMost; }, tiny);
    PrintRatio(medians, "PelluxBlock text / memchr over 4 KiB text", "block", "memchr", "text", "<= 25",
               [](double r) { return r <= kTextOverMemchrAtMost; }, tiny);
    PrintRatio(medians, "magic_buffer / PelluxBlock, mixed set", "magic_buffer", "block", "mixed", "", nullptr, tiny);
    PrintRatio(medians, "PelluxFile / open-read-close floor, mixed", "file", "floor", "mixed", "", nullptr, tiny);
    if (withSibling.handle == nullptr) return;
    std::printf("With the sibling library beside it, held by the program\n");
    PrintRatio(medians, "ns the sibling adds per unknown block", "block_sibling", "block", "unknown", "<= 5000",
               [](double d) { return d <= kSiblingAddsAtMostNs; }, tiny, true);
    PrintRatio(medians, "ns the sibling adds per unknown file", "file_sibling", "file", "unknown", "<= 5000",
               [](double d) { return d <= kSiblingAddsAtMostNs; }, tiny, true);
    PrintRatio(medians, "PelluxFile / open-read-close floor, real files", "file_sibling", "floor", "real", "<= 2.5",
               [](double r) { return r <= kFileWithSiblingOverFloorAtMost; }, tiny);
    PrintRatio(medians, "magic_buffer / PelluxBlock, real files", "magic_buffer", "block_sibling", "real", "",
               nullptr, tiny);
}

// N small files in folders of 100: the generated shapes cut to between 64
// bytes and 4 KiB, compound files whole, and the samples.
int WriteTree(const std::string& dir, std::size_t count, const std::string& samplesDir) {
    Random random(0x7472'6565ull);
    const std::vector<NamedInput> samples = plx::bench::ReadDirectory(samplesDir, PELLUX_MAX_BLOCK);
    mkdir(dir.c_str(), 0755);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string folder = dir + "/d" + std::to_string(i / 100);
        if (i % 100 == 0) mkdir(folder.c_str(), 0755);
        const std::size_t length = 64 + random.below(plx::bench::kShapeLength - 64 + 1);
        Buffer bytes;
        switch (i % 5) {
            case 0: bytes = plx::bench::MakeText(random, length, i % 2 ? "\n" : "\r\n"); break;
            case 1: bytes = plx::bench::MakeHtml(random, length); break;
            case 2: bytes = plx::bench::MakeNoise(random, length); break;
            case 3: bytes = plx::bench::MakeCompound(random); break;
            default:
                if (samples.empty()) {
                    bytes = plx::bench::MakeText(random, length);
                } else {
                    bytes = samples[random.below(static_cast<std::uint32_t>(samples.size()))].bytes;
                }
        }
        if (!WriteFile(folder + "/f" + std::to_string(i), bytes)) {
            std::fprintf(stderr, "pellux_bench: cannot write under %s\n", dir.c_str());
            return 1;
        }
    }
    return 0;
}

bool HasFlag(const std::vector<char*>& args, const char* prefix) {
    for (const char* a : args) {
        if (std::strncmp(a, prefix, std::strlen(prefix)) == 0) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::string samplesDir = PELLUX_SOURCE_DIR "/samples";
    // The build's corpus of real files (PELLUX_CORPUS_DIR); none named, none read.
    std::string realDir = std::string(PELLUX_CORPUS_DIR).empty() ? std::string() : PELLUX_CORPUS_DIR "/files";
    std::size_t count = kDefaultCount;
    bool tiny = false;
    std::vector<char*> args{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--samples" && i + 1 < argc) {
            samplesDir = argv[++i];
        } else if (a == "--real" && i + 1 < argc) {
            realDir = argv[++i];
        } else if (a == "--count" && i + 1 < argc) {
            count = std::strtoul(argv[++i], nullptr, 10);
            if (count == 0) count = 1;
        } else if (a == "--tiny") {
            tiny = true;
        } else if (a == "--write-tree" && i + 2 < argc) {
            const std::string dir = argv[i + 1];
            return WriteTree(dir, std::strtoul(argv[i + 2], nullptr, 10), samplesDir);
        } else {
            args.push_back(argv[i]);
        }
    }
    // One input of each shape, one short run of each benchmark: proves that
    // everything builds and runs, measures nothing.
    static char tinyMinTime[] = "--benchmark_min_time=0.001";
    static char oneRepetition[] = "--benchmark_repetitions=1";
    static char repetitions[sizeof kDefaultRepetitions];
    static char minTime[sizeof kDefaultMinTime];
    static char display[sizeof kDefaultDisplay];
    std::memcpy(repetitions, kDefaultRepetitions, sizeof repetitions);
    std::memcpy(minTime, kDefaultMinTime, sizeof minTime);
    std::memcpy(display, kDefaultDisplay, sizeof display);
    if (tiny) {
        count = 1;
        args.push_back(tinyMinTime);
        args.push_back(oneRepetition);
    } else {
        if (!HasFlag(args, "--benchmark_repetitions")) args.push_back(repetitions);
        if (!HasFlag(args, "--benchmark_min_time")) args.push_back(minTime);
        if (!HasFlag(args, "--benchmark_display_aggregates_only")) args.push_back(display);
    }
    int benchArgc = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&benchArgc, args.data());
    if (benchmark::ReportUnrecognizedArguments(benchArgc, args.data())) return 2;

    cookie = magic_open(MAGIC_NONE);
    if (cookie == nullptr || magic_load(cookie, nullptr) != 0) {
        std::fprintf(stderr, "pellux_bench: cannot load the magic database\n");
        return 1;
    }
    BuildSets(samplesDir, realDir, count, tiny);
    if (!WriteSetFiles()) {
        std::fprintf(stderr, "pellux_bench: cannot write the input files under /tmp\n");
        RemoveSetFiles();
        return 1;
    }
    const std::string sibling = std::string(PELLUX_SHARED_LIBRARY_DIR) + "/TARVI.DLL";
    const bool haveSibling = access(sibling.c_str(), R_OK) == 0;
    if (!LoadCopy(fileRoot + "/alone", nullptr, &alone) ||
        (haveSibling && !LoadCopy(fileRoot + "/sibling", sibling.c_str(), &withSibling))) {
        std::fprintf(stderr, "pellux_bench: cannot load a copy of %s: %s\n", PELLUX_SHARED_LIBRARY, dlerror());
        Unload(&alone);
        Unload(&withSibling);
        RemoveSetFiles();
        return 1;
    }
    if (haveSibling) {
        // As the tool does: one reference to the sibling for the whole run.
        siblingReference = dlopen((fileRoot + "/sibling/TARVI.DLL").c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    AddUnknownSet();
    for (const Method& m : Methods) {
        if (m.needsSibling && !haveSibling) continue;
        for (const InputSet& s : sets) {
            if (std::strcmp(m.key, "memchr") == 0 && s.name != "text") continue;
            // CPU time (the kernel's share included): the machine may be
            // shared, and time spent preempted is nobody's cost.
            benchmark::RegisterBenchmark((std::string(m.key) + "/" + s.name).c_str(), m.run, &s)
                ->Unit(benchmark::kNanosecond);
        }
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintTable(reporter, tiny);
    benchmark::Shutdown();
    if (siblingReference != nullptr) dlclose(siblingReference);
    Unload(&alone);
    Unload(&withSibling);
    RemoveSetFiles();
    magic_close(cookie);
    return 0;
}
