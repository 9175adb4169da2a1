// SPDX-License-Identifier: BSD-2-Clause
// Writes the fuzz targets' seed corpora:
//
//   make_fuzz_seeds OUT_DIR [CAPTURE_FILE | DIRECTORY]...
//
// OUT_DIR/block, OUT_DIR/file, OUT_DIR/load_string and OUT_DIR/tarvi_probe
// (real and captured files only) receive one file per
// seed, named by a hash of its bytes. The seeds are
//   - every header and file the test suite handed to the library, read from
//     the capture files of a capture build (tests/answers/capture.cpp records them;
//     scripts/make_fuzz_seeds.sh runs the suite that way): the suite builds
//     a header of every format each recogniser knows;
//   - every file in the directories named (real files; the fuzz script
//     names the shared corpus when it is there);
//   - compound files built here: each well-known stream name with the first
//     bytes that decide it, in regular and mini streams, and the structures
//     that hurt readers (cyclic chains, huge and negative sector numbers,
//     deep directory trees, size fields of 0x80000000 and more), also
//     through misbehaving reads and seeks;
//   - inputs no recogniser claims, with scripts for the fuzzing sibling;
//   - catalogue requests for PelluxLoadString.
// The input layouts are those of fuzz_block.cpp, fuzz_file.cpp,
// fuzz_load_string.cpp and fuzz_tarvi_probe.cpp.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/compound_builder.h"

namespace fs = std::filesystem;
using plx::test::Bytes;
using plx::test::CompoundBuilder;
using plx::test::CompoundFile;

namespace {

// Larger files make slow seeds; the fuzzer's own inputs stay smaller still.
constexpr std::size_t kLargestSeed = 256 * 1024;

std::uint64_t Fnv64(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (std::uint8_t b : bytes) h = (h ^ b) * 0x100000001B3ull;
    return h;
}

class SeedDirectory {
public:
    explicit SeedDirectory(fs::path dir) : dir_(std::move(dir)) { fs::create_directories(dir_); }
    void Write(const std::vector<std::uint8_t>& bytes) {
        if (bytes.size() > kLargestSeed) return;
        char name[17];
        std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(Fnv64(bytes)));
        std::ofstream out(dir_ / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ++count_;
    }
    std::size_t count() const { return count_; }

private:
    fs::path dir_;
    std::size_t count_ = 0;
};

// ---------------------------------------------------------------------------
// Input layouts

// fuzz_checks.h: 0 is no hint.
Bytes HintPrefix() { return Bytes{0, 0, 0}; }

std::vector<std::uint8_t> BlockSeed(const Bytes& block) { return HintPrefix().at(3, block).vector(); }

// fuzz_file.cpp's control bytes.
struct Control {
    std::uint8_t mode = 0;  // bits 0-1 input, 2-5 null slots, 6-7 path length
    std::uint8_t read = 0, readAmount = 0;
    std::uint8_t seek = 0, seekAmount = 0;
    Bytes script;
};

constexpr std::uint8_t kByPath = 1, kPelluxByPath = 2, kAsBlock = 3;
constexpr std::uint8_t kNullOpen = 0x04, kNullRead = 0x08, kNullClose = 0x10, kNullSeek = 0x20;
constexpr std::uint8_t kPath299 = 0x40, kPath300 = 0x80, kPath4000 = 0xC0;
// Fault kinds (bits 0-2) and how many calls are served faithfully first
// (bits 3-7).
constexpr std::uint8_t Fault(std::uint8_t kind, std::uint8_t faithfulFirst) {
    return static_cast<std::uint8_t>(kind | (faithfulFirst << 3));
}

std::vector<std::uint8_t> FileSeed(const Bytes& file, const Control& c = {}) {
    Bytes b = HintPrefix();
    b.at(3, {c.mode, c.read, c.readAmount, c.seek, c.seekAmount, static_cast<std::uint8_t>(c.script.size())});
    b.at(9, c.script);
    b.at(9 + c.script.size(), file);
    return b.vector();
}

// The fuzzing sibling's operations (fuzz_sibling.cpp).
class SiblingScript {
public:
    SiblingScript& read(std::uint16_t n, std::uint8_t shift = 0) {
        b_.append("\x00").le16(b_.size(), n).byte(b_.size(), shift);
        return *this;
    }
    SiblingScript& seek(std::uint8_t origin, std::int32_t offset) {
        b_.append("\x01").byte(b_.size(), origin).byte(b_.size(), 0).le32(b_.size(), static_cast<std::uint32_t>(offset));
        return *this;
    }
    SiblingScript& tell() { return op(2); }
    SiblingScript& query(std::int8_t request) {
        op(3);
        b_.byte(b_.size(), static_cast<std::uint8_t>(request));
        return *this;
    }
    SiblingScript& nullStream() { return op(4); }
    SiblingScript& nullTargets() { return op(5); }
    SiblingScript& noop() { return op(6); }
    SiblingScript& answer(std::uint16_t identifier, std::uint8_t status) {
        op(7);
        b_.le16(b_.size(), identifier).byte(b_.size(), status);
        return *this;
    }
    const Bytes& bytes() const { return b_; }

private:
    SiblingScript& op(std::uint8_t code) {
        b_.byte(b_.size(), code);
        return *this;
    }
    Bytes b_;
};

// ---------------------------------------------------------------------------
// Captured inputs

std::vector<std::uint8_t> ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A real file: as a file, and its first bytes as a block.
// The sibling's own target: a control byte of 0 (a file, served faithfully)
// before the file.
std::vector<std::uint8_t> ProbeSeed(const Bytes& file) { return Bytes().byte(0, 0).at(1, file).vector(); }

void ReadFiles(const fs::path& dir, SeedDirectory& block, SeedDirectory& file, SeedDirectory& probe) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file() || e.file_size() > kLargestSeed) continue;
        const std::vector<std::uint8_t> data = ReadWhole(e.path());
        const Bytes bytes = Bytes().raw(0, data.data(), data.size());
        file.Write(FileSeed(bytes));
        probe.Write(ProbeSeed(bytes));
        block.Write(BlockSeed(Bytes(bytes).resized(bytes.size() < 4096 ? bytes.size() : 4096)));
    }
}

void ReadCaptures(const std::vector<std::string>& files, SeedDirectory& block, SeedDirectory& file,
                  SeedDirectory& probe) {
    for (const std::string& path : files) {
        if (fs::is_directory(path)) {
            ReadFiles(path, block, file, probe);
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t at = 0;
        while (at + 5 <= data.size()) {
            const char kind = static_cast<char>(data[at]);
            const std::size_t n = data[at + 1] | (data[at + 2] << 8) | (data[at + 3] << 16) |
                                  (static_cast<std::size_t>(data[at + 4]) << 24);
            at += 5;
            if (at + n > data.size()) break;
            const Bytes bytes = Bytes().raw(0, data.data() + at, n);
            at += n;
            if (kind == 'H') {
                block.Write(BlockSeed(bytes));
            } else if (kind == 'F') {
                file.Write(FileSeed(bytes));
                probe.Write(ProbeSeed(bytes));
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Compound files

Bytes Stream(const Bytes& start, std::size_t size) { return Bytes().at(0, start).resized(size); }

CompoundFile OneStream(const std::string& name, const Bytes& content) {
    return CompoundBuilder().child(0, 1).stream(1, name, content).build();
}

std::vector<CompoundFile> CompoundFiles() {
    std::vector<CompoundFile> files;
    const Bytes wpc2 = Bytes("\xFFWPC").at(8, {0x01, 0x0A, 0x02, 0x02});
    const Bytes wpc4 = Bytes("\xFFWPC").at(8, {0x01, 0x0A, 0x02, 0x04});
    const Bytes decisive[][2] = {
        {Bytes("WordDocument"), Bytes("\xDC\xA5").at(21, {0x01})},
        {Bytes("WordDocument"), Bytes("\xDC\xA5")},
        {Bytes("WordDocument"), Bytes("\xEC\xA5")},
        {Bytes("Book"), Bytes("\x09\x08")},
        {Bytes("MN0"), Bytes("CHNK")},
        {Bytes("MN0"), Bytes("CHUNK")},
        {Bytes("MM"), Bytes("x")},
        {Bytes("PP40"), Bytes("x")},
        {Bytes("PowerPoint Document"), Bytes("x")},
        {Bytes("PerfectOffice_MAIN"), wpc2},
        {Bytes("PerfectOffice_MAIN"), wpc4},
        {Bytes("PerfectOffice_MAIN"), Bytes("\x00\x00\x02\x00\x07\x10")},
        {Bytes("NOVELL_MAIN"), Bytes("x")},
        {Bytes("PageMaker"), Bytes("x")},
    };
    for (const auto& [nameBytes, start] : decisive) {
        const std::string name(reinterpret_cast<const char*>(nameBytes.data()), nameBytes.size());
        files.push_back(OneStream(name, Stream(start, 4096)));  // a regular stream
        files.push_back(OneStream(name, Stream(start, 300)));   // in the mini stream
    }

    // A tree of siblings with the name deep in it, beside a sub-storage
    // that hides another.
    files.push_back(CompoundBuilder()
                        .child(0, 1)
                        .stream(1, "Other", Bytes("a"))
                        .siblings(1, 2, 3)
                        .storage(2, "Storage")
                        .child(2, 4)
                        .stream(4, "WordDocument", Stream(Bytes("\xDC\xA5"), 4096))
                        .stream(3, "Book", Bytes("b"))
                        .build());
    // A left chain of 300 entries; the name at its end is never reached.
    {
        CompoundBuilder b;
        b.child(0, 1);
        for (std::int32_t id = 1; id < 300; ++id) b.stream(id, "Entry", Bytes("e")).siblings(id, id + 1, -1);
        b.stream(300, "Book", Bytes("b"));
        files.push_back(b.build());
    }
    // A directory whose entries point back at themselves.
    {
        CompoundFile f = CompoundBuilder().child(0, 1).stream(1, "Other", Bytes("a")).siblings(1, 1, 1).build();
        files.push_back(f);
    }
    // Cyclic chains: the directory's, the mini FAT's, the mini stream's.
    {
        CompoundFile f = OneStream("Book", Bytes("x"));
        f.link(f.directorySectors[0], f.directorySectors[0]);
        files.push_back(f);
        CompoundFile m = OneStream("MN0", Stream(Bytes("CHNK"), 200));
        m.link(m.miniFatSectors[0], m.miniFatSectors[0]);
        m.link(m.miniStreamSectors[0], m.miniStreamSectors[0]);
        m.miniLink(0, 0);
        files.push_back(m);
    }
    // Sector numbers near 2^31 and negative, and size fields of 2^31 and more.
    for (const std::int32_t sector : {0x7FFFFFFF, 0x7FFFFFFE, 0x3FFFFE, -2, -3, -0x7FFFFFFF}) {
        CompoundFile d = OneStream("Book", Bytes("x"));
        d.header32(48, sector);
        files.push_back(d);
        CompoundFile s = OneStream("MN0", Stream(Bytes("CHNK"), 4096));
        s.entry32(1, plx::test::kCfbStart, sector);
        files.push_back(s);
        CompoundFile m = OneStream("MN0", Stream(Bytes("CHNK"), 64));
        m.entry32(1, plx::test::kCfbStart, sector);
        m.header32(60, sector);
        files.push_back(m);
    }
    for (const std::uint32_t size : {0x80000000u, 0xFFFFFFC0u, 0xFFFFFFFFu, 0u, 4095u, 4096u}) {
        CompoundFile f = OneStream("PerfectOffice_MAIN", Stream(wpc4, 600));
        f.entry32(1, plx::test::kCfbSize, static_cast<std::int32_t>(size));
        files.push_back(f);
    }
    // More FAT sectors claimed than listed; the list ending early.
    {
        CompoundFile f = CompoundBuilder().child(0, 1).stream(1, "Book", Bytes("x")).filler(300).build();
        f.header32(44, 5);
        files.push_back(f);
        CompoundFile g = OneStream("Book", Bytes("x"));
        g.header32(76, -1);
        files.push_back(g);
    }
    // Cut short: the first directory sector, a stream's sector.
    {
        CompoundFile f = OneStream("Book", Bytes("x"));
        f.truncated(2048);
        files.push_back(f);
        CompoundFile g = OneStream("MN0", Stream(Bytes("CHNK"), 4096));
        g.truncated(g.bytes.size() - 700);
        files.push_back(g);
    }
    return files;
}

// Bytes the recognisers leave alone: too many 8-bit bytes for text, no
// known signature.
Bytes Unrecognised(std::size_t length) {
    Bytes b;
    for (std::size_t i = 0; i < length; ++i) b.byte(i, static_cast<std::uint8_t>(0x80 + (i * 7 + i / 97) % 0x70));
    return b;
}

void WriteFileSeeds(SeedDirectory& file) {
    const std::vector<CompoundFile> compound = CompoundFiles();
    for (const CompoundFile& f : compound) file.Write(FileSeed(f.bytes));

    // The same files through misbehaving procedures, and by path.
    const Control variants[] = {
        {.read = Fault(1, 1), .readAmount = 100},  // short reads after the first
        {.read = Fault(1, 0), .readAmount = 200},  // a short first read too
        {.read = Fault(2, 1), .readAmount = 40},   // reports more than asked
        {.read = Fault(3, 2), .readAmount = 4},    // negative counts
        {.read = Fault(6, 1)},                     // claims all, delivers nothing
        {.seek = Fault(1, 1)},                     // seeks fail after the first
        {.seek = Fault(2, 0), .seekAmount = 3},    // a position near 2^31
        {.seek = Fault(4, 0), .seekAmount = 9},    // goes elsewhere
        {.mode = kNullSeek},
        {.mode = kByPath},
        {.mode = kPelluxByPath},
    };
    for (const Control& c : variants) {
        for (std::size_t k = 0; k < compound.size(); k += 3) file.Write(FileSeed(compound[k].bytes, c));
    }

    // The entry point's own failures: null slots, paths that do not fit.
    const Bytes text = Bytes("plain text\r\n");
    for (const std::uint8_t mode : {kNullOpen, kNullRead, kNullClose, std::uint8_t(kNullRead | kNullClose), kPath299,
                                    kPath300, kPath4000, std::uint8_t(kByPath | kPath299),
                                    std::uint8_t(kByPath | kPath300), std::uint8_t(kAsBlock)}) {
        file.Write(FileSeed(text, {.mode = mode}));
    }
    file.Write(FileSeed(Bytes{}));
    file.Write(FileSeed(Bytes{}, {.mode = kByPath}));

    // The lent stream, through the fuzzing sibling.
    const SiblingScript scripts[] = {
        SiblingScript().read(100).tell().seek(1, -10).tell().read(5000).seek(2, -16).read(64).query(4).query(5)
            .nullStream().nullTargets().noop().answer(1000, 0),
        SiblingScript().seek(0, 5000).read(10).seek(0, -5).seek(1, -100000).seek(2, 0).read(1).answer(1125, 3),
        SiblingScript().read(0xFFFF, 2).tell().seek(7, 3).seek(2, -0x7FFFFFFF).answer(0, 1),
        SiblingScript().seek(0, 0x7FFFFFFF).read(16).tell().seek(1, 0x7FFFFFFF).answer(32766, 0),
        SiblingScript().read(4096).read(4096).read(4096).answer(1401, 2),
    };
    for (const SiblingScript& s : scripts) {
        for (const std::size_t length : {std::size_t{100}, std::size_t{5000}, std::size_t{20000}}) {
            file.Write(FileSeed(Unrecognised(length), {.script = s.bytes()}));
            file.Write(FileSeed(Unrecognised(length), {.mode = kAsBlock, .script = s.bytes()}));
            file.Write(FileSeed(Unrecognised(length), {.mode = kByPath, .script = s.bytes()}));
            file.Write(FileSeed(Unrecognised(length), {.read = Fault(1, 1), .readAmount = 50, .script = s.bytes()}));
            file.Write(FileSeed(Unrecognised(length), {.seek = Fault(2, 1), .seekAmount = 1, .script = s.bytes()}));
        }
    }
}

void WriteBlockSeeds(SeedDirectory& block) {
    // The lengths at the edges of the buffer's sizing.
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{4096}, std::size_t{4097},
                                     std::size_t{65535}, std::size_t{65536}}) {
        block.Write(BlockSeed(Bytes().resized(length, 'a')));
    }
    // Compound files as blocks are not probed.
    for (const CompoundFile& f : CompoundFiles()) block.Write(BlockSeed(Bytes(f.bytes).resized(4096)));
}

void WriteLoadStringSeeds(SeedDirectory& strings) {
    for (const std::uint32_t id : {0u, 19u, 20u, 21u, 22u, 23u, 24u, 575u, 576u, 4999u, 5000u, 5001u, 5002u, 5245u,
                                   5246u, 0xFFFFFFFFu}) {
        for (const std::int16_t size : {std::int16_t{1}, std::int16_t{2}, std::int16_t{8}, std::int16_t{64},
                                        std::int16_t{256}, std::int16_t{0}, std::int16_t{-1}}) {
            strings.Write(Bytes()
                              .le32(0, id)
                              .le16(4, static_cast<std::uint16_t>(size))
                              .byte(6, 0)
                              .vector());
        }
        strings.Write(Bytes().le32(0, id).le16(4, 16).byte(6, 1).vector());  // a null buffer
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR [CAPTURE_FILE...]\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[1];
    SeedDirectory block(out / "block"), file(out / "file"), strings(out / "load_string"),
        probe(out / "tarvi_probe");
    ReadCaptures(std::vector<std::string>(argv + 2, argv + argc), block, file, probe);
    WriteBlockSeeds(block);
    WriteFileSeeds(file);
    WriteLoadStringSeeds(strings);
    std::printf("seeds: %zu block, %zu file, %zu load_string, %zu tarvi_probe\n", block.count(), file.count(),
                strings.count(), probe.count());
    return 0;
}
