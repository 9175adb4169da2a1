// SPDX-License-Identifier: BSD-2-Clause
// The sibling identification library, TARVI.DLL, built beside the shared
// library. Positives go through the real shared library with the sibling
// beside it (and, for comparison, through a copy of the library alone);
// the stream discipline and the hostile inputs go straight to TarviProbe
// over a stream made of the library's own stream procedures.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "external/external.h"
#include "support/bytes.h"
#include "support/compound_builder.h"
#include "support/memory_file.h"
#include "support/recognise.h"

namespace plx::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kNoId = 0;

// ---- Inputs ----------------------------------------------------------------

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Bytes().at(0, s);
}

fs::path CorpusFile(const std::string& name) { return fs::path(PELLUX_CORPUS_DIR) / "files" / name; }
fs::path Fixture(const std::string& name) { return fs::path(PELLUX_SOURCE_DIR) / "tests" / "fixtures" / name; }
fs::path CorpusList() { return fs::path(PELLUX_CORPUS_DIR) / "FILES.tsv"; }
bool HaveCorpus() { return fs::exists(CorpusList()); }

Bytes Cut(const Bytes& b, std::size_t length) { return Bytes(b).resized(length); }
Bytes Slice(const Bytes& b, std::size_t offset, std::size_t n) { return Bytes().raw(0, b.data() + offset, n); }

// A Word 97 file information block: identity, version 0xC1, the table
// stream flag, back version 0xBF and the three array counts (0x5D offset
// pairs, no version words behind them).
constexpr std::size_t kFib97NewWordsAt = 154 + 8 * 0x5D;
Bytes Fib97(bool table1 = true, std::size_t streamBytes = 4096) {
    return Bytes()
        .le16(0, 0xA5EC)
        .le16(2, 0x00C1)
        .le16(6, 0x0409)
        .le16(10, table1 ? 0x1200 : 0x1000)
        .le16(12, 0x00BF)
        .le16(32, 14)
        .le16(62, 22)
        .le16(152, 0x5D)
        .padded(streamBytes, 0x20)
        .le16(kFib97NewWordsAt, 0);
}

// A root storage whose tree holds WordDocument three levels down (right,
// then left), and with a left sibling of its own, so that no search of the
// header's directory entries stops on it.
//
//   1 CompObj -- left 2 ObjectPool (a storage), right 3 SummaryInformation
//   3 -- left 4 WordDocument, right 5 the table stream
//   4 -- left 6 Data
CompoundBuilder WordTree(const Bytes& fib, const std::string& tableName = "1Table", std::size_t tableBytes = 700) {
    CompoundBuilder b;
    b.child(0, 1)
        .stream(1, "\x01" "CompObj", Bytes("compobj").padded(106))
        .siblings(1, 2, 3)
        .storage(2, "ObjectPool")
        .stream(3, "\x05" "SummaryInformation", Bytes("summary").padded(300))
        .siblings(3, 4, 5)
        .stream(4, "WordDocument", fib)
        .siblings(4, 6, -1)
        .stream(5, tableName, Bytes().resized(tableBytes, 't'))
        .stream(6, "Data", Bytes("data").padded(200));
    return b;
}

// A Paradox table: header of 2048 bytes, unkeyed, blocks of blockKb KiB.
struct ParadoxField {
    std::uint8_t type, size;
};
Bytes ParadoxTable(std::uint8_t version, std::vector<ParadoxField> fields, std::uint32_t records = 3,
                   std::uint8_t blockKb = 2, std::uint16_t blocks = 1) {
    constexpr std::size_t kHeader = 2048;
    std::uint32_t recordSize = 0;
    for (const ParadoxField& f : fields) recordSize += f.size;
    Bytes b;
    b.le16(0, recordSize).le16(2, kHeader).byte(4, 2).byte(5, blockKb).le32(6, records);
    b.le16(0x0A, blocks).le16(0x0C, blocks).le16(0x0E, blocks ? 1 : 0).le16(0x10, blocks);
    b.le16(0x21, static_cast<std::uint32_t>(fields.size())).byte(0x39, version);
    std::size_t table = 0x58;
    if (version >= 5) {
        b.le16(0x58, 0x0100 + version).le16(0x5A, 0x0100 + version).le16(0x64, static_cast<std::uint32_t>(fields.size() + 1));
        table = 0x78;
    }
    for (std::size_t k = 0; k < fields.size(); ++k) b.byte(table + 2 * k, fields[k].type).byte(table + 2 * k + 1, fields[k].size);
    return b.padded(kHeader + std::size_t{blocks} * blockKb * 1024);
}

// A Lotus 1-2-3 97 worksheet: beginning of file with revision, a few
// records, end of file, and trailing property bytes.
Bytes LotusWorksheet(std::uint16_t revision = 0x1004) {
    Bytes b = Bytes({0x00, 0x00, 0x1A, 0x00}).le16(4, revision).le16(6, 0x0004).padded(30);
    const auto record = [&b](std::uint16_t type, const Bytes& body) {
        const std::size_t at = b.size();
        b.le16(at, type).le16(at + 2, static_cast<std::uint32_t>(body.size())).at(at + 4, body);
    };
    record(0x0104, Bytes({0x00, 0x0C, 0x12, 0x01}));
    record(0x010A, Bytes().padded(24));
    record(0x0106, Bytes());
    record(0x0016, Bytes("\x00\x00\x00\x00\x27hello"));
    // Number cells: IEEE doubles, whose high bytes keep the text tests off.
    for (std::uint32_t row = 0; row < 40; ++row) {
        record(0x0017, Bytes().le16(0, row).le16(2, 0).at(4, {0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xF2, 0xBF}).at(8, {0x00, 0x00}));
    }
    record(0x0001, Bytes());
    return b.append("\x85\x01\x08\x00Sheet JS");
}

// An 8-bit packed bitmap: header, 256-colour table, 4 x 2 pixels.
Bytes PackedBitmap() {
    Bytes b = Bytes().le32(0, 40).le32(4, 4).le32(8, 2).le16(12, 1).le16(14, 8).le32(20, 8);
    for (std::size_t k = 0; k < 256; ++k) b.le32(40 + 4 * k, static_cast<std::uint32_t>(k * 0x010101));
    return b.at(40 + 1024, {1, 2, 3, 4, 5, 6, 7, 8});
}

// WordStar document mode: every word that a reformat may move ends in a
// high-bit character before its space, paragraphs run on soft line ends.
Bytes WordStarText(std::size_t words = 30, const std::string& ruleEvery10 = "") {
    std::string text;
    const char* vocabulary[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "and", "runs"};
    for (std::size_t i = 0; i < words; ++i) {
        std::string w = vocabulary[i % 10];
        w.back() = static_cast<char>(w.back() | 0x80);
        text += w + " ";
        if (i % 9 == 8) text += "\x8D\n";
        if (i % 5 == 4) text += "\xA0";
        if (i % 10 == 9) text += ruleEvery10;
    }
    text += "end.\r\n";
    Bytes b = Bytes().at(0, text);
    return b.padded((b.size() / 128 + 1) * 128, 0x1A);
}

// Ordinary prose in an 8-bit code page, saved the CP/M way.
Bytes Latin1Prose() {
    std::string text;
    for (int i = 0; i < 6; ++i) text += "Le caf\xE9 est tr\xE8s chaud et l'\xE9t\xE9 arrive d\xE9j\xE0 \xE0 Paris. ";
    text += "\r\n";
    Bytes b = Bytes().at(0, text);
    return b.padded((b.size() / 128 + 1) * 128, 0x1A);
}

// Segments of a small JPEG without a JFIF segment: Exif (whose bytes FF 10
// no marker scan takes), a quantisation table, a baseline frame of 8 x 8
// with one component, a Huffman table, the scan and the end of image.
constexpr std::size_t kJpegFrameAt = 91;
constexpr std::size_t kJpegScanAt = 126;
Bytes ExifJpeg() {
    Bytes b = Bytes({0xFF, 0xD8, 0xFF, 0xE1}).be16(4, 18).at(6, "Exif\0\0MM\0*\0\0\0\x08\xFF\x10");
    b.append("\xFF\xDB").be16(b.size(), 67);
    b.padded(b.size() + 65, 0x01);
    std::size_t at = b.size();
    b.at(at, {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00});
    at = b.size();
    b.at(at, {0xFF, 0xC4, 0x00, 0x14, 0x00, 0x01}).padded(at + 22, 0x00);
    at = b.size();
    b.at(at, {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
    b.append("\x12\x34\xFF\x00\x56\xFF\xD9");
    return b;
}

// ---- The sibling, asked directly -------------------------------------------

// One input file held in memory, read through plain procedures as the
// library's own input procedures are.
struct Input {
    Bytes bytes;
    std::int64_t position = 0;
    int reads = 0;
    std::int64_t delivered = 0;
    bool seeksFail = false;
    std::int32_t shortReads = 0;  // deliver at most this many bytes a read (0: all)
    std::int64_t extraSize = 0;   // added to the size a seek to the end reports
};
Input* currentInput = nullptr;

std::int32_t InputSeek(std::int32_t offset, std::int32_t origin) {
    Input& in = *currentInput;
    if (in.seeksFail) return -1;
    std::int64_t target = offset;
    if (origin == 1) target += in.position;
    if (origin == 2) target += static_cast<std::int64_t>(in.bytes.size()) + in.extraSize;
    if (target < 0) return -1;
    in.position = target;
    return static_cast<std::int32_t>(target);
}

std::int32_t InputRead(void* buffer, std::int32_t count) {
    Input& in = *currentInput;
    ++in.reads;
    std::int32_t n = 0;
    if (in.shortReads > 0 && count > in.shortReads) count = in.shortReads;
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (n < count && in.position >= 0 && static_cast<std::size_t>(in.position) < in.bytes.size()) {
        out[n++] = in.bytes[static_cast<std::size_t>(in.position++)];
    }
    in.delivered += n;
    return n;
}

class SiblingModule {
public:
    SiblingModule() {
        handle_ = dlopen(PELLUX_SIBLING_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (handle_ != nullptr) probe_ = reinterpret_cast<TarviProbeProc>(dlsym(handle_, "TarviProbe"));
    }
    ~SiblingModule() {
        if (handle_ != nullptr) dlclose(handle_);
    }
    TarviProbeProc probe() const { return probe_; }

private:
    void* handle_ = nullptr;
    TarviProbeProc probe_ = nullptr;
};

// The calls the sibling makes on the lent stream itself.
struct StreamCalls {
    int reads = 0;
    int seeks = 0;
    int tells = 0;
};
StreamCalls streamCalls;

std::int32_t PELLUX_CDECL CountedRead(LentStream* stream, void* dest, std::uint32_t count, std::int32_t* delivered) {
    ++streamCalls.reads;
    return LentStreamRead(stream, dest, count, delivered);
}
std::int32_t PELLUX_CDECL CountedSeek(LentStream* stream, std::int32_t origin, std::int32_t offset) {
    ++streamCalls.seeks;
    return LentStreamSeek(stream, origin, offset);
}
std::int32_t PELLUX_CDECL CountedTell(LentStream* stream, std::int32_t* position) {
    ++streamCalls.tells;
    return LentStreamTell(stream, position);
}

enum class Lent { File, Block };

struct Answer {
    std::int32_t status;
    std::uint16_t identifier;
};

// Lends the sibling a stream the way the library does: the header bytes in
// a window of exactly their length, and for a file the input behind it.
Answer AskWith(Input& input, Lent kind, std::int64_t startPosition = -1) {
    static SiblingModule sibling;
    EXPECT_NE(sibling.probe(), nullptr);
    if (sibling.probe() == nullptr) return {0xFFFF, kNoId};
    const std::size_t limit = kind == Lent::File ? 4096 : 65535;
    const std::size_t headerLen = std::min(limit, input.bytes.size());
    std::vector<std::uint8_t> window(input.bytes.data(), input.bytes.data() + headerLen);
    if (window.empty()) window.reserve(1);

    currentInput = &input;
    input.position = startPosition >= 0 ? startPosition : static_cast<std::int64_t>(headerLen);
    streamCalls = {};
    LentStream stream{};
    stream.noop = LentStreamNoop;
    stream.read = CountedRead;
    stream.seek = CountedSeek;
    stream.tell = CountedTell;
    stream.query = LentStreamQuery;
    stream.window = window.data();
    stream.capacity = static_cast<std::int32_t>(headerLen);
    stream.windowLen = static_cast<std::int32_t>(headerLen);
    if (kind == Lent::File) {
        stream.inputSeek = InputSeek;
        stream.inputRead = InputRead;
    }
    std::uint16_t identifier = 0;
    const std::int32_t status = sibling.probe()(13, &stream, 0, &identifier);
    currentInput = nullptr;
    return {status, identifier};
}

// The identifier answered for a file, or 0 for no answer.
std::uint16_t Ask(const Bytes& bytes, Lent kind = Lent::File) {
    Input input{bytes};
    const Answer a = AskWith(input, kind);
    return (a.status & 0xFFFF) == 0xFFFF ? kNoId : a.identifier;
}

// ---- The real shared library ------------------------------------------------

class Library {
public:
    // The build's own library, with TARVI.DLL beside it; or, with alone
    // set, a copy of it in a directory without a sibling.
    explicit Library(bool alone) {
        fs::path path = PELLUX_SHARED_LIBRARY;
        if (alone) {
            dir_ = fs::temp_directory_path() / ("pellux-alone-" + std::to_string(getpid()));
            fs::create_directories(dir_);
            fs::copy_file(path, dir_ / path.filename(), fs::copy_options::overwrite_existing);
            path = dir_ / path.filename();
        }
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(handle_, nullptr) << dlerror();
        if (handle_ == nullptr) return;
        file_ = reinterpret_cast<decltype(&PelluxFile)>(dlsym(handle_, "PelluxFile"));
        block_ = reinterpret_cast<decltype(&PelluxBlock)>(dlsym(handle_, "PelluxBlock"));
    }
    ~Library() {
        if (handle_ != nullptr) dlclose(handle_);
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    Result File(const fs::path& path) {
        std::uint32_t version = kUntouched;
        const std::int32_t code = file_(path.c_str(), 0, &version, nullptr);
        return {code, version};
    }
    // Through the host's procedures over bytes in memory.
    Result File(const Bytes& bytes, bool seeks = true) {
        MemoryFile memory(bytes);
        if (!seeks) memory.table().seek = nullptr;
        std::uint32_t version = kUntouched;
        const std::int32_t code = file_("input", 0, &version, memory.procs());
        return {code, version};
    }
    Result Block(const Bytes& bytes) {
        std::uint32_t version = kUntouched;
        const std::int32_t code = block_(bytes.data(), static_cast<std::int32_t>(bytes.size()), 0, &version);
        return {code, version};
    }

private:
    fs::path dir_;
    void* handle_ = nullptr;
    decltype(&PelluxFile) file_ = nullptr;
    decltype(&PelluxBlock) block_ = nullptr;
};

Library& WithSibling() {
    static Library library(false);
    return library;
}
Library& Alone() {
    static Library library(true);
    return library;
}

// ---- Where it lives ---------------------------------------------------------

TEST(SiblingBuild, LiesBesideTheLibraryUnderItsOwnName) {
    const fs::path library = PELLUX_SHARED_LIBRARY;
    EXPECT_TRUE(fs::exists(library.parent_path() / "TARVI.DLL"));
    EXPECT_EQ(fs::path(PELLUX_SIBLING_LIBRARY), library.parent_path() / "TARVI.DLL");
    SiblingModule sibling;
    EXPECT_NE(sibling.probe(), nullptr);
}

TEST(SiblingBuild, AnswersOnlyTheIdentificationQuestion) {
    SiblingModule sibling;
    ASSERT_NE(sibling.probe(), nullptr);
    Input input{ReadFile(Fixture("sibling_icon_png256.ico"))};
    EXPECT_EQ(AskWith(input, Lent::File).identifier, 1515);
    std::vector<std::uint8_t> window(input.bytes.data(), input.bytes.data() + input.bytes.size());
    LentStream stream{};
    stream.read = LentStreamRead;
    stream.seek = LentStreamSeek;
    stream.tell = LentStreamTell;
    stream.window = window.data();
    stream.capacity = stream.windowLen = static_cast<std::int32_t>(window.size());
    std::uint16_t identifier = 77;
    EXPECT_EQ(sibling.probe()(12, &stream, 0, &identifier) & 0xFFFF, 0xFFFF);
    EXPECT_EQ(sibling.probe()(13, &stream, 1, &identifier) & 0xFFFF, 0xFFFF);
    EXPECT_EQ(sibling.probe()(13, nullptr, 0, &identifier) & 0xFFFF, 0xFFFF);
    EXPECT_EQ(sibling.probe()(13, &stream, 0, nullptr) & 0xFFFF, 0xFFFF);
    EXPECT_EQ(identifier, 77);  // no answer writes nothing
    stream.windowLen = 0;
    EXPECT_EQ(sibling.probe()(13, &stream, 0, &identifier) & 0xFFFF, 0xFFFF);
}

// ---- Real files, through the library -----------------------------------------

struct Expected {
    const char* file;
    Result result;
};

// Real files that the recognisers and the compound probe leave unrecognised,
// and what the sibling makes of them.
constexpr Expected kCorpusPositives[] = {
    {"c013_SAMPLE.WS", {4, 2}},          // WordStar 4.0, too short for the soft-space count
    {"c023_simple.doc", {49, 1}},        // Word 97-2003: the family name
    {"c025_lorem-ipsum.doc", {49, 1}},
    {"c027_word_doc.doc", {49, 1}},
    {"c029_fixture-2.doc.cfb", {49, 1}},
    {"c089_CRLFR9.123", {20, 0}},        // Lotus 1-2-3 97 and later: the family name
    {"c186_exif-200dpcm.jpg", {521, 0}},  // Exif, refused by the marker scan
    {"c198_clipboard.dib", {513, 0}},    // packed bitmap, bit fields
    {"c207_python.ico", {517, 0}},       // 32-bit images of 16, 32 and 48 pixels
};

constexpr Expected kFixturePositives[] = {
    {"icon_48x48.ico", {517, 0}},
    {"sibling_icon_png256.ico", {517, 0}},
    {"sibling_icon_sizes.ico", {517, 0}},
    {"sibling_icon_palette.ico", {517, 0}},
    {"sibling_exif.jpg", {521, 0}},
    {"word97_writer_letter.doc", {49, 1}},  // Word 97 documents another program wrote
    {"word97_writer_table.doc", {49, 1}},
};

TEST(TarviRealFiles, MoveFromUnrecognisedToTheirFormat) {
    if (!HaveCorpus()) GTEST_SKIP() << "no shared corpus";
    for (const Expected& e : kCorpusPositives) {
        EXPECT_EQ(Alone().File(CorpusFile(e.file)), (Result{0, 0})) << e.file;
        EXPECT_EQ(WithSibling().File(CorpusFile(e.file)), e.result) << e.file;
    }
}

TEST(ThroughTheLibrary, FixturesMoveFromUnrecognisedToTheirFormat) {
    for (const Expected& e : kFixturePositives) {
        EXPECT_EQ(Alone().File(Fixture(e.file)), (Result{0, 0})) << e.file;
        EXPECT_EQ(WithSibling().File(Fixture(e.file)), e.result) << e.file;
    }
}

// Formats the identifier map cannot name truthfully.
TEST(TarviRealFiles, FormatsWithoutATruthfulNameGetNoAnswer) {
    if (!HaveCorpus()) GTEST_SKIP() << "no shared corpus";
    const char* mustFail[] = {
        "c107_CRLFR9.XLS",        "c109_MonteCarlo.xls",            // Excel 97 and later
        "c165_acc97.mdb",         "c167_testAccess_V1997.mdb",      // Access 97 and later
        "c169_testAccess2_2002-2003.mdb",
        "c139_dbase_8c.dbf",                                         // dBase 7
        "c141_dbase_30.dbf",      "c143_dbase_32.dbf", "c149_vfp3.dbf",  // Visual FoxPro
        "c036_testWORKS2000.wps", "c091_crlfw4_3.wks",              // Works 4 and later
        "c115_KS4000.WQ2",        "c117_KSBASE.WQ2", "c119_SOURCE.WQ2",  // Quattro Pro 5
        "c131_q9test.qpw",                                           // Quattro Pro 9
        "c154_date5.db",                                             // Paradox 5
        "c211_fixture.cur",                                          // a cursor, not an icon
    };
    for (const char* name : mustFail) {
        EXPECT_EQ(WithSibling().File(CorpusFile(name)), (Result{0, 0})) << name;
    }
}

// Every other file of the corpus gets the answer it gets without the sibling.
TEST(TarviRealFiles, NothingElseInTheCorpusChanges) {
    if (!HaveCorpus()) GTEST_SKIP() << "no shared corpus";
    std::ifstream list(CorpusList());
    std::string line;
    std::getline(list, line);  // the column names
    int compared = 0;
    while (std::getline(list, line)) {
        const std::string name = line.substr(0, line.find('\t'));
        bool positive = false;
        for (const Expected& e : kCorpusPositives) positive = positive || name == e.file;
        if (positive || !fs::exists(CorpusFile(name))) continue;
        EXPECT_EQ(WithSibling().File(CorpusFile(name)), Alone().File(CorpusFile(name))) << name;
        ++compared;
    }
    EXPECT_GT(compared, 100);
}

// ---- Constructed positives, through the library ------------------------------

TEST(ThroughTheLibrary, ConstructedInputsOfEveryGroup) {
    const CompoundFile mini = WordTree(Fib97(false, 1200), "0Table", 500).build();
    const struct {
        const char* what;
        Bytes bytes;
        Result result;
    } cases[] = {
        {"Word 97, streams in the mini stream", mini.bytes, {49, 1}},
        {"Lotus 1-2-3 97", LotusWorksheet(), {20, 0}},
        {"Lotus 1-2-3 revision 0x1003", LotusWorksheet(0x1003), {20, 0}},
        {"Lotus 1-2-3 revision 0x1005", LotusWorksheet(0x1005), {20, 0}},
        {"packed bitmap", PackedBitmap(), {513, 0}},
        {"Paradox 3.5, one short field", ParadoxTable(4, {{3, 2}}), {703, 0}},
        {"Paradox 4.x, one number field", ParadoxTable(9, {{6, 8}}), {703, 1}},
        {"Paradox 4.x, version byte 5, no records", ParadoxTable(5, {{6, 8}}, 0, 2, 0), {703, 1}},
        {"Paradox 4.x, five short fields", ParadoxTable(7, {{3, 2}, {3, 2}, {3, 2}, {3, 2}, {3, 2}}, 200, 4, 1),
         {703, 1}},
        {"WordStar document mode", WordStarText(), {4, 2}},
        {"JPEG without JFIF", ExifJpeg(), {521, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Alone().File(c.bytes), (Result{0, 0})) << c.what;
        EXPECT_EQ(WithSibling().File(c.bytes), c.result) << c.what;
    }
}

// A memory block cannot show where the input ends: the groups that need
// the end get no answer; a worksheet chain or an icon wholly inside the
// block are decided from its bytes.
TEST(ThroughTheLibrary, MemoryBlocksAndInputsWithoutSeeks) {
    const struct {
        const char* what;
        Bytes bytes;
        Result asBlock;
    } cases[] = {
        {"JPEG", ExifJpeg(), {0, 0}},
        {"JPEG fixture", ReadFile(Fixture("sibling_exif.jpg")), {0, 0}},
        {"packed bitmap", PackedBitmap(), {0, 0}},
        {"Paradox", ParadoxTable(9, {{6, 8}}), {0, 0}},
        {"WordStar", WordStarText(), {0, 0}},
        {"Word 97", WordTree(Fib97(false, 1200), "0Table", 500).build().bytes, {0, 0}},
        {"Lotus 1-2-3 97", LotusWorksheet(), {20, 0}},
        {"icon", ReadFile(Fixture("sibling_icon_sizes.ico")), {517, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithSibling().Block(c.bytes), c.asBlock) << c.what;
        // Host procedures without a seek: the same as a block for inputs
        // that fit the header.
        if (c.bytes.size() <= 4096) {
            EXPECT_EQ(WithSibling().File(c.bytes, false), c.asBlock) << c.what;
        }
    }
    // A worksheet whose chain runs past the block is not decided.
    Bytes longSheet = LotusWorksheet();
    longSheet.resized(longSheet.size() - 20);
    EXPECT_EQ(WithSibling().Block(longSheet), (Result{0, 0}));
}

// ---- Truncated and corrupted copies ------------------------------------------

struct Positive {
    std::string what;
    Bytes bytes;
    std::uint16_t identifier;
    std::size_t lastCut;  // cuts at or below this length must lose the answer
};

std::vector<Positive> Positives() {
    std::vector<Positive> p;
    const auto add = [&p](std::string what, Bytes bytes, std::uint16_t id) {
        const std::size_t size = bytes.size();
        p.push_back({std::move(what), std::move(bytes), id, size - 1});
    };
    add("Word 97 constructed", WordTree(Fib97()).build().bytes, 1125);
    add("Word 97 mini stream", WordTree(Fib97(false, 1200), "0Table", 500).build().bytes, 1125);
    // Blocks with the version and table size of later writers, as programs
    // other than Word write them.
    add("Word 97 block of version 0x101",
        WordTree(Fib97().le16(2, 0x0101).le16(152, 0x88).le16(154 + 8 * 0x88, 0)).build().bytes, 1125);
    add("Word 97 block of version 0x112, five version words",
        WordTree(Fib97().le16(2, 0x0112).le16(152, 0xB7).le16(154 + 8 * 0xB7, 5)).build().bytes, 1125);
    add("Word 97 block with the most offset pairs, 0x200",
        WordTree(Fib97(true, 8192).le16(152, 0x200).le16(154 + 8 * 0x200, 0)).build().bytes, 1125);
    add("Word 97 block with the most version words, 0x20",
        WordTree(Fib97().le16(kFib97NewWordsAt, 0x20)).build().bytes, 1125);
    add("packed bitmap", PackedBitmap(), 1500);
    add("Paradox 3.5", ParadoxTable(4, {{3, 2}}), 1207);
    add("Paradox 4.x", ParadoxTable(9, {{6, 8}}, 3, 1, 2), 1217);
    add("WordStar", WordStarText(), 1003);
    add("JPEG", ExifJpeg(), 1535);
    add("icon fixture", ReadFile(Fixture("sibling_icon_sizes.ico")), 1515);
    add("JPEG fixture", ReadFile(Fixture("sibling_exif.jpg")), 1535);
    add("Word 97 by another writer, letter", ReadFile(Fixture("word97_writer_letter.doc")), 1125);
    add("Word 97 by another writer, table", ReadFile(Fixture("word97_writer_table.doc")), 1125);
    // The worksheet chain ends before the trailing properties.
    const Bytes sheet = LotusWorksheet();
    p.push_back({"Lotus 1-2-3 97", sheet, 1401, sheet.size() - 13});
    return p;
}

// The same, from the corpus of real files.
std::vector<Positive> CorpusPositives() {
    std::vector<Positive> p;
    const struct {
        const char* name;
        std::uint16_t identifier;
    } files[] = {
        {"c023_simple.doc", 1125}, {"c029_fixture-2.doc.cfb", 1125}, {"c186_exif-200dpcm.jpg", 1535},
        {"c198_clipboard.dib", 1500}, {"c207_python.ico", 1515},   {"c013_SAMPLE.WS", 1003},
    };
    for (const auto& f : files) {
        Bytes bytes = ReadFile(CorpusFile(f.name));
        const std::size_t size = bytes.size();
        p.push_back({f.name, std::move(bytes), f.identifier, size - 1});
    }
    // Its end-of-file record ends at byte 3380; workbook properties follow.
    p.push_back({"c089_CRLFR9.123", ReadFile(CorpusFile("c089_CRLFR9.123")), 1401, 3379});
    return p;
}

void CheckCuts(const std::vector<Positive>& positives) {
    for (const Positive& p : positives) {
        ASSERT_EQ(Ask(p.bytes), p.identifier) << p.what;
        const std::size_t cuts[] = {p.lastCut, p.lastCut - 1, p.lastCut * 3 / 4, p.lastCut / 2, 512, 100, 7, 1, 0};
        for (std::size_t cut : cuts) {
            if (cut > p.lastCut) continue;
            EXPECT_EQ(Ask(Cut(p.bytes, cut)), kNoId) << p.what << " cut to " << cut;
        }
    }
}

void CheckDamage(const std::vector<Positive>& positives) {
    std::mt19937 random(20240611);
    for (const Positive& p : positives) {
        for (int round = 0; round < 150; ++round) {
            Bytes damaged = p.bytes;
            const int flips = 1 + round % 4;
            for (int f = 0; f < flips; ++f) {
                const std::size_t at = random() % p.bytes.size();
                damaged.byte(at, static_cast<std::uint8_t>(random()));
            }
            const std::uint16_t id = Ask(damaged);
            EXPECT_TRUE(id == kNoId || id == p.identifier) << p.what << " round " << round << " gave " << id;
        }
    }
}

TEST(Hostile, EveryPositiveIsAnsweredWholeAndLosesItsAnswerWhenCut) { CheckCuts(Positives()); }

TEST(TarviRealFiles, EveryPositiveIsAnsweredWholeAndLosesItsAnswerWhenCut) {
    if (!HaveCorpus()) GTEST_SKIP() << "no shared corpus";
    CheckCuts(CorpusPositives());
}

// Random damage never turns a positive into another format, and never
// crashes or reads out of bounds (the sanitizer build runs this too).
TEST(Hostile, DamagedCopiesGiveTheirOwnAnswerOrNone) { CheckDamage(Positives()); }

TEST(TarviRealFiles, DamagedCopiesGiveTheirOwnAnswerOrNone) {
    if (!HaveCorpus()) GTEST_SKIP() << "no shared corpus";
    CheckDamage(CorpusPositives());
}

TEST(Hostile, CorruptedWordDocuments) {
    const Bytes fib = Fib97();
    const CompoundFile good = WordTree(fib).build();
    ASSERT_EQ(Ask(good.bytes), 1125);
    const std::size_t word = CfbSectorOffset(good.streamSectors.at(4).front());
    CompoundFile cycle = good;
    cycle.link(good.streamSectors.at(4).back(), good.streamSectors.at(4).front());
    CompoundFile shortChain = good;
    shortChain.link(good.streamSectors.at(4)[3], kCfbEndOfChain);
    CompoundFile badSibling = good;
    badSibling.entry32(3, kCfbRight, 1000);
    CompoundFile treeLoop = good;
    treeLoop.entry32(6, kCfbLeft, 3);
    CompoundFile fatBeyondFile = good;
    fatBeyondFile.header32(76, 5000);
    CompoundFile bigFat = good;
    bigFat.header32(44, 500);
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"FIB identity of Word 6 and 95", Bytes(good.bytes).le16(word, 0xA5DC)},
        {"FIB version of Word 95", Bytes(good.bytes).le16(word + 2, 0x0068)},
        {"back version", Bytes(good.bytes).le16(word + 12, 0x0068)},
        {"short count", Bytes(good.bytes).le16(word + 32, 13)},
        {"long count", Bytes(good.bytes).le16(word + 62, 21)},
        {"FIB version below Word 97's", Bytes(good.bytes).le16(word + 2, 0x00BF)},
        {"FIB version past any Word 97 block's", Bytes(good.bytes).le16(word + 2, 0x0200)},
        {"fewer offset pairs than Word 97's", Bytes(good.bytes).le16(word + 152, 0x5C)},
        {"offset pairs past the stream's end", Bytes(good.bytes).le16(word + 152, 0x1FF)},
        {"version words past the stream's end", Bytes(good.bytes).le16(word + 152, 0x1EC).le16(word + 154 + 8 * 0x1EC, 3)},
        {"more version words than any block has", Bytes(good.bytes).le16(word + kFib97NewWordsAt, 0x21)},
        {"more offset pairs than any block has, 0x201",
         WordTree(Fib97(true, 8192).le16(152, 0x201).le16(154 + 8 * 0x201, 0)).build().bytes},
        {"the other table stream named", Bytes(good.bytes).le16(word + 10, 0x1000)},
        {"table stream renamed", WordTree(fib, "2Table").build().bytes},
        {"empty table stream", WordTree(fib, "1Table", 0).build().bytes},
        {"WordDocument only inside a storage",
         CompoundBuilder().child(0, 1).storage(1, "ObjectPool").child(1, 2).siblings(1, 3, -1)
             .stream(2, "WordDocument", fib).stream(3, "1Table", Bytes("t").padded(600)).build().bytes},
        {"a loop in the WordDocument chain", cycle.bytes},
        {"a WordDocument chain shorter than its size", shortChain.bytes},
        {"a sibling beyond the directory", badSibling.bytes},
        {"a loop in the directory tree", treeLoop.bytes},
        {"a table sector beyond the file", fatBeyondFile.bytes},
        {"more table sectors than the file holds", bigFat.bytes},
        {"4096-byte sectors claimed", Bytes(good.bytes).le16(30, 12)},
        {"the last sector cut short", Cut(good.bytes, good.bytes.size() - 1)},
    };
    for (const auto& c : cases) EXPECT_EQ(Ask(c.bytes), kNoId) << c.what;

    // The same checks hold for the mini stream path.
    const CompoundFile small = WordTree(Fib97(true, 1200)).build();
    ASSERT_EQ(Ask(small.bytes), 1125);
    CompoundFile miniLoop = small;
    miniLoop.miniLink(small.streamSectors.at(4).back(), small.streamSectors.at(4).front());
    EXPECT_EQ(Ask(miniLoop.bytes), kNoId);
    CompoundFile miniShort = small;
    miniShort.miniLink(small.streamSectors.at(4)[5], kCfbEndOfChain);  // the block itself still reads
    EXPECT_EQ(Ask(miniShort.bytes), kNoId);
    CompoundFile rootChainCut = small;
    rootChainCut.link(small.miniStreamSectors.front(), kCfbEndOfChain);
    EXPECT_EQ(Ask(rootChainCut.bytes), kNoId);
}

TEST(Hostile, CorruptedWorksheetsImagesTablesAndText) {
    const Bytes sheet = LotusWorksheet();
    const Bytes icon = ReadFile(Fixture("sibling_icon_sizes.ico"));
    const Bytes palette = ReadFile(Fixture("sibling_icon_palette.ico"));
    const Bytes jpeg = ExifJpeg();
    const std::size_t frame = kJpegFrameAt;
    ASSERT_EQ(jpeg[frame + 1], 0xC0);
    ASSERT_EQ(jpeg[kJpegScanAt + 1], 0xDA);
    const Bytes dib = PackedBitmap();
    const Bytes wordstar = WordStarText();
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"worksheet revision 0x1002", LotusWorksheet(0x1002)},
        {"worksheet revision 0x1006", LotusWorksheet(0x1006)},
        {"worksheet BOF body of 24 bytes", Bytes(sheet).le16(2, 24)},
        {"worksheet record running past the end", Bytes(sheet).le16(32, 0xFFF0)},
        {"worksheet EOF record with a body", Bytes(sheet).le16(sheet.size() - 12 - 2, 1)},
        {"cursor", Bytes(icon).le16(2, 2)},
        {"icon reserved word", Bytes(icon).le16(0, 1)},
        {"icon entry reserved byte", Bytes(icon).byte(6 + 16 + 3, 0xFF)},
        {"icon image beyond the file", Bytes(icon).le32(6 + 16 * 3 + 12, static_cast<std::uint32_t>(icon.size()))},
        {"two entries for one image", Bytes(icon).at(6 + 16 * 2, Slice(icon, 6 + 16, 16))},
        {"icon PNG header damaged", Bytes(icon).byte(70 + 12, 'X')},
        {"icon PNG size not 256", Bytes(icon).be32(70 + 16, 255)},
        {"icon bitmap width", Bytes(palette).le32(22 + 4, 31)},
        {"icon bitmap height not doubled", Bytes(palette).le32(22 + 8, 32)},
        {"icon bitmap planes", Bytes(palette).le16(22 + 12, 2)},
        {"icon bitmap too short for its pixels", Bytes(palette).le32(6 + 8, 40 + 1024 + 500)},
        {"JPEG without its end", Bytes(jpeg).byte(jpeg.size() - 1, 0xD8)},
        {"JPEG frame turned into a comment", Bytes(jpeg).byte(frame + 1, 0xFE)},
        {"JPEG with two frames", Bytes(jpeg).resized(frame + 13).at(frame + 13, Slice(jpeg, frame, jpeg.size() - frame))},
        {"JPEG frame with 0 width", Bytes(jpeg).be16(frame + 7, 0)},
        {"JPEG frame length", Bytes(jpeg).be16(frame + 2, 12)},
        {"JPEG restart marker before the scan", Bytes(jpeg).byte(frame + 1, 0xD0)},
        {"JPEG segment longer than the file", Bytes(jpeg).be16(4, 0xFFF0)},
        {"JPEG scan of a component not in the frame",
         Bytes(jpeg).byte(kJpegScanAt + 5, 0x02)},
        {"bitmap one byte longer", Bytes(dib).append("\0")},
        {"bitmap bit count 7", Bytes(dib).le16(14, 7)},
        {"bitmap two planes", Bytes(dib).le16(12, 2)},
        {"bitmap run-length compressed", Bytes(dib).le32(16, 1)},
        {"bitmap image size", Bytes(dib).le32(20, 9)},
        {"Paradox 3.0", ParadoxTable(3, {{3, 2}})},
        {"Paradox 5.0", ParadoxTable(10, {{6, 8}})},
        {"Paradox 7", ParadoxTable(12, {{6, 8}})},
        {"Paradox version not repeated", Bytes(ParadoxTable(9, {{6, 8}})).byte(0x58, 8)},
        {"Paradox version not repeated twice", Bytes(ParadoxTable(9, {{6, 8}})).byte(0x5A, 8)},
        {"Paradox index file", Bytes(ParadoxTable(9, {{6, 8}})).byte(4, 1)},
        {"Paradox block size 5 KiB", Bytes(ParadoxTable(9, {{6, 8}})).byte(5, 5)},
        {"Paradox one block more", Bytes(ParadoxTable(9, {{6, 8}})).le16(0x0C, 2)},
        {"Paradox record size", Bytes(ParadoxTable(9, {{6, 8}})).le16(0, 9)},
        {"Paradox more records than blocks hold", Bytes(ParadoxTable(9, {{6, 8}})).le32(6, 300)},
        {"Paradox header past the file", Bytes(ParadoxTable(4, {{3, 2}}, 0, 1, 0)).le16(2, 4096)},
        {"WordStar with a NUL", Bytes(wordstar).byte(10, 0x00)},
        {"WordStar with an ESC", Bytes(wordstar).byte(10, 0x1B)},
        {"WordStar with a NUL past the header", Bytes(WordStarText(1000)).byte(5000, 0x00)},
        {"WordStar not padded", Bytes(wordstar).byte(wordstar.size() - 1, 'x')},
        {"WordStar padding in the text", Bytes(wordstar).byte(20, 0x1A)},
        {"WordStar padded past a record", Bytes(wordstar).resized(wordstar.size() + 128, 0x1A).byte(100, 0x1A)},
        {"WordStar too few marked words", WordStarText(6)},
        {"WordStar marks among more 8-bit bytes", WordStarText(40, std::string(30, '\xC4') + "\xF9 ")},
        {"8-bit prose", Latin1Prose()},
    };
    for (const auto& c : cases) EXPECT_EQ(Ask(c.bytes), kNoId) << c.what;
}

// ---- Reading the stream ------------------------------------------------------

TEST(Stream, TheHeaderBytesAreServedWithoutInputReads) {
    for (const char* name : {"sibling_icon_png256.ico", "sibling_exif.jpg"}) {
        Input input{ReadFile(Fixture(name))};
        ASSERT_LT(input.bytes.size(), 4096u);
        const Answer a = AskWith(input, Lent::File);
        EXPECT_EQ(a.status, 0) << name;
        EXPECT_EQ(input.reads, 0) << name;
    }
    Input sheet{LotusWorksheet()};
    EXPECT_EQ(AskWith(sheet, Lent::File).identifier, 1401);
    EXPECT_EQ(sheet.reads, 0);
}

// Each group first tests the input's first bytes, and an input that every
// group's test refuses is answered without a call on the stream. A window
// too short for a test does not refuse: the group reads on and decides.
TEST(Stream, AnInputEveryGroupRefusesByItsFirstBytesCostsNoCall) {
    // Base: every group refuses these 8 bytes (no compound signature, no
    // worksheet, icon, JPEG or bitmap header, file type 5, a NUL in text).
    const Bytes refused = {0x01, 0x02, 0x03, 0x04, 0x05, 0x00, 0x00, 0x00};
    const struct {
        const char* what;
        Bytes window;
        bool refused;
    } cases[] = {
        {"no group's first bytes", refused, true},
        {"7 bytes: too few to rule out the compound signature", Cut(refused, 7), false},
        {"the compound signature", {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}, false},
        // (Text could still hold the signature's ^Z: a NUL keeps it out.)
        {"the compound signature with a NUL for its third byte", {0xD0, 0xCF, 0x00, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1},
         true},
        {"worksheet beginning-of-file record", {0x00, 0x00, 0x1A, 0x00, 0x04, 0x10, 0x00, 0x00}, false},
        {"worksheet revision past the last", {0x00, 0x00, 0x1A, 0x00, 0x06, 0x10, 0x00, 0x00}, true},
        {"icon directory", {0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00}, false},
        {"icon directory of 257 images", {0x00, 0x00, 0x01, 0x00, 0x01, 0x01, 0x00, 0x00}, true},
        {"JPEG start of image", Bytes(refused).at(0, {0xFF, 0xD8}), false},
        {"JPEG marker but no start of image", Bytes(refused).at(0, {0xFF, 0xD9}), true},
        {"bitmap information header", Bytes(refused).at(0, {40, 0, 0, 0}), false},
        {"bitmap header of 41 bytes", Bytes(refused).at(0, {41, 0, 0, 0}), true},
        {"Paradox keyed table", Bytes(refused).byte(4, 0), false},
        {"Paradox unkeyed table", Bytes(refused).byte(4, 2), false},
        {"Paradox index file", Bytes(refused).byte(4, 1), true},
        {"text", "ABCDEFGH", false},
        {"text with a NUL after its ^Z", Bytes("ABCDEFGH").at(4, {0x1A, 0x00}), false},
        {"text with an ESC", Bytes("ABCDEFGH").byte(6, 0x1B), true},
    };
    for (const auto& c : cases) {
        for (const Lent kind : {Lent::File, Lent::Block}) {
            // The window is the whole input, as the library lends a short file.
            Input lent{c.window};
            const Answer a = AskWith(lent, kind);
            EXPECT_EQ(a.status & 0xFFFF, 0xFFFF) << c.what;
            const int calls = streamCalls.reads + streamCalls.seeks + streamCalls.tells;
            if (c.refused) {
                EXPECT_EQ(calls, 0) << c.what;
                EXPECT_EQ(lent.reads, 0) << c.what;
            } else {
                EXPECT_GT(calls, 0) << c.what;
            }
        }
    }
}

// The compound probe leaves the input wherever its last read ended: the
// sibling seeks before every read beyond the header.
void CheckPositionNotReliedOn(const std::vector<Bytes>& inputs) {
    for (const Bytes& b : inputs) {
        const std::uint16_t expected = Ask(b);
        ASSERT_NE(expected, kNoId);
        for (std::int64_t start : {std::int64_t{0}, std::int64_t{1536}, static_cast<std::int64_t>(b.size()) - 3}) {
            Input input{b};
            const Answer a = AskWith(input, Lent::File, start);
            EXPECT_EQ(a.identifier, expected) << "input standing at " << start;
        }
    }
}

TEST(Stream, TheInputsPositionIsNotReliedOn) {
    CheckPositionNotReliedOn(
        {WordTree(Fib97()).build().bytes, ReadFile(Fixture("sibling_icon_sizes.ico")), WordStarText(1000)});
}

TEST(TarviRealFiles, TheInputsPositionIsNotReliedOn) {
    if (!HaveCorpus()) GTEST_SKIP() << "no shared corpus";
    CheckPositionNotReliedOn({ReadFile(CorpusFile("c186_exif-200dpcm.jpg"))});
}

TEST(Stream, ShortReadsMissingBytesAndFailingSeeks) {
    const Bytes word = WordTree(Fib97()).build().bytes;
    ASSERT_GT(word.size(), 4096u);
    // Reads that deliver a little at a time are refilled until they are done.
    Input shortReads{word};
    shortReads.shortReads = 100;
    EXPECT_EQ(AskWith(shortReads, Lent::File).identifier, 1125);
    // An input that says it is longer than the bytes it delivers.
    Input shrunk{Cut(word, word.size() / 2)};
    shrunk.extraSize = static_cast<std::int64_t>(word.size() - word.size() / 2);
    EXPECT_EQ(AskWith(shrunk, Lent::File).status & 0xFFFF, 0xFFFF);
    Input jpeg{ExifJpeg()};
    jpeg.extraSize = 100;
    EXPECT_EQ(AskWith(jpeg, Lent::File).status & 0xFFFF, 0xFFFF);
    // Seeks that fail: only the header is known, and it cannot show the end.
    Input noSeeks{word};
    noSeeks.seeksFail = true;
    EXPECT_EQ(AskWith(noSeeks, Lent::File).status & 0xFFFF, 0xFFFF);
    EXPECT_EQ(noSeeks.reads, 0);
}

// One question reads at most 1 MiB of the input: a worksheet chain of 3 MiB
// is not followed to its end, and a 2 MiB text is not read at all.
TEST(Stream, ReadsAreBounded) {
    Bytes sheet = Bytes({0x00, 0x00, 0x1A, 0x00}).le16(4, 0x1004).le16(6, 0x0004).padded(30);
    while (sheet.size() < (3u << 20)) {
        const std::size_t at = sheet.size();
        sheet.le16(at, 0x0104).le16(at + 2, 4).le32(at + 4, 0x01120C00);
    }
    sheet.append("\x01\x00\x00\x00");
    Input input{sheet};
    EXPECT_EQ(AskWith(input, Lent::File).status & 0xFFFF, 0xFFFF);
    EXPECT_LE(input.delivered, (1 << 20) + 4096);

    Bytes text = WordStarText(400);
    text.resized(2u << 20, 0x1A);
    Input big{text};
    EXPECT_EQ(AskWith(big, Lent::File).status & 0xFFFF, 0xFFFF);
    EXPECT_EQ(big.delivered, 0);
}

TEST(Stream, AMemoryBlockIsReadOnlyWithinItsBytes) {
    // Inside a block the sibling decides from the bytes held; reads past
    // them fail, and nothing else is tried.
    EXPECT_EQ(Ask(LotusWorksheet(), Lent::Block), 1401);
    EXPECT_EQ(Ask(ReadFile(Fixture("sibling_icon_sizes.ico")), Lent::Block), 1515);
    EXPECT_EQ(Ask(ExifJpeg(), Lent::Block), kNoId);
    EXPECT_EQ(Ask(WordTree(Fib97()).build().bytes, Lent::Block), kNoId);
    Bytes icon = ReadFile(Fixture("sibling_icon_sizes.ico"));
    EXPECT_EQ(Ask(Cut(icon, icon.size() - 1), Lent::Block), kNoId);
}

}  // namespace
}  // namespace plx::test
