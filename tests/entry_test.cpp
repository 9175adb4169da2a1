// The entry points: input acquisition, failure results, the caller's I/O
// procedures, memory blocks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/context.h"
#include "frame/header_guard.h"
#include "pellux/pellux.h"
#include "support/recognise.h"

namespace plx::test {
namespace {

// A temporary file that is removed with the object.
class TempFile {
public:
    explicit TempFile(const Bytes& contents) {
        char name[] = "/tmp/pellux-entry-XXXXXX";
        const int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        path_ = name;
        if (contents.size() > 0) {
            EXPECT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
        }
        close(fd);
    }
    ~TempFile() { std::remove(path_.c_str()); }
    const char* path() const { return path_.c_str(); }

private:
    std::string path_;
};

// Text of CR LF lines; a 7-bit header the plain-text classifier calls ASCII.
Bytes TextLines(std::size_t length) {
    Bytes b;
    for (std::size_t i = 0; b.size() < length; ++i) b.append(i % 40 == 39 ? "\r\n" : "a");
    return b.resized(length);
}

TEST(PelluxFile, ReadsAtMost4096Bytes) {
    // Ten bytes of text: headerLen 10. Ten thousand bytes whose tail would
    // spoil the line-end test: only the first 4096 are seen.
    TempFile small(Bytes("short text"));
    std::uint32_t version = kUntouched;
    EXPECT_EQ(PelluxFile(small.path(), 0, &version, nullptr), 1);
    EXPECT_EQ(version, 0u);
    EXPECT_EQ(recognitionContext.headerLen, 10);

    Bytes big = TextLines(10000).at(100, "\xE9");
    for (std::size_t at = 5000; at < 5100; at += 10) big.at(at, "\n");
    TempFile large(big);
    EXPECT_EQ(PelluxFile(large.path(), 0, &version, nullptr), 1);
    EXPECT_EQ(recognitionContext.headerLen, 4096);
    EXPECT_EQ(pellux(large.path(), 0, &version), 1);
}

TEST(PelluxFile, FailuresLeaveOutVersionAlone) {
    TempFile empty(Bytes{});
    std::uint32_t version = 77;
    EXPECT_EQ(PelluxFile(empty.path(), 0, &version, nullptr), PELLUX_ERR_READ);
    EXPECT_EQ(version, 77u);
    EXPECT_EQ(PelluxFile("/nonexistent/pellux/file", 0, &version, nullptr), PELLUX_ERR_OPEN);
    EXPECT_EQ(pellux("/nonexistent/pellux/file", 0, &version), PELLUX_ERR_OPEN);
    EXPECT_EQ(version, 77u);
    // A directory opens but cannot be read.
    EXPECT_EQ(PelluxFile("/", 0, &version, nullptr), PELLUX_ERR_READ);
    EXPECT_EQ(version, 77u);
}

// FileIoProcs made of counting procedures over an in-memory file.
struct ProcsLog {
    Bytes file;
    std::int32_t openResult = 5;
    std::int32_t readBonus = 0;  // added to what a read reports
    int opens = 0, reads = 0, closes = 0, seeks = 0;
    std::int32_t closedHandle = -99;
    std::string openedPath;
    std::size_t position = 0;
};
ProcsLog* log_ = nullptr;

std::int32_t PELLUX_CALL TestOpen(char* path, std::int32_t a, std::int32_t b) {
    ++log_->opens;
    log_->openedPath = path;
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    return log_->openResult;
}
std::int32_t PELLUX_CALL TestRead(std::int32_t handle, void* buffer, std::int32_t count) {
    ++log_->reads;
    EXPECT_EQ(handle, log_->openResult);
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(count) && log_->position < log_->file.size()) {
        static_cast<std::uint8_t*>(buffer)[n++] = log_->file[log_->position++];
    }
    return static_cast<std::int32_t>(n) + log_->readBonus;
}
std::int32_t PELLUX_CALL TestClose(std::int32_t handle) {
    ++log_->closes;
    log_->closedHandle = handle;
    return 0;
}
std::int32_t PELLUX_CALL TestSeek(std::int32_t, std::int32_t offset, std::int32_t origin) {
    ++log_->seeks;
    if (origin != 0 || offset < 0) return -1;
    log_->position = static_cast<std::size_t>(offset);
    return offset;
}

class Procs : public ::testing::Test {
protected:
    void SetUp() override { log_ = &log; }
    void TearDown() override { log_ = nullptr; }
    ProcsLog log;
    FileIoProcs procs{TestOpen, TestRead, nullptr, TestClose, TestSeek};
};

TEST_F(Procs, HandleZeroIsValid) {
    log.file = Bytes("plain text\r\n");
    log.openResult = 0;
    std::uint32_t version = kUntouched;
    EXPECT_EQ(PelluxFile("any/name", 0, &version, &procs), 1);
    EXPECT_EQ(version, 0u);
    EXPECT_EQ(log.openedPath, "any/name");
    EXPECT_EQ(log.closes, 1);
    EXPECT_EQ(log.closedHandle, 0);
}

TEST_F(Procs, NullOpenGivesMinusOneWithoutARead) {
    procs.open = nullptr;
    std::uint32_t version = 9;
    EXPECT_EQ(PelluxFile("x", 0, &version, &procs), PELLUX_ERR_OPEN);
    EXPECT_EQ(log.reads, 0);
    EXPECT_EQ(log.closes, 0);
    EXPECT_EQ(version, 9u);
}

TEST_F(Procs, OpenFailureIsExactlyMinusOne) {
    log.openResult = -1;
    std::uint32_t version = 9;
    EXPECT_EQ(PelluxFile("x", 0, &version, &procs), PELLUX_ERR_OPEN);
    EXPECT_EQ(log.reads, 0);
    log.openResult = -2;  // any other value is a handle
    log.file = Bytes("text");
    EXPECT_EQ(PelluxFile("x", 0, &version, &procs), 1);
}

TEST_F(Procs, AnEmptyFirstReadClosesOnceAndGivesMinusTwo) {
    std::uint32_t version = 9;
    EXPECT_EQ(PelluxFile("x", 0, &version, &procs), PELLUX_ERR_READ);
    EXPECT_EQ(log.reads, 1);
    EXPECT_EQ(log.closes, 1);
    EXPECT_EQ(log.closedHandle, 5);
    EXPECT_EQ(version, 9u);

    procs.read = nullptr;
    EXPECT_EQ(PelluxFile("x", 0, &version, &procs), PELLUX_ERR_READ);
    EXPECT_EQ(log.closes, 2);
}

TEST_F(Procs, NullCloseLeavesTheInputOpen) {
    procs.close = nullptr;
    log.file = Bytes("text\r\n");
    std::uint32_t version = kUntouched;
    EXPECT_EQ(PelluxFile("x", 0, &version, &procs), 1);
    EXPECT_EQ(PelluxFile("x", 0, &version, &procs), PELLUX_ERR_READ);  // nothing left to read
}

TEST_F(Procs, AReadThatClaimsMoreThanTheBufferIsCutToTheBuffer) {
    log.file = TextLines(4096);
    log.readBonus = 1000;
    std::uint32_t version = kUntouched;
    EXPECT_EQ(PelluxFile("x", 0, &version, &procs), 1);
    EXPECT_EQ(recognitionContext.headerLen, 4096);
}

TEST_F(Procs, PathsMustFitThreeHundredBytesWithTheTerminator) {
    log.file = Bytes("text");
    std::uint32_t version = 9;
    const std::string longest(299, 'p');
    EXPECT_EQ(PelluxFile(longest.c_str(), 0, &version, &procs), 1);
    EXPECT_EQ(log.openedPath, longest);
    for (std::size_t length : {300u, 4000u}) {
        const std::string tooLong(length, 'p');
        log.opens = 0;
        version = 9;
        EXPECT_EQ(PelluxFile(tooLong.c_str(), 0, &version, &procs), PELLUX_ERR_OPEN) << length;
        EXPECT_EQ(log.opens, 0);
        EXPECT_EQ(version, 9u);
        EXPECT_EQ(pellux(tooLong.c_str(), 0, &version), PELLUX_ERR_OPEN);
    }
}

TEST(PelluxBlock, AnEmptyBlockIsExamined) {
    // The classifier calls an empty header ASCII.
    EXPECT_EQ(Identify(Bytes{}), (Result{1, 0}));
    EXPECT_EQ(recognitionContext.headerLen, 0);
}

TEST(PelluxBlock, RecognisersSeeAllOfALongBlock) {
    // 5000 bytes: three lone LFs past byte 4096 mix the line ends, and one
    // 8-bit byte keeps the fallback from calling it ASCII. Cut to 4096 the
    // same bytes are text.
    Bytes block = TextLines(5000).at(100, "\xE9");
    for (std::size_t at : {4500u, 4600u, 4700u}) block.at(at, "\n");
    EXPECT_EQ(Identify(block), (Result{0, 0}));
    EXPECT_EQ(recognitionContext.headerLen, 5000);
    EXPECT_EQ(Identify(Bytes(block).resized(4096)), (Result{1, 0}));
}

TEST(PelluxBlock, LengthsOutsideZeroTo65535) {
    // Longer blocks are cut to their first 65535 bytes; a negative length is
    // an empty block. Neither reads or writes past the buffers.
    std::vector<std::uint8_t> big(70000, 'a');
    std::uint32_t version = kUntouched;
    EXPECT_EQ(PelluxBlock(big.data(), 70000, 0, &version), 1);
    EXPECT_EQ(recognitionContext.headerLen, PELLUX_MAX_BLOCK);
    EXPECT_EQ(PelluxBlock(big.data(), 65536, 0, &version), 1);
    EXPECT_EQ(recognitionContext.headerLen, PELLUX_MAX_BLOCK);
    EXPECT_EQ(PelluxBlock(big.data(), -5, 0, &version), 1);
    EXPECT_EQ(recognitionContext.headerLen, 0);
}

TEST(PelluxBlock, ResultZeroWritesVersionZero) {
    std::uint32_t version = kUntouched;
    const std::uint8_t binary[] = {0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F};
    EXPECT_EQ(PelluxBlock(binary, sizeof binary, 0, &version), 0);
    EXPECT_EQ(version, 0u);
}

TEST(Exports, WepAnswersOne) { EXPECT_EQ(WEP(12345), 1); }

#if defined(PELLUX_HAVE_ASAN)
TEST(HeaderGuard, PoisonsExactlyTheBytesPastTheValidLength) {
    std::vector<std::uint8_t> buffer(64);
    PoisonHeaderTail(buffer.data(), 13, buffer.size());
    EXPECT_FALSE(__asan_address_is_poisoned(buffer.data() + 12));
    EXPECT_TRUE(__asan_address_is_poisoned(buffer.data() + 13));
    EXPECT_TRUE(__asan_address_is_poisoned(buffer.data() + 63));
    UnpoisonHeader(buffer.data(), buffer.size());
    EXPECT_FALSE(__asan_address_is_poisoned(buffer.data() + 63));
}
#endif

}  // namespace
}  // namespace plx::test
