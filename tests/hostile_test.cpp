// SPDX-License-Identifier: BSD-2-Clause
// Hostile inputs at the entry points: compound files built to hurt a
// reader, paths and blocks at and past their limits, host I/O procedures
// that misbehave, a sibling that abuses the stream it is lent. Each case
// checks its documented result, a loose time bound, and, in a build that
// counts them (PELLUX_COUNT_RESOURCES), that every header buffer and every
// file the call took was given back. The program runs beside the test
// sibling (tests/sibling/test_sibling.cpp), so inputs nothing recognises
// reach it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "frame/header_guard.h"
#include "pellux/pellux.h"
#include "platform/platform.h"
#include "support/compound_builder.h"
#include "support/memory_file.h"
#include "support/recognise.h"
#include "support/sanitizers.h"
#include "support/temp_file.h"

#if defined(PELLUX_HAVE_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

namespace plx::test {
namespace {

namespace fs = std::filesystem;

// Well under what a host would notice; the slowest case here takes a few
// milliseconds under the sanitizers.
constexpr double kTimeBoundMilliseconds = 100;

// ---------------------------------------------------------------------------
// Every hostile call goes through Hostile(): timed, and its resources
// counted.

struct Counts {
    std::int64_t allocations = 0, releases = 0, opens = 0, closes = 0;
};

Counts CurrentCounts() {
#if defined(PELLUX_COUNT_RESOURCES)
    const ResourceCounts c = CountedResources();
    return {c.allocations, c.releases, c.opens, c.closes};
#else
    return {};
#endif
}

void ExpectBalancedSince(const Counts& before) {
    const Counts after = CurrentCounts();
    EXPECT_EQ(after.allocations - before.allocations, after.releases - before.releases) << "header buffers";
    EXPECT_EQ(after.opens - before.opens, after.closes - before.closes) << "files opened by path";
}

template <typename Call>
Result Hostile(Call call) {
    const Counts before = CurrentCounts();
    const auto begin = std::chrono::steady_clock::now();
    const Result result = call();
    const double milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_LT(milliseconds, kTimeBoundMilliseconds);
    ExpectBalancedSince(before);
    return result;
}

Result ByPath(const std::string& path, std::int32_t hint = 0) {
    return Hostile([&] {
        std::uint32_t version = kUntouched;
        const std::int32_t code = PelluxFile(path.c_str(), hint, &version, nullptr);
        return Result{code, version};
    });
}

Result ThroughProcs(MemoryFile& file, const char* path = "hostile", std::int32_t hint = 0) {
    return Hostile([&] {
        std::uint32_t version = kUntouched;
        const std::int32_t code = PelluxFile(path, hint, &version, file.procs());
        return Result{code, version};
    });
}

Result AsBlock(const void* bytes, std::int32_t length) {
    return Hostile([&] {
        std::uint32_t version = kUntouched;
        const std::int32_t code = PelluxBlock(bytes, length, 0, &version);
        return Result{code, version};
    });
}

// A file image through both kinds of file input, which must agree; the
// input is closed once through the procedures.
Result AsFile(const Bytes& image) {
    TempFile onDisk(image);
    const Result byPath = ByPath(onDisk.path());
    MemoryFile file(image);
    const Result byProcs = ThroughProcs(file);
    EXPECT_EQ(byPath, byProcs) << "by path vs through FileIoProcs";
    EXPECT_EQ(file.closes, 1);
    return byPath;
}

// What the recognisers alone say of a file's first bytes: the answer for a
// compound file the probe leaves undecided.
Result RecognisersAlone(const Bytes& image) {
    return Identify(Bytes(image).resized(image.size() < 4096 ? image.size() : 4096));
}

Bytes Stream(const Bytes& start, std::size_t size) { return Bytes().at(0, start).resized(size); }

CompoundFile OneStream(const std::string& name, const Bytes& content) {
    return CompoundBuilder().child(0, 1).stream(1, name, content).build();
}

const Bytes kWpc4 = Bytes("\xFFWPC").at(8, {0x01, 0x0A, 0x02, 0x04});

// ---------------------------------------------------------------------------
// Compound files

TEST(HostileCompound, CyclicChains) {
    // The directory chain comes back to its own sector: 109 recorded
    // sectors, all the same one; the walk finds the name in it.
    CompoundFile directory = OneStream("Book", Bytes("x"));
    directory.link(directory.directorySectors[0], directory.directorySectors[0]);
    EXPECT_EQ(AsFile(directory.bytes), (Result{21, 4}));

    // The mini FAT's chain, and the mini stream's chain, loop on their one
    // sector; a mini sector that links to itself is read again for each of
    // the 4 mini sectors a 200-byte stream asks for.
    CompoundFile mini = OneStream("MN0", Stream(Bytes("CHNK"), 200));
    mini.link(mini.miniFatSectors[0], mini.miniFatSectors[0]);
    mini.link(mini.miniStreamSectors[0], mini.miniStreamSectors[0]);
    mini.miniLink(0, 0);
    EXPECT_EQ(AsFile(mini.bytes), (Result{58, 0}));

    // A mini sector 1000 links down both looping chains: the mini FAT's
    // 7th sector and the mini stream's 125th are the one sector each chain
    // has, and mini sector 1000 lies at offset 0 of the mini stream's
    // sector (1000 * 64 = 125 * 512), where "CHNK" is.
    CompoundFile far = OneStream("MN0", Stream(Bytes("CHNK"), 64));
    far.link(far.miniFatSectors[0], far.miniFatSectors[0]);
    far.link(far.miniStreamSectors[0], far.miniStreamSectors[0]);
    far.entry32(1, kCfbStart, 1000);
    EXPECT_EQ(AsFile(far.bytes), (Result{58, 0}));

    // Sibling ids that lead back to the entry itself: 200 visits, then the
    // recognisers decide.
    CompoundFile tree = CompoundBuilder().child(0, 1).stream(1, "Other", Bytes("a")).siblings(1, 1, 1).build();
    EXPECT_EQ(AsFile(tree.bytes), RecognisersAlone(tree.bytes));
}

TEST(HostileCompound, SectorNumbersNear2To31AndNegative) {
    // A sector's offset, (s + 1) * 512, that no 32-bit seek can name is not
    // sought and nothing is read there; a negative one that fits is sought,
    // the seek fails, and the read goes on from where the input stands. In
    // these files that is the end of the directory sector, just before the
    // mini FAT's sector, or a regular stream's first sector.
    struct Row {
        const char* why;
        std::int32_t sector;
        Result regular;  // the sector of a regular stream
        Result mini;     // the first mini sector of a mini stream and the mini FAT's first sector
    };
    const Row rows[] = {
        {"the largest sector number", 0x7FFFFFFF, {58, 0}, {58, 0}},
        {"one below it", 0x7FFFFFFE, {58, 0}, {58, 0}},
        // The mini FAT's sector is read in place of sector -2, and mini
        // sector -2 ends the stream before anything is read.
        {"end of chain", kCfbEndOfChain, {58, 0}, {39, 1}},
        {"a FAT sector's mark", kCfbFatSectorMark, {58, 0}, {39, 1}},
        {"the most negative but one", -0x7FFFFFFF, {58, 0}, {58, 0}},
        {"the most negative", INT32_MIN, {58, 0}, {58, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // The directory's first sector: nothing can be read there, and
        // the recognisers decide.
        CompoundFile directory = OneStream("Book", Bytes("x"));
        directory.header32(48, row.sector);
        EXPECT_EQ(AsFile(directory.bytes), RecognisersAlone(directory.bytes));
        // Nothing of the stream read: the name's code stands.
        CompoundFile regular = OneStream("MN0", Stream(Bytes("CHNK"), 4096));
        regular.entry32(1, kCfbStart, row.sector);
        EXPECT_EQ(AsFile(regular.bytes), row.regular);
        CompoundFile mini = OneStream("MN0", Stream(Bytes("CHNK"), 64));
        mini.entry32(1, kCfbStart, row.sector);
        mini.header32(60, row.sector);
        EXPECT_EQ(AsFile(mini.bytes), row.mini);
    }
}

// A chain of depth entries below the root, each the left (or right)
// sibling of the one before, all named "Entry" but the one at depth named,
// which is "Book". Storages, so that the file holds no streams.
CompoundFile DeepTree(std::int32_t depth, std::int32_t named, bool rightward) {
    CompoundBuilder b;
    b.child(0, 1);
    for (std::int32_t id = 1; id <= depth; ++id) {
        const std::int32_t next = id < depth ? id + 1 : -1;
        b.storage(id, id == named ? "Book" : "Entry");
        if (rightward) {
            b.siblings(id, -1, next);
        } else {
            b.siblings(id, next, -1);
        }
    }
    return b.build();
}

TEST(HostileCompound, DirectoryTrees10000EntriesDeep) {
    // The walk makes at most 200 visits: the entry at depth 200 is the last
    // one classified, whether the tree leans left or right.
    for (const bool rightward : {false, true}) {
        SCOPED_TRACE(rightward ? "right siblings" : "left siblings");
        const CompoundFile reached = DeepTree(10000, 200, rightward);
        EXPECT_EQ(AsFile(reached.bytes), (Result{21, 4}));
        const CompoundFile beyond = DeepTree(10000, 201, rightward);
        EXPECT_EQ(AsFile(beyond.bytes), RecognisersAlone(beyond.bytes));
        const CompoundFile deepest = DeepTree(10000, 10000, rightward);
        EXPECT_EQ(AsFile(deepest.bytes), RecognisersAlone(deepest.bytes));
    }
}

TEST(HostileCompound, StreamSizesOf2To31AndMore) {
    // Read as signed numbers these sizes are negative: the mini path, with
    // 511 bytes at most and one mini sector more than the whole 64-byte
    // units, so none at all from -64 down; nothing read leaves the name's
    // code, with the version the name gives.
    struct Row {
        std::uint32_t size;
        Result expected;
    };
    const Row rows[] = {
        {0x80000000u, {48, 2}},  // no mini sector read
        {0x80000001u, {48, 2}},
        {0xFFFFFFC0u, {48, 2}},  // -64: no mini sector
        {0xFFFFFFC1u, {48, 4}},  // -63: one mini sector, the WordPerfect 7 prefix
        {0xFFFFFFFFu, {48, 4}},  // -1: one
        {0x7FFFFFFFu, {48, 4}},  // a regular stream's first sector
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        CompoundFile file = OneStream("PerfectOffice_MAIN", Stream(kWpc4, 600));
        file.entry32(1, kCfbSize, static_cast<std::int32_t>(row.size));
        if (row.size == 0x7FFFFFFFu) {
            // The stream's bytes in a regular sector of their own.
            file = OneStream("PerfectOffice_MAIN", Stream(kWpc4, 4096));
            file.entry32(1, kCfbSize, static_cast<std::int32_t>(row.size));
        }
        EXPECT_EQ(AsFile(file.bytes), row.expected);
    }
}

// ---------------------------------------------------------------------------
// Paths and blocks

// A path to file of exactly length characters: its directory padded with
// "./" components.
std::string PaddedPath(const std::string& file, std::size_t length) {
    const fs::path p(file);
    std::string dir = p.parent_path().string() + "/";
    const std::string name = p.filename().string();
    while (dir.size() + name.size() + 2 <= length) dir += "./";
    if (dir.size() + name.size() < length) dir += "/";
    return dir + name;
}

TEST(HostilePaths, At299300And4000Characters) {
    // 299 characters and the terminator fill the path's 300 bytes; longer
    // paths are refused before anything is opened.
    const TempFile text(Bytes("plain text\r\n"));
    struct Row {
        std::size_t length;
        std::int32_t code;
    };
    for (const Row row : {Row{299, 1}, Row{300, PELLUX_ERR_OPEN}, Row{4000, PELLUX_ERR_OPEN}}) {
        SCOPED_TRACE(row.length);
        const std::string path = PaddedPath(text.path(), row.length);
        ASSERT_EQ(path.size(), row.length);
        ASSERT_TRUE(fs::exists(path));
        EXPECT_EQ(ByPath(path).code, row.code);
        const Result viaPellux = Hostile([&] {
            std::uint32_t version = 9;
            return Result{pellux(path.c_str(), 0, &version), version};
        });
        EXPECT_EQ(viaPellux.code, row.code);
        if (row.code < 0) {
            EXPECT_EQ(viaPellux.version, 9u);
        }

        MemoryFile file(Bytes("plain text\r\n"));
        EXPECT_EQ(ThroughProcs(file, path.c_str()).code, row.code);
        EXPECT_EQ(file.opens, row.code < 0 ? 0 : 1);
        if (row.code > 0) {
            EXPECT_EQ(file.openedPath, path);
        }
    }
}

// Text of CR LF lines.
Bytes DosText(std::size_t length) {
    Bytes b;
    for (std::size_t i = 0; b.size() < length; ++i) b.append(i % 40 == 39 ? "\r\n" : "a");
    return b.resized(length);
}

// The same with one 8-bit byte, and three lone LFs from at on: mixed line
// ends, which the plain-text classifier does not call ASCII.
Bytes MixedLineEnds(std::size_t length, std::size_t at) {
    Bytes b = DosText(length).at(100, "\xE9");
    for (std::size_t k = 0; k < 3; ++k) b.at(at + 10 * k, "\n");
    return b;
}

TEST(HostileBlocks, LengthsAtAndPastTheLimits) {
    // 0 bytes is an empty header; all of 65535 bytes are seen, the lone LFs
    // near their end included; from 65536 on only the first 65535 are, so
    // lone LFs behind them change nothing; a negative length is an empty
    // block.
    const Bytes within = MixedLineEnds(65535, 65500);
    const Bytes behind = MixedLineEnds(70000, 65535);
    struct Row {
        const char* why;
        const Bytes& bytes;
        std::int32_t length;
        Result expected;
    };
    const Row rows[] = {
        {"empty", behind, 0, {1, 0}},
        {"65535, mixed line ends within", within, 65535, {0, 0}},
        {"65535, mixed line ends behind", behind, 65535, {1, 0}},
        {"65536", behind, 65536, {1, 0}},
        {"70000", behind, 70000, {1, 0}},
        {"-1", behind, -1, {1, 0}},
        {"the most negative", behind, INT32_MIN, {1, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(AsBlock(row.bytes.data(), row.length), row.expected);
    }
}

// ---------------------------------------------------------------------------
// The host's procedures

// A MemoryFile's procedures, misbehaving after the first read or on every
// seek as a case asks. One is current at a time.
class Misbehaving {
public:
    explicit Misbehaving(MemoryFile& file) : base_(*file.procs()) {
        current_ = this;
        table_ = base_;
        table_.read = Read;
        table_.seek = Seek;
    }
    ~Misbehaving() { current_ = nullptr; }
    const FileIoProcs* procs() const { return &table_; }
    FileIoProcs& table() { return table_; }

    std::optional<std::int32_t> firstRead;   // what the first read answers, delivering nothing
    std::optional<std::int32_t> laterReads;  // what every read after the first answers
    std::int32_t laterReadBonus = 0;         // added to what later reads deliver
    std::optional<std::int32_t> seeks;       // what every seek answers, the position untouched
    std::optional<std::int32_t> seekReport;  // what every seek answers, the position moved

private:
    static std::int32_t PELLUX_CALL Read(std::int32_t h, void* buffer, std::int32_t count) {
        Misbehaving& m = *current_;
        const bool later = m.reads_++ > 0;
        if (!later && m.firstRead) return *m.firstRead;
        if (later && m.laterReads) return *m.laterReads;
        const std::int32_t n = m.base_.read(h, buffer, count);
        return later ? n + m.laterReadBonus : n;
    }
    static std::int32_t PELLUX_CALL Seek(std::int32_t h, std::int32_t offset, std::int32_t origin) {
        Misbehaving& m = *current_;
        if (m.seeks) return *m.seeks;
        const std::int32_t p = m.base_.seek(h, offset, origin);
        return m.seekReport && p != -1 ? *m.seekReport : p;
    }

    FileIoProcs base_;
    FileIoProcs table_;
    int reads_ = 0;
    static inline Misbehaving* current_ = nullptr;
};

Result ThroughProcs(const Misbehaving& procs, const char* path = "hostile") {
    return Hostile([&] {
        std::uint32_t version = kUntouched;
        const std::int32_t code = PelluxFile(path, 0, &version, procs.procs());
        return Result{code, version};
    });
}

TEST(HostileProcs, NullSlots) {
    const CompoundFile book = OneStream("Book", Bytes("x"));
    {
        MemoryFile file(book.bytes);
        Misbehaving procs(file);
        procs.table().open = nullptr;
        EXPECT_EQ(ThroughProcs(procs), (Result{PELLUX_ERR_OPEN, kUntouched}));
        EXPECT_EQ(file.reads, 0);
    }
    {
        MemoryFile file(book.bytes);
        Misbehaving procs(file);
        procs.table().read = nullptr;
        EXPECT_EQ(ThroughProcs(procs), (Result{PELLUX_ERR_READ, kUntouched}));
        EXPECT_EQ(file.closes, 1);
    }
    {
        MemoryFile file(book.bytes);
        Misbehaving procs(file);
        procs.table().close = nullptr;
        EXPECT_EQ(ThroughProcs(procs), (Result{21, 4}));
        EXPECT_EQ(file.closes, 0);  // the library cannot close it
    }
    {
        // No seek procedure: every seek fails, as if the procedure had
        // answered -1, and the probe reads on from where the input stands.
        MemoryFile withoutSeek(book.bytes);
        Misbehaving nullSeek(withoutSeek);
        nullSeek.table().seek = nullptr;
        const Result none = ThroughProcs(nullSeek);
        EXPECT_EQ(withoutSeek.seeks, 0);
        MemoryFile failing(book.bytes);
        Misbehaving failingSeek(failing);
        failingSeek.seeks = -1;
        EXPECT_EQ(ThroughProcs(failingSeek), none);
        EXPECT_EQ(none, RecognisersAlone(book.bytes));
    }
}

TEST(HostileProcs, ReadsThatClaimTooMuchOrTooLittle) {
    const CompoundFile book = OneStream("Book", Bytes("x"));
    {
        // Later reads claim 100 bytes more than they delivered: the probe
        // takes every sector read as whole.
        MemoryFile file(book.bytes);
        Misbehaving procs(file);
        procs.laterReadBonus = 100;
        EXPECT_EQ(ThroughProcs(procs), (Result{21, 4}));
    }
    for (const std::int32_t answer : {0, -1, -5, INT32_MIN}) {
        SCOPED_TRACE(answer);
        // Every read after the first fails: the first directory sector
        // cannot be read whole, the recognisers decide.
        MemoryFile file(book.bytes);
        Misbehaving procs(file);
        procs.laterReads = answer;
        EXPECT_EQ(ThroughProcs(procs), RecognisersAlone(book.bytes));
        EXPECT_EQ(file.closes, 1);
        // A first read that answers that delivered nothing.
        MemoryFile first(book.bytes);
        Misbehaving firstFails(first);
        firstFails.firstRead = answer;
        EXPECT_EQ(ThroughProcs(firstFails), (Result{PELLUX_ERR_READ, kUntouched}));
        EXPECT_EQ(first.closes, 1);
    }
    {
        // A first read that claims the whole buffer but delivered 10 bytes:
        // the header is 4096 bytes whatever they hold; the call answers.
        MemoryFile file(Bytes("plain text"));
        file.readBonus = 4086;
        const Result r = ThroughProcs(file);
        EXPECT_GE(r.code, 0);
        EXPECT_EQ(file.closes, 1);
    }
}

TEST(HostileProcs, SeeksThatFailOrLie) {
    const CompoundFile book = OneStream("Book", Bytes("x"));
    for (const std::int32_t answer : {-1, -2, INT32_MIN, 0, INT32_MAX}) {
        SCOPED_TRACE(answer);
        // The probe ignores what its seeks answer; when they never move,
        // it reads on from the end of the header.
        MemoryFile file(book.bytes);
        Misbehaving procs(file);
        procs.seeks = answer;
        EXPECT_EQ(ThroughProcs(procs), RecognisersAlone(book.bytes));
        // When they move but report something else, it reads what it
        // sought.
        MemoryFile moving(book.bytes);
        Misbehaving lying(moving);
        lying.seekReport = answer;
        EXPECT_EQ(ThroughProcs(lying), (Result{21, 4}));
    }
}

// ---------------------------------------------------------------------------
// Pipes and devices by path: nothing the library opens may hold it up, nor
// anyone else's call.

// A file descriptor closed when it goes out of scope.
struct Descriptor {
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
    int fd;
};

// A call in a child process of its own, waited for at most kWatchdogSeconds
// (a generous bound: a call that returns at all returns in microseconds). A
// child still running then has hung: it is killed, and the case fails, so a
// hang ends as a failure whatever the call is stuck in, and nothing stuck is
// left in the test program. The child hands back what body returned (plain
// data) through a pipe; a child that dies without an answer fails too.
constexpr int kWatchdogSeconds = 30;

template <typename T, typename Body>
std::optional<T> InChild(Body body) {
    static_assert(std::is_trivially_copyable_v<T>);
    int ends[2];
    if (pipe(ends) != 0) {
        ADD_FAILURE() << "no pipe: " << std::strerror(errno);
        return std::nullopt;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        const T answer = body();
        _exit(write(ends[1], &answer, sizeof answer) == static_cast<ssize_t>(sizeof answer) ? 0 : 1);
    }
    close(ends[1]);
    const Descriptor fromChild(ends[0]);
    if (child < 0) {
        ADD_FAILURE() << "no child: " << std::strerror(errno);
        return std::nullopt;
    }
    pollfd ready{fromChild.fd, POLLIN, 0};
    int polled;
    do {
        polled = poll(&ready, 1, kWatchdogSeconds * 1000);
    } while (polled < 0 && errno == EINTR);
    std::optional<T> result;
    T answer;
    if (polled == 0) {
        ADD_FAILURE() << "the call hung";
    } else if (read(fromChild.fd, &answer, sizeof answer) == static_cast<ssize_t>(sizeof answer)) {
        result = answer;
    } else {
        ADD_FAILURE() << "the child ended without an answer";
    }
    kill(child, SIGKILL);  // a child that has answered may still be ending
    waitpid(child, nullptr, 0);
    return result;
}

Result FileByPath(const std::string& path) {
    std::uint32_t version = kUntouched;
    const std::int32_t code = PelluxFile(path.c_str(), 0, &version, nullptr);
    return {code, version};
}

// PelluxFile on path in a watched child, which also checks that the call
// gave back every buffer and file it took.
std::optional<Result> WatchedByPath(const std::string& path) {
    struct Outcome {
        Result result;
        Counts before, after;
    };
    const std::optional<Outcome> outcome = InChild<Outcome>([&] {
        Outcome o{};
        o.before = CurrentCounts();
        o.result = FileByPath(path);
        o.after = CurrentCounts();
        return o;
    });
    if (!outcome.has_value()) return std::nullopt;
    const Counts &before = outcome->before, &after = outcome->after;
    EXPECT_EQ(after.allocations - before.allocations, after.releases - before.releases) << "header buffers";
    EXPECT_EQ(after.opens - before.opens, after.closes - before.closes) << "files opened by path";
    return outcome->result;
}

// A named pipe in a directory of its own.
class Fifo {
public:
    Fifo() {
        char dir[] = "/tmp/pellux-fifo-XXXXXX";
        EXPECT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        path_ = dir_ + "/fifo";
        EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0);
    }
    ~Fifo() {
        unlink(path_.c_str());
        rmdir(dir_.c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string dir_, path_;
};

TEST(HostilePipes, AFifoWithoutAWriterIsAnEmptyRead) {
    const Fifo fifo;
    EXPECT_EQ(WatchedByPath(fifo.path()), (Result{PELLUX_ERR_READ, kUntouched}));
}

TEST(HostilePipes, AWriterThatStallsAfterACompoundHeader) {
    // The writer has sent the header sector of a compound file and sends no
    // more, its end still open: the sectors the probe and the sibling ask
    // for next never come. (A reader of the test's own keeps the pipe open
    // for the writer before the library opens it.)
    const Fifo fifo;
    const Descriptor keep(open(fifo.path().c_str(), O_RDONLY | O_NONBLOCK));
    ASSERT_GE(keep.fd, 0);
    const Descriptor writer(open(fifo.path().c_str(), O_WRONLY | O_NONBLOCK));
    ASSERT_GE(writer.fd, 0);
    const Bytes header = Bytes(OneStream("WordDocument", Stream(Bytes("\xEC\xA5\xC1"), 4096)).bytes).resized(512);
    ASSERT_EQ(write(writer.fd, header.data(), header.size()), 512);
    // The test sibling reads on past the header too.
    setenv("PELLUX_TEST_SIBLING_COMMAND", "SIB read:10000", 1);
    EXPECT_EQ(WatchedByPath(fifo.path()), (Result{0, 0}));
    unsetenv("PELLUX_TEST_SIBLING_COMMAND");
}

TEST(HostilePipes, CharacterDevices) {
    const struct {
        const char* path;
        Result result;
    } cases[] = {
        {"/dev/null", {PELLUX_ERR_READ, kUntouched}},  // nothing to read
        {"/dev/zero", RecognisersAlone(Bytes().resized(4096))},  // zeros without end: the header's answer
        {"/dev/ptmx", {PELLUX_ERR_READ, kUntouched}},  // a new terminal, with nothing to read yet
    };
    std::string unopened;
    for (const auto& c : cases) {
        const Descriptor probe(open(c.path, O_RDONLY | O_NONBLOCK | O_NOCTTY));
        if (probe.fd < 0) {
            unopened += std::string(" ") + c.path;
            continue;
        }
        EXPECT_EQ(WatchedByPath(c.path), c.result) << c.path;
    }
    if (!unopened.empty()) GTEST_SKIP() << "not openable here:" << unopened;
}

// An ordinary file under another process's write lease is read once the
// holder lets it go, not refused because the first open asks not to wait.
TEST(HostilePipes, AFileUnderAWriteLeaseIsReadWhenTheLeaseIsBroken) {
    const TempFile file(Bytes("plain text\r\n"));
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const Descriptor fromHolder(ends[0]);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // Tells how taking the lease went (0 or its errno), then gives it
        // up when the break is signalled.
        close(ends[0]);
        sigset_t breakSignal;
        sigemptyset(&breakSignal);
        sigaddset(&breakSignal, SIGIO);
        sigprocmask(SIG_BLOCK, &breakSignal, nullptr);
        const int fd = open(file.path(), O_RDWR);
        const int taken = fd >= 0 && fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? 0 : errno;
        if (write(ends[1], &taken, sizeof taken) != sizeof taken || taken != 0) _exit(1);
        const timespec bound{kWatchdogSeconds, 0};
        sigtimedwait(&breakSignal, nullptr, &bound);
        fcntl(fd, F_SETLEASE, F_UNLCK);
        _exit(0);
    }
    close(ends[1]);
    int taken = -1;
    const bool told = read(fromHolder.fd, &taken, sizeof taken) == sizeof taken;
    if (!told || taken != 0) {
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        GTEST_SKIP() << "no write lease here: " << (told ? std::strerror(taken) : "the holder said nothing");
    }
    EXPECT_EQ(FileByPath(file.path()), (Result{1, 0}));
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
}

// A terminal the library opens does not become the caller's controlling
// terminal: a session leader without one asks about a terminal's device,
// and still has none after.
TEST(HostilePipes, ATerminalOpenedByPathIsNotTakenAsTheControllingTerminal) {
    struct Outcome {
        int setUp;  // 0, or the errno of the step that failed
        Result result;
        int ttyError;  // the errno of opening /dev/tty afterwards, 0 when it opened
    };
    const std::optional<Outcome> outcome = InChild<Outcome>([] {
        Outcome o{};
        const int master = setsid() < 0 ? -1 : posix_openpt(O_RDWR | O_NOCTTY);
        const char* terminal = master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ? nullptr : ptsname(master);
        if (terminal == nullptr) {
            o.setUp = errno != 0 ? errno : -1;
            return o;
        }
        o.result = FileByPath(terminal);
        const int tty = open("/dev/tty", O_RDONLY | O_NOCTTY);
        o.ttyError = tty < 0 ? errno : 0;
        return o;
    });
    ASSERT_TRUE(outcome.has_value());
    if (outcome->setUp != 0) GTEST_SKIP() << "no terminal to open: " << std::strerror(outcome->setUp);
    EXPECT_EQ(outcome->result, (Result{PELLUX_ERR_READ, kUntouched}));
    EXPECT_EQ(outcome->ttyError, ENXIO) << std::strerror(outcome->ttyError);
}

TEST(HostilePipes, ABlockIsNotHeldUpByACallOnAFifo) {
    // One thread asks about a pipe without a writer again and again while
    // the other asks about blocks. Both run in the watched child, which
    // leaves the pipe's thread behind when it ends.
    const Fifo fifo;
    struct Outcome {
        int blocks, wrong;
    };
    const std::optional<Outcome> outcome = InChild<Outcome>([&] {
        std::atomic<bool> started{false};
        std::thread onFifo([&] {
            started = true;
            for (;;) FileByPath(fifo.path());
        });
        onFifo.detach();
        // The pipe's calls have begun before the first block: a call that
        // waited in its open must hold up no other call.
        while (!started.load()) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Outcome o{};
        const Bytes text("plain text\r\n");
        for (; o.blocks < 200; ++o.blocks) {
            if (Identify(text) != Result{1, 0}) ++o.wrong;
        }
        return o;
    });
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->blocks, 200);
    EXPECT_EQ(outcome->wrong, 0);
}

// ---------------------------------------------------------------------------
// A sibling that abuses the stream

class HostileSibling : public ::testing::Test {
protected:
    void SetUp() override {
        log_ = fs::temp_directory_path() / ("pellux-hostile-sibling-" + std::to_string(getpid()) + ".log");
        fs::remove(log_);
        setenv("PELLUX_TEST_SIBLING_LOG", log_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("PELLUX_TEST_SIBLING_LOG");
        fs::remove(log_);
    }
    // The operation lines the sibling logged since the last call.
    std::vector<std::string> Operations() {
        std::vector<std::string> ops;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("load", 0) != 0 && line.rfind("unload", 0) != 0 && line.rfind("called", 0) != 0) {
                // The byte sums say nothing here.
                const std::size_t sum = line.find(" sum=");
                ops.push_back(sum == std::string::npos ? line : line.substr(0, sum));
            }
        }
        fs::remove(log_);
        return ops;
    }
    fs::path log_;
};

// A command line for the test sibling, then 8-bit filler no recogniser
// claims.
Bytes Command(const std::string& line, std::size_t length) {
    Bytes b = Bytes().at(0, line + "\n");
    for (std::size_t i = b.size(); i < length; ++i) b.byte(i, static_cast<std::uint8_t>(0x80 + (i * 7) % 0x70));
    return b;
}

TEST_F(HostileSibling, ReadsPastTheEnd) {
    MemoryFile file(Command("SIB read:100000 read:10 tell seek:0:2990 read:100 tell", 3000));
    EXPECT_EQ(ThroughProcs(file), (Result{0, 0}));
    EXPECT_EQ(Operations(), (std::vector<std::string>{"read 100000 r=0 d=3000", "read 10 r=-9 d=0", "tell r=0 p=3000",
                                                      "seek 0 2990 r=0", "read 100 r=0 d=10", "tell r=0 p=3000"}));
    const Bytes block = Command("SIB read:100000 read:10 tell", 3000);
    EXPECT_EQ(AsBlock(block.data(), static_cast<std::int32_t>(block.size())), (Result{0, 0}));
    EXPECT_EQ(Operations(), (std::vector<std::string>{"read 100000 r=0 d=3000", "read 10 r=-9 d=0", "tell r=0 p=3000"}));
}

TEST_F(HostileSibling, SeeksToNegativeOffsets) {
    // Every seek fails and leaves the position, for a file and a block.
    const struct {
        const char* line;
        std::vector<std::string> operations;
    } cases[] = {
        {"SIB read:10 seek:0:-5 tell seek:1:-100000 tell",
         {"read 10 r=0 d=10", "seek 0 -5 r=-1", "tell r=0 p=10", "seek 1 -100000 r=-1", "tell r=0 p=10"}},
        {"SIB read:10 seek:2:-100000 tell seek:1:-2147483648 tell",
         {"read 10 r=0 d=10", "seek 2 -100000 r=-1", "tell r=0 p=10", "seek 1 -2147483648 r=-1", "tell r=0 p=10"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        MemoryFile file(Command(c.line, 3000));
        EXPECT_EQ(ThroughProcs(file), (Result{0, 0}));
        EXPECT_EQ(Operations(), c.operations);
        const Bytes block = Command(c.line, 3000);
        EXPECT_EQ(AsBlock(block.data(), static_cast<std::int32_t>(block.size())), (Result{0, 0}));
        EXPECT_EQ(Operations(), c.operations);
    }
}

TEST_F(HostileSibling, CallsTheStreamWithANullPointer) {
    MemoryFile file(Command("SIB null read:5 null tell", 3000));
    EXPECT_EQ(ThroughProcs(file), (Result{0, 0}));
    const std::string null = "null read=0 d=0 seek=-1 tell=-1";
    EXPECT_EQ(Operations(), (std::vector<std::string>{null, "read 5 r=0 d=5", null, "tell r=0 p=5"}));
}

TEST_F(HostileSibling, RefillsThroughFailingReads) {
    // Every read after the header's fails: a read past the window delivers
    // what the window held and stops; the next one starts at its end.
    for (const std::int32_t answer : {0, -1, -7}) {
        SCOPED_TRACE(answer);
        // The first read of the entry point is 4096 bytes: the window.
        MemoryFile file(Command("SIB read:5000 read:10 tell", 8000));
        Misbehaving procs(file);
        procs.laterReads = answer;
        EXPECT_EQ(ThroughProcs(procs), (Result{0, 0}));
        EXPECT_EQ(Operations(), (std::vector<std::string>{"read 5000 r=0 d=4096", "read 10 r=-9 d=0", "tell r=0 p=4096"}));
    }
}

TEST_F(HostileSibling, ASeekReportingAPositionNear2To31) {
    // Found by fuzzing (fuzz_file): the host's seek moves but reports
    // 0x7FFFFF93. The stream counts from there and ends where a signed
    // 32-bit position does, 108 bytes on; no position overflows.
    MemoryFile file(Command("SIB seek:0:5000 read:5000 tell read:10 tell", 10000));
    Misbehaving procs(file);
    procs.seekReport = 0x7FFFFF93;
    EXPECT_EQ(ThroughProcs(procs), (Result{0, 0}));
    EXPECT_EQ(Operations(), (std::vector<std::string>{"seek 0 5000 r=0", "read 5000 r=-9 d=108", "tell r=0 p=2147483647",
                                                      "read 10 r=-9 d=0", "tell r=0 p=2147483647"}));
}

TEST_F(HostileSibling, ASeekFromTheEndPast2To31LeavesThePosition) {
    // Found by fuzzing (fuzz_file, by path): 5000 + 0x7FFFFF00 is past
    // what a 32-bit position can answer, so the seek fails; the file's
    // position must stay where it was, or the next refill reads from past
    // the end and the stream ends early.
    const TempFile file(Command("SIB seek:2:2147483392 read:8192 tell", 5000));
    EXPECT_EQ(ByPath(file.path()), (Result{0, 0}));
    EXPECT_EQ(Operations(), (std::vector<std::string>{"seek 2 2147483392 r=-1", "read 8192 r=0 d=5000", "tell r=0 p=5000"}));
}

// ---------------------------------------------------------------------------
// Resources and repeatability

// Inputs of every kind of path through a call.
struct Input {
    const char* why;
    Bytes bytes;
};

std::vector<Input> MixedInputs() {
    return {
        {"text", Bytes("plain text\r\n")},
        {"WordPerfect 5.1", Bytes("\xFFWPC").le32(4, 16).at(8, {1, 10, 0, 1}).padded(600)},
        {"PNG", Bytes("\x89PNG\r\n\x1A\n").padded(64)},
        {"compound, decided by the probe", OneStream("Book", Bytes("x")).bytes},
        {"compound, a mini stream", OneStream("MN0", Stream(Bytes("CHNK"), 300)).bytes},
        {"compound, undecided", OneStream("Other", Bytes("x")).bytes},
        {"compound, looping", DeepTree(400, 400, false).bytes},
        {"nothing known", Command("no sibling command", 300)},
        {"one byte", Bytes("\x9A")},
        {"4096 bytes of DOS text", DosText(4096)},
    };
}

TEST(Resources, CountingIsCompiledIn) {
#if !defined(PELLUX_COUNT_RESOURCES)
    GTEST_SKIP() << "this build does not count resources (PELLUX_COUNT_RESOURCES)";
#else
    const Counts before = CurrentCounts();
    const TempFile text(Bytes("plain text\r\n"));
    EXPECT_EQ(ByPath(text.path()).code, 1);
    EXPECT_EQ(AsBlock("x", 1).code, 1);
    const Counts after = CurrentCounts();
    EXPECT_EQ(after.allocations - before.allocations, 2);
    EXPECT_EQ(after.opens - before.opens, 1);
#endif
}

TEST(Resources, TheSameCallTwiceAfterAnyOtherAnswersTheSame) {
    // Each input after each other one: nothing one call leaves behind
    // decides the next.
    const std::vector<Input> inputs = MixedInputs();
    std::vector<Result> alone;
    for (const Input& in : inputs) alone.push_back(AsFile(in.bytes));
    for (std::size_t before = 0; before < inputs.size(); ++before) {
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            SCOPED_TRACE(std::string(inputs[k].why) + " after " + inputs[before].why);
            AsFile(inputs[before].bytes);
            EXPECT_EQ(AsFile(inputs[k].bytes), alone[k]);
            Identify(inputs[before].bytes);
            EXPECT_EQ(Identify(inputs[k].bytes), Identify(inputs[k].bytes));
        }
    }
}

TEST(Resources, AMillionMixedCallsLeakNothing) {
#if defined(PELLUX_HAVE_TSAN)
    constexpr int kCalls = 100000;  // ThreadSanitizer's build is some ten times slower, and counts no leaks
#else
    constexpr int kCalls = 1000000;
#endif
    // Mostly short blocks, the cheapest call; every tenth call a file
    // through the procedures, every hundredth one by path, every thousandth
    // two failures and an input nothing recognises, for which the sibling
    // library is loaded and released (the costliest call by far).
    constexpr std::size_t kShortBlock = 1024;
    const std::vector<Input> inputs = MixedInputs();
    std::vector<std::unique_ptr<TempFile>> files;
    std::vector<const Bytes*> blocks, recognisedFiles, unrecognised;
    for (const Input& in : inputs) {
        if (in.bytes.size() <= kShortBlock && Identify(in.bytes).code != 0) blocks.push_back(&in.bytes);
        MemoryFile file(in.bytes);
        std::uint32_t version = 0;
        if (PelluxFile("mixed", 0, &version, file.procs()) != 0) {
            recognisedFiles.push_back(&in.bytes);
            files.push_back(std::make_unique<TempFile>(in.bytes));
        } else {
            unrecognised.push_back(&in.bytes);
        }
    }
    ASSERT_FALSE(blocks.empty() || recognisedFiles.empty() || unrecognised.empty());
    auto pick = [](const std::vector<const Bytes*>& from, int k) -> const Bytes& {
        return *from[static_cast<std::size_t>(k) % from.size()];
    };

    const Counts before = CurrentCounts();
    std::uint32_t version = 0;
    for (int k = 0; k < kCalls; ++k) {
        if (k % 1000 == 999) {
            MemoryFile empty(Bytes{});
            ASSERT_EQ(PelluxFile("empty", 0, &version, empty.procs()), PELLUX_ERR_READ);
            ASSERT_EQ(PelluxFile("/nonexistent/pellux/file", 0, &version, nullptr), PELLUX_ERR_OPEN);
            MemoryFile file(pick(unrecognised, k / 1000));
            ASSERT_EQ(PelluxFile("unknown", 0, &version, file.procs()), 0);
            ASSERT_EQ(file.closes, 1);
        } else if (k % 100 == 0) {
            ASSERT_GT(pellux(files[static_cast<std::size_t>(k / 100) % files.size()]->path(), 0, &version), 0);
        } else if (k % 10 == 0) {
            MemoryFile file(pick(recognisedFiles, k / 10));
            ASSERT_GT(PelluxFile("mixed", 0, &version, file.procs()), 0);
            ASSERT_EQ(file.closes, 1);
        } else {
            const Bytes& block = pick(blocks, k);
            ASSERT_GT(PelluxBlock(block.data(), static_cast<std::int32_t>(block.size()), 0, &version), 0);
        }
    }
    ExpectBalancedSince(before);
#if defined(PELLUX_HAVE_ASAN)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

}  // namespace
}  // namespace plx::test
