// Archive and miscellaneous recognisers: ZIP, Windows Help, "VIS000"
// files, FormFlow forms.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "recognisers/recognisers.h"
#include "support/recognise.h"

namespace plx::test {
namespace {

struct Case {
    const char* why;
    Bytes bytes;
    Result expected;
};

void ExpectCases(Recogniser check, const std::vector<Case>& cases, CheckOptions options = {}) {
    for (const Case& c : cases) {
        EXPECT_EQ(RunCheck(check, c.bytes, options), c.expected) << c.why;
    }
}

constexpr Result kNoMatch{0, kUntouched};

TEST(Zip, PkAndASmallRecordKind) {
    ExpectCases(CheckZip, {
        {"local file header", Bytes("PK\x03\x04\x14\x00").padded(30), {940, 0}},
        {"empty archive: an end record alone, 22 bytes", Bytes("PK\x05\x06").padded(22), {940, 0}},
        {"third byte 00", Bytes("PK\x00").padded(21), {940, 0}},
        {"third byte 09", Bytes("PK\x09\xFF").padded(21), {940, 0}},
        {"third byte 0A", Bytes("PK\x0A").padded(21), kNoMatch},
        {"third byte 80", Bytes("PK\x80").padded(21), kNoMatch},
        {"20 bytes", Bytes("PK\x03\x04").padded(20), kNoMatch},
        {"pk in lower case", Bytes("pk\x03\x04").padded(30), kNoMatch},
    });
}

const Bytes kHelpSignature = Bytes({0x9C, 0xA5, 0x21, 0x00, 0xDD, 0x20, 0x02, 0x00,
                                    0x00, 0x00, 0x08, 0x00, 0x19, 0x00, 0x00, 0x00});

TEST(WindowsHelp, SignatureOrMagicAndTheVersionWrittenOnEntry) {
    ExpectCases(CheckWindowsHelp, {
        {"16-byte signature", kHelpSignature, {950, 0}},
        {"signature with byte 15 changed", Bytes(kHelpSignature).byte(15, 0x01), {0, 0}},
        {"help magic in 16 bytes", Bytes("?_\x03\x00").padded(16), {950, 1}},
        {"help magic and a directory offset", Bytes("?_\x03\x00").le32(4, 0x200).padded(4096), {950, 1}},
        {"help magic in 15 bytes", Bytes("?_\x03\x00").padded(15), {0, 0}},
        {"signature cut to 15 bytes", Bytes(kHelpSignature).resized(15), {0, 0}},
        {"magic with 04 in byte 2", Bytes("?_\x04\x00").padded(16), {0, 0}},
        {"empty header", Bytes(), {0, 0}},
    }, {.versionBefore = 6});
}

TEST(Vis000Header, SignatureAndEndOfFileByte) {
    ExpectCases(CheckVis000Header, {
        {"VIS000 and 1A, 21 bytes", Bytes("VIS000\x1A").padded(21, ' '), {201, 0}},
        {"VIS000 and 0D", Bytes("VIS000\x0D").padded(21, ' '), kNoMatch},
        {"20 bytes", Bytes("VIS000\x1A").padded(20, ' '), kNoMatch},
        {"vis000 in lower case", Bytes("vis000\x1A").padded(21, ' '), kNoMatch},
    });
}

const Bytes kFormFlow = Bytes("FormFlow          1.00").padded(31, ' ');

TEST(FormFlow, TemplateWithOptionalEncryptionMark) {
    ExpectCases(CheckFormFlow, {
        {"plain template, 31 bytes", kFormFlow, {624, kUntouched}},
        {"ENCR at bytes 9-12", Bytes(kFormFlow).at(9, "ENCR"), {624, kUntouched}},
        {"ENCR at 9-12 and 2 for the 1 at byte 18", Bytes(kFormFlow).at(9, "ENCR").byte(18, '2'), kNoMatch},
        {"ENCR at bytes 8-11", Bytes(kFormFlow).at(8, "ENCR"), kNoMatch},
        {"ENCR at bytes 10-13", Bytes(kFormFlow).at(10, "ENCR"), kNoMatch},
        {"encr in lower case", Bytes(kFormFlow).at(9, "encr"), kNoMatch},
        {"version 1.01", Bytes(kFormFlow).at(18, "1.01"), kNoMatch},
        {"program name in capitals", Bytes(kFormFlow).at(0, "FORMFLOW"), kNoMatch},
        {"30 bytes", Bytes(kFormFlow).resized(30), kNoMatch},
    });
}

// ---- Real files -----------------------------------------------------------

std::string CorpusPath(const char* name) { return std::string(PELLUX_SOURCE_DIR "/../shared/corpus/files/") + name; }

std::optional<Bytes> ReadCorpusFile(const char* name) {
    std::ifstream in(CorpusPath(name), std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() > PELLUX_MAX_BLOCK) data.resize(PELLUX_MAX_BLOCK);
    Bytes bytes;
    bytes.raw(0, data.data(), data.size());
    return bytes;
}

// ZIP archives from the shared corpus (FILES.tsv names their origin); the
// office and Java containers are ZIP archives to this library. Each goes
// through the whole library as a block and by path.
const char* const kZipFiles[] = {
    "c290_simple.zip",
    "c292_fixture.jar",
    "c305_doc.docx",
    "c307_fixture.pptx",
    "c309_doc.odt",
};

TEST(ArchiveRealFiles, ZipContainersThroughBothEntryPoints) {
    for (const char* name : kZipFiles) {
        const std::optional<Bytes> bytes = ReadCorpusFile(name);
        if (!bytes) GTEST_SKIP() << name << " is not in the corpus";
        EXPECT_EQ(Identify(*bytes), (Result{940, 0})) << name << " as a block";

        std::uint32_t version = kUntouched;
        const std::int32_t code = PelluxFile(CorpusPath(name).c_str(), 0, &version, nullptr);
        EXPECT_EQ((Result{code, version}), (Result{940, 0})) << name << " by path";
    }
}

}  // namespace
}  // namespace plx::test
