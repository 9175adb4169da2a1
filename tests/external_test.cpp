// SPDX-License-Identifier: BSD-2-Clause
// The last resort: the identifier map, and the sibling library loaded for
// real from beside the library, driven by the bytes it is lent (see
// tests/sibling/test_sibling.cpp for its little command language).
#include <dlfcn.h>
#include <malloc.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "external/external.h"
#include "platform/sanitizers.h"
#include "support/compound_builder.h"
#include "support/memory_file.h"
#include "support/recognise.h"
#include "support/temp_file.h"

namespace plx::test {
namespace {

namespace fs = std::filesystem;

TEST(IdentifierMap, StoredOrderKeeps32766Last) {
    if (identifierMapSorted != 0) GTEST_SKIP() << "the map was sorted by an earlier lookup";
    EXPECT_EQ(IdentifierMap[0].identifier, 1000);
    EXPECT_EQ(IdentifierMap[kIdentifierMapRows - 1].identifier, 32766);
    EXPECT_EQ(IdentifierMap[kIdentifierMapRows - 2].identifier, 32767);
    int ambiguous = 0, unrecognised = 0;
    for (const IdentifierRow& row : IdentifierMap) {
        ambiguous += row.identifier == 32767;
        unrecognised += row.formatCode == 0;
    }
    EXPECT_EQ(ambiguous, 37);
    EXPECT_EQ(unrecognised, 31);
}

TEST(IdentifierMap, MapsIdentifiers) {
    const struct {
        std::int32_t identifier, code;
        std::uint32_t version;
    } cases[] = {
        {1000, 5, 1}, {1002, 4, 3}, {1117, 389, 8}, {1067, 4, 6}, {1421, 20, 3},
        {4005, 0, 0},     // mapped to "not recognised"
        {2000, 0, 0},     // not in the map
        {32766, 0, 0},    // stored last, found after the sort
        {32767, 23, 1},   // the one answer for the ambiguous identifier
        {65535, 0, 0},
    };
    for (const auto& c : cases) {
        std::int32_t code = -7;
        std::uint32_t version = 99;
        MapIdentifier(c.identifier, &code, &version);
        EXPECT_EQ(code, c.code) << c.identifier;
        EXPECT_EQ(version, c.version) << c.identifier;
    }
    EXPECT_EQ(identifierMapSorted, 1);
    for (std::size_t i = 1; i < kIdentifierMapRows; ++i) {
        ASSERT_LE(IdentifierMap[i - 1].identifier, IdentifierMap[i].identifier) << i;
    }
}

TEST(IdentifierMap, ComparesTheIdentifierOnly) {
    EXPECT_EQ(CompareIdentifierRows({1, 9, 9}, {2, 0, 0}), -1);
    EXPECT_EQ(CompareIdentifierRows({2, 0, 0}, {1, 9, 9}), 1);
    EXPECT_EQ(CompareIdentifierRows({5, 1, 2}, {5, 3, 4}), 0);
    EXPECT_EQ(CompareIdentifierRows({-1, 0, 0}, {1, 0, 0}), -1);
}

// The stream procedures over a window of their own, for what no well-behaved
// input or sibling shows.
namespace handmade {
std::int32_t seekAnswer = 0, seekOffset = 0, seekOrigin = 0, seekCalls = 0;
std::int32_t FakeSeek(std::int32_t offset, std::int32_t origin) {
    ++seekCalls;
    seekOffset = offset;
    seekOrigin = origin;
    return seekAnswer;
}
// Answers readAnswer to the first ten reads, then 0: an input that would
// otherwise never end.
std::int32_t readAnswer = 0, readCalls = 0;
std::int32_t FakeRead(void* buffer, std::int32_t count) {
    std::memset(buffer, 0xAB, static_cast<std::size_t>(count));
    return ++readCalls <= 10 ? readAnswer : 0;
}
}  // namespace handmade

struct HandMadeStream {
    explicit HandMadeStream(std::int32_t length) : window(static_cast<std::size_t>(length), 0x11) {
        stream.window = window.data();
        stream.capacity = stream.windowLen = length;
        stream.inputSeek = handmade::FakeSeek;
        stream.inputRead = handmade::FakeRead;
        handmade::seekCalls = 0;
        handmade::readCalls = 0;
    }
    std::vector<std::uint8_t> window;
    LentStream stream{};
};

TEST(LentStream, OnlyMinusOneFromTheInputsSeekIsAFailure) {
    for (const std::int32_t answer : {-2, INT32_MIN, 0, 70000}) {
        HandMadeStream s(16);
        s.stream.windowPos = 3;
        handmade::seekAnswer = answer;
        EXPECT_EQ(LentStreamSeek(&s.stream, 0, 100), 0) << answer;
        EXPECT_EQ(s.stream.windowOffset, answer);
        EXPECT_EQ(s.stream.windowLen, 0);
        EXPECT_EQ(s.stream.windowPos, 0);
    }
    HandMadeStream s(16);
    s.stream.windowPos = 3;
    handmade::seekAnswer = -1;
    EXPECT_EQ(LentStreamSeek(&s.stream, 0, 100), -1);
    EXPECT_EQ(s.stream.windowLen, 16);  // the window stands
    EXPECT_EQ(s.stream.windowPos, 3);
}

TEST(LentStream, OtherOriginsAreTestedAgainstTheWindowAndPassedOn) {
    HandMadeStream s(16);
    EXPECT_EQ(LentStreamSeek(&s.stream, 0x10003, 5), 0);  // inside the window: no input call
    EXPECT_EQ(s.stream.windowPos, 5);
    EXPECT_EQ(handmade::seekCalls, 0);
    handmade::seekAnswer = 0;
    EXPECT_EQ(LentStreamSeek(&s.stream, 3, 100), 0);
    EXPECT_EQ(handmade::seekCalls, 1);
    EXPECT_EQ(handmade::seekOffset, 100);
    EXPECT_EQ(handmade::seekOrigin, 3);
}

TEST(LentStream, NullPointersFromTheSibling) {
    HandMadeStream s(16);
    std::uint8_t out[8] = {};
    EXPECT_EQ(LentStreamRead(&s.stream, out, 4, nullptr), 0);  // no count to write, the bytes still arrive
    EXPECT_EQ(out[3], 0x11);
    EXPECT_EQ(s.stream.windowPos, 4);
    std::int32_t delivered = -1;
    EXPECT_EQ(LentStreamRead(&s.stream, nullptr, 4, &delivered), 0);  // nowhere to put them: nothing moves
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(s.stream.windowPos, 4);
    EXPECT_EQ(LentStreamTell(&s.stream, nullptr), -1);
}

TEST(LentStream, ARefillThatClaimsMoreThanTheWindowHoldsFillsTheWindow) {
    HandMadeStream s(16);
    s.stream.windowPos = 16;
    handmade::readAnswer = 1000;
    std::vector<std::uint8_t> out(40, 0);
    std::int32_t delivered = -1, position = -1;
    EXPECT_EQ(LentStreamRead(&s.stream, out.data(), 40, &delivered), -9);
    EXPECT_EQ(delivered, 40);
    EXPECT_EQ(out[39], 0xAB);
    EXPECT_EQ(s.stream.windowLen, 16);
    EXPECT_EQ(LentStreamTell(&s.stream, &position), 0);
    EXPECT_EQ(position, 56);  // three refills of 16, the last one half read
    EXPECT_EQ(handmade::readCalls, 3);
}

TEST(LentStream, ThePositionNeverPassesTheLargestSigned32BitNumber) {
    // The input's seek reported a position just below 2^31; the stream
    // ends there, and the input is not read once it has.
    const struct {
        std::int32_t windowOffset;
        std::int32_t result, delivered, refills;
    } cases[] = {
        {INT32_MAX - 16, 0, 6, 0},   // the window reaches the end already
        {INT32_MAX - 20, 0, 10, 1},  // one refill, of the 4 bytes left
        {INT32_MAX, -9, 0, 0},       // an empty window at the end
    };
    for (const auto& c : cases) {
        HandMadeStream s(16);
        s.stream.windowOffset = c.windowOffset;
        s.stream.windowPos = 10;
        if (c.windowOffset == INT32_MAX) s.stream.windowLen = s.stream.windowPos = 0;
        handmade::readAnswer = 16;
        std::uint8_t out[40];
        std::int32_t delivered = -1, position = -1;
        EXPECT_EQ(LentStreamRead(&s.stream, out, sizeof out, &delivered), c.result) << c.windowOffset;
        EXPECT_EQ(delivered, c.delivered) << c.windowOffset;
        EXPECT_EQ(handmade::readCalls, c.refills) << c.windowOffset;
        EXPECT_EQ(LentStreamTell(&s.stream, &position), 0);
        EXPECT_EQ(position, INT32_MAX) << c.windowOffset;
    }
}

// The log the test sibling writes, one line per operation.
class Sibling : public ::testing::Test {
protected:
    void SetUp() override {
        logPath_ = fs::temp_directory_path() / ("pellux-sibling-" + std::to_string(getpid()) + ".log");
        fs::remove(logPath_);
        setenv("PELLUX_TEST_SIBLING_LOG", logPath_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("PELLUX_TEST_SIBLING_LOG");
        unsetenv("PELLUX_TEST_SIBLING_COMMAND");
        fs::remove(logPath_);
    }
    std::vector<std::string> Log() {
        std::vector<std::string> lines;
        std::ifstream in(logPath_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        fs::remove(logPath_);
        return lines;
    }
    // The operation lines only: no load, unload or call lines.
    std::vector<std::string> Operations() {
        std::vector<std::string> ops;
        for (const std::string& line : Log()) {
            if (line.rfind("load", 0) != 0 && line.rfind("unload", 0) != 0 && line.rfind("called", 0) != 0) {
                ops.push_back(line);
            }
        }
        return ops;
    }
    fs::path logPath_;
};

// The sum of a file's bytes, as the test sibling logs it for a read.
std::uint32_t ByteSum(const Bytes& bytes, std::size_t from, std::size_t to) {
    std::uint32_t sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += bytes[i];
    return sum;
}

// A command line for the test sibling, followed by 8-bit filler so that
// no recogniser claims the input (too many 8-bit bytes for text).
Bytes Command(const std::string& line, std::size_t length = 256) {
    Bytes b = Bytes().at(0, line + "\n");
    for (std::size_t i = b.size(); i < length; ++i) b.byte(i, static_cast<std::uint8_t>(0x80 + (i * 7) % 0x70));
    return b;
}

TEST_F(Sibling, AnswersAreMappedToFormatCodes) {
    EXPECT_EQ(Identify(Command("SIB answer:1000")), (Result{5, 1}));
    EXPECT_EQ(Identify(Command("SIB answer:1002")), (Result{4, 3}));
    EXPECT_EQ(Identify(Command("SIB answer:4005")), (Result{0, 0}));
    EXPECT_EQ(Identify(Command("SIB answer:2000")), (Result{0, 0}));
    EXPECT_EQ(Identify(Command("SIB answer:32766")), (Result{0, 0}));
    EXPECT_EQ(Identify(Command("SIB answer:0")), (Result{0, 0}));
    const std::vector<std::string> log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[1], "called 13 0 0");  // the question, the zero, and a cleared identifier
}

TEST_F(Sibling, StatusFFFFInTheLow16BitsIsNoAnswer) {
    EXPECT_EQ(Identify(Command("SIB answer:1000 status:0xFFFF")), (Result{0, 0}));
    EXPECT_EQ(Identify(Command("SIB answer:1000 status:0x1FFFF")), (Result{0, 0}));
    EXPECT_EQ(Identify(Command("SIB answer:1000 status:0x10000")), (Result{5, 1}));
    EXPECT_EQ(Identify(Command("not a command")), (Result{0, 0}));
}

TEST_F(Sibling, IsLoadedOnlyForUnrecognisedInputs) {
    EXPECT_EQ(Identify(Bytes("plain text\r\n")), (Result{1, 0}));
    EXPECT_TRUE(Log().empty());
}

// An input with a foreign signature (an ELF header here) is kept from the
// recognisers, not from the sibling: it is asked, and its answer stands.
TEST_F(Sibling, IsAskedForAnInputWithAForeignSignature) {
    const Bytes elf = Bytes("\x7F" "ELF\x02\x01\x01").append("text for the plain-text classifier\r\n");
    EXPECT_EQ(Identify(elf), (Result{0, 0}));
    const std::vector<std::string> log = Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1], "called 13 0 0");

    setenv("PELLUX_TEST_SIBLING_COMMAND", "SIB answer:1000", 1);
    EXPECT_EQ(Identify(elf), (Result{5, 1}));
    EXPECT_EQ(Identify(elf, 1), (Result{5, 1}));
    MemoryFile file(elf);
    std::uint32_t version = kUntouched;
    EXPECT_EQ(PelluxFile("elf", 0, &version, file.procs()), 5);
    EXPECT_EQ(version, 1u);
}

TEST_F(Sibling, IsLoadedFromTheLibraryDirectoryAndTheCurrentDirectoryStays) {
    const fs::path before = fs::current_path();
    EXPECT_EQ(Identify(Command("SIB answer:1000")), (Result{5, 1}));
    EXPECT_EQ(fs::current_path(), before);
    const std::vector<std::string> log = Log();
    ASSERT_GE(log.size(), 2u);
    // Loaded from the library's own directory (the test program's, which
    // holds the library's code) while the current directory stays the host's.
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    EXPECT_EQ(log.front(), "load cwd=" + before.string() + " from=" +
                               (fs::path(self).parent_path() / kSiblingFileName).string());
    EXPECT_EQ(log.back(), "unload cwd=" + before.string());  // released after the call, not kept
}

TEST_F(Sibling, ReadsFromTheWindowNeedNoInput) {
    MemoryFile file(Command("SIB read:100 tell seek:1:-10 tell", 3000));
    std::uint32_t version = kUntouched;
    EXPECT_EQ(PelluxFile("input", 0, &version, file.procs()), 0);
    EXPECT_EQ(version, 0u);
    EXPECT_EQ(file.reads, 1);  // the entry point's own read only
    const std::vector<std::string> ops = Operations();
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[0].substr(0, 18), "read 100 r=0 d=100");
    EXPECT_EQ(ops[1], "tell r=0 p=100");
    EXPECT_EQ(ops[2], "seek 1 -10 r=0");
    EXPECT_EQ(ops[3], "tell r=0 p=90");
}

TEST_F(Sibling, ASeekPastTheWindowRepositionsTheFileAndTheNextReadRefills) {
    MemoryFile commanded(Command("SIB seek:0:5000 tell read:10 tell", 10000));
    std::uint32_t version = kUntouched;
    EXPECT_EQ(PelluxFile("input", 0, &version, commanded.procs()), 0);
    const std::vector<std::string> ops = Operations();
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[0], "seek 0 5000 r=0");
    EXPECT_EQ(ops[1], "tell r=0 p=5000");
    EXPECT_EQ(ops[2].substr(0, 17), "read 10 r=-9 d=10");  // nothing in hand, yet bytes delivered
    EXPECT_EQ(ops[3], "tell r=0 p=5010");
    ASSERT_FALSE(commanded.seekTargets.empty());
    EXPECT_EQ(commanded.seekTargets.back(), 5000);

    // From the current position: the input is asked for the stream's
    // position from the start, not for a move from wherever it stands.
    const Bytes relativeBytes = Command("SIB read:100 seek:1:5000 tell", 10000);
    MemoryFile relative(relativeBytes);
    EXPECT_EQ(PelluxFile("input", 0, &version, relative.procs()), 0);
    EXPECT_EQ(Operations(), (std::vector<std::string>{"read 100 r=0 d=100 sum=" + std::to_string(ByteSum(relativeBytes, 0, 100)),
                                                      "seek 1 5000 r=0", "tell r=0 p=5100"}));
    ASSERT_FALSE(relative.seekTargets.empty());
    EXPECT_EQ(relative.seekTargets.back(), 5100);
}

TEST_F(Sibling, AfterTheCompoundProbeRefillsReadOnJustBehindTheHeader) {
    // The probe read the FAT and directory sectors and found no stream it
    // knows; the input stands behind the directory, the stream counts from
    // the header's end.
    const CompoundFile compound =
        CompoundBuilder().child(0, 1).stream(1, "Other", Bytes("x").padded(6000)).build();
    Bytes contents = compound.bytes;
    for (std::size_t i = 4096; i < contents.size(); ++i) contents.byte(i, static_cast<std::uint8_t>(i * 13));
    MemoryFile file(contents);
    setenv("PELLUX_TEST_SIBLING_COMMAND", "SIB read:100000 tell", 1);
    std::uint32_t version = kUntouched;
    EXPECT_EQ(PelluxFile("compound", 0, &version, file.procs()), 0);
    const std::size_t size = contents.size();
    EXPECT_EQ(Operations(),
              (std::vector<std::string>{"read 100000 r=0 d=" + std::to_string(size) + " sum=" +
                                            std::to_string(ByteSum(contents, 0, size)),
                                        "tell r=0 p=" + std::to_string(size)}));
}

// By path the probe's reads behind the header are positioned reads that
// leave the handle wherever they leave it, and some come from memory; the
// stream still reads on from the header's end, and seeks from the end and
// from its position land where they do through a caller's procedures.
TEST_F(Sibling, AfterTheCompoundProbeByPathTheStreamReadsAndSeeksAsThroughProcedures) {
    // Entry 40 lies in the eleventh directory sector, behind the header; the
    // probe reads it and finds no stream it knows.
    Bytes contents = CompoundBuilder().child(0, 40).stream(40, "Other", Bytes("x").padded(6000)).build().bytes;
    const std::size_t built = contents.size();
    for (std::size_t i = built; i < built + 3000; ++i) contents.byte(i, static_cast<std::uint8_t>(i * 13));
    const std::size_t size = contents.size();
    auto sum = [&](std::size_t from, std::size_t to) { return " sum=" + std::to_string(ByteSum(contents, from, to)); };
    auto at = [](std::size_t p) { return std::to_string(p); };
    setenv("PELLUX_TEST_SIBLING_COMMAND",
           "SIB read:100000 tell seek:2:-100 tell read:50 tell seek:1:-1000 read:10 tell seek:0:4000 read:600 tell",
           1);
    const std::vector<std::string> expected = {
        "read 100000 r=0 d=" + at(size) + sum(0, size),
        "tell r=0 p=" + at(size),
        "seek 2 -100 r=0",
        "tell r=0 p=" + at(size - 100),
        "read 50 r=-9 d=50" + sum(size - 100, size - 50),
        "tell r=0 p=" + at(size - 50),
        "seek 1 -1000 r=0",
        "read 10 r=-9 d=10" + sum(size - 1050, size - 1040),
        "tell r=0 p=" + at(size - 1040),
        "seek 0 4000 r=0",
        "read 600 r=-9 d=600" + sum(4000, 4600),
        "tell r=0 p=4600",
    };
    TempFile onDisk(contents);
    std::uint32_t version = kUntouched;
    EXPECT_EQ(PelluxFile(onDisk.path(), 0, &version, nullptr), 0);
    EXPECT_EQ(Operations(), expected) << "by path";
    MemoryFile file(contents);
    EXPECT_EQ(PelluxFile("compound", 0, &version, file.procs()), 0);
    EXPECT_EQ(Operations(), expected) << "through procedures";
}

TEST_F(Sibling, ABlockCannotBeSoughtOrReadPastItsBytes) {
    EXPECT_EQ(Identify(Command("SIB seek:0:5000 tell seek:2:0 read:10", 300)), (Result{0, 0}));
    EXPECT_EQ(Identify(Command("SIB seek:0:295 read:10 read:10", 300)), (Result{0, 0}));
    const std::vector<std::string> ops = Operations();
    ASSERT_EQ(ops.size(), 7u);
    EXPECT_EQ(ops[0], "seek 0 5000 r=-1");
    EXPECT_EQ(ops[1], "tell r=0 p=0");  // a failed seek leaves the position
    EXPECT_EQ(ops[2], "seek 2 0 r=-1");
    EXPECT_EQ(ops[3].substr(0, 16), "read 10 r=0 d=10");
    EXPECT_EQ(ops[4], "seek 0 295 r=0");
    EXPECT_EQ(ops[5].substr(0, 15), "read 10 r=0 d=5");   // what was left
    EXPECT_EQ(ops[6].substr(0, 16), "read 10 r=-9 d=0");  // nothing left
}

TEST_F(Sibling, TheWindowEndsBeforeItsLengthAndOnlyTheLow16BitsOfTheOriginCount) {
    // A block has nothing beyond its window, so every seek outside it fails.
    EXPECT_EQ(Identify(Command("SIB seek:0:299 tell seek:0:300 tell", 300)), (Result{0, 0}));
    EXPECT_EQ(Identify(Command("SIB read:100 seek:65537:-10 tell seek:65538:0 tell", 300)), (Result{0, 0}));
    const std::vector<std::string> ops = Operations();
    ASSERT_EQ(ops.size(), 9u);
    EXPECT_EQ(ops[0], "seek 0 299 r=0");
    EXPECT_EQ(ops[1], "tell r=0 p=299");
    EXPECT_EQ(ops[2], "seek 0 300 r=-1");  // one past the window's last byte
    EXPECT_EQ(ops[3], "tell r=0 p=299");
    EXPECT_EQ(ops[4].substr(0, 18), "read 100 r=0 d=100");
    EXPECT_EQ(ops[5], "seek 65537 -10 r=0");  // 0x10001: from the current position
    EXPECT_EQ(ops[6], "tell r=0 p=90");
    EXPECT_EQ(ops[7], "seek 65538 0 r=-1");  // 0x10002: from the end, which a block cannot
    EXPECT_EQ(ops[8], "tell r=0 p=90");
}

TEST_F(Sibling, QueriesAndNullStreams) {
    EXPECT_EQ(Identify(Command("SIB query:4 query:5 query:-1 null")), (Result{0, 0}));
    const std::vector<std::string> ops = Operations();
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[0], "query r=-10");
    EXPECT_EQ(ops[1], "query r=-1");
    EXPECT_EQ(ops[2], "query r=-1");
    EXPECT_EQ(ops[3], "null read=0 d=0 seek=-1 tell=-1");
}

TEST_F(Sibling, AHundredMegabyteReadRefillsWithoutRecursing) {
    constexpr std::size_t kSize = 120u << 20;
    const Bytes head = Command("SIB read:100000000 tell", 4096);
    MemoryFile file(kSize, [&head](std::size_t i) { return i < head.size() ? head[i] : static_cast<std::uint8_t>(i); });
    std::uint32_t version = kUntouched;
    EXPECT_EQ(PelluxFile("big", 0, &version, file.procs()), 0);
    const std::vector<std::string> ops = Operations();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].substr(0, 32), "read 100000000 r=0 d=100000000 s");
    EXPECT_EQ(ops[1], "tell r=0 p=100000000");
}

// A copy of the shared library in a directory of its own, with or without
// a TARVI.DLL beside it; when directoryLength is given, the directory's
// full name with its trailing separator is that many characters long.
class LibraryCopy {
public:
    // besides: further files to place beside the library and the sibling.
    explicit LibraryCopy(const char* sibling, std::size_t directoryLength = 0,
                         const std::vector<std::string>& besides = {}) {
        root_ = fs::canonical(fs::temp_directory_path()) /
                ("pellux-copy-" + std::to_string(getpid()) + "-" + std::to_string(++count_));
        dir_ = root_;
        const std::size_t rootLength = root_.string().size() + 1;
        if (directoryLength > rootLength + 1) dir_ = root_ / std::string(directoryLength - rootLength - 1, 'd');
        EXPECT_TRUE(directoryLength == 0 || dir_.string().size() + 1 == directoryLength) << dir_;
        fs::create_directories(dir_);
        fs::copy_file(PELLUX_SHARED_LIBRARY, dir_ / "libpellux.so");
        if (sibling != nullptr) fs::copy_file(sibling, dir_ / "TARVI.DLL");
        for (const std::string& file : besides) fs::copy_file(file, dir_ / fs::path(file).filename());
        handle_ = dlopen((dir_ / "libpellux.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(handle_, nullptr) << dlerror();
        block_ = reinterpret_cast<decltype(&PelluxBlock)>(dlsym(handle_, "PelluxBlock"));
    }
    ~LibraryCopy() {
        if (handle_ != nullptr) dlclose(handle_);
        fs::remove_all(root_);
    }
    const fs::path& directory() const { return dir_; }
    Result Identify(const Bytes& bytes) {
        std::uint32_t version = kUntouched;
        const std::int32_t code = block_(bytes.data(), static_cast<std::int32_t>(bytes.size()), 0, &version);
        return {code, version};
    }

private:
    static inline int count_ = 0;
    fs::path root_;
    fs::path dir_;
    void* handle_ = nullptr;
    decltype(&PelluxBlock) block_ = nullptr;
};

// The library keeps a released header buffer for its next call; a host that
// loads and unloads it again and again must not lose one each time. (The
// address sanitizer's allocator keeps no such block, and has counts of its
// own.)
TEST_F(Sibling, UnloadingTheLibraryReleasesWhatItKept) {
#if defined(PELLUX_HAVE_ASAN)
    GTEST_SKIP() << "the sanitizer build keeps no block";
#else
    const auto inUse = [] { return mallinfo2().uordblks; };
    { LibraryCopy warmUp(nullptr); }
    // Loading and unloading leaves a few hundred bytes of its own each
    // round; a kept header buffer would be 4 KiB.
    constexpr std::size_t kRounds = 20;
    const std::size_t before = inUse();
    for (std::size_t round = 0; round < kRounds; ++round) {
        LibraryCopy copy(nullptr);
        EXPECT_EQ(copy.Identify(Command("SIB answer:1000")), (Result{0, 0}));
    }
    EXPECT_LT(inUse(), before + kRounds * 1024) << "bytes in use before: " << before;
#endif
}

TEST_F(Sibling, WithoutASiblingTheResultIsZero) {
    LibraryCopy alone(nullptr);
    const fs::path before = fs::current_path();
    EXPECT_EQ(alone.Identify(Command("SIB answer:1000")), (Result{0, 0}));
    EXPECT_EQ(fs::current_path(), before);
}

// A sibling found missing is not looked for again for a second; one that
// is there is looked for on every call.
TEST_F(Sibling, AMissingSiblingIsLookedForAgainAfterASecond) {
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const fs::path testSibling = fs::path(self).parent_path() / kSiblingFileName;
    LibraryCopy copy(nullptr);
    const fs::path beside = copy.directory() / kSiblingFileName;
    EXPECT_EQ(copy.Identify(Command("SIB answer:1000")), (Result{0, 0}));
    fs::copy_file(testSibling, beside);
    EXPECT_EQ(copy.Identify(Command("SIB answer:1000")), (Result{0, 0}));  // still taken as missing
    EXPECT_TRUE(Log().empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(copy.Identify(Command("SIB answer:1000")), (Result{5, 1}));
    fs::remove(beside);
    EXPECT_EQ(copy.Identify(Command("SIB answer:1000")), (Result{0, 0}));  // gone: seen at once
    Log();
    fs::copy_file(testSibling, beside);
    EXPECT_EQ(copy.Identify(Command("SIB answer:1000")), (Result{0, 0}));  // and held as missing again
}

TEST_F(Sibling, IsLookedForInADirectoryOfAtMost246Characters) {
    // The sibling's path is at most 255 characters: a directory of 246
    // (separator included) takes "TARVI.DLL", one of 247 is not looked in.
    // The library's own name is longer than the sibling's, so the directory
    // of 246 holds a library whose full name does not fit in 256 bytes.
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string testSibling = (fs::path(self).parent_path() / kSiblingFileName).string();
    const fs::path before = fs::current_path();
    {
        LibraryCopy longest(testSibling.c_str(), 246);
        EXPECT_EQ(longest.Identify(Command("SIB answer:1000")), (Result{5, 1}));
        const std::vector<std::string> log = Log();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), "load cwd=" + before.string() + " from=" +
                                   (longest.directory() / kSiblingFileName).string());
    }
    {
        LibraryCopy tooLong(testSibling.c_str(), 247);
        EXPECT_EQ(tooLong.Identify(Command("SIB answer:1000")), (Result{0, 0}));
        EXPECT_TRUE(Log().empty());  // nothing was loaded
    }
    EXPECT_EQ(fs::current_path(), before);
}

TEST_F(Sibling, ASiblingFindsTheLibrariesItNeedsBesideItself) {
    // The host stands elsewhere (the tests' source directory); the sibling's
    // helper library is found through the sibling's run path alone.
    const fs::path before = fs::current_path();
    {
        LibraryCopy withHelper(PELLUX_DEPENDENT_SIBLING, 0, {PELLUX_SIBLING_HELPER});
        EXPECT_EQ(withHelper.Identify(Command("anything")), (Result{4, 3}));
    }
    {
        LibraryCopy withoutHelper(PELLUX_DEPENDENT_SIBLING);
        EXPECT_EQ(withoutHelper.Identify(Command("anything")), (Result{0, 0}));  // it cannot load
    }
    EXPECT_EQ(fs::current_path(), before);
}

// A host that loads the library by a relative name and then changes
// directory: the sibling is looked for beside the library that was loaded,
// never at the same relative place under the new current directory.
TEST_F(Sibling, ARelativeLoadThenAChangeOfDirectoryFindsNoPlantedSibling) {
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string testSibling = (fs::path(self).parent_path() / kSiblingFileName).string();
    // The directories go, and the current directory comes back, however the
    // case ends.
    struct Restore {
        fs::path before = fs::current_path();
        fs::path root = fs::canonical(fs::temp_directory_path()) / ("pellux-relative-" + std::to_string(getpid()));
        ~Restore() {
            std::error_code ignored;
            fs::current_path(before, ignored);
            fs::remove_all(root, ignored);
        }
    } restore;
    const fs::path &before = restore.before, &root = restore.root;
    struct Case {
        bool ownSibling;  // a sibling beside the library that was loaded
        Result expected;
    };
    for (const Case c : {Case{false, {0, 0}}, Case{true, {5, 1}}}) {
        fs::remove_all(root);
        const fs::path loaded = root / "loaded", elsewhere = root / "elsewhere";
        fs::create_directories(loaded / "lib");
        fs::create_directories(elsewhere / "lib");
        fs::copy_file(PELLUX_SHARED_LIBRARY, loaded / "lib" / "libpellux.so");
        if (c.ownSibling) fs::copy_file(testSibling, loaded / "lib" / kSiblingFileName);
        fs::copy_file(testSibling, elsewhere / "lib" / kSiblingFileName);  // the planted one

        fs::current_path(loaded);
        void* library = dlopen("lib/libpellux.so", RTLD_NOW | RTLD_LOCAL);
        fs::current_path(elsewhere);
        EXPECT_NE(library, nullptr) << dlerror();
        if (library != nullptr) {
            const auto block = reinterpret_cast<decltype(&PelluxBlock)>(dlsym(library, "PelluxBlock"));
            const Bytes unrecognised = Command("SIB answer:1000");
            std::uint32_t version = kUntouched;
            const std::int32_t code = block(unrecognised.data(), static_cast<std::int32_t>(unrecognised.size()), 0, &version);
            EXPECT_EQ((Result{code, version}), c.expected) << "own sibling: " << c.ownSibling;
            const std::vector<std::string> log = Log();
            if (c.ownSibling) {
                const std::string expected =
                    "load cwd=" + elsewhere.string() + " from=" + (loaded / "lib" / kSiblingFileName).string();
                EXPECT_EQ(log.empty() ? "" : log.front(), expected);
            } else {
                EXPECT_TRUE(log.empty()) << log.front();
            }
            dlclose(library);
        }
        fs::current_path(before);
    }
}

// A temporary directory of the host's, removed with what it holds.
struct HostDirectory {
    HostDirectory() {
        char name[] = "/tmp/pellux-host-XXXXXX";
        EXPECT_NE(mkdtemp(name), nullptr);
        path = name;
    }
    ~HostDirectory() {
        std::error_code ignored;
        fs::permissions(path, fs::perms::owner_all, ignored);
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

TEST_F(Sibling, HostThreadsKeepTheirCurrentDirectoryWhileOthersAskTheSibling) {
    unsetenv("PELLUX_TEST_SIBLING_LOG");  // no log: the sibling is only called
    const fs::path before = fs::current_path();
    HostDirectory host;
    std::ofstream(host.path / "mine.txt") << "the host's own file\n";
    fs::current_path(host.path);

    std::atomic<bool> done{false};
    std::atomic<long> looks{0}, moved{0}, failedOpens{0};
    std::thread watcher([&] {
        while (!done.load()) {
            char cwd[4096];
            if (getcwd(cwd, sizeof cwd) == nullptr || host.path != cwd) ++moved;
            std::FILE* f = std::fopen("mine.txt", "r");
            if (f == nullptr) {
                ++failedOpens;
            } else {
                std::fclose(f);
            }
            ++looks;
        }
    });
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    const Bytes unrecognised = Command("SIB answer:1000");
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&] {
            for (int k = 0; k < 300; ++k) {
                if (Identify(unrecognised) != Result{5, 1}) ++wrong;
            }
        });
    }
    for (std::thread& caller : callers) caller.join();
    done = true;
    watcher.join();
    fs::current_path(before);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(looks.load(), 0);
    EXPECT_EQ(moved.load(), 0) << "of " << looks.load() << " looks";
    EXPECT_EQ(failedOpens.load(), 0) << "of " << looks.load() << " relative opens";
}

// A host whose current directory cannot be entered again by the path it
// had (the directory above it renamed while the host stands in it) stays
// where it is: the library never leaves it. The check runs in a child
// process, whose current directory is its own.
TEST_F(Sibling, AHostDirectoryThatCannotBeEnteredAgainIsNoHazard) {
    unsetenv("PELLUX_TEST_SIBLING_LOG");
    HostDirectory host;
    const fs::path outer = host.path / "outer", moved = host.path / "moved";
    const fs::path inner = outer / "inner", innerMoved = moved / "inner";
    fs::create_directories(inner);
    std::ofstream(inner / "here.txt") << "still here\n";
    const Bytes unrecognised = Command("SIB answer:1000");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit status: 0 all well, 1 no answer, 2 directory lost, 3 relative
        // open failed, 4 set-up failed.
        if (chdir(inner.c_str()) != 0 || rename(outer.c_str(), moved.c_str()) != 0) _exit(4);
        if (Identify(unrecognised) != Result{5, 1}) _exit(1);
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) == nullptr || innerMoved != cwd) _exit(2);
        std::FILE* f = std::fopen("here.txt", "r");
        if (f == nullptr) _exit(3);
        std::fclose(f);
        _exit(0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(Sibling, ASiblingWithoutTheEntryPointIsReleased) {
    LibraryCopy withoutEntry(PELLUX_NO_ENTRY_SIBLING);
    EXPECT_EQ(withoutEntry.Identify(Command("SIB answer:1000")), (Result{0, 0}));
    EXPECT_EQ(Log(), (std::vector<std::string>{"load", "unload"}));
}

}  // namespace
}  // namespace plx::test
