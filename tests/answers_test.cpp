// SPDX-License-Identifier: BSD-2-Clause
// The answer table (every answer named, typed and given its PRONOM
// identifiers), its completeness against everything the library can
// return, and the basis and evidence every call reports.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "external/external.h"
#include "frame/answer_table.h"
#include "frame/dispatch_tables.h"
#include "pellux/pellux.h"
#include "support/bytes.h"
#include "support/compound_builder.h"
#include "support/temp_file.h"

namespace plx::test {
namespace {

using Pair = std::pair<std::int32_t, std::uint32_t>;

PelluxDescription Describe(std::int32_t code, std::uint32_t version, const PelluxResult* basis = nullptr) {
    PelluxDescription d{};
    d.size = sizeof d;
    PelluxDescribe(code, version, basis, &d);
    return d;
}

PelluxResult EmptyResult() {
    PelluxResult r{};
    r.size = sizeof r;
    return r;
}

PelluxResult IdentifyBlock(const Bytes& bytes, std::int32_t hint = 0) {
    PelluxResult r = EmptyResult();
    PelluxIdentify(nullptr, nullptr, bytes.data(), static_cast<std::int32_t>(bytes.size()), hint, &r);
    return r;
}

PelluxResult IdentifyPath(const char* path, std::int32_t hint = 0) {
    PelluxResult r = EmptyResult();
    PelluxIdentify(path, nullptr, nullptr, 0, hint, &r);
    return r;
}

std::int32_t ProbePosition(const char* recogniser) {
    for (std::size_t i = 0; i < std::size(ProbeOrder); ++i) {
        if (std::strcmp(ProbeOrder[i].name, recogniser) == 0) return static_cast<std::int32_t>(i) + 1;
    }
    return 0;
}

// A compound file whose root holds one WordDocument stream starting with
// the Word 6/95 file information block, byte 21 as given.
CompoundFile Word6Compound(std::uint8_t byte21) {
    return CompoundBuilder()
        .child(0, 1)
        .stream(1, "WordDocument", Bytes().at(0, Bytes("\xDC\xA5").byte(21, byte21)).resized(4096))
        .build();
}

// ---- The table -----------------------------------------------------------

TEST(AnswerTable, NamesTypesAndIdentifiesPairsOfEveryKind) {
    struct Case {
        std::int32_t code;
        std::uint32_t version;
        const char* name;
        const char* kind;
        const char* mime;
        const char* puid;  // the main one; "" for none
        const char* catalogueName;
    };
    const Case cases[] = {
        {1, 0, "Plain text (ASCII)", "text", "text/plain", "x-fmt/111",
         "ASCII (PC) / ASCII (MAC) / ASCII (Windows) / ASCII (UNIX)"},
        {108, 3, "HTML document", "text", "text/html", "fmt/96", "HTML"},
        {4, 2, "WordStar 4.0 document", "word-processing", "application/octet-stream", "x-fmt/260", "WordStar 4.0"},
        {7, 1, "WordPerfect 5.1-5.2 document", "word-processing", "application/vnd.wordperfect", "x-fmt/394",
         "WordPerfect for Windows 5.1-5.2"},
        {22, 0, "Samna Word IV or HP AdvanceWrite Plus document", "word-processing", "application/octet-stream",
         "x-fmt/326", "HP AdvanceWrite Plus / Samna Word IV 1.0, 2.0"},
        {49, 0, "Microsoft Word 6.0/95 document", "word-processing", "application/msword", "fmt/39",
         "MS Word for Windows 6.0 - 7.0"},
        {19, 1, "Rich Text Format (RTF) document", "word-processing", "application/rtf", "fmt/45",
         "Microsoft RTF (Rich Text Format)"},
        {111, 0, "Lotus Word Pro document", "word-processing", "application/vnd.lotus-wordpro", "x-fmt/340", ""},
        // The catalogue's Interleaf family lists code 35 only.
        {46, 0, "Interleaf 8 or later document", "word-processing", "application/octet-stream", "x-fmt/329", ""},
        {21, 4, "Microsoft Excel 5.0/95 workbook", "spreadsheet", "application/vnd.ms-excel", "fmt/59", "Excel 5.0"},
        {20, 3, "Lotus 1-2-3 4.0 worksheet", "spreadsheet", "application/vnd.lotus-1-2-3", "x-fmt/116",
         "Lotus 123 4.0"},
        {801, 3, "Quattro Pro 7-8 notebook", "spreadsheet", "application/x-quattro-pro", "fmt/836",
         "Quattro Pro for Windows 7.0"},
        {770, 0, "dBASE III or FoxPro table", "database", "application/x-dbf", "x-fmt/9",
         "dBase III, III+ / FoxPro for Windows 2.5"},
        {771, 0, "Microsoft Access 2.0 database", "database", "application/x-msaccess", "x-fmt/66",
         "Microsoft Access 2.0"},
        {703, 1, "Paradox 4.0 or later table", "database", "application/octet-stream", "fmt/351", "Paradox 4.0"},
        {504, 0, "Portable Network Graphics (PNG)", "raster-image", "image/png", "fmt/11", ""},
        {521, 0, "JPEG image", "raster-image", "image/jpeg", "fmt/43", "JPEG"},
        {508, 0, "MacPaint image", "raster-image", "application/octet-stream", "x-fmt/175", ""},
        {517, 0, "Windows icon", "raster-image", "image/vnd.microsoft.icon", "x-fmt/418", "Windows Icon"},
        {503, 1, "PostScript program", "vector-drawing", "application/postscript", "x-fmt/91", "EPS Preview"},
        {610, 1, "Windows Metafile (WMF)", "vector-drawing", "image/wmf", "x-fmt/119", "Windows Metafile (WMF)"},
        {520, 0, "CorelDRAW drawing", "vector-drawing", "application/octet-stream", "x-fmt/379", ""},
        {607, 0, "IGES drawing", "cad-drawing", "model/iges", "x-fmt/158", ""},
        {608, 0, "AutoCAD DXF drawing (text)", "cad-drawing", "image/vnd.dxf", "fmt/63", ""},
        {627, 0, "PowerPoint 95-2003 presentation", "presentation", "application/vnd.ms-powerpoint", "fmt/126", ""},
        {619, 2, "PowerPoint 4.0 presentation", "presentation", "application/vnd.ms-powerpoint", "x-fmt/88",
         "PowerPoint 4.0"},
        {940, 0, "ZIP archive", "archive", "application/zip", "x-fmt/263", ""},
        {950, 1, "Windows Help file", "help", "application/winhlp", "fmt/474", ""},
        {107, 0, "Portable Document Format (PDF)", "other", "application/pdf", "fmt/14", "Adobe Acrobat PDF"},
        {105, 0, "File starting 80 MT2", "other", "application/octet-stream", "", ""},
    };
    // As a recogniser's answer: the pair's row for every basis.
    PelluxResult recogniser = EmptyResult();
    recogniser.basis = PELLUX_BASIS_PROBE_ORDER;
    for (const Case& c : cases) {
        const PelluxDescription d = Describe(c.code, c.version, &recogniser);
        const std::string at = std::to_string(c.code) + "/" + std::to_string(c.version);
        EXPECT_EQ(d.exact, 1) << at;
        EXPECT_STREQ(d.name, c.name) << at;
        EXPECT_STREQ(d.kind, c.kind) << at;
        EXPECT_STREQ(d.mime, c.mime) << at;
        EXPECT_STREQ(d.puid, c.puid) << at;
        EXPECT_STREQ(d.catalogueName, c.catalogueName) << at;
    }
}

TEST(AnswerTable, EveryRowIsComplete) {
    const std::set<std::string> kinds = {"text",         "word-processing", "spreadsheet", "database",
                                         "raster-image", "vector-drawing",  "cad-drawing", "presentation",
                                         "archive",      "help",            "other"};
    PelluxDescription d{};
    d.size = sizeof d;
    std::uint32_t rows = 0;
    for (; PelluxAnswerRow(rows, &d) == 1; ++rows) {
        const std::string at = std::to_string(d.code) + "/" + std::to_string(d.version);
        EXPECT_GT(std::strlen(d.name), 0u) << at;
        EXPECT_EQ(std::string(d.name).find("unnamed"), std::string::npos) << at;
        EXPECT_NE(std::strchr(d.mime, '/'), nullptr) << at;
        EXPECT_TRUE(kinds.count(d.kind)) << at << ": " << d.kind;
        // Further identifiers only beside a main one; a catalogue ID only
        // with its name.
        if (d.otherPuids[0] != '\0') {
            EXPECT_NE(d.puid[0], '\0') << at;
        }
        EXPECT_EQ(d.catalogueId != 0, d.catalogueName[0] != '\0') << at;
        // A row for one sibling identifier stands beside its pair's row.
        if (d.sibling > 0) {
            EXPECT_NE(FindAnswer(d.code, d.version, 0, nullptr), nullptr) << at;
        }
    }
    EXPECT_EQ(rows, kAnswerRows);
    EXPECT_EQ(PelluxAnswerRow(rows, &d), 0);
}

// Every pair a recogniser, the compound probe or the identifier map can
// return has a row. The identifier map is read as data; the recognisers'
// and the stream table's pairs are listed here, from their sources.
TEST(AnswerTable, EveryPairTheLibraryCanReturnHasARow) {
    std::vector<Pair> pairs;
    for (const IdentifierRow& row : IdentifierMap) {
        if (row.formatCode != 0) pairs.emplace_back(row.formatCode, static_cast<std::uint32_t>(row.versionIndex));
    }
    // The stream table and its refinements by the stream's first bytes.
    const Pair streamPairs[] = {{49, 0}, {49, 1}, {21, 4},  {58, 0},  {39, 0},  {39, 1},
                                {619, 2}, {627, 0}, {48, 2}, {48, 4}, {801, 3}, {112, 0}};
    // Every code and version index the recognisers return.
    const Pair recogniserPairs[] = {
        {1, 0},   {2, 0},   {3, 0},   {4, 0},   {4, 2},   {4, 3},   {4, 4},   {4, 5},   {4, 6},   {5, 0},
        {5, 1},   {5, 2},   {6, 0},   {6, 1},   {7, 0},   {7, 1},   {8, 0},   {8, 1},   {8, 2},   {8, 3},
        {8, 4},   {8, 5},   {8, 6},   {9, 0},   {10, 1},  {10, 2},  {10, 3},  {13, 0},  {14, 0},  {15, 0},
        {15, 2},  {16, 0},  {16, 1},  {16, 2},  {17, 1},  {17, 2},  {18, 0},  {19, 0},  {19, 1},  {20, 0},
        {20, 1},  {20, 2},  {20, 3},  {21, 0},  {21, 1},  {21, 2},  {21, 4},  {22, 0},  {23, 0},  {23, 1},
        {24, 0},  {25, 0},  {26, 0},  {27, 0},  {28, 0},  {29, 0},  {30, 0},  {31, 0},  {32, 0},  {33, 0},
        {34, 0},  {35, 0},  {36, 0},  {37, 0},  {37, 1},  {37, 2},  {39, 0},  {39, 1},  {42, 0},  {42, 1},
        {42, 2},  {43, 0},  {44, 0},  {44, 1},  {45, 0},  {46, 0},  {47, 0},  {48, 0},  {48, 1},  {48, 2},
        {48, 3},  {48, 4},  {49, 0},  {49, 1},  {51, 0},  {52, 0},  {54, 0},  {54, 1},  {54, 2},  {56, 0},
        {57, 0},  {57, 1},  {59, 0},  {60, 0},  {60, 1},  {60, 2},  {62, 0},  {101, 0}, {102, 0}, {102, 1},
        {103, 0}, {104, 0}, {105, 0}, {107, 0}, {108, 3}, {111, 0}, {111, 1}, {201, 0}, {501, 0}, {501, 1},
        {502, 0}, {503, 0}, {503, 1}, {504, 0}, {507, 0}, {508, 0}, {512, 0}, {513, 0}, {513, 3}, {513, 4},
        {513, 5}, {517, 0}, {520, 0}, {521, 0}, {522, 0}, {524, 0}, {600, 0}, {601, 0}, {602, 0}, {602, 1},
        {603, 0}, {604, 0}, {605, 0}, {606, 0}, {607, 0}, {608, 0}, {608, 2}, {609, 0}, {610, 0}, {610, 1},
        {613, 0}, {614, 0}, {615, 0}, {616, 4}, {617, 0}, {618, 0}, {619, 0}, {619, 1}, {619, 2}, {620, 0},
        {623, 0}, {624, 0}, {628, 0}, {703, 0}, {703, 1}, {707, 0}, {707, 1}, {708, 0}, {770, 0}, {770, 1},
        {771, 0}, {801, 0}, {801, 1}, {801, 2}, {801, 3}, {940, 0}, {950, 0}, {950, 1},
    };
    pairs.insert(pairs.end(), std::begin(streamPairs), std::end(streamPairs));
    pairs.insert(pairs.end(), std::begin(recogniserPairs), std::end(recogniserPairs));
    for (const auto& [code, version] : pairs) {
        EXPECT_NE(FindAnswer(code, version, 0, nullptr), nullptr) << code << "/" << version << " has no row";
    }
}

TEST(AnswerTable, TheBasisDecidesTheDescription) {
    // 49/1: a Word 6/95 stream with byte 21 set, or the sibling's Word
    // 97-2003 identifier.
    PelluxResult sibling = EmptyResult();
    sibling.code = 49;
    sibling.version = 1;
    sibling.basis = PELLUX_BASIS_SIBLING;
    sibling.sibling = 1125;
    PelluxResult compound = EmptyResult();
    compound.code = 49;
    compound.version = 1;
    compound.basis = PELLUX_BASIS_COMPOUND;
    std::strcpy(compound.basisName, "WordDocument");

    const PelluxDescription bySibling = Describe(49, 1, &sibling);
    EXPECT_STREQ(bySibling.name, "Microsoft Word 97-2003 Document");
    EXPECT_STREQ(bySibling.puid, "fmt/40");
    EXPECT_EQ(bySibling.sibling, 1125);
    const PelluxDescription byStream = Describe(49, 1, &compound);
    EXPECT_STREQ(byStream.name, "Microsoft Word 6.0/95 document (Macintosh character set)");
    EXPECT_STREQ(byStream.puid, "fmt/39");
    EXPECT_EQ(byStream.sibling, 0);
    // A caller that cannot tell the basis (a null basis, one of none, the
    // Windows tool) gets a name that favours neither source.
    PelluxResult none = EmptyResult();
    const PelluxResult* unknownBases[] = {nullptr, &none};
    for (const PelluxResult* basis : unknownBases) {
        const PelluxDescription d = Describe(49, 1, basis);
        EXPECT_STREQ(d.name, "Microsoft Word 6.0/95 or 97-2003 document");
        EXPECT_EQ(d.exact, 1);
    }
    // Every pair with rows for one basis has a name for an unknown basis
    // that is not any one source's.
    for (std::size_t i = 0; i < kAnswerRows; ++i) {
        const AnswerRow& row = AnswerTable[i];
        if (row.sibling < 0 && row.stream == nullptr) continue;
        const AnswerRow* neutral = FindAnswerWithoutBasis(row.code, row.version);
        ASSERT_NE(neutral, nullptr);
        EXPECT_NE(neutral, &row) << row.code << "/" << row.version << " " << row.name;
    }
    // An identifier without a row of its own (1082 maps to 49/0) gets the
    // pair's row.
    sibling.sibling = 1082;
    EXPECT_STREQ(Describe(49, 0, &sibling).name, Describe(49, 0, nullptr).name);
}

TEST(AnswerTable, UnknownVersionsAndCodesAreSaidToBeSo) {
    // A version index an earlier recogniser left in the shared slot (the
    // plotter-file test writes none; 2 comes from the DXF test that ran
    // before it): the code's row for any version, not marked exact, naming
    // no catalogue entry.
    PelluxDescription d{};
    d.size = sizeof d;
    EXPECT_EQ(PelluxDescribe(604, 2, nullptr, &d), 1);
    EXPECT_EQ(d.exact, 0);
    EXPECT_EQ(d.version, 2u);
    EXPECT_STREQ(d.name, "HP-GL plotter file");
    EXPECT_EQ(d.catalogueId, 0);
    EXPECT_STREQ(d.catalogueName, "");
    // A code whose recogniser always writes its version has no such row:
    // an index without a row is unknown.
    EXPECT_EQ(PelluxDescribe(504, 7, nullptr, &d), 0);
    EXPECT_STREQ(d.name, "unknown format");

    EXPECT_EQ(PelluxDescribe(9999, 0, nullptr, &d), 0);
    EXPECT_STREQ(d.name, "unknown format");
    EXPECT_STREQ(d.mime, "application/octet-stream");

    d.size = sizeof d - 1;
    EXPECT_EQ(PelluxDescribe(1, 0, nullptr, &d), PELLUX_ERR_ARGUMENT);
    EXPECT_EQ(PelluxDescribe(1, 0, nullptr, nullptr), PELLUX_ERR_ARGUMENT);
    EXPECT_EQ(PelluxAnswerRow(0, nullptr), PELLUX_ERR_ARGUMENT);
}

// ---- The basis of each answer --------------------------------------------

TEST(Basis, EachStepReportsWhatDecidedAndHowStrongly) {
    const TempFile word95(Word6Compound(0x01).bytes);
    // A Word 97 stream (EC A5): the probe's content test refuses it.
    const TempFile word97(CompoundBuilder()
                              .child(0, 1)
                              .stream(1, "WordDocument", Bytes("\xEC\xA5").resized(4096))
                              .build()
                              .bytes);
    Bytes noise;
    for (std::size_t i = 0; i < 200; ++i) noise = noise.byte(i, static_cast<std::uint8_t>(0x80 + (i * 37) % 128));
    const Bytes text("Dear Sir,\r\nthank you for your letter of the fifth.\r\n");
    const Bytes dots(".pa\r\n.pa\r\n.pa\r\n.pa\r\n.pa\r\nText.\r\n");
    const Bytes png = Bytes("\x89PNG\r\n\x1A\n").resized(64);
    // The test sibling beside this program answers what the line says; the
    // bytes after it keep the recognisers away.
    const auto sibling = [](const char* line) {
        Bytes b = Bytes().at(0, std::string(line) + "\n");
        for (std::size_t i = b.size(); i < 256; ++i) b.byte(i, static_cast<std::uint8_t>(0x80 + (i * 7) % 0x70));
        return b;
    };

    constexpr std::int32_t kAnyCode = -99;
    struct Case {
        const char* what;
        const char* path;  // nullptr: the block
        Bytes block;
        std::int32_t hint;
        std::int32_t code;  // kAnyCode: not compared
        std::int32_t basis;
        const char* name;
        std::int32_t position;  // -1: the named recogniser's place in the probe order
        std::int32_t evidence;
        const char* refinement;
        std::int32_t sibling;
    };
    const Case cases[] = {
        {"probe order", nullptr, png, 0, 504, PELLUX_BASIS_PROBE_ORDER, "CheckPng", -1, PELLUX_EVIDENCE_SIGNATURE, "",
         0},
        {"hint", nullptr, text, 1, 1, PELLUX_BASIS_HINT, "CheckPlainText", 0, PELLUX_EVIDENCE_STATISTICS, "", 0},
        // Hint 4 has two recognisers; the second decides here.
        {"hint, second of its pair", nullptr, dots, 4, 4, PELLUX_BASIS_HINT, "CheckWordStar3To5", 0,
         PELLUX_EVIDENCE_STATISTICS, "", 0},
        // A hinted recogniser that says no: the probe order decides.
        {"hint refused, then probe order", nullptr, png, 7, 504, PELLUX_BASIS_PROBE_ORDER, "CheckPng", -1,
         PELLUX_EVIDENCE_SIGNATURE, "", 0},
        {"plain text at the end of the order", nullptr, text, 0, 1, PELLUX_BASIS_PROBE_ORDER, "CheckPlainText", -1,
         PELLUX_EVIDENCE_STATISTICS, "", 0},
        {"two fixed bytes and a range", nullptr, Bytes("PK\x03\x04").resized(64), 0, 940, PELLUX_BASIS_PROBE_ORDER,
         "CheckZip", -1, PELLUX_EVIDENCE_WEAK, "", 0},
        {"compound stream and refinement", word95.path(), {}, 0, 49, PELLUX_BASIS_COMPOUND, "WordDocument", 0,
         PELLUX_EVIDENCE_STRUCTURE, "Word 6/95, byte 21 = 01", 0},
        {"foreign signature", nullptr, Bytes("\x1F\x8B\x08\x00").resized(64), 1, 0, PELLUX_BASIS_FOREIGN, "gzip", 0,
         PELLUX_EVIDENCE_SIGNATURE, "", 0},
        {"sibling", nullptr, sibling("SIB answer:1125"), 0, 49, PELLUX_BASIS_SIBLING, "sibling", 0,
         PELLUX_EVIDENCE_EXTERNAL, "", 1125},
        // An identifier the map gives no format code: not recognised, but
        // the sibling still said what it was.
        {"sibling identifier of no code", nullptr, sibling("SIB answer:4005"), 0, 0, PELLUX_BASIS_SIBLING, "sibling",
         0, PELLUX_EVIDENCE_EXTERNAL, "", 4005},
        {"unrecognised", nullptr, noise, 0, 0, PELLUX_BASIS_NONE, "", 0, PELLUX_EVIDENCE_NONE, "", 0},
        {"cannot be opened", "no/such/file", {}, 0, PELLUX_ERR_OPEN, PELLUX_BASIS_NONE, "", 0, PELLUX_EVIDENCE_NONE,
         "", 0},
    };
    for (const Case& c : cases) {
        const PelluxResult r = c.path != nullptr ? IdentifyPath(c.path, c.hint) : IdentifyBlock(c.block, c.hint);
        if (c.code != kAnyCode) {
            EXPECT_EQ(r.code, c.code) << c.what;
        }
        EXPECT_EQ(r.basis, c.basis) << c.what;
        EXPECT_STREQ(r.basisName, c.name) << c.what;
        EXPECT_EQ(r.position, c.position < 0 ? ProbePosition(c.name) : c.position) << c.what;
        EXPECT_EQ(r.evidence, c.evidence) << c.what;
        EXPECT_STREQ(r.refinement, c.refinement) << c.what;
        EXPECT_EQ(r.sibling, c.sibling) << c.what;
    }
    EXPECT_EQ(ProbePosition("CheckPlainText"), static_cast<std::int32_t>(std::size(ProbeOrder)));

    // The refused stream leaves nothing of the probe behind, whatever the
    // recognisers then make of the file.
    const PelluxResult refused = IdentifyPath(word97.path());
    EXPECT_NE(refused.basis, PELLUX_BASIS_COMPOUND);
    if (refused.code == 0) {
        EXPECT_EQ(refused.basis, PELLUX_BASIS_NONE);
        EXPECT_STREQ(refused.basisName, "");
        EXPECT_STREQ(refused.refinement, "");
    }
}

TEST(Basis, AnswersAreThoseOfTheLegacyCallsAndNamedInTheTable) {
    const std::string samples = PELLUX_SOURCE_DIR "/samples";
    std::size_t seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(samples)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".tsv") continue;
        const std::string path = entry.path().string();
        for (const std::int32_t hint : {0, 7}) {
            std::uint32_t version = 0xDEAD;
            const std::int32_t code = PelluxFile(path.c_str(), hint, &version, nullptr);
            const PelluxResult r = IdentifyPath(path.c_str(), hint);
            EXPECT_EQ(r.code, code) << path;
            if (code > 0) {
                EXPECT_EQ(r.version, version) << path;
                EXPECT_NE(r.basis, PELLUX_BASIS_NONE) << path;
                EXPECT_NE(r.evidence, PELLUX_EVIDENCE_NONE) << path;
                EXPECT_NE(FindAnswer(r.code, r.version, 0, nullptr), nullptr) << path;
            }

            std::ifstream in(path, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::int32_t length = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size(), PELLUX_MAX_BLOCK));
            const std::int32_t blockCode = PelluxBlock(bytes.data(), length, hint, &version);
            PelluxResult b = EmptyResult();
            EXPECT_EQ(PelluxIdentify(nullptr, nullptr, bytes.data(), length, hint, &b), blockCode) << path;
            if (blockCode > 0) {
                EXPECT_EQ(b.version, version) << path;
            }
        }
        ++seen;
    }
    EXPECT_GT(seen, 50u);

    PelluxResult small = EmptyResult();
    small.size = sizeof small - 4;
    EXPECT_EQ(PelluxIdentify(nullptr, nullptr, "x", 1, 0, &small), PELLUX_ERR_ARGUMENT);
    EXPECT_EQ(PelluxIdentify(nullptr, nullptr, "x", 1, 0, nullptr), PELLUX_ERR_ARGUMENT);
}

TEST(Basis, StructuresOfOtherSizesAndContradictoryArgumentsAreTold) {
    // Any size from the first release's on; nothing written past it.
    struct Guarded {
        PelluxResult result;
        unsigned char after[16];
    } guarded;
    std::memset(&guarded, 0xEE, sizeof guarded);
    guarded.result.size = sizeof guarded;
    const Bytes png = Bytes("\x89PNG\r\n\x1A\n").resized(64);
    EXPECT_EQ(PelluxIdentify(nullptr, nullptr, png.data(), static_cast<std::int32_t>(png.size()), 0, &guarded.result),
              504);
    EXPECT_EQ(guarded.result.size, sizeof guarded);
    EXPECT_EQ(guarded.result.code, 504);
    for (unsigned char b : guarded.after) EXPECT_EQ(b, 0xEE);

    PelluxResult r = EmptyResult();
    r.size = PELLUX_RESULT_SIZE_V1;
    EXPECT_EQ(PelluxIdentify(nullptr, nullptr, png.data(), static_cast<std::int32_t>(png.size()), 0, &r), 504);

    // Arguments that name no input or two: refused, the result untouched.
    static const FileIoProcs kNoProcs = {};
    struct Case {
        const char* path;
        const FileIoProcs* procs;
        const void* bytes;
        std::int32_t length;
        const char* what;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, 5, "null bytes with a length"},
        {"samples/png.png", nullptr, png.data(), 8, "a path and bytes"},
        {nullptr, &kNoProcs, png.data(), 8, "procs without a path"},
        {nullptr, &kNoProcs, nullptr, 0, "procs alone"},
    };
    for (const Case& c : cases) {
        PelluxResult refused = EmptyResult();
        refused.code = 77;
        EXPECT_EQ(PelluxIdentify(c.path, c.procs, c.bytes, c.length, 0, &refused), PELLUX_ERR_ARGUMENT) << c.what;
        EXPECT_EQ(refused.code, 77) << c.what;
    }
    // Null bytes of length 0 are an empty block, as PelluxBlock takes them.
    std::uint32_t version = 0;
    PelluxResult empty = EmptyResult();
    EXPECT_EQ(PelluxIdentify(nullptr, nullptr, nullptr, 0, 0, &empty), PelluxBlock(nullptr, 0, 0, &version));

    // A basis too small to hold what the description reads is refused, not
    // passed over.
    PelluxResult shortBasis = EmptyResult();
    shortBasis.size = PELLUX_RESULT_SIZE_V1 - 1;
    PelluxDescription d{};
    d.size = sizeof d;
    EXPECT_EQ(PelluxDescribe(504, 0, &shortBasis, &d), PELLUX_ERR_ARGUMENT);
    struct GuardedDescription {
        PelluxDescription description;
        unsigned char after[16];
    } guardedDescription;
    std::memset(&guardedDescription, 0xEE, sizeof guardedDescription);
    guardedDescription.description.size = sizeof guardedDescription;
    EXPECT_EQ(PelluxDescribe(504, 0, nullptr, &guardedDescription.description), 1);
    EXPECT_STREQ(guardedDescription.description.mime, "image/png");
    for (unsigned char b : guardedDescription.after) EXPECT_EQ(b, 0xEE);
    guardedDescription.description.size = PELLUX_DESCRIPTION_SIZE_V1 - 1;
    EXPECT_EQ(PelluxDescribe(504, 0, nullptr, &guardedDescription.description), PELLUX_ERR_ARGUMENT);
}

// Each caller's structure holds its own call's basis, whatever other
// threads identify meanwhile.
TEST(Basis, CallsFromSeveralThreadsEachGetTheirOwn) {
    const Bytes png = Bytes("\x89PNG\r\n\x1A\n").resized(64);
    const Bytes text("An ordinary letter, line after line.\r\nYours faithfully.\r\n");
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (std::size_t t = 0; t < wrong.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                const bool isPng = (i + t) % 2 == 0;
                const PelluxResult r = IdentifyBlock(isPng ? png : text);
                if (r.code != (isPng ? 504 : 1) || std::strcmp(r.basisName, isPng ? "CheckPng" : "CheckPlainText") != 0 ||
                    r.evidence != (isPng ? PELLUX_EVIDENCE_SIGNATURE : PELLUX_EVIDENCE_STATISTICS)) {
                    ++wrong[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (std::size_t t = 0; t < wrong.size(); ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace plx::test
