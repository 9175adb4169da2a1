// SPDX-License-Identifier: BSD-2-Clause
// The compound document probe: the reader (header, FAT cache, directory
// walk) and the classification by stream name and first bytes, through the
// file handle and through a caller's FileIoProcs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "compound/compound.h"
#include "frame/context.h"
#include "frame/input.h"
#include "pellux/pellux.h"
#include "support/compound_builder.h"
#include "support/corpus.h"
#include "support/memory_file.h"
#include "support/recognise.h"
#include "support/temp_file.h"

namespace plx::test {
namespace {

// ---------------------------------------------------------------------------
// Running the probe

// The first read of the entry point: up to 4096 bytes, copied to a buffer of
// exactly that length so that a read past them is caught.
std::unique_ptr<std::uint8_t[]> ExactHeader(const std::vector<std::uint8_t>& first, std::int32_t length) {
    std::unique_ptr<std::uint8_t[]> header(new std::uint8_t[static_cast<std::size_t>(length > 0 ? length : 0)]);
    if (length > 0) std::memcpy(header.get(), first.data(), static_cast<std::size_t>(length));
    return header;
}

// ProbeCompoundDocument alone, over file through the caller's procedures;
// file's counters then hold the probe's own calls only.
Result ProbeThroughProcs(MemoryFile& file) {
    InputCall call;
    InputSource& source = call.source();
    source.path[0] = '\0';
    file.procs()->open(source.path, 1, 1);
    std::vector<std::uint8_t> first(kHeaderCapacity);
    const std::int32_t length = file.procs()->read(file.handle, first.data(), kHeaderCapacity);
    const auto header = ExactHeader(first, length);
    file.reads = file.seeks = 0;
    file.bytesRead = 0;
    file.seekTargets.clear();
    file.readCounts.clear();

    source.procs = file.procs();
    source.callerHandle = file.handle;
    recognitionContext.version = kUntouched;
    const std::int32_t code = ProbeCompoundDocument(header.get(), length, kCallerInput);
    return Result{code, recognitionContext.version};
}

Result ProbeThroughProcs(const Bytes& image) {
    MemoryFile file(image);
    return ProbeThroughProcs(file);
}

// ProbeCompoundDocument alone, over the file at path through its handle.
Result ProbeThroughHandle(const char* path) {
    InputCall call;
    InputSource& source = call.source();
    std::snprintf(source.path, sizeof source.path, "%s", path);
    source.procs = nullptr;
    source.fileHandle = _lopen(path, 0x40);
    EXPECT_NE(source.fileHandle, kHfileError) << path;
    std::vector<std::uint8_t> first(kHeaderCapacity);
    const auto length = static_cast<std::int32_t>(_lread(source.fileHandle, first.data(), kHeaderCapacity));
    const auto header = ExactHeader(first, length);
    recognitionContext.version = kUntouched;
    const std::int32_t code = ProbeCompoundDocument(header.get(), length, kFileInput);
    const Result result{code, recognitionContext.version};
    _lclose(source.fileHandle);
    return result;
}

// The whole library over image: as a file on disk (no procedures), and
// through a FileIoProcs table. Both must agree.
Result IdentifyAsFile(const Bytes& image, std::int32_t hint = 0) {
    TempFile onDisk(image);
    std::uint32_t version = kUntouched;
    const std::int32_t code = PelluxFile(onDisk.path(), hint, &version, nullptr);
    const Result byHandle{code, version};

    MemoryFile file(image);
    version = kUntouched;
    const Result byProcs{PelluxFile("compound.doc", hint, &version, file.procs()), version};
    EXPECT_EQ(byHandle, byProcs) << "by handle vs through FileIoProcs";
    return byHandle;
}

// How many reads of count bytes file saw.
std::int32_t ReadsOf(const MemoryFile& file, std::int32_t count) {
    std::int32_t n = 0;
    for (std::int32_t asked : file.readCounts) n += asked == count ? 1 : 0;
    return n;
}

Bytes Le32(std::int32_t value) { return Bytes().le32(0, static_cast<std::uint32_t>(value)); }

// A file whose root storage holds one stream, entry 1.
CompoundFile OneStream(const std::string& name, const Bytes& content) {
    return CompoundBuilder().child(0, 1).stream(1, name, content).build();
}

constexpr Result kNotDecided{0, kUntouched};

// ---------------------------------------------------------------------------
// Names and first bytes

struct NameCase {
    const char* why;
    const char* name;
    Bytes content;
    Result expected;
};

// A stream's first bytes, 4096 of them (a regular stream) unless cut.
Bytes Stream(const Bytes& start, std::size_t size = 4096) { return Bytes().at(0, start).resized(size); }

Bytes WpcPrefix(std::uint8_t product, std::uint8_t type, std::uint8_t major, std::uint8_t minor) {
    return Bytes("\xFFWPC").at(8, {product, type, major, minor});
}

TEST(StreamNames, EachNameAndContentGivesItsCodeAndVersion) {
    const NameCase cases[] = {
        {"Word 6 file", "WordDocument", Stream(Bytes("\xDC\xA5").byte(21, 0x00)), {49, 0}},
        {"Word 7 file (byte 21 is 1)", "WordDocument", Stream(Bytes("\xDC\xA5").byte(21, 0x01)), {49, 1}},
        {"DC A5, byte 21 neither 0 nor 1", "WordDocument", Stream(Bytes("\xDC\xA5").byte(21, 0x02)), {49, 0}},
        {"other first byte", "WordDocument", Stream(Bytes("\x31\xBE")), {49, 0}},
        {"Word 7 file in the mini stream", "WordDocument", Stream(Bytes("\xDC\xA5").byte(21, 0x01), 300), {49, 1}},
        {"Book, whatever it holds", "Book", Stream(Bytes("\x09\x08")), {21, 4}},
        {"Book in the mini stream", "Book", Stream(Bytes("CHNK"), 100), {21, 4}},
        {"MN0 holding CHNK", "MN0", Stream(Bytes("CHNK")), {58, 0}},
        {"MN0 holding CHNK, mini stream", "MN0", Stream(Bytes("CHNK"), 64), {58, 0}},
        {"MN0 holding anything else", "MN0", Stream(Bytes("CHNQ")), {39, 1}},
        {"MM", "MM", Stream(Bytes("x")), {39, 0}},
        {"PP40", "PP40", Stream(Bytes("x")), {619, 2}},
        {"PowerPoint Document", "PowerPoint Document", Stream(Bytes("x"), 2000), {627, 0}},
        {"WPC prefix, minor version 4", "PerfectOffice_MAIN", Stream(WpcPrefix(1, 10, 2, 4)), {48, 4}},
        {"WPC prefix, minor version 2", "PerfectOffice_MAIN", Stream(WpcPrefix(1, 10, 2, 2)), {48, 2}},
        {"WPC prefix, minor version 3: neither", "PerfectOffice_MAIN", Stream(WpcPrefix(1, 10, 2, 3)), {48, 2}},
        {"WPC prefix, major version 1", "PerfectOffice_MAIN", Stream(WpcPrefix(1, 10, 1, 4)), {48, 2}},
        {"WPC prefix, file type 11", "PerfectOffice_MAIN", Stream(WpcPrefix(1, 11, 2, 4)), {48, 2}},
        {"WPC prefix, product 2", "PerfectOffice_MAIN", Stream(WpcPrefix(2, 10, 2, 4)), {48, 2}},
        {"Quattro Pro notebook", "PerfectOffice_MAIN", Stream(Bytes("\x00\x00\x02\x00\x07\x10")), {801, 3}},
        {"Quattro Pro notebook, mini stream", "PerfectOffice_MAIN", Stream(Bytes("\x00\x00\x02\x00\x07\x10"), 90),
         {801, 3}},
        {"almost a notebook (byte 5 is 11)", "PerfectOffice_MAIN", Stream(Bytes("\x00\x00\x02\x00\x07\x11")),
         {48, 2}},
        {"NOVELL_MAIN", "NOVELL_MAIN", Stream(Bytes("x")), {801, 3}},
        {"PageMaker", "PageMaker", Stream(Bytes("x")), {112, 0}},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.why);
        const CompoundFile file = OneStream(c.name, c.content);
        EXPECT_EQ(ProbeThroughProcs(file.bytes), c.expected);
        EXPECT_EQ(IdentifyAsFile(file.bytes), c.expected);
    }
}

TEST(StreamNames, ALaterWordFileEndsTheProbeWithNothing) {
    // EC at byte 0: version 0, result 0, and the "Book" beside it is never
    // visited, neither as the right sibling of the entry nor as the right
    // sibling of its parent.
    const Bytes word97 = Stream(Bytes("\xEC\xA5\xC1\x00"));
    const CompoundFile right = CompoundBuilder()
                                   .child(0, 1)
                                   .stream(1, "WordDocument", word97)
                                   .siblings(1, -1, 2)
                                   .stream(2, "Book", Bytes("x"))
                                   .build();
    EXPECT_EQ(ProbeThroughProcs(right.bytes), (Result{0, 0}));

    const CompoundFile uncle = CompoundBuilder()
                                   .child(0, 1)
                                   .stream(1, "Data", Bytes("x"))
                                   .siblings(1, 2, 3)
                                   .stream(2, "WordDocument", word97)
                                   .stream(3, "Book", Bytes("x"))
                                   .build();
    EXPECT_EQ(ProbeThroughProcs(uncle.bytes), (Result{0, 0}));

    // The second byte is not looked at.
    EXPECT_EQ(ProbeThroughProcs(OneStream("WordDocument", Stream(Bytes("\xEC\x00"))).bytes), (Result{0, 0}));
}

TEST(StreamNames, OnlyExactNamesMatch) {
    struct Row {
        const char* why;
        Bytes name;  // UTF-16LE units
        std::int32_t expected;
    };
    const Row rows[] = {
        {"equal", Bytes("W\0o\0r\0d\0D\0o\0c\0u\0m\0e\0n\0t\0\0\0"), 0},
        {"a letter in another case", Bytes("W\0o\0r\0d\0d\0o\0c\0u\0m\0e\0n\0t\0\0\0"), 1},
        {"one character more", Bytes("W\0o\0r\0d\0D\0o\0c\0u\0m\0e\0n\0t\0s\0\0\0"), 1},
        {"one character less", Bytes("W\0o\0r\0d\0D\0o\0c\0u\0m\0e\0n\0\0\0"), 1},
        {"a unit with a high byte", Bytes("W\0o\x01r\0d\0D\0o\0c\0u\0m\0e\0n\0t\0\0\0"), 1},
        {"terminator's high byte is not looked at", Bytes("W\0o\0r\0d\0D\0o\0c\0u\0m\0e\0n\0t\0\0\x41"), 0},
        {"empty name", Bytes("\0\0"), 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const Bytes entry = Bytes().at(0, row.name).resized(128);
        EXPECT_EQ(CompareWideName(entry.data(), "WordDocument"), row.expected);
    }
}

TEST(StreamNames, TheVersionIsWrittenOnAMatchOnly) {
    recognitionContext.version = kUntouched;
    const Bytes other = Bytes("B\0o\0o\0k\0s\0\0\0").resized(128);
    EXPECT_EQ(ClassifyStreamName(other.data()), 0);
    EXPECT_EQ(recognitionContext.version, kUntouched);
    const Bytes book = Bytes("B\0o\0o\0k\0\0\0").resized(128);
    EXPECT_EQ(ClassifyStreamName(book.data()), 21);
    EXPECT_EQ(recognitionContext.version, 4u);
}

// ---------------------------------------------------------------------------
// The directory walk

TEST(DirectoryWalk, VisitsTheEntryThenItsLeftThenItsRightSubtree) {
    struct Row {
        const char* why;
        CompoundFile file;
        Result expected;
    };
    const Bytes x = Bytes("x");
    const Row rows[] = {
        {"the entry before its subtrees",
         CompoundBuilder().child(0, 1).stream(1, "MM", x).siblings(1, 2, -1).stream(2, "Book", x).build(),
         {39, 0}},
        {"left before right",
         CompoundBuilder()
             .child(0, 1)
             .stream(1, "Data", x)
             .siblings(1, 2, 3)
             .stream(2, "Book", x)
             .stream(3, "MM", x)
             .build(),
         {21, 4}},
        {"a left subtree is searched whole before the right one",
         CompoundBuilder()
             .child(0, 1)
             .stream(1, "Data", x)
             .siblings(1, 2, 3)
             .stream(2, "Data2", x)
             .siblings(2, -1, 4)
             .stream(3, "Book", x)
             .stream(4, "MM", x)
             .build(),
         {39, 0}},
        {"right when nothing on the left",
         CompoundBuilder()
             .child(0, 1)
             .stream(1, "Data", x)
             .siblings(1, 2, 3)
             .stream(2, "Data2", x)
             .stream(3, "MM", x)
             .build(),
         {39, 0}},
        {"a storage whose name matches counts like a stream",
         CompoundBuilder().child(0, 1).storage(1, "Book").stream(2, "Data", x).build(), {21, 4}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(ProbeThroughProcs(row.file.bytes), row.expected);
    }
}

TEST(DirectoryWalk, StreamsInsideASubStorageAreNotFound) {
    const CompoundFile file = CompoundBuilder()
                                  .child(0, 1)
                                  .storage(1, "ObjectPool")
                                  .child(1, 2)
                                  .stream(2, "WordDocument", Stream(Bytes("\xDC\xA5")))
                                  .build();
    EXPECT_EQ(ProbeThroughProcs(file.bytes), kNotDecided);
}

// Entries 1 to count, each the left (or right) sibling of the one before,
// with "Book" at position bookAt; the other sibling id of each is other.
CompoundFile SiblingChain(std::int32_t count, std::int32_t bookAt, bool left, std::int32_t other = -1) {
    CompoundBuilder b;
    b.child(0, 1);
    for (std::int32_t id = 1; id <= count; ++id) {
        b.stream(id, id == bookAt ? "Book" : std::string("E").append(std::to_string(id)), Bytes("x"));
        const std::int32_t next = id < count ? id + 1 : -1;
        b.siblings(id, left ? next : other, left ? other : next);
    }
    return b.build();
}

TEST(DirectoryWalk, StopsAfter200Visits) {
    struct Row {
        std::int32_t bookAt;
        bool left;
        Result expected;
        std::int32_t other = -1;
    };
    const Row rows[] = {
        {200, true, {21, 4}},    // the 200th visit still classifies
        {201, true, kNotDecided},  // the 201st returns at once
        {300, true, kNotDecided},
        {200, false, {21, 4}},
        {201, false, kNotDecided},
        // A left id of -3 is followed, and that call counts: each entry
        // costs two visits, so entry 100 is visit 199 and entry 101 visit 201.
        {100, false, {21, 4}, -3},
        {101, false, kNotDecided, -3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "Book at " << row.bookAt << (row.left ? " of left" : " of right")
                                        << " siblings, other side " << row.other);
        MemoryFile file(SiblingChain(300, row.bookAt, row.left, row.other).bytes);
        EXPECT_EQ(ProbeThroughProcs(file), row.expected);
        if (row.expected.code == 0) {
            // The one FAT sector, the first directory sector, then one
            // directory sector per visit that reads (the calls for -3 do not).
            EXPECT_EQ(ReadsOf(file, 512), 1 + 1 + (row.other == -1 ? 200 : 100));
        }
    }
}

TEST(DirectoryWalk, ACycleOfSiblingsEndsAfter200Visits) {
    CompoundFile file = CompoundBuilder().child(0, 1).stream(1, "Data", Bytes("x")).siblings(1, 1, 1).build();
    MemoryFile input(file.bytes);
    EXPECT_EQ(ProbeThroughProcs(input), kNotDecided);
    EXPECT_EQ(ReadsOf(input, 512), 1 + 1 + 200);
}

TEST(DirectoryWalk, EntryZeroWithBothSiblingsZeroEndsTheWalk) {
    // The root as the top of its own tree (child 0): with left and right
    // both 0 the walk stops after one visit; with only the left 0 it
    // visits entry 0 again until the 200 visits are spent.
    struct Row {
        std::int32_t left, right;
        std::int32_t reads;  // the FAT sector, the first directory sector, one per visit
    };
    for (const Row& row : {Row{0, 0, 1 + 1 + 1}, Row{0, -1, 1 + 1 + 200}}) {
        SCOPED_TRACE(testing::Message() << "siblings " << row.left << ", " << row.right);
        MemoryFile input(
            CompoundBuilder().child(0, 0).siblings(0, row.left, row.right).stream(1, "Book", Bytes("x")).build().bytes);
        EXPECT_EQ(ProbeThroughProcs(input), kNotDecided);
        EXPECT_EQ(ReadsOf(input, 512), row.reads);
    }
}

TEST(DirectoryWalk, IdsOutsideTheDirectoryGiveNothing) {
    // One directory sector: ids 0 to 3.
    for (const std::int32_t child : {4, 1000, 0x7FFFFFFF, -3}) {
        SCOPED_TRACE(child);
        MemoryFile input(CompoundBuilder().child(0, child).stream(1, "Book", Bytes("x")).build().bytes);
        EXPECT_EQ(ProbeThroughProcs(input), kNotDecided);
        EXPECT_EQ(input.reads, 2);  // the FAT sector and the first directory sector only
    }
}

TEST(DirectoryWalk, OnlyTheFirst109DirectorySectorsAreRecorded) {
    // 440 entries fill 110 directory sectors; entry 436 lies in the 110th.
    for (const auto& [bookAt, expected] : {std::pair{435, Result{21, 4}}, std::pair{436, kNotDecided}}) {
        SCOPED_TRACE(bookAt);
        CompoundBuilder b;
        b.child(0, bookAt).stream(439, "Last", Bytes("x")).stream(bookAt, "Book", Bytes("x"));
        const CompoundFile file = b.build();
        ASSERT_EQ(file.directorySectors.size(), 110u);
        EXPECT_EQ(ProbeThroughProcs(file.bytes), expected);
    }
}

// ---------------------------------------------------------------------------
// The header and the FAT

TEST(Header, ShortOrForeignHeadersAreNotProbed) {
    const Bytes book = OneStream("Book", Bytes("x")).bytes;
    ASSERT_GE(book.size(), 2048u);
    struct Row {
        const char* why;
        Bytes image;
        bool probed;
    };
    const Row rows[] = {
        {"1500 bytes", Bytes(book).resized(1500), false},
        {"2047 bytes", Bytes(book).resized(2047), false},
        {"2048 bytes", Bytes(book).resized(2048), true},
        {"the signature's last byte differs", Bytes(book).byte(7, 0xE0), false},
        {"the signature's first byte differs", Bytes(book).byte(0, 0xD1), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        MemoryFile input(row.image);
        const Result result = ProbeThroughProcs(input);
        if (row.probed) {
            EXPECT_EQ(result, (Result{21, 4}));
        } else {
            EXPECT_EQ(result, kNotDecided);
            EXPECT_EQ(input.reads + input.seeks, 0) << "no I/O";
        }
    }
}

TEST(Header, TheFirstDirectorySectorMustBeReadWhole) {
    // A file of 2900 bytes: sector 4 has 340 bytes, sector 9 none. Sector 4
    // begins like the directory, entries 0 to 2 whole.
    for (const std::int32_t sector : {4, 9}) {
        SCOPED_TRACE(sector);
        CompoundFile file = OneStream("Book", Bytes("x"));
        const Bytes directory = Bytes().raw(0, file.bytes.data() + CfbSectorOffset(file.directorySectors[0]), 340);
        file.header32(48, sector).bytes.padded(2900);
        file.bytes.at(CfbSectorOffset(4), directory);
        EXPECT_EQ(ProbeThroughProcs(file.bytes), kNotDecided);
    }
}

// A file with two FAT sectors (the fillers push the sector count past
// 128) and a few links set for the lookups.
CompoundFile TwoFatSectors() {
    CompoundFile file = CompoundBuilder().child(0, 1).stream(1, "Book", Bytes("x")).filler(200).build();
    return file.link(3, 77).link(130, 131).link(140, 141);
}

// The FAT sector list as the probe keeps it.
std::vector<std::int32_t> FatList(std::initializer_list<std::int32_t> sectors) {
    std::vector<std::int32_t> list(kFatSectorListLength, -1);
    std::copy(sectors.begin(), sectors.end(), list.begin());
    return list;
}

// Lookups through the caller's procedures over file_.
class FatLookups : public ::testing::Test {
protected:
    void SetUp() override {
        call_.source().procs = input_.procs();
        call_.source().callerHandle = input_.handle;
    }
    void Restart() {
        input_.reads = input_.seeks = 0;
        input_.seekTargets.clear();
    }

    const CompoundFile file_ = TwoFatSectors();
    const std::int32_t fat0_ = file_.fatSectors.at(0);
    const std::int32_t fat1_ = file_.fatSectors.at(1);
    MemoryFile input_{file_.bytes};
    InputCall call_;
};

TEST_F(FatLookups, OneFatSectorIsCachedAndReplacedByTheNext) {
    ASSERT_EQ(file_.fatSectors.size(), 2u);
    const std::vector<std::int32_t> list = FatList({fat0_, fat1_});
    const ClaimedProbeBuffers large;
    FatCache* cache = PrepareFatCache(&large.get()->fatCache, 2, ProcsSeekTo, ProcsRead, large.get()->fatSectorCopies);

    EXPECT_EQ(NextSector(cache, 3, list.data()), 77);
    EXPECT_EQ(input_.reads, 1);
    EXPECT_EQ(input_.seekTargets.back(), static_cast<std::int64_t>(CfbSectorOffset(fat0_)));
    EXPECT_EQ(NextSector(cache, 127, list.data()), kCfbFree);  // the same FAT sector: no read
    EXPECT_EQ(input_.reads, 1);
    EXPECT_EQ(NextSector(cache, 130, list.data()), 131);  // the second FAT sector replaces it
    EXPECT_EQ(input_.reads, 2);
    EXPECT_EQ(input_.seekTargets.back(), static_cast<std::int64_t>(CfbSectorOffset(fat1_)));
    EXPECT_EQ(NextSector(cache, 3, list.data()), 77);  // and the first is read again
    EXPECT_EQ(input_.reads, 3);
}

TEST_F(FatLookups, LinksBeyondTheListedOrCountedSectorsEndTheChain) {
    struct Row {
        const char* why;
        std::vector<std::int32_t> list;
        std::int32_t fatSectorCount;
        std::int32_t sector;
        std::int32_t expected;
        std::int32_t reads;
    };
    const Row rows[] = {
        {"listed and counted", FatList({fat0_, fat1_}), 2, 140, 141, 1},
        {"3 listed, 5 claimed: index 3", FatList({fat0_, fat1_, fat0_}), 5, 3 * 128 + 5, -1, 0},
        {"3 listed, 5 claimed: index 4", FatList({fat0_, fat1_, fat0_}), 5, 4 * 128, -1, 0},
        // Index 2 names the first FAT sector again: slot 1 is the link of
        // sector 1, a FAT sector itself.
        {"3 listed, 5 claimed: index 2", FatList({fat0_, fat1_, fat0_}), 5, 2 * 128 + 1, kCfbFatSectorMark, 1},
        {"2 counted, 3 listed: index 2", FatList({fat0_, fat1_, fat0_}), 2, 2 * 128, -1, 0},
        {"after the list's -1", FatList({fat0_, -1, fat1_}), 3, 140, -1, 0},
        {"index 109, though counted", FatList({fat0_}), 200, 109 * 128, -1, 0},
        {"a negative sector", FatList({fat0_, fat1_}), 2, -2, -1, 0},
        {"the largest sector number", FatList({fat0_, fat1_}), 0x7FFFFFFF, 0x7FFFFFFF, -1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        Restart();
        const ClaimedProbeBuffers large;
        FatCache* cache = PrepareFatCache(&large.get()->fatCache, row.fatSectorCount, ProcsSeekTo, ProcsRead,
                                          large.get()->fatSectorCopies);
        EXPECT_EQ(NextSector(cache, row.sector, row.list.data()), row.expected);
        EXPECT_EQ(input_.reads, row.reads);
    }
}

TEST(Header, FatSectorsAfterTheListsFirstFreeEntryAreNotUsed) {
    // The directory starts beyond sector 128, so finding its second sector
    // (entries 4 to 7) needs the second FAT sector.
    CompoundBuilder b;
    b.child(0, 4).stream(4, "Book", Bytes("x")).filler(200);
    CompoundFile file = b.build();
    ASSERT_EQ(file.fatSectors.size(), 2u);
    const std::int32_t far = file.fillerSectors.back();
    ASSERT_GE(far, 128);
    const std::int32_t first = file.directorySectors[0];
    const Bytes root = Bytes().raw(0, file.bytes.data() + CfbSectorOffset(first), 512);
    file.inSector(far, 0, root).inSector(first, 0, Bytes().resized(512));
    file.header32(48, far).link(far, file.directorySectors[1]);
    EXPECT_EQ(ProbeThroughProcs(file.bytes), (Result{21, 4}));

    CompoundFile listGap = file;
    listGap.header32(76 + 4, -1).header32(76 + 8, file.fatSectors[1]).header32(44, 3);
    EXPECT_EQ(ProbeThroughProcs(listGap.bytes), kNotDecided);

    CompoundFile counted = file;
    counted.header32(44, 1);
    EXPECT_EQ(ProbeThroughProcs(counted.bytes), kNotDecided);
}

TEST(Header, AFatSectorThatDeliversNothingReadsAsZeros) {
    // A probe of a file whose one directory sector ends its chain (link -2)
    // leaves that FAT sector in the cache buffer.
    EXPECT_EQ(ProbeThroughProcs(OneStream("Book", Bytes("x")).bytes), (Result{21, 4}));
    // Here the header's only FAT sector lies beyond the end: the lookup of
    // the directory's second sector sees zeros, link 0, so entries 4 to 7
    // come from sector 0, which holds a copy of the real second sector. The
    // earlier file's link -2 would have ended the chain after one sector.
    CompoundFile file = CompoundBuilder().child(0, 4).stream(4, "Book", Bytes("x")).build();
    ASSERT_EQ(file.directorySectors, (std::vector<std::int32_t>{1, 2}));
    const Bytes second = Bytes().raw(0, file.bytes.data() + CfbSectorOffset(2), 512);
    file.inSector(0, 0, second).header32(76, 40);
    EXPECT_EQ(ProbeThroughProcs(file.bytes), (Result{21, 4}));
}

// ---------------------------------------------------------------------------
// Reading the stream

TEST(StreamContent, A4096ByteStreamIsReadFromItsFirstSector) {
    MemoryFile input(OneStream("MN0", Stream(Bytes("CHNK"), 4096)).bytes);
    EXPECT_EQ(ProbeThroughProcs(input), (Result{58, 0}));
    EXPECT_EQ(ReadsOf(input, 64), 0);
}

TEST(StreamContent, A4095ByteStreamIsReadFromTheMiniStreamEightSectorsAtMost) {
    MemoryFile input(OneStream("MN0", Stream(Bytes("CHNK"), 4095)).bytes);
    EXPECT_EQ(ProbeThroughProcs(input), (Result{58, 0}));
    EXPECT_EQ(ReadsOf(input, 64), 8);
    // The FAT sector, the first directory sector, the visit, then the
    // directory and mini-FAT sectors once for all eight mini sectors.
    EXPECT_EQ(ReadsOf(input, 512), 5);
}

TEST(StreamContent, MiniSectorsLinkedFromTheSecondMiniFatSector) {
    // Three 4000-byte streams fill mini sectors 0 to 188; the "MN0" stream's
    // eight lie at 189 to 196, linked in the second mini-FAT sector, which
    // is read once for all of them.
    CompoundBuilder b;
    b.child(0, 4).stream(4, "MN0", Stream(Bytes("CHNK"), 500));
    for (std::int32_t id = 1; id <= 3; ++id) b.stream(id, "Data" + std::to_string(id), Stream(Bytes("x"), 4000));
    const CompoundFile file = b.build();
    ASSERT_EQ(file.streamSectors.at(4).front(), 189);
    ASSERT_EQ(file.miniFatSectors.size(), 2u);
    MemoryFile input(file.bytes);
    EXPECT_EQ(ProbeThroughProcs(input), (Result{58, 0}));
    EXPECT_EQ(ReadsOf(input, 64), 8);
    EXPECT_EQ(ReadsOf(input, 512), 5 + 1);
}

TEST(StreamContent, A64ByteStreamReadsASecondMiniSectorOnlyWhenLinked) {
    // Stream 2's mini sector follows stream 1's.
    CompoundFile file = CompoundBuilder()
                            .child(0, 1)
                            .stream(1, "MN0", Stream(Bytes("CHNK"), 64))
                            .stream(2, "Other", Stream(Bytes("y"), 64))
                            .build();
    ASSERT_EQ(file.streamSectors[1], (std::vector<std::int32_t>{0}));
    {
        MemoryFile input(file.bytes);
        EXPECT_EQ(ProbeThroughProcs(input), (Result{58, 0}));
        EXPECT_EQ(ReadsOf(input, 64), 1);
    }
    file.miniLink(0, 1);
    {
        MemoryFile input(file.bytes);
        EXPECT_EQ(ProbeThroughProcs(input), (Result{58, 0}));
        EXPECT_EQ(ReadsOf(input, 64), 2);
    }
}

TEST(StreamContent, WhatWasReadDecidesWhenTheMiniStreamChainEnds) {
    // Mini sector 8 lies in the mini stream's second sector, which this
    // mini stream (one sector) does not have: nothing is read, and the
    // content tests see zeros.
    CompoundFile file = OneStream("MN0", Stream(Bytes("CHNK"), 64));
    file.entry32(1, kCfbStart, 8);
    MemoryFile input(file.bytes);
    EXPECT_EQ(ProbeThroughProcs(input), (Result{39, 1}));
    EXPECT_EQ(ReadsOf(input, 64), 0);
}

TEST(StreamContent, OnlyMinus2AndMinus1EndTheMiniStreamsChain) {
    // The root entry's first sector is the mini stream's sector for mini
    // sector 0. -3 is sought as offset -1024, a seek that fails, so the 64
    // bytes come from where the mini FAT's read stopped: the mini stream's
    // own sector, which begins "CHNK". -2 and -1 end the chain: nothing is
    // read and the tests see zeros.
    struct Row {
        std::int32_t miniStart;
        Result expected;
    };
    for (const Row& row : {Row{-3, {58, 0}}, Row{kCfbEndOfChain, {39, 1}}, Row{kCfbFree, {39, 1}}}) {
        SCOPED_TRACE(row.miniStart);
        CompoundFile file = OneStream("MN0", Stream(Bytes("CHNK"), 64));
        ASSERT_EQ(file.miniStreamSectors.at(0), file.miniFatSectors.at(0) + 1);
        file.entry32(0, kCfbStart, row.miniStart);
        MemoryFile input(file.bytes);
        EXPECT_EQ(ProbeThroughProcs(input), row.expected);
        EXPECT_EQ(ReadsOf(input, 64), row.miniStart == -3 ? 1 : 0);
    }
}

TEST(StreamContent, NothingOfAnEarlierFileDecides) {
    EXPECT_EQ(ProbeThroughProcs(OneStream("MN0", Stream(Bytes("CHNK"), 4096)).bytes), (Result{58, 0}));
    // An empty stream (first sector -2): no byte is read; zeros are not
    // CHNK.
    const CompoundFile empty = CompoundBuilder().child(0, 1).stream(1, "MN0", Bytes{}).stream(2, "Data", Bytes("x")).build();
    EXPECT_EQ(ProbeThroughProcs(empty.bytes), (Result{39, 1}));
}

TEST(StreamContent, SizeFieldsBelowZeroReadLittleOrNothing) {
    struct Row {
        std::int32_t size;
        std::int32_t miniReads;
    };
    // n = size / 64 + 1, rounded toward zero: 1 for -1..-63, 0 from -64 on.
    for (const Row& row : {Row{-1, 1}, Row{-63, 1}, Row{-64, 0}, Row{INT32_MIN, 0}}) {
        SCOPED_TRACE(row.size);
        CompoundFile file = OneStream("MN0", Stream(Bytes("CHNK"), 64));
        file.entry32(1, kCfbSize, row.size);
        MemoryFile input(file.bytes);
        EXPECT_EQ(ProbeThroughProcs(input), row.miniReads == 1 ? (Result{58, 0}) : (Result{39, 1}));
        EXPECT_EQ(ReadsOf(input, 64), row.miniReads);
    }
}

TEST(StreamContent, AShortReadLeavesTheNamesCode) {
    // The content tests would make these 39 version 1 (no CHNK); a read
    // that comes up short stops before them.
    struct Row {
        const char* why;
        CompoundFile file;
    };
    CompoundFile regular = CompoundBuilder().child(0, 1).stream(1, "MN0", Stream(Bytes("CHUNK"), 4096)).build();
    regular.entry32(1, kCfbStart, 40);  // beyond the file's end
    CompoundFile miniStream = OneStream("MN0", Stream(Bytes("CHUNK"), 64));
    miniStream.entry32(0, kCfbStart, 40);  // the mini stream's sector
    CompoundFile miniFat = OneStream("MN0", Stream(Bytes("CHUNK"), 64));
    miniFat.header32(60, 40);  // the mini FAT's sector
    CompoundFile lastMiniSector = OneStream("MN0", Stream(Bytes("CHUNK"), 64));
    lastMiniSector.truncated(CfbSectorOffset(lastMiniSector.miniStreamSectors[0]) + 32);
    CompoundFile regularCut =
        CompoundBuilder().child(0, 1).stream(1, "MN0", Stream(Bytes("CHUNK"), 4096)).filler(3).build();
    regularCut.truncated(CfbSectorOffset(regularCut.streamSectors[1][0]) + 32);
    // The mini FAT placed in the last sector, of which 100 bytes remain.
    CompoundFile miniFatCut = OneStream("MN0", Stream(Bytes("CHUNK"), 64));
    miniFatCut.header32(60, miniFatCut.miniStreamSectors[0])
        .truncated(CfbSectorOffset(miniFatCut.miniStreamSectors[0]) + 100);
    const Row rows[] = {
        {"regular sector beyond the end", regular},
        {"regular sector cut short", regularCut},
        {"mini FAT sector cut short", miniFatCut},
        {"mini stream sector beyond the end", miniStream},
        {"mini FAT sector beyond the end", miniFat},
        {"mini sector cut short", lastMiniSector},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(ProbeThroughProcs(row.file.bytes), (Result{58, 0}));
    }
}

// ---------------------------------------------------------------------------
// Hostile numbers

TEST(HostileNumbers, SectorNumbersNear2To31AreNeverSought) {
    // (s + 1) * 512 does not fit a 32-bit offset: no seek, nothing read.
    CompoundFile directory = OneStream("Book", Bytes("x"));
    directory.header32(48, 0x7FFFFFFF);
    {
        MemoryFile input(directory.bytes);
        EXPECT_EQ(ProbeThroughProcs(input), kNotDecided);
        EXPECT_EQ(input.seeks + input.reads, 0);
    }
    // A regular stream there: the name's code stands.
    CompoundFile stream = OneStream("MN0", Stream(Bytes("x"), 4096));
    stream.entry32(1, kCfbStart, 0x7FFFFFFE);
    {
        MemoryFile input(stream.bytes);
        EXPECT_EQ(ProbeThroughProcs(input), (Result{58, 0}));
        for (const std::int64_t target : input.seekTargets) {
            EXPECT_LT(target, static_cast<std::int64_t>(stream.bytes.size()));
        }
    }
    // The largest offset that fits, 0x7FFFFE00, is sought (and lies past the end).
    CompoundFile edge = OneStream("MN0", Stream(Bytes("x"), 4096));
    edge.entry32(1, kCfbStart, 0x3FFFFE);
    {
        MemoryFile input(edge.bytes);
        EXPECT_EQ(ProbeThroughProcs(input), (Result{58, 0}));
        EXPECT_EQ(input.seekTargets.back(), 0x7FFFFE00);
    }
}

TEST(HostileNumbers, ANegativeSectorIsSoughtAsItStands) {
    // Directory sector -2: offset -512, a seek that fails; the read goes on
    // from where the first read stopped, the end of this 4096-byte file.
    CompoundFile file = OneStream("Book", Bytes("x"));
    file.header32(48, kCfbEndOfChain).bytes.padded(4096);
    MemoryFile input(file.bytes);
    EXPECT_EQ(ProbeThroughProcs(input), kNotDecided);
    ASSERT_FALSE(input.seekTargets.empty());
    EXPECT_EQ(input.seekTargets.front(), -512);
}

TEST(HostileNumbers, ACyclicDirectoryChainRecords109Sectors) {
    CompoundFile file = OneStream("Book", Bytes("x"));
    file.link(file.directorySectors[0], file.directorySectors[0]);
    MemoryFile input(file.bytes);
    EXPECT_EQ(ProbeThroughProcs(input), (Result{21, 4}));
}

// A reference walk over the FAT as the test built it: link after link.
std::int32_t ReferenceWalk(const CompoundFile& file, std::int32_t start, std::uint64_t steps) {
    auto link = [&](std::int32_t s) {
        const std::size_t at = file.fatEntryOffset(s);
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(file.bytes[at]) | file.bytes[at + 1] << 8 |
                                         file.bytes[at + 2] << 16 | static_cast<std::uint32_t>(file.bytes[at + 3]) << 24);
    };
    std::int32_t s = start;
    for (std::uint64_t k = 0; k < steps && s != -1; ++k) {
        s = s < 0 || static_cast<std::size_t>(s / 128) >= file.fatSectors.size() ? -1 : link(s);
    }
    return s;
}

TEST(HostileNumbers, LongWalksAgreeWithTheLinkByLinkWalk) {
    // Over the filler sectors of a file with 15 FAT sectors: a tail of 5
    // links into a cycle of 7 that moves between FAT sectors, and a chain of
    // 1500 sectors that ends.
    CompoundFile file = CompoundBuilder().child(0, 1).stream(1, "Book", Bytes("x")).filler(1800).build();
    const std::vector<std::int32_t>& f = file.fillerSectors;
    const std::int32_t rho[] = {f[0], f[100], f[1], f[101], f[2],                 // tail
                                f[200], f[3], f[201], f[4], f[102], f[5], f[202]};  // cycle
    for (std::size_t k = 0; k + 1 < std::size(rho); ++k) file.link(rho[k], rho[k + 1]);
    file.link(rho[std::size(rho) - 1], rho[5]);
    std::vector<std::int32_t> line;
    for (std::int32_t k = 0; k < 1500; ++k) line.push_back(f[static_cast<std::size_t>(k) + 300]);
    for (std::size_t k = 0; k + 1 < line.size(); ++k) file.link(line[k], line[k + 1]);
    file.link(line.back(), kCfbEndOfChain);

    MemoryFile input(file.bytes);
    InputCall call;
    call.source().procs = input.procs();
    call.source().callerHandle = input.handle;
    std::vector<std::int32_t> list = FatList({});
    for (std::size_t q = 0; q < file.fatSectors.size(); ++q) list[q] = file.fatSectors[q];
    const ClaimedProbeBuffers large;
    FatCache* cache = PrepareFatCache(&large.get()->fatCache, static_cast<std::int32_t>(file.fatSectors.size()),
                                      ProcsSeekTo, ProcsRead, large.get()->fatSectorCopies);

    static SectorChain chain;
    for (const std::uint32_t steps : {0u, 1u, 4u, 5u, 11u, 12u, 1024u, 1025u, 1030u, 2000u, 4000u}) {
        SCOPED_TRACE(steps);
        ResetSectorChain(&chain, rho[0]);
        EXPECT_EQ(FollowChain(&chain, steps, cache, list.data()), ReferenceWalk(file, rho[0], steps));
        ResetSectorChain(&chain, line[0]);
        EXPECT_EQ(FollowChain(&chain, steps, cache, list.data()), ReferenceWalk(file, line[0], steps));
    }
    // Walks too long to check link by link: the cycle repeats every 7.
    ResetSectorChain(&chain, rho[0]);
    for (const std::uint32_t steps : {4000000005u, 4000000006u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(steps);
        EXPECT_EQ(FollowChain(&chain, steps, cache, list.data()), rho[5 + (steps - 5) % 7]);
    }
    ResetSectorChain(&chain, line[0]);
    EXPECT_EQ(FollowChain(&chain, 1499, cache, list.data()), line.back());
    EXPECT_EQ(FollowChain(&chain, 1500, cache, list.data()), kCfbEndOfChain);
    EXPECT_EQ(FollowChain(&chain, 0xFFFFFFFFu, cache, list.data()), -1);
    // A start that is itself the end.
    ResetSectorChain(&chain, kCfbEndOfChain);
    EXPECT_EQ(FollowChain(&chain, 0, cache, list.data()), kCfbEndOfChain);
    EXPECT_EQ(FollowChain(&chain, 5000, cache, list.data()), -1);
    // The walks above load a FAT sector some 700 times; once 256 have been
    // read, a sector read before comes from its kept copy instead.
    EXPECT_EQ(cache->sectorReads, input.reads);
    EXPECT_LT(input.reads, 300);
}

namespace {

// FAT sector k of a file of 13 sectors holds links k * 1000, k * 1000 + 1,
// ...; sector 11 lies past the end, so its read delivers nothing and the
// buffer keeps the bytes of the sector it held before.
std::int32_t shortFilePosition = 0;
std::int32_t ShortFileSeekTo(std::int32_t offset) {
    shortFilePosition = offset;
    return offset;
}
std::int32_t ShortFileRead(void* buffer, std::int32_t count) {
    const std::int32_t sector = shortFilePosition / kSectorSize - 1;
    if (sector == 11) return 0;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    for (std::int32_t i = 0; i + 4 <= count; i += 4) {
        const std::int32_t link = sector * 1000 + i / 4;
        std::memcpy(bytes + i, &link, 4);
    }
    return count;
}

// Looks up links in FAT sectors 10 and 12 alternately, past the point where
// kept copies replace reads, then one in 11 behind 10 and again behind 12.
std::int32_t LinkReadBehindTwoSectors(FatSectorCopy* copies) {
    std::vector<std::int32_t> list = FatList({10, 11, 12});
    static FatCache storage;
    FatCache* cache = PrepareFatCache(&storage, 3, ShortFileSeekTo, ShortFileRead, copies);
    for (int k = 0; k < 300; ++k) {
        NextSector(cache, 5, list.data());
        NextSector(cache, 2 * 128 + 5, list.data());
    }
    NextSector(cache, 5, list.data());
    NextSector(cache, 128 + 7, list.data());
    NextSector(cache, 2 * 128 + 5, list.data());
    return NextSector(cache, 128 + 7, list.data());
}

}  // namespace

TEST(HostileNumbers, AShortFatReadIsNotReplayedFromAnEarlierCopy) {
    // A read again of sector 11 leaves the link of sector 12 in the buffer,
    // the last sector read; its kept copy would have held sector 10's.
    const ClaimedProbeBuffers large;
    EXPECT_EQ(LinkReadBehindTwoSectors(large.get()->fatSectorCopies), 12007);
    EXPECT_EQ(LinkReadBehindTwoSectors(nullptr), 12007);
}

// What a probe cost.
struct Cost {
    double milliseconds;
    std::int64_t bytesRead;
    std::int32_t reads;
};

Cost Measure(MemoryFile& input, Result* result) {
    const auto begin = std::chrono::steady_clock::now();
    *result = ProbeThroughProcs(input);
    const auto end = std::chrono::steady_clock::now();
    return {std::chrono::duration<double, std::milli>(end - begin).count(), input.bytesRead, input.reads};
}

void Report(const char* what, const Cost& cost) {
    std::printf("[ cost     ] %s: %.2f ms, %lld bytes in %d reads\n", what, cost.milliseconds,
                static_cast<long long>(cost.bytesRead), cost.reads);
}

constexpr std::int64_t kMaxProbeBytes = 1 << 20;
// Generous enough for a loaded machine and the sanitizer build; a link-by-
// link walk of these files takes minutes.
constexpr double kMaxProbeMilliseconds = 500;

TEST(HostileNumbers, AHugeMiniSectorInChainsLoopingBetweenFatSectors) {
    // Mini sector 0x7FFFFF80: its mini-FAT sector lies 16777215 links down
    // the mini FAT's chain and its bytes (mini stream offset 0xFFFFE000
    // as a 32-bit number) 8388592 links down the mini stream's chain. Both
    // chains bounce between a sector in the first FAT sector and one in the
    // second, so each link would be a FAT read.
    CompoundFile file = CompoundBuilder().child(0, 1).stream(1, "MN0", Stream(Bytes("CHNK"), 64)).filler(200).build();
    const std::int32_t a = file.miniFatSectors[0], b = file.fillerSectors[150];
    const std::int32_t x = file.miniStreamSectors[0], y = file.fillerSectors[160];
    ASSERT_LT(a, 128);
    ASSERT_LT(x, 128);
    ASSERT_GE(b, 128);
    ASSERT_GE(y, 128);
    file.entry32(1, kCfbStart, 0x7FFFFF80);
    file.link(a, b).link(b, a).link(x, y).link(y, x);
    file.inSector(b, 0, Le32(kCfbEndOfChain));  // 16777215 links: odd, so b holds the link
    // 8388592 links: even, so x holds the bytes, at offset 0: "CHNK".
    MemoryFile input(file.bytes);
    Result result{};
    const Cost cost = Measure(input, &result);
    Report("huge mini sector, two-sector loops", cost);
    EXPECT_EQ(result, (Result{58, 0}));
    EXPECT_LT(cost.bytesRead, 16 * 1024);
    EXPECT_LT(cost.milliseconds, kMaxProbeMilliseconds);
}

// A file with all 109 FAT sectors whose FAT is one cycle through all 13952
// sectors it covers, each link moving to another FAT sector; every word of
// the filler sectors is wordValue, which the mini path takes for mini
// sector numbers and links.
CompoundFile WorstCaseFile(std::int32_t wordValue) {
    CompoundBuilder b;
    b.child(0, 1).stream(1, "MN0", Stream(Bytes("CHUNK"), 511));
    CompoundFile file = b.filler(kLinkedSectorLimit - 109 - 3).build();
    EXPECT_EQ(file.fatSectors.size(), 109u);
    EXPECT_EQ(file.bytes.size(), CfbSectorOffset(kLinkedSectorLimit));
    // Sector i of the cycle: (i mod 109) * 128 + i / 109.
    auto at = [](std::int32_t i) { return (i % 109) * 128 + i / 109; };
    for (std::int32_t i = 0; i < kLinkedSectorLimit; ++i) file.link(at(i), at((i + 1) % kLinkedSectorLimit));
    Bytes words;
    for (std::size_t k = 0; k < 128; ++k) words.le32(4 * k, static_cast<std::uint32_t>(wordValue));
    for (const std::int32_t s : file.fillerSectors) file.inSector(s, 0, words);
    // The mini stream's first sector: the stream's first mini sector
    // links to a filler-born number.
    file.entry32(1, kCfbStart, wordValue);
    file.miniLink(0, wordValue);
    return file;
}

TEST(HostileNumbers, TheWorstChainsStayWithinAMegabyte) {
    struct Row {
        const char* why;
        std::int32_t word;
    };
    const Row rows[] = {
        // c / 128 = 16777215 and c * 64 / 512 = 8388607 links: every walk
        // goes round the whole 13952-sector cycle.
        {"mini sector numbers near 2^31", 0x7FFFFFFF},
        // c / 128 = 63 and c * 64 / 512 = 1023 links: walked link by link.
        {"mini sector numbers of a 512 KB mini stream", 8191},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const CompoundFile file = WorstCaseFile(row.word);
        MemoryFile input(file.bytes);
        Result result{};
        const Cost cost = Measure(input, &result);
        Report(row.why, cost);
        EXPECT_EQ(result, (Result{39, 1}));  // all eight mini sectors read, none "CHNK"
        EXPECT_EQ(ReadsOf(input, 64), 8);
        EXPECT_LT(cost.bytesRead, kMaxProbeBytes);
        EXPECT_LT(cost.milliseconds, kMaxProbeMilliseconds);

        // The same through the file handle.
        TempFile onDisk(file.bytes);
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(ProbeThroughHandle(onDisk.path()), (Result{39, 1}));
        const double milliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        std::printf("[ cost     ] %s, by file handle: %.2f ms\n", row.why, milliseconds);
        EXPECT_LT(milliseconds, kMaxProbeMilliseconds);
    }
}

// ---------------------------------------------------------------------------
// The entry point

TEST(EntryPoint, TheProbeDecidesBeforeAnyRecogniserWhateverTheHint) {
    const Bytes book = OneStream("Book", Bytes("x")).bytes;
    EXPECT_EQ(IdentifyAsFile(book, 0), (Result{21, 4}));
    EXPECT_EQ(IdentifyAsFile(book, 19), (Result{21, 4}));
    EXPECT_EQ(IdentifyAsFile(book, 49), (Result{21, 4}));
}

TEST(EntryPoint, ABlockIsNotProbed) {
    // No recogniser knows "PageMaker": only the probe gives 112.
    const Bytes image = OneStream("PageMaker", Bytes("x")).bytes;
    ASSERT_EQ(IdentifyAsFile(image), (Result{112, 0}));
    EXPECT_NE(Identify(image).code, 112);
}

TEST(EntryPoint, TheProbeReadsThroughTheCallersProcedures) {
    const Bytes image = OneStream("MN0", Stream(Bytes("CHNK"), 300)).bytes;
    MemoryFile input(image);
    std::uint32_t version = kUntouched;
    EXPECT_EQ(PelluxFile("compound.wps", 0, &version, input.procs()), 58);
    EXPECT_EQ(version, 0u);
    EXPECT_GT(input.seeks, 0);
    EXPECT_EQ(input.closes, 1);
}

// Entries ids[0], ids[1], ..., each the left sibling of the one before,
// with "Book" the last of them.
CompoundFile LeftChainOf(const std::vector<std::int32_t>& ids) {
    CompoundBuilder b;
    b.child(0, ids.front());
    for (std::size_t k = 0; k < ids.size(); ++k) {
        const bool last = k + 1 == ids.size();
        std::string name = last ? "Book" : "E";
        if (!last) name += std::to_string(ids[k]);
        b.stream(ids[k], name, Bytes("x"));
        b.siblings(ids[k], last ? -1 : ids[k + 1], -1);
    }
    return b.build();
}

// Ids for a walk over that many directory sectors behind the header, from
// the ninth on, taken in turn: one entry of each per round, four rounds.
std::vector<std::int32_t> RoundsOver(std::int32_t sectors, std::int32_t stride) {
    std::vector<std::int32_t> ids;
    for (std::int32_t k = 0; k < 4 * sectors; ++k) ids.push_back(4 * (8 + k * stride % sectors) + k / sectors);
    return ids;
}

// The file cut keep bytes into its index'th directory sector.
CompoundFile CutInside(CompoundFile file, std::size_t index, std::size_t keep) {
    const std::size_t at = CfbSectorOffset(file.directorySectors.at(index)) + keep;
    return file.truncated(at);
}

// The directory walk reads the same sectors again and again: by path, where
// a sector read before may come from memory, the answer must be the one the
// caller's procedures get, which read every time.
TEST(EntryPoint, WalksThatComeBackToTheSameSectorsAnswerTheSameByPath) {
    struct Row {
        const char* why;
        CompoundFile file;
        Result expected;  // {-1, 0}: whatever the procedures get
    };
    const Row rows[] = {
        {"each sector four times running", SiblingChain(300, 200, true), {21, 4}},
        {"five sectors in turn", LeftChainOf(RoundsOver(5, 3)), {21, 4}},
        {"twelve sectors in turn, more than are kept", LeftChainOf(RoundsOver(12, 7)), {21, 4}},
        // Cut in the middle of a sector visited in every round: each read of
        // it is short and leaves behind it what the sector before left.
        {"twelve sectors, the file cut inside the sixth",
         CutInside(LeftChainOf(RoundsOver(12, 7)), 8 + 5, 200), {-1, 0}},
        {"five sectors, the file cut inside the last", CutInside(LeftChainOf(RoundsOver(5, 3)), 8 + 4, 300),
         {-1, 0}},
    };
    // A sector the file's end cuts short (the eleventh, C) is read twice,
    // first after A, then after B: behind its first bytes the second read
    // leaves B's, where entry 42 would be, and B's is "Book". Entries 33,
    // 34 in A; 37, 38 in B; 40, 42 in C.
    const CompoundFile cutShort = CutInside(CompoundBuilder()
                                                .child(0, 33)
                                                .stream(33, "E1", Bytes("x"))
                                                .siblings(33, 40, 37)
                                                .stream(34, "E3", Bytes("x"))
                                                .stream(37, "E4", Bytes("x"))
                                                .siblings(37, 42, -1)
                                                .stream(38, "Book", Bytes("x"))
                                                .stream(40, "E5", Bytes("x"))
                                                .stream(42, "E6", Bytes("x"))
                                                .build(),
                                            10, 128);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const Result got = IdentifyAsFile(row.file.bytes);
        if (row.expected.code != -1) {
            EXPECT_EQ(got, row.expected);
        }
    }
    EXPECT_EQ(IdentifyAsFile(cutShort.bytes), (Result{21, 4})) << "a sector cut short, read after two others";
}

// The kept copies of a call's sector reads live in the call's frame, where
// the next call on the thread finds the same bytes again: only the call
// that read them may be served from them. Two files of one layout whose
// walks read the same sectors, one with "Book" where the other has none.
TEST(EntryPoint, OneCallsSectorsNeverServeTheNext) {
    const CompoundFile book = SiblingChain(300, 200, true);
    const CompoundFile none = SiblingChain(300, 0, true);
    ASSERT_EQ(book.bytes.size(), none.bytes.size());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(IdentifyAsFile(book.bytes), (Result{21, 4}));
        EXPECT_NE(IdentifyAsFile(none.bytes).code, 21);
    }
}

// ---------------------------------------------------------------------------
// Real files

bool ReadWhole(const std::string& path, Bytes* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    *bytes = Bytes().raw(0, data.data(), data.size());
    return true;
}

struct RealCase {
    const char* file;
    Result probe;  // what the probe decides
};

TEST(CompoundRealFiles, CompoundFilesOfTheCorpus) {
    const RealCase cases[] = {
        {"c019_Word6_sections.doc", {49, 0}},
        {"c021_word95err.doc", {49, 0}},
        // Word 97 and later: "WordDocument" begins EC, the probe gives 0.
        {"c023_simple.doc", {0, 0}},
        {"c025_lorem-ipsum.doc", {0, 0}},
        {"c027_word_doc.doc", {0, 0}},
        {"c029_fixture-2.doc.cfb", {0, 0}},
        {"c034_testWORKSWordProcessor4.0.wps", {39, 1}},  // "MN0" without CHNK
        {"c036_testWORKS2000.wps", kNotDecided},
        {"c099_CRLFR9_5.XLS", {21, 4}},
        {"c101_write_57.xls", {21, 4}},
        {"c103_merge_cells.xls", {21, 4}},
        {"c105_testEXCEL_95.xls", {21, 4}},
        {"c107_CRLFR9.XLS", kNotDecided},  // Excel 97: "Workbook"
        {"c109_MonteCarlo.xls", kNotDecided},
        {"c111_fixture.xls.cfb", kNotDecided},
        {"c127_testQUATTRO.wb3", {801, 3}},
        {"c129_write_8.wb3", {801, 3}},
        {"c131_q9test.qpw", kNotDecided},
        {"c282_ecdl paris.ppt", {619, 2}},
        {"c285_PPT95.ppt", {627, 0}},
        {"c287_SampleShow.ppt", {627, 0}},
        {"c332_fixture.msi.cfb", kNotDecided},
        {"c342_testVISIO.vsd", kNotDecided},
    };
    for (const RealCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = CorpusPath(c.file);
        Bytes bytes;
        if (!ReadWhole(path, &bytes)) {
            GTEST_SKIP() << "corpus file absent: " << path;
        }
        EXPECT_EQ(ProbeThroughHandle(path.c_str()), c.probe);
        EXPECT_EQ(ProbeThroughProcs(bytes), c.probe);
        if (c.probe.code != 0) {
            std::uint32_t version = kUntouched;
            EXPECT_EQ((Result{PelluxFile(path.c_str(), 0, &version, nullptr), version}), c.probe);
            MemoryFile input(bytes);
            version = kUntouched;
            EXPECT_EQ((Result{PelluxFile("corpus", 0, &version, input.procs()), version}), c.probe);
        } else {
            // Undecided walks read the most sectors again: by path the whole
            // call answers what it answers through the procedures.
            std::uint32_t version = kUntouched;
            const Result byPath{PelluxFile(path.c_str(), 0, &version, nullptr), version};
            MemoryFile input(bytes);
            version = kUntouched;
            EXPECT_EQ(byPath, (Result{PelluxFile("corpus", 0, &version, input.procs()), version}));
        }
    }
}

}  // namespace
}  // namespace plx::test
