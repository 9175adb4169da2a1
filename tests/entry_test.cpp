// SPDX-License-Identifier: BSD-2-Clause
// The entry points: input acquisition, failure results, the caller's I/O
// procedures, memory blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/context.h"
#include "frame/header_guard.h"
#include "frame/input.h"
#include "pellux/pellux.h"
#include "support/memory_file.h"
#include "support/recognise.h"
#include "support/temp_file.h"

namespace plx::test {
namespace {

// Text of CR LF lines; a 7-bit header the plain-text classifier calls ASCII.
Bytes TextLines(std::size_t length) {
    // Each full line is 39 letters and a CR LF, 41 bytes. The last append can overshoot by one
    // byte, so the result is cut to the exact length: for 40 the cut falls inside the pair and
    // leaves a lone CR.
    Bytes b;
    for (std::size_t i = 0; b.size() < length; ++i) b.append(i % 40 == 39 ? "\r\n" : "a");
    return b.resized(length);
}

// recognitionContext is global and describes the latest call, so headerLen has to be checked
// before the next entry point runs.
TEST(PelluxFile, ReadsAtMost4096Bytes) {
    // Ten bytes of text: headerLen 10. Ten thousand bytes whose tail would
    // spoil the line-end test: only the first 4096 are seen.
    TempFile small(Bytes("short text"));
    std::uint32_t version = kUntouched;
    EXPECT_EQ(PelluxFile(small.path(), 0, &version, nullptr), 1);
    EXPECT_EQ(version, 0u);
    EXPECT_EQ(recognitionContext.headerLen, 10);

    // The 8-bit byte matters: without it the ASCII fallback could answer 1 whatever the line ends
    // are, and the test would pass even if the whole file were read.
    Bytes big = TextLines(10000).at(100, "\xE9");
    for (std::size_t at = 5000; at < 5100; at += 10) big.at(at, "\n");
    TempFile large(big);
    EXPECT_EQ(PelluxFile(large.path(), 0, &version, nullptr), 1);
    EXPECT_EQ(recognitionContext.headerLen, 4096);
    EXPECT_EQ(pellux(large.path(), 0, &version), 1);
}

// Every call here fails, so the one preset value can serve them all: a write by an earlier call
// would still show in a later check.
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

TEST(PelluxFile, TheVersionIndexComesBackBesideACode) {
    TempFile postscript(Bytes("%!PS-Adobe-3.0\r\n%%Title: x\r\n"));
    std::uint32_t version = kUntouched;
    EXPECT_EQ(PelluxFile(postscript.path(), 0, &version, nullptr), 503);
    EXPECT_EQ(version, 1u);
    // Unlike the negative codes, 0 is a completed recognition, so version is written here too.
    TempFile binary(Bytes{0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F});
    version = kUntouched;
    EXPECT_EQ(PelluxFile(binary.path(), 0, &version, nullptr), 0);
    EXPECT_EQ(version, 0u);
}

// The fixture's input is empty, so tests that need contents make a MemoryFile of their own. procs
// is a reference into file's table: setting a member to null changes what the library is handed.
// It must stay declared after file, which it is bound to.
class Procs : public ::testing::Test {
protected:
    MemoryFile file{Bytes{}};
    FileIoProcs& procs = file.table();
};

TEST_F(Procs, HandleZeroIsValid) {
    MemoryFile text(Bytes("plain text\r\n"));
    // Zero would be taken for a failure by a plain truth test on the handle.
    text.handle = 0;
    std::uint32_t version = kUntouched;
    EXPECT_EQ(PelluxFile("any/name", 0, &version, text.procs()), 1);
    EXPECT_EQ(version, 0u);
    EXPECT_EQ(text.openedPath, "any/name");
    EXPECT_EQ(text.openArguments, (std::pair<std::int32_t, std::int32_t>{1, 1}));
    EXPECT_EQ(text.readHandle, 0);
    ASSERT_FALSE(text.readCounts.empty());
    EXPECT_EQ(text.readCounts.front(), 4096);  // the first read asks for the whole buffer
    EXPECT_EQ(text.closes, 1);
    EXPECT_EQ(text.closedHandle, 0);
}

// A read procedure that calls the library again from inside the call that
// called it, as a careless host might, and keeps what those calls answered.
struct NestedCalls {
    static inline PelluxReadProc read = nullptr;
    static inline const char* path = nullptr;
    static inline std::int32_t fileCode = 99, blockCode = 99;
    static inline std::uint32_t version = kUntouched;
    static std::int32_t PELLUX_CALL Read(std::int32_t handle, void* buffer, std::int32_t count) {
        fileCode = PelluxFile(path, 0, &version, nullptr);
        blockCode = PelluxBlock("%!PS-Adobe-3.0\r\n", 16, 0, &version);
        return read(handle, buffer, count);
    }
};

TEST_F(Procs, ACallFromInsideAProcedureIsRefusedAndTheOuterCallKeepsItsAnswer) {
    // The nested inputs are recognisable, so only the refusal keeps them from
    // replacing the outer call's header and input.
    TempFile postscript(Bytes("%!PS-Adobe-3.0\r\n%%Title: x\r\n"));
    MemoryFile text(Bytes("plain text\r\n"));
    FileIoProcs table = *text.procs();
    NestedCalls::read = table.read;
    NestedCalls::path = postscript.path();
    table.read = NestedCalls::Read;
    std::uint32_t version = kUntouched;
    EXPECT_EQ(PelluxFile("any/name", 0, &version, &table), 1);
    EXPECT_EQ(version, 0u);
    EXPECT_EQ(text.closes, 1);
    EXPECT_EQ(NestedCalls::fileCode, PELLUX_ERR_OPEN);
    EXPECT_EQ(NestedCalls::blockCode, PELLUX_ERR_MEMORY);
    EXPECT_EQ(NestedCalls::version, kUntouched);
    // Once the outer call has returned, the same calls are answered again.
    EXPECT_EQ(PelluxFile(postscript.path(), 0, &version, nullptr), 503);
    EXPECT_EQ(PelluxBlock("%!PS-Adobe-3.0\r\n", 16, 0, &version), 503);
}

TEST_F(Procs, NullOpenGivesMinusOneWithoutARead) {
    procs.open = nullptr;
    std::uint32_t version = 9;
    EXPECT_EQ(PelluxFile("x", 0, &version, &procs), PELLUX_ERR_OPEN);
    EXPECT_EQ(file.reads, 0);
    EXPECT_EQ(file.closes, 0);
    EXPECT_EQ(version, 9u);
}

TEST_F(Procs, OpenFailureIsExactlyMinusOne) {
    file.handle = -1;
    std::uint32_t version = 9;
    EXPECT_EQ(PelluxFile("x", 0, &version, &procs), PELLUX_ERR_OPEN);
    EXPECT_EQ(file.reads, 0);
    MemoryFile text(Bytes("text"));
    // A test for negative handles would wrongly reject this one; only -1 means that the open
    // failed.
    text.handle = -2;  // any other value is a handle
    EXPECT_EQ(PelluxFile("x", 0, &version, text.procs()), 1);
}

// The open succeeded, so the failing call still owes the input a close.
TEST_F(Procs, AnEmptyFirstReadClosesOnceAndGivesMinusTwo) {
    std::uint32_t version = 9;
    EXPECT_EQ(PelluxFile("x", 0, &version, &procs), PELLUX_ERR_READ);
    EXPECT_EQ(file.reads, 1);
    EXPECT_EQ(file.closes, 1);
    EXPECT_EQ(file.closedHandle, file.handle);
    EXPECT_EQ(version, 9u);

    // A missing read procedure ends like an empty read. The open has already happened by then, so
    // the close count goes from 1 to 2.
    procs.read = nullptr;
    EXPECT_EQ(PelluxFile("x", 0, &version, &procs), PELLUX_ERR_READ);
    EXPECT_EQ(file.closes, 2);
}

TEST_F(Procs, NullCloseLeavesTheInputOpen) {
    MemoryFile text(Bytes("text\r\n"));
    text.table().close = nullptr;
    std::uint32_t version = kUntouched;
    EXPECT_EQ(PelluxFile("x", 0, &version, text.procs()), 1);
    EXPECT_EQ(text.closes, 0);
}

TEST_F(Procs, AReadThatClaimsMoreThanTheBufferIsCutToTheBuffer) {
    MemoryFile text(TextLines(4096));
    // The read now reports more bytes than the 4096 it was asked for. Taken at its word, headerLen
    // would reach past the end of the buffer.
    text.readBonus = 1000;
    std::uint32_t version = kUntouched;
    EXPECT_EQ(PelluxFile("x", 0, &version, text.procs()), 1);
    EXPECT_EQ(recognitionContext.headerLen, 4096);
}

TEST_F(Procs, PathsMustFitThreeHundredBytesWithTheTerminator) {
    MemoryFile text(Bytes("text"));
    std::uint32_t version = 9;
    // 299 characters and the terminator fill the 300 bytes exactly; 300 characters would need 301.
    const std::string longest(299, 'p');
    EXPECT_EQ(PelluxFile(longest.c_str(), 0, &version, text.procs()), 1);
    EXPECT_EQ(text.openedPath, longest);
    for (std::size_t length : {300u, 4000u}) {
        const std::string tooLong(length, 'p');
        // The accepted path above was opened, so the count starts again; staying at 0 shows that
        // the refusal comes before the open procedure is called.
        text.opens = 0;
        version = 9;
        EXPECT_EQ(PelluxFile(tooLong.c_str(), 0, &version, text.procs()), PELLUX_ERR_OPEN) << length;
        EXPECT_EQ(text.opens, 0);
        EXPECT_EQ(version, 9u);
        EXPECT_EQ(pellux(tooLong.c_str(), 0, &version), PELLUX_ERR_OPEN);
    }
}

// A file call's input record lives in the call's frame and is reached
// through a pointer of the thread's: every way out of a call must leave no
// pointer behind into a frame that has gone.
TEST_F(Procs, NoWayOutOfAFileCallLeavesItsInputRecordBehind) {
    TempFile text(Bytes("plain text\r\n"));
    TempFile empty(Bytes{});
    const std::string tooLong(300, 'p');
    FileIoProcs noOpen = procs;
    noOpen.open = nullptr;
    struct Row {
        const char* why;
        const char* path;
        const FileIoProcs* procs;
        std::int32_t expected;
    };
    const Row rows[] = {
        {"recognised by path", text.path(), nullptr, 1},
        {"no such file", "no/such/file", nullptr, PELLUX_ERR_OPEN},
        {"an empty file", empty.path(), nullptr, PELLUX_ERR_READ},
        {"a path too long", tooLong.c_str(), nullptr, PELLUX_ERR_OPEN},
        {"the caller's table has no open", "x", &noOpen, PELLUX_ERR_OPEN},
        {"the caller's first read gives nothing", "x", &procs, PELLUX_ERR_READ},
    };
    for (const Row& row : rows) {
        std::uint32_t version = 9;
        EXPECT_EQ(PelluxFile(row.path, 0, &version, row.procs), row.expected) << row.why;
        EXPECT_EQ(callInput, nullptr) << row.why;
    }
}

// A call refused from inside a procedure leaves the outer call's record in
// place, so that the outer call's reads go on through it.
struct RecordSeenByANestedCall {
    static inline PelluxReadProc read = nullptr;
    static inline const CallInput* before = nullptr;
    static inline const CallInput* after = nullptr;
    static std::int32_t PELLUX_CALL Read(std::int32_t handle, void* buffer, std::int32_t count) {
        before = callInput;
        std::uint32_t version = 0;
        PelluxFile("any/name", 0, &version, nullptr);
        after = callInput;
        return read(handle, buffer, count);
    }
};

TEST_F(Procs, ARefusedCallLeavesTheOuterCallsInputRecordInPlace) {
    MemoryFile text(Bytes("plain text\r\n"));
    FileIoProcs table = *text.procs();
    RecordSeenByANestedCall::read = table.read;
    table.read = RecordSeenByANestedCall::Read;
    std::uint32_t version = kUntouched;
    EXPECT_EQ(PelluxFile("any/name", 0, &version, &table), 1);
    EXPECT_NE(RecordSeenByANestedCall::before, nullptr);
    EXPECT_EQ(RecordSeenByANestedCall::after, RecordSeenByANestedCall::before);
    EXPECT_EQ(callInput, nullptr);
}

// Here blocks and files differ: an empty file gives PELLUX_ERR_READ, an empty block goes on to the
// classifier.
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
    // The cut drops all three lone LFs and keeps the 8-bit byte at 100, so the tail alone accounts
    // for the different answers.
    EXPECT_EQ(Identify(Bytes(block).resized(4096)), (Result{1, 0}));
}

TEST(PelluxBlock, LengthsOutsideZeroTo65535) {
    // Longer blocks are cut to their first 65535 bytes; a negative length is
    // an empty block. Neither reads or writes past the buffers.
    std::vector<std::uint8_t> big(70000, 'a');
    std::uint32_t version = kUntouched;
    EXPECT_EQ(PelluxBlock(big.data(), 70000, 0, &version), 1);
    EXPECT_EQ(recognitionContext.headerLen, PELLUX_MAX_BLOCK);
    // 65536 is the first length over the limit. Keeping only its low 16 bits would give 0, and
    // 4464 for 70000, so these checks tell a cut to the maximum from a wrapped length.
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
// The address sanitizer tracks memory in groups of 8 bytes, and 13 falls inside the second group:
// bytes 8 to 12 must stay readable while 13 to 15 are poisoned. Checking 12 and 13 pins that
// boundary.
TEST(HeaderGuard, PoisonsExactlyTheBytesPastTheValidLength) {
    std::vector<std::uint8_t> buffer(64);
    PoisonHeaderTail(buffer.data(), 13, buffer.size());
    EXPECT_FALSE(__asan_address_is_poisoned(buffer.data() + 12));
    EXPECT_TRUE(__asan_address_is_poisoned(buffer.data() + 13));
    EXPECT_TRUE(__asan_address_is_poisoned(buffer.data() + 63));
    // Unpoisoning takes the full size, not the valid length, because the poisoned bytes run to the
    // end of the buffer.
    UnpoisonHeader(buffer.data(), buffer.size());
    EXPECT_FALSE(__asan_address_is_poisoned(buffer.data() + 63));
}
#endif

}  // namespace
}  // namespace plx::test
