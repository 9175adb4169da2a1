// SPDX-License-Identifier: BSD-2-Clause
// The read and seek procedures over a file opened by path. A call's first
// read puts the file's first bytes in the header buffer, and the procedures
// serve later reads of those bytes from there: whatever is sought and read
// afterwards, they must give what the file itself gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>

#include <thread>
#endif

#include "frame/input.h"
#include "platform/platform.h"
#include "support/bytes.h"
#include "support/temp_file.h"

namespace plx::test {
namespace {

Bytes Numbered(std::size_t size) {
    Bytes b;
    for (std::size_t i = 0; i < size; ++i) b.byte(i, static_cast<std::uint8_t>(i * 7 + i / 256));
    return b;
}

enum class Op { kSeekTo, kSeek, kRead, kReadIntoHeader };

struct Step {
    Op op;
    std::int32_t a;  // offset, or count
    std::int32_t origin;
};

// The same file twice: once through the procedures after the call's first
// read, once through the bare handle services, which read and seek the
// file itself every time.
class TwoHandles {
public:
    explicit TwoHandles(const char* path) {
        InputSource& source = call_.source();
        std::snprintf(source.path, sizeof source.path, "%s", path);
        source.fileHandle = _lopen(path, 0x40);
        bare_ = _lopen(path, 0x40);
        header_.assign(4096, 0);
        const std::int32_t n = static_cast<std::int32_t>(_lread(source.fileHandle, header_.data(), 4096));
        std::vector<std::uint8_t> ignored(4096);
        EXPECT_EQ(static_cast<std::int32_t>(_lread(bare_, ignored.data(), 4096)), n);
        BeginFileWindow(header_.data(), n);
    }
    ~TwoHandles() {
        EndFileWindow();
        _lclose(call_.source().fileHandle);
        _lclose(bare_);
    }

    // Runs one step on both; the description of any difference, or "".
    std::string run(const Step& s) {
        std::int32_t got = 0, want = 0;
        std::vector<std::uint8_t> mine, theirs;
        switch (s.op) {
            case Op::kSeekTo:
                got = FileSeekTo(s.a);
                want = _llseek(bare_, s.a, 0);
                break;
            case Op::kSeek:
                got = FileSeek(s.a, s.origin);
                want = _llseek(bare_, s.a, s.origin);
                break;
            case Op::kRead:
            case Op::kReadIntoHeader: {
                // The stream lent to the sibling refills the header buffer
                // itself; afterwards it no longer holds the file's bytes.
                const std::int32_t count = s.op == Op::kRead ? s.a : static_cast<std::int32_t>(header_.size());
                const std::size_t room = count > 0 ? static_cast<std::size_t>(count) : 1;
                mine.assign(room, 0xAA);
                theirs.assign(room, 0xAA);
                std::uint8_t* into = s.op == Op::kRead ? mine.data() : header_.data();
                got = FileRead(into, count);
                // The handle procedure reads nothing for a count of 0 or less.
                want = count <= 0 ? 0
                                  : static_cast<std::int32_t>(
                                        _lread(bare_, theirs.data(), static_cast<std::uint32_t>(count)));
                if (s.op == Op::kReadIntoHeader) mine.assign(header_.begin(), header_.end());
                if (got > 0) mine.resize(static_cast<std::size_t>(got));
                if (want > 0) theirs.resize(static_cast<std::size_t>(want));
                break;
            }
        }
        if (got != want) return "result " + std::to_string(got) + ", the file gives " + std::to_string(want);
        if (got > 0 && mine != theirs) return "other bytes than the file's";
        return "";
    }

private:
    InputCall call_;
    HFILE bare_;
    std::vector<std::uint8_t> header_;
};

std::string Describe(const Step& s) {
    static const char* const names[] = {"seekTo", "seek", "read", "readIntoHeader"};
    return std::string(names[static_cast<int>(s.op)]) + "(" + std::to_string(s.a) + ", " + std::to_string(s.origin) + ")";
}

TEST(FileInput, ReadsAndSeeksGiveWhatTheFileGives) {
    const std::vector<std::vector<Step>> cases = {
        // Sectors inside the first bytes, one straddling their end, one behind.
        {{Op::kSeekTo, 512, 0}, {Op::kRead, 512, 0}, {Op::kSeekTo, 3840, 0}, {Op::kRead, 512, 0},
         {Op::kSeekTo, 6000, 0}, {Op::kRead, 512, 0}, {Op::kSeekTo, 0, 0}, {Op::kRead, 100, 0}},
        // Reading on from where the first read stopped, without a seek.
        {{Op::kRead, 512, 0}, {Op::kRead, 512, 0}},
        // A failed seek leaves the position where it was.
        {{Op::kSeekTo, 100, 0}, {Op::kSeekTo, -5, 0}, {Op::kRead, 10, 0}, {Op::kSeek, -1000, 1},
         {Op::kRead, 10, 0}, {Op::kSeek, 5, 7}, {Op::kRead, 10, 0}},
        // From the current position and from the end.
        {{Op::kSeek, 200, 0}, {Op::kSeek, 50, 1}, {Op::kRead, 20, 0}, {Op::kSeek, -100, 2}, {Op::kRead, 200, 0},
         {Op::kSeek, -20000, 2}, {Op::kRead, 20, 0}, {Op::kSeek, 10, 2}, {Op::kRead, 20, 0}},
        // Past 2^31 - 1 from the current position.
        {{Op::kSeekTo, 0x7FFFFFF0, 0}, {Op::kSeek, 0x20, 1}, {Op::kRead, 10, 0}, {Op::kSeekTo, 10, 0},
         {Op::kRead, 10, 0}},
        // The header buffer refilled from the file, then its old bytes read.
        {{Op::kReadIntoHeader, 0, 0}, {Op::kSeekTo, 100, 0}, {Op::kRead, 50, 0}, {Op::kSeekTo, 4000, 0},
         {Op::kRead, 500, 0}},
        {{Op::kSeekTo, 50, 0}, {Op::kReadIntoHeader, 0, 0}, {Op::kSeekTo, 60, 0}, {Op::kRead, 50, 0}},
        // Nothing asked for.
        {{Op::kSeekTo, 10, 0}, {Op::kRead, 0, 0}, {Op::kRead, -4, 0}, {Op::kRead, 5, 0}},
        // Sectors behind the first bytes read again, whole and in part, and
        // in part after the reads went elsewhere.
        {{Op::kSeekTo, 5120, 0}, {Op::kRead, 512, 0}, {Op::kSeekTo, 4608, 0}, {Op::kRead, 512, 0},
         {Op::kSeekTo, 5120, 0}, {Op::kRead, 512, 0}, {Op::kSeekTo, 5184, 0}, {Op::kRead, 64, 0},
         {Op::kSeekTo, 5600, 0}, {Op::kRead, 64, 0}, {Op::kSeekTo, 5120, 0}, {Op::kRead, 513, 0},
         {Op::kSeekTo, 4000, 0}, {Op::kRead, 200, 0}, {Op::kRead, 64, 0}},
        // A sector the end cuts short, read again, and a part of it that
        // reaches past the end; reads at and past the end.
        {{Op::kSeekTo, 9728, 0}, {Op::kRead, 512, 0}, {Op::kSeekTo, 9728, 0}, {Op::kRead, 512, 0},
         {Op::kSeekTo, 9990, 0}, {Op::kRead, 64, 0}, {Op::kSeekTo, 10000, 0}, {Op::kRead, 512, 0},
         {Op::kSeekTo, 20000, 0}, {Op::kRead, 512, 0}, {Op::kRead, 512, 0}, {Op::kSeek, 0, 1}},
        // From the end and the current position after reads behind the
        // first bytes, which need not have moved the handle.
        {{Op::kSeekTo, 6000, 0}, {Op::kRead, 512, 0}, {Op::kSeek, -100, 2}, {Op::kRead, 200, 0},
         {Op::kSeekTo, 5000, 0}, {Op::kRead, 512, 0}, {Op::kSeek, 10, 1}, {Op::kRead, 20, 0},
         {Op::kSeekTo, 8000, 0}, {Op::kRead, 100, 0}, {Op::kSeekTo, 5000, 0}, {Op::kRead, 512, 0},
         {Op::kSeek, -50, 1}, {Op::kRead, 10, 0}, {Op::kSeek, 0, 1}},
        // A sector read, the header buffer refilled, the sector again.
        {{Op::kSeekTo, 4608, 0}, {Op::kRead, 512, 0}, {Op::kReadIntoHeader, 0, 0}, {Op::kSeekTo, 4608, 0},
         {Op::kRead, 512, 0}, {Op::kSeekTo, 100, 0}, {Op::kRead, 512, 0}, {Op::kSeek, 0, 1}},
    };
    for (const std::size_t size : {1u, 3000u, 4096u, 4097u, 10000u}) {
        TempFile file(Numbered(size));
        for (std::size_t c = 0; c < cases.size(); ++c) {
            TwoHandles input(file.path());
            for (const Step& step : cases[c]) {
                EXPECT_EQ(input.run(step), "") << "file of " << size << " bytes, case " << c << ", " << Describe(step);
            }
        }
    }
}

TEST(FileInput, RandomStepsGiveWhatTheFileGives) {
    std::mt19937 random(20261222);
    const std::int32_t offsets[] = {0, 1, 511, 512, 4095, 4096, 4097, 8191, 9000, 20000};
    for (const std::size_t size : {700u, 4096u, 9000u}) {
        TempFile file(Numbered(size));
        for (int run = 0; run < 200; ++run) {
            TwoHandles input(file.path());
            for (int k = 0; k < 12; ++k) {
                Step step{};
                const std::int32_t near = offsets[random() % std::size(offsets)] + static_cast<std::int32_t>(random() % 9) - 4;
                switch (random() % 6) {
                    case 0: case 1: step = {Op::kSeekTo, near, 0}; break;
                    case 2: step = {Op::kSeek, near - 4096, static_cast<std::int32_t>(random() % 4)}; break;
                    case 3: case 4: step = {Op::kRead, static_cast<std::int32_t>(random() % 5000), 0}; break;
                    default: step = {Op::kReadIntoHeader, 0, 0}; break;
                }
                ASSERT_EQ(input.run(step), "") << "file of " << size << " bytes, run " << run << ", step " << k
                                               << ", " << Describe(step);
            }
        }
    }
}

// Sector-sized reads that come back to the same few sectors, more of them
// than are kept, over two files of other bytes taken in turn: a read served
// from memory must give what the file gives, and nothing kept from one file
// may be served for the next.
TEST(FileInput, SectorsReadAgainGiveWhatTheFileGives) {
    std::mt19937 random(20270103);
    const std::int32_t counts[] = {512, 512, 512, 64, 100, 511, 513};
    const std::size_t sizes[] = {9000, 12288};
    std::vector<std::unique_ptr<TempFile>> files;
    for (const std::size_t size : sizes) {
        Bytes contents = Numbered(size);
        for (std::size_t i = 0; i < size; ++i) contents.byte(i, static_cast<std::uint8_t>(contents[i] ^ size));
        files.push_back(std::make_unique<TempFile>(contents));
    }
    for (int run = 0; run < 300; ++run) {
        const std::size_t f = static_cast<std::size_t>(run) % files.size();
        TwoHandles input(files[f]->path());
        for (int k = 0; k < 24; ++k) {
            // Twelve sectors from the header's end on, and the end's side.
            const std::int32_t sector = 8 + static_cast<std::int32_t>(random() % 18);
            const std::int32_t within = random() % 3 == 0 ? static_cast<std::int32_t>(random() % 512) : 0;
            Step step{Op::kSeekTo, sector * 512 + within, 0};
            if (random() % 8 == 0) step = {Op::kSeek, static_cast<std::int32_t>(random() % 1024) - 512,
                                           1 + static_cast<std::int32_t>(random() % 2)};
            ASSERT_EQ(input.run(step), "") << "file of " << sizes[f] << " bytes, run " << run << ", step " << k
                                           << ", " << Describe(step);
            const Step read{Op::kRead, counts[random() % std::size(counts)], 0};
            ASSERT_EQ(input.run(read), "") << "file of " << sizes[f] << " bytes, run " << run << ", step " << k
                                           << ", " << Describe(read);
        }
    }
}

#if !defined(_WIN32)
// Reads that reach past 2^31 - 1 in a sparse file a little larger than
// that: a read that crosses it leaves the position where only the handle
// can say where it stands, so the moves from there must agree with it.
TEST(FileInput, ReadsAcross2To31GiveWhatTheFileGives) {
    char name[] = "/tmp/pellux-sparse-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    constexpr off_t kEdge = 0x80000000;
    const Bytes near = Numbered(8192);
    const bool made = ftruncate(fd, kEdge + 8192) == 0 && pwrite(fd, near.data(), 4096, 0) == 4096 &&
                      pwrite(fd, near.data(), near.size(), kEdge - 4096) == static_cast<ssize_t>(near.size());
    close(fd);
    if (!made) {
        unlink(name);
        GTEST_SKIP() << "no sparse file of 2 GB here";
    }
    const std::vector<std::vector<Step>> cases = {
        {{Op::kSeekTo, 0x7FFFFF00, 0}, {Op::kRead, 512, 0}, {Op::kSeek, -512, 1}, {Op::kRead, 64, 0},
         {Op::kSeek, 0, 1}},
        {{Op::kSeekTo, 0x7FFFFE00, 0}, {Op::kRead, 512, 0}, {Op::kRead, 512, 0}, {Op::kSeek, -600, 1},
         {Op::kSeekTo, 0x7FFFFE00, 0}, {Op::kRead, 512, 0}, {Op::kSeek, 0, 1}, {Op::kRead, 100, 0}},
        // A crossing read read again, after a read elsewhere.
        {{Op::kSeekTo, 0x7FFFFF00, 0}, {Op::kRead, 512, 0}, {Op::kSeekTo, 0x7FFFF000, 0}, {Op::kRead, 512, 0},
         {Op::kSeekTo, 0x7FFFFF00, 0}, {Op::kRead, 512, 0}, {Op::kRead, 64, 0}, {Op::kSeek, 0, 1}},
        {{Op::kSeekTo, 0x7FFFFFF0, 0}, {Op::kRead, 4096, 0}, {Op::kRead, 512, 0}, {Op::kSeek, -8192, 2},
         {Op::kRead, 512, 0}, {Op::kSeek, 0, 1}},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        TwoHandles input(name);
        for (const Step& step : cases[c]) EXPECT_EQ(input.run(step), "") << "case " << c << ", " << Describe(step);
    }
    unlink(name);
}

// A pipe cannot be sought: a seek fails and reading goes on where the
// stream stands, bytes read once are not served again.
TEST(FileInput, APipeIsReadAsItComes) {
    char dir[] = "/tmp/pellux-fifo-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/fifo";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const Bytes contents = Numbered(6000);
    // The library's open does not wait for a writer; the writer's open
    // finds a reader, and the whole contents fit in the pipe's buffer.
    InputCall call;
    InputSource& source = call.source();
    std::snprintf(source.path, sizeof source.path, "%s", path.c_str());
    source.fileHandle = _lopen(path.c_str(), 0x40);
    ASSERT_NE(source.fileHandle, kHfileError);
    std::thread writer([&] {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) return;
        std::fwrite(contents.data(), 1, contents.size(), f);
        std::fclose(f);
    });
    writer.join();
    std::vector<std::uint8_t> header(4096);
    std::int32_t n = 0;
    while (n < 4096) {
        const std::int32_t got = static_cast<std::int32_t>(_lread(source.fileHandle, header.data() + n, 4096 - n));
        if (got <= 0) break;
        n += got;
    }
    ASSERT_EQ(n, 4096);
    BeginFileWindow(header.data(), n);

    EXPECT_EQ(FileSeekTo(512), -1);
    std::uint8_t sector[512];
    EXPECT_EQ(FileRead(sector, sizeof sector), 512);
    EXPECT_EQ(std::memcmp(sector, contents.data() + 4096, sizeof sector), 0);
    // Nothing read from a pipe is kept: the same read again takes the
    // bytes that follow.
    EXPECT_EQ(FileSeekTo(4096), -1);
    EXPECT_EQ(FileRead(sector, sizeof sector), 512);
    EXPECT_EQ(std::memcmp(sector, contents.data() + 4608, sizeof sector), 0);
    EXPECT_EQ(FileSeek(0, 2), -1);
    EndFileWindow();
    _lclose(source.fileHandle);
    unlink(path.c_str());
    rmdir(dir);
}
#endif

}  // namespace
}  // namespace plx::test
