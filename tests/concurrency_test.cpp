// SPDX-License-Identifier: BSD-2-Clause
// Calls from many threads at once: the entry points take no lock, and every
// concurrent call answers exactly what the same call answers alone, its
// basis included. Built with ThreadSanitizer (the tsan preset), the same test
// shows that no two calls share any state unguarded, the compound probe's
// buffers and the loads and releases of the sibling library included.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "compound/compound.h"
#include "pellux/pellux.h"
#include "support/compound_builder.h"
#include "support/recognise.h"
#include "support/temp_file.h"

namespace plx::test {
namespace {

// Builds a table of calls from ten inputs, records the answer to each on one thread, and lets
// eight threads draw from the same table at random. An answer is compared with the recorded one at
// the same index. The inputs reach the library as memory blocks, through file callbacks or as
// temporary files, while a fourth kind of call loads strings. The inputs, the table and the
// recorded answers are only read once the threads start. The callbacks share one table of open
// handles, which has its own mutex.
constexpr int kThreads = 8;
constexpr int kCallsPerThread = 1500;

// A FileIoProcs table that many threads may use at once: the path names the
// input ("3" is inputs[3]), and every open gets a handle of its own.
class SharedFiles {
public:
    // Keeps only the pointer and takes no lock, so call it before any thread opens a file; the
    // vector must outlive every use of the table.
    static void Serve(const std::vector<Bytes>* inputs) { inputs_ = inputs; }
    static const FileIoProcs* procs() { return &table_; }

private:
    struct OpenFile {
        const Bytes* bytes;
        std::int64_t position;
    };
    // Handles count up from 1 and are not reused, so two opens of one input keep separate
    // positions.
    static std::int32_t PELLUX_CALL Open(char* path, std::int32_t, std::int32_t) {
        const std::lock_guard<std::mutex> lock(mutex_);
        const std::int32_t handle = next_++;
        open_[handle] = {&(*inputs_)[std::stoul(path)], 0};
        return handle;
    }
    // Returns fewer bytes than asked near the end of the input, and 0 once the position is at or
    // past it.
    static std::int32_t PELLUX_CALL Read(std::int32_t handle, void* buffer, std::int32_t count) {
        const std::lock_guard<std::mutex> lock(mutex_);
        OpenFile& f = open_.at(handle);
        std::int32_t n = 0;
        auto* out = static_cast<std::uint8_t*>(buffer);
        while (n < count && f.position >= 0 && static_cast<std::size_t>(f.position) < f.bytes->size()) {
            out[n++] = (*f.bytes)[static_cast<std::size_t>(f.position++)];
        }
        return n;
    }
    static std::int32_t PELLUX_CALL Close(std::int32_t handle) {
        const std::lock_guard<std::mutex> lock(mutex_);
        open_.erase(handle);
        return 0;
    }
    // Origin 0 counts from the start, 1 from the current position, 2 from the end: offset -100
    // with origin 2 in 600 bytes gives 500. A refused seek returns -1 and leaves the position
    // alone; a target past the end is accepted.
    static std::int32_t PELLUX_CALL Seek(std::int32_t handle, std::int32_t offset, std::int32_t origin) {
        const std::lock_guard<std::mutex> lock(mutex_);
        OpenFile& f = open_.at(handle);
        // Summed in 64 bits, so a large offset plus the position cannot overflow before the range
        // check.
        std::int64_t target = offset;
        if (origin == 1) target += f.position;
        if (origin == 2) target += static_cast<std::int64_t>(f.bytes->size());
        if (origin < 0 || origin > 2 || target < 0 || target > INT32_MAX) return -1;
        f.position = target;
        return static_cast<std::int32_t>(target);
    }

    static inline const std::vector<Bytes>* inputs_ = nullptr;
    // Guards open_ and next_, including the position inside each open file.
    static inline std::mutex mutex_;
    static inline std::map<std::int32_t, OpenFile> open_;
    static inline std::int32_t next_ = 1;
    static inline const FileIoProcs table_{Open, Read, nullptr, Close, Seek};
};

Bytes Stream(const Bytes& start, std::size_t size) { return Bytes().at(0, start).resized(size); }

CompoundFile OneStream(const std::string& name, const Bytes& content) {
    return CompoundBuilder().child(0, 1).stream(1, name, content).build();
}

// The program runs beside the test sibling (tests/sibling/test_sibling.cpp),
// which every unrecognised input reaches: a command line for it, behind
// which 8-bit filler keeps every recogniser off.
Bytes SiblingAnswers(const std::string& command) {
    Bytes b = Bytes().at(0, command + "\n");
    for (std::size_t i = b.size(); i < 256; ++i) b.byte(i, static_cast<std::uint8_t>(0x80 + (i * 7) % 0x70));
    return b;
}

std::vector<Bytes> Inputs() {
    Bytes dosText;
    for (std::size_t i = 0; dosText.size() < 4096; ++i) dosText.append(i % 40 == 39 ? "\r\n" : "a");
    return {
        Bytes("plain text\r\n"),
        Bytes("\xFFWPC").le32(4, 16).at(8, {1, 10, 0, 1}).padded(600),
        Bytes("\x89PNG\r\n\x1A\n").padded(64),
        Bytes("{\\rtf1\\ansi hello}"),
        dosText.resized(4096),
        OneStream("Book", Bytes("x")).bytes,
        OneStream("WordDocument", Stream(Bytes("\xDC\xA5").at(21, {0x01}), 4096)).bytes,
        OneStream("MN0", Stream(Bytes("CHNK"), 300)).bytes,
        OneStream("Other", Bytes("x")).bytes,
        Bytes("\x9A\x9B\x9C\x9D"),
        Bytes("SQLite format 3").padded(100),  // a foreign signature: unrecognised, with a basis
        SiblingAnswers("SIB answer:1000"),
    };
}

enum class Kind { kBlock, kProcs, kPath, kIdentifyPath, kIdentifyBlock, kString };
constexpr std::int32_t kHints[] = {0, 1, 7, 21, 49};

struct Call {
    Kind kind;
    std::size_t input;
    std::int32_t hint;
};

struct Answer {
    std::int32_t code;
    std::uint32_t version;
    std::string text;
    bool operator==(const Answer&) const = default;
};

class Caller {
public:
    Caller() : inputs_(Inputs()) {
        // The table now points into this object, so it must stay in place, and a second Caller
        // would redirect the callbacks to its own inputs.
        SharedFiles::Serve(&inputs_);
        for (const Bytes& b : inputs_) files_.push_back(std::make_unique<TempFile>(b));
    }
    std::size_t inputCount() const { return inputs_.size(); }

    Answer Make(const Call& c) const {
        std::uint32_t version = kUntouched;
        switch (c.kind) {
            case Kind::kBlock: {
                const Bytes& b = inputs_[c.input];
                const std::int32_t code = PelluxBlock(b.data(), static_cast<std::int32_t>(b.size()), c.hint, &version);
                return {code, version, {}};
            }
            case Kind::kProcs: {
                const std::string name = std::to_string(c.input);
                return {PelluxFile(name.c_str(), c.hint, &version, SharedFiles::procs()), version, {}};
            }
            case Kind::kPath:
                return {pellux(files_[c.input]->path(), c.hint, &version), version, {}};
            case Kind::kIdentifyPath:
            case Kind::kIdentifyBlock: {
                PelluxResult r{};
                r.size = sizeof r;
                const Bytes& b = inputs_[c.input];
                const std::int32_t code =
                    c.kind == Kind::kIdentifyPath
                        ? PelluxIdentify(files_[c.input]->path(), nullptr, nullptr, 0, c.hint, &r)
                        : PelluxIdentify(nullptr, nullptr, b.data(), static_cast<std::int32_t>(b.size()), c.hint, &r);
                const std::string basis = std::to_string(r.basis) + "/" + std::to_string(r.evidence) + "/" +
                                          std::to_string(r.position) + "/" + std::to_string(r.sibling) + "/" +
                                          r.basisName + "/" + r.refinement;
                return {code, r.version, basis};
            }
            case Kind::kString: {
                // Display names, then code and version texts, of the catalogue.
                char text[128];
                const std::int32_t n = PelluxLoadString(20 + static_cast<std::uint32_t>(c.input) * 5 +
                                                            static_cast<std::uint32_t>(c.hint),
                                                        text, sizeof text);
                return {n, 0, text};
            }
        }
        return {};
    }

private:
    std::vector<Bytes> inputs_;
    std::vector<std::unique_ptr<TempFile>> files_;
};

TEST(Concurrency, ManyThreadsGetTheAnswersOfSerialCalls) {
    const Caller caller;
    // Every call, made alone first.
    std::vector<Call> calls;
    for (const Kind kind :
         {Kind::kBlock, Kind::kProcs, Kind::kPath, Kind::kIdentifyPath, Kind::kIdentifyBlock, Kind::kString}) {
        for (std::size_t i = 0; i < caller.inputCount(); ++i) {
            for (const std::int32_t hint : kHints) calls.push_back({kind, i, hint});
        }
    }
    std::vector<Answer> serial;
    for (const Call& c : calls) serial.push_back(caller.Make(c));
    // The sibling is there and answers.
    const Answer fromSibling = caller.Make({Kind::kBlock, caller.inputCount() - 1, 0});
    ASSERT_EQ(fromSibling.code, 5);
    ASSERT_EQ(fromSibling.version, 1u);
    for (std::size_t k = 0; k < calls.size(); ++k) ASSERT_EQ(caller.Make(calls[k]), serial[k]) << k;

    // Then all at once, each thread in an order of its own.
    std::atomic<int> wrong{0}, made{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<std::uint32_t>(1234 + t));
            while (!go.load()) std::this_thread::yield();
            for (int k = 0; k < kCallsPerThread; ++k) {
                const std::size_t which = random() % calls.size();
                if (!(caller.Make(calls[which]) == serial[which])) ++wrong;
                ++made;
            }
        });
    }
    go = true;
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(made.load(), kThreads * kCallsPerThread);
    EXPECT_EQ(wrong.load(), 0);
}

// More compound probes at once than there are sets of the probe's large
// buffers: the probes beyond them wait for a set, and every answer is still
// the serial one.
TEST(Concurrency, MoreCompoundProbesThanBufferSets) {
    const Caller caller;
    const std::vector<Call> calls = {{Kind::kPath, 5, 0}, {Kind::kPath, 6, 0}, {Kind::kProcs, 7, 0}};
    std::vector<Answer> serial;
    for (const Call& c : calls) serial.push_back(caller.Make(c));
    ASSERT_EQ(serial[0].code, 21);

    std::atomic<int> wrong{0}, ready{0};
    std::vector<std::thread> threads;
    const int count = kLargeProbeBufferSets + 8;
    for (int t = 0; t < count; ++t) {
        threads.emplace_back([&, t] {
            ++ready;
            while (ready.load() < count) std::this_thread::yield();
            for (int k = 0; k < 40; ++k) {
                const std::size_t which = static_cast<std::size_t>(t + k) % calls.size();
                if (!(caller.Make(calls[which]) == serial[which])) ++wrong;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace plx::test
