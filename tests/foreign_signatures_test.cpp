// SPDX-License-Identifier: BSD-2-Clause
// The foreign-signature table: headers of modern formats that no recogniser
// knows are not recognised, whatever the hint, and still go to the sibling.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "frame/dispatch_tables.h"
#include "frame/dispatcher.h"
#include "recognisers/foreign_signatures.h"
#include "recognisers/recognisers.h"
#include "support/memory_file.h"
#include "support/recognise.h"
#include "support/temp_file.h"

namespace plx::test {
namespace {

// The shortest header each row matches. Bytes in [freeFrom, freeTo) are
// not part of the test (a size field, the DOS stub).
struct SignatureCase {
    const char* format;
    Bytes bytes;
    std::size_t freeFrom = 0;
    std::size_t freeTo = 0;
};

const std::vector<SignatureCase>& Signatures() {
    static const std::vector<SignatureCase> cases = {
        {"ELF object, executable or library", Bytes("\x7F" "ELF")},
        {"gzip", Bytes({0x1F, 0x8B, 0x08, 0x00})},
        {"gzip", Bytes({0x1F, 0x8B, 0x08, 0x1F})},
        {"Unix ar archive (static libraries, Debian packages)", Bytes("!<arch>\n")},
        {"bzip2", Bytes("BZh9\x31\x41\x59\x26\x53\x59")},
        {"bzip2", Bytes("BZh1\x31\x41\x59\x26\x53\x59")},
        {"xz", Bytes("\xFD" "7zXZ\0")},
        {"Zstandard", Bytes({0x28, 0xB5, 0x2F, 0xFD})},
        {"LZ4 frame", Bytes({0x04, 0x22, 0x4D, 0x18})},
        {"7-Zip", Bytes("7z\xBC\xAF\x27\x1C")},
        {"RAR", Bytes("Rar!\x1A\x07")},
        {"Microsoft Cabinet", Bytes("MSCF\0\0\0\0")},
        {"SQLite 3 database", Bytes("SQLite format 3\0")},
        {"Mach-O", Bytes({0xFE, 0xED, 0xFA, 0xCE})},
        {"Mach-O", Bytes({0xFE, 0xED, 0xFA, 0xCF})},
        {"Mach-O", Bytes({0xCE, 0xFA, 0xED, 0xFE})},
        {"Mach-O", Bytes({0xCF, 0xFA, 0xED, 0xFE})},
        {"Java class file or universal Mach-O", Bytes({0xCA, 0xFE, 0xBA, 0xBE})},
        {"PE executable", Bytes("MZ").le32(60, 64).at(64, "PE\0\0"), 2, 60},
        {"WebAssembly", Bytes("\0asm")},
        {"timezone data", Bytes("TZif")},
        {"GNU message catalogue", Bytes({0xDE, 0x12, 0x04, 0x95})},
        {"GNU message catalogue", Bytes({0x95, 0x04, 0x12, 0xDE})},
        {"LLVM bitcode", Bytes("BC\xC0\xDE")},
        {"X11 cursor", Bytes("Xcur")},
        {"OpenType font, font collection", Bytes("OTTO")},
        {"OpenType font, font collection", Bytes("ttcf")},
        {"WOFF / WOFF2 font", Bytes("wOFF")},
        {"WOFF / WOFF2 font", Bytes("wOF2")},
        {"Ogg", Bytes("OggS\0")},
        {"FLAC", Bytes("fLaC")},
        {"Matroska / WebM", Bytes({0x1A, 0x45, 0xDF, 0xA3})},
        {"ISO base media (MP4, QuickTime, HEIF, AVIF)", Bytes().at(4, "ftyp"), 0, 4},
        {"RIFF audio, video and WebP", Bytes("RIFF").at(8, "WAVE"), 4, 8},
        {"RIFF audio, video and WebP", Bytes("RIFF").at(8, "AVI "), 4, 8},
        {"RIFF audio, video and WebP", Bytes("RIFF").at(8, "WEBP"), 4, 8},
        {"MP3 with an ID3v2 tag", Bytes("ID3\x02\0")},
        {"MP3 with an ID3v2 tag", Bytes("ID3\x03\0")},
        {"MP3 with an ID3v2 tag", Bytes("ID3\x04\0")},
    };
    return cases;
}

// The table over the first length bytes, held in a buffer of exactly that
// size: under AddressSanitizer a read past the view is reported.
const ForeignSignature* Match(const Bytes& bytes, std::size_t length) {
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[length == 0 ? 1 : length]);
    if (length > 0) std::memcpy(buffer.get(), bytes.data(), length);
    return MatchForeignSignature(HeaderView(buffer.get(), static_cast<std::int32_t>(length)));
}
const ForeignSignature* Match(const Bytes& bytes) { return Match(bytes, bytes.size()); }

std::string FormatOf(const ForeignSignature* row) { return row == nullptr ? "(none)" : row->format; }

// Text after the signature, so that the plain-text classifier, run first
// for hint 1, claims the header when the table does not stop it.
Bytes WithText(const Bytes& signature) {
    Bytes b = signature;
    for (int line = 0; line < 4; ++line) b.append("An ordinary line of text.\r\n");
    return b;
}

Result IdentifyFile(const Bytes& bytes, std::int32_t hint) {
    TempFile file(bytes);
    std::uint32_t version = kUntouched;
    const std::int32_t code = PelluxFile(file.path(), hint, &version, nullptr);
    return {code, version};
}

Result IdentifyThroughProcs(const Bytes& bytes, std::int32_t hint) {
    MemoryFile file(bytes);
    std::uint32_t version = kUntouched;
    const std::int32_t code = PelluxFile("foreign", hint, &version, file.procs());
    return {code, version};
}

TEST(ForeignSignatures, EachRowMatchesItsBytesAndNotOneShortOrOneChanged) {
    for (const SignatureCase& c : Signatures()) {
        const std::size_t n = c.bytes.size();
        EXPECT_EQ(FormatOf(Match(c.bytes)), c.format) << "the shortest header, " << n << " bytes";
        EXPECT_EQ(FormatOf(Match(WithText(c.bytes))), c.format) << "with more bytes behind it";
        EXPECT_EQ(Match(c.bytes, n - 1), nullptr) << c.format << ": one byte short";
        for (std::size_t i = 0; i < n; ++i) {
            if (i >= c.freeFrom && i < c.freeTo) continue;
            Bytes changed = c.bytes;
            changed.byte(i, static_cast<std::uint8_t>(c.bytes[i] ^ 0xFF));
            EXPECT_EQ(Match(changed), nullptr) << c.format << ": byte " << i << " changed";
        }
    }
}

TEST(ForeignSignatures, EveryRowHasACase) {
    const ForeignSignatureRows all = AllForeignSignatures();
    for (std::int32_t r = 0; r < all.count; ++r) {
        bool covered = false;
        for (const SignatureCase& c : Signatures()) covered = covered || std::string(c.format) == all.rows[r].format;
        EXPECT_TRUE(covered) << all.rows[r].format;
    }
}

TEST(ForeignSignatures, NearMissesDoNotMatch) {
    const Bytes bzip2Magic = Bytes("\x31\x41\x59\x26\x53\x59");
    const struct {
        const char* why;
        Bytes bytes;
    } cases[] = {
        {"gzip with a reserved flag bit", Bytes({0x1F, 0x8B, 0x08, 0x20})},
        {"gzip without its flag byte", Bytes({0x1F, 0x8B, 0x08})},
        {"bzip2 with block size 0", Bytes("BZh0").at(4, bzip2Magic)},
        {"bzip2 with a letter for the block size", Bytes("BZhA").at(4, bzip2Magic)},
        {"bzip2 with the byte after 9 for the block size", Bytes("BZh:").at(4, bzip2Magic)},
        {"bzip2 without the block magic", Bytes("BZh9").padded(10)},
        {"MZ without a PE header", Bytes("MZ").le32(60, 64).padded(200)},
        {"MZ whose PE header ends past the header", Bytes("MZ").le32(60, 64).at(64, "PE\0")},
        {"MZ pointing far outside", Bytes("MZ").le32(60, 0xFFFFFFF0u).at(64, "PE\0\0")},
        {"MZ too short for the pointer", Bytes("MZ").padded(63)},
        {"ID3 version 1", Bytes("ID3\x01\0")},
        {"ID3 version 5", Bytes("ID3\x05\0")},
        {"ID3 with a revision", Bytes("ID3\x03\x01")},
        {"RIFF drawing", Bytes("RIFF").at(8, "CDR6")},
        {"RIFF without a form", Bytes("RIFF").padded(8)},
        {"ftyp at 0", Bytes("ftyp").padded(8)},
        {"Ogg without its version byte", Bytes("OggS")},
        {"empty header", Bytes()},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatOf(Match(c.bytes)), "(none)") << c.why;
}

// A row at another offset than 0 is tried whatever the first byte, and
// where a header passes two rows the earlier one in the table names it.
TEST(ForeignSignatures, RowsBehindByteZeroAndTheTablesOrder) {
    const std::string isoMedia = "ISO base media (MP4, QuickTime, HEIF, AVIF)";
    EXPECT_EQ(FormatOf(Match(Bytes("A").at(4, "ftyp"))), isoMedia) << "a first byte that begins no row";
    EXPECT_EQ(FormatOf(Match(Bytes("RIFF").at(4, "ftyp").at(8, "WAVE"))), isoMedia) << "also a RIFF audio form";
}

TEST(ForeignSignatures, GivesZeroAndClearsTheVersionSlot) {
    for (const SignatureCase& c : Signatures()) {
        const Bytes bytes = WithText(c.bytes);
        const std::size_t n = bytes.size();
        std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[n]);
        std::memcpy(buffer.get(), bytes.data(), n);
        const RecognitionContext saved = recognitionContext;
        recognitionContext.header = buffer.get();
        recognitionContext.headerLen = static_cast<std::int32_t>(n);
        recognitionContext.version = kUntouched;
        EXPECT_EQ(RunRecognisers(0), 0) << c.format;
        EXPECT_EQ(recognitionContext.version, 0u) << c.format;
        recognitionContext = saved;
    }
}

// The first hint whose recogniser claims bytes on its own, or 0.
std::int32_t ClaimingHint(const Bytes& bytes) {
    for (const HintRow& row : HintTable) {
        if (RunCheck(row.first, bytes, {.hinted = true}).code != 0) return row.hint;
    }
    return 0;
}

// With text behind the signature a hinted recogniser (mostly the plain-text
// classifier) claims the header on its own; the table still decides.
TEST(ForeignSignatures, NotRecognisedThroughEveryEntryPointWithOrWithoutAHint) {
    for (const SignatureCase& c : Signatures()) {
        const Bytes bytes = WithText(c.bytes);
        // Their control bytes come before any text: no recogniser claims
        // them, hinted or not, and they run with hint 1.
        const bool unclaimed = c.format == std::string("7-Zip") || c.format == std::string("GNU message catalogue");
        std::int32_t claiming = ClaimingHint(bytes);
        // Guards the test's strength: a row that some hint claims must be
        // tried with that hint, so the table is seen to overrule it.
        EXPECT_EQ(claiming == 0, unclaimed) << c.format << ": hint " << claiming << " claims it";
        if (claiming == 0) claiming = 1;
        for (const std::int32_t hint : {0, claiming}) {
            const Result none{0, 0};
            EXPECT_EQ(Identify(c.bytes, hint), none) << c.format << ", block, hint " << hint;
            EXPECT_EQ(Identify(bytes, hint), none) << c.format << ", block with text, hint " << hint;
            EXPECT_EQ(IdentifyFile(bytes, hint), none) << c.format << ", file, hint " << hint;
            EXPECT_EQ(IdentifyThroughProcs(bytes, hint), none) << c.format << ", procedures, hint " << hint;
        }
    }
}

Bytes Sample(const std::string& name) {
    std::ifstream in(std::string(PELLUX_SOURCE_DIR "/samples/") + name, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Bytes().at(0, text);
}

// A legacy document behind a foreign signature is the foreign format's
// payload, not the document: the recogniser that claims it alone is not
// asked.
TEST(ForeignSignatures, ALegacySampleBehindASignatureIsNotRecognised) {
    const struct {
        const char* sample;
        Recogniser claims;
        Bytes signature;
    } cases[] = {
        {"dos-text.txt", CheckPlainText, Bytes("TZif")},
        {"dos-text.txt", CheckPlainText, Bytes({0x1F, 0x8B, 0x08, 0x08})},
        {"hpgl.plt", CheckHpgl, Bytes("\x7F" "ELF")},
    };
    for (const auto& c : cases) {
        const Bytes sample = Sample(c.sample);
        ASSERT_GT(sample.size(), 0u) << c.sample;
        const Bytes pasted = Bytes().at(0, c.signature).at(c.signature.size(), sample);
        ASSERT_NE(Identify(sample).code, 0) << c.sample;
        ASSERT_NE(RunCheck(c.claims, pasted).code, 0) << c.sample << ": the recogniser no longer claims it";
        EXPECT_EQ(Identify(pasted), (Result{0, 0})) << c.sample;
        EXPECT_EQ(IdentifyFile(pasted, 0), (Result{0, 0})) << c.sample;
    }
}

}  // namespace
}  // namespace plx::test
