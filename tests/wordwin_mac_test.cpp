// SPDX-License-Identifier: BSD-2-Clause
// Word for Windows 1.x/2.0 headers, Word 6.0/7.0 compound documents found
// by their directory entry, and the Macintosh word processors.
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>

#include "recognisers/recognisers.h"
#include "support/cases.h"
#include "support/compound_builder.h"
#include "support/corpus.h"
#include "support/recognise.h"

namespace plx::test {
namespace {

// ---------------------------------------------------------------- Word for Windows 1.x / 2.0

Bytes WinWordHeader(std::uint8_t magic, std::size_t length = 64) {
    // Bytes 24-27 hold 0x180 in little-endian order. The last fixed byte stands at 27, so a header
    // cut to 29 bytes still carries all of them, and its refusal can come from the length alone.
    return Bytes().byte(0, magic).byte(1, 0xA5).at(24, {0x80, 0x01, 0x00, 0x00}).resized(length);
}

TEST(WordForWindows2, MagicBytePicksTheVersion) {
    // Two magic bytes share version 1. The last two rows leave the low byte 80 of the value at 24
    // intact: byte 27 = 1 makes it 0x01000180 and byte 25 = 2 makes it 0x280, so a comparison
    // narrower than four bytes would let one of them through.
    RunCases(CheckWordForWindows2, {
        {"9B: Word for Windows 1.x", WinWordHeader(0x9B), {44, 0}},
        {"DB: Word for Windows 2.0", WinWordHeader(0xDB), {44, 1}},
        {"48: Word for Windows 2.0", WinWordHeader(0x48), {44, 1}},
        {"30 bytes are enough", WinWordHeader(0x9B, 30), {44, 0}},
        {"other magic byte", WinWordHeader(0x49), kNoMatch},
        {"29 bytes", WinWordHeader(0x9B, 29), kNoMatch},
        {"byte 1 not A5", WinWordHeader(0xDB).byte(1, 0xA4), kNoMatch},
        {"bytes 24-27 not 0x180", WinWordHeader(0xDB).byte(27, 0x01), kNoMatch},
        {"0x180 at 24 but byte 25 different", WinWordHeader(0xDB).byte(25, 0x02), kNoMatch},
    });
}

// ---------------------------------------------------------------- Word 6.0 / 7.0 directory entry

constexpr char kWordDocument[] = "W\0o\0r\0d\0D\0o\0c\0u\0m\0e\0n\0t\0";

// A 128-byte directory entry at offset o with the given left-sibling bytes.
Bytes& PutEntry(Bytes& b, std::size_t o, std::initializer_list<std::uint8_t> leftSibling = {0xFF, 0xFF, 0xFF, 0xFF}) {
    // In the compound file format, 64 bytes are set aside for the UTF-16 name, the byte count at
    // 64 includes the terminating zero (12 letters and the zero, times 2, is 26), type 2 at 66 is
    // a stream, and a left sibling of FF FF FF FF means there is none.
    b.at(o, kWordDocument).byte(o + 64, 26).byte(o + 66, 2).at(o + 68, leftSibling);
    // The caller's own buffer goes back, so calls can be chained. What was written ends at o + 72;
    // callers resize afterwards to complete the 128 bytes.
    return b;
}

Bytes EntryAt(std::size_t offset, std::size_t length) {
    Bytes b;
    // Resizing comes last because the cases turn on how many bytes stand behind the entry.
    PutEntry(b, offset).resized(length);
    return b;
}

TEST(WordForWindows6, EntryNeedsOneByteBehindIt) {
    // An entry counts when offset + 128 is less than the length. At 3968 it ends at 4096: refused
    // in 4096 bytes, taken in 4097. At 512 it ends at 640: refused in 640 bytes, taken in 641.
    RunCases(CheckWordForWindows6, {
        {"entry at 0, 128 bytes", EntryAt(0, 128), kNoMatch},
        {"entry at 0, 129 bytes", EntryAt(0, 129), {49, 0}},
        {"entry at 128, 256 bytes", EntryAt(128, 256), kNoMatch},
        {"entry at 128, 257 bytes", EntryAt(128, 257), {49, 0}},
        {"entry at 3840 of 4096 bytes: the last one examined", EntryAt(3840, 4096), {49, 0}},
        {"entry at 3968 of 4096 bytes: not examined", EntryAt(3968, 4096), kNoMatch},
        {"entry at 3968 of 4097 bytes", EntryAt(3968, 4097), {49, 0}},
        {"entry at 384, 513 bytes: the fourth of four", EntryAt(384, 513), {49, 0}},
        {"entry at 512, 641 bytes: a fifth", EntryAt(512, 641), {49, 0}},
        {"entry at 512, 640 bytes", EntryAt(512, 640), kNoMatch},
    });
}

TEST(WordForWindows6, OnlyEntriesWithoutLeftSiblingAtMultiplesOf128Count) {
    Bytes withSibling;
    // One differing byte in the third place shows that the whole four-byte sibling field matters,
    // not just its first bytes.
    PutEntry(withSibling, 256, {0xFF, 0xFF, 0xFE, 0xFF}).resized(1024);
    Bytes secondEntry;
    // The name matches here but the sibling is 3, so the search has to go on to the entry at 640
    // instead of giving up at the first matching name.
    PutEntry(secondEntry, 128, {0x03, 0x00, 0x00, 0x00});
    PutEntry(secondEntry, 640).resized(1024);
    Bytes behindDecoys;
    // The decoys fill the slots at 0, 128 and 256: a lone W, the first four letters in UTF-16, and
    // the full name in ASCII. Each agrees with the name for at least one byte, and the search must
    // still reach 384.
    PutEntry(behindDecoys.at(0, "W").at(128, "W\0o\0r\0d\0").at(256, "WordDocument"), 384).resized(1024);
    Bytes longerName;
    // The extra character goes straight behind the 24 name bytes, making the name WordDocument2.
    // The length byte at 64 stays 26.
    PutEntry(longerName, 0).at(24, "2\0").resized(512);
    RunCases(CheckWordForWindows6, {
        {"left sibling FF FF FE FF", withSibling, kNoMatch},
        {"misaligned entry at 64", EntryAt(64, 1024), kNoMatch},
        {"misaligned entry at 129", EntryAt(129, 1024), kNoMatch},
        {"the first entry has a sibling, a later one has none", secondEntry, {49, 0}},
        {"behind blocks that start like the name", behindDecoys, {49, 0}},
        // Only the 24 bytes of the name are compared.
        {"a name that goes on past WordDocument", longerName, {49, 0}},
        {"name in ASCII", Bytes().at(0, "WordDocument").at(68, {0xFF, 0xFF, 0xFF, 0xFF}).resized(512), kNoMatch},
    });
}

// A compound document of a root storage and one WordDocument stream (in the
// mini stream), given as a memory block. The directory sector follows the
// FAT sector, so the stream's entry lies well inside the first 4096 bytes.
TEST(WordForWindows6, CompoundBlockWithItsDirectoryInTheHeader) {
    // The stream is the root's one child, so its entry has no left sibling, which the header
    // search requires.
    const CompoundFile file =
        CompoundBuilder().child(0, 1).stream(1, "WordDocument", Bytes({0xEC, 0xA5, 0xC1, 0x00}).resized(512)).build();
    // Strictly less, because an entry that ends exactly where the examined bytes end is refused.
    // If the builder's layout ever moved the directory further back, the test would stop here
    // rather than fail on the match below.
    ASSERT_LT(file.entryOffset(1) + 128, 4096u);
    const Bytes& block = file.bytes;
    EXPECT_EQ(RunCheck(CheckWordForWindows6, block), (Result{49, 0}));
    // A block gets no compound walk: the header search alone decides.
    EXPECT_EQ(Identify(block), (Result{49, 0}));
}

// ---------------------------------------------------------------- Mac Word

Bytes MacWord3(std::uint8_t byte9, std::uint8_t byte10) {
    // Read as one big-endian number, bytes 9-10 may be 0 or 1. The cases with 00 02 and 01 00 lie
    // just outside that.
    return Bytes({0xFE, '4'}).byte(9, byte9).byte(10, byte10).resized(64);
}

Bytes MacWord4(std::size_t length, std::uint8_t byte22 = 1) {
    // Bytes 20-23 come out as 00 00 01 00 by default. The cases accept 1 or 2 at byte 22 and
    // refuse the header once one of the three bytes around it is set.
    return Bytes({0xFE, '7'}).byte(22, byte22).resized(length);
}

TEST(MacWord, SignatureAndVersionBytes) {
    // The 39-byte header still holds its signature and bytes 9-10, so the 40-byte minimum is what
    // refuses it.
    RunCases(CheckMacWord, {
        {"FE 34, bytes 9-10 00 00", MacWord3(0, 0), {54, 0}},
        {"FE 34, bytes 9-10 00 01", MacWord3(0, 1), {54, 0}},
        {"FE 34, byte 10 = 2", MacWord3(0, 2), kNoMatch},
        {"FE 34, byte 9 = 1", MacWord3(1, 0), kNoMatch},
        {"FE 37, byte 22 = 1", MacWord4(64), {54, 1}},
        {"FE 37, byte 22 = 2", MacWord4(64, 2), {54, 1}},
        {"FE 37, byte 22 = 3", MacWord4(64, 3), kNoMatch},
        {"FE 37, byte 20 set", MacWord4(64).byte(20, 1), kNoMatch},
        {"FE 37, byte 21 set", MacWord4(64).byte(21, 1), kNoMatch},
        {"FE 37, byte 23 set", MacWord4(64).byte(23, 1), kNoMatch},
        {"FE 35", Bytes({0xFE, '5'}).resized(64), kNoMatch},
        {"FF 34", MacWord3(0, 0).byte(0, 0xFF), kNoMatch},
        {"39 bytes", MacWord3(0, 0).resized(39), kNoMatch},
        {"40 bytes", MacWord3(0, 0).resized(40), {54, 0}},
    });
}

TEST(MacWord, Word5FillsBytes188To191OnlyPast192Bytes) {
    // Version 2 needs both a length above 192 and a nonzero byte among 188-191. A 192-byte header
    // already contains those four bytes, yet stays at version 1 even when all are FF. Byte 192
    // lies just past the range and changes nothing.
    RunCases(CheckMacWord, {
        {"192 bytes, byte 190 set", MacWord4(192).byte(190, 1), {54, 1}},
        {"192 bytes, all four set", MacWord4(192).fill(188, 4, 0xFF), {54, 1}},
        {"193 bytes, byte 190 set", MacWord4(193).byte(190, 1), {54, 2}},
        {"193 bytes, byte 188 set", MacWord4(193).byte(188, 0x80), {54, 2}},
        {"193 bytes, byte 191 set", MacWord4(193).byte(191, 1), {54, 2}},
        {"193 bytes, all four zero", MacWord4(193), {54, 1}},
        {"193 bytes, byte 192 set", MacWord4(193).byte(192, 1), {54, 1}},
    });
}

// ---------------------------------------------------------------- MacWrite

Bytes MacWriteHeader(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    // The numbers are big-endian; bytes 8-13 and 16-19 stay zero. Twenty bytes is the shortest
    // length the recogniser takes.
    return Bytes({0x00, 0x06}).be16(2, a).be16(4, b).be16(6, c).be16(14, d).resized(20);
}

TEST(MacWrite, CountsAndTheWordAt14) {
    // a, b and c must be at least 2, and b and c at most 0x201F. The accepted values of d run from
    // -4 to 2 when read as signed 16-bit: 0xFFFC is -4 and passes, 0xFFFB is -5 and fails. a is
    // treated as unsigned, since 0x8000 would otherwise be negative and fall below 2.
    RunCases(CheckMacWrite, {
        {"smallest counts, d = 0", MacWriteHeader(2, 2, 2, 0), {51, 0}},
        {"d = 2", MacWriteHeader(2, 2, 2, 2), {51, 0}},
        {"d = 3", MacWriteHeader(2, 2, 2, 3), kNoMatch},
        {"a = 0x8000, b = c = 0x201F, d = 0xFFFB", MacWriteHeader(0x8000, 0x201F, 0x201F, 0xFFFB), kNoMatch},
        {"a = 0x8000, b = c = 0x201F, d = 0xFFFC", MacWriteHeader(0x8000, 0x201F, 0x201F, 0xFFFC), {51, 0}},
        {"a has no upper bound", MacWriteHeader(0xFFFF, 2, 2, 0xFFFF), {51, 0}},
        {"b = 0x2020", MacWriteHeader(2, 0x2020, 2, 0), kNoMatch},
        {"c = 0x2020", MacWriteHeader(2, 2, 0x2020, 0), kNoMatch},
        {"a = 1", MacWriteHeader(1, 2, 2, 0), kNoMatch},
        {"b = 1", MacWriteHeader(2, 1, 2, 0), kNoMatch},
        {"c = 1", MacWriteHeader(2, 2, 1, 0), kNoMatch},
        {"00 07", MacWriteHeader(2, 2, 2, 0).byte(1, 0x07), kNoMatch},
        {"01 06", MacWriteHeader(2, 2, 2, 0).byte(0, 0x01), kNoMatch},
        {"19 bytes", MacWriteHeader(2, 2, 2, 0).resized(19), kNoMatch},
    });
}

// ---------------------------------------------------------------- MacWrite II

Bytes MacWrite2Header(std::uint8_t byte137, std::size_t length = 150) {
    // The last fixed byte is at 140, so cutting the header to 149 bytes removes none of them and
    // tests the minimum length of 150.
    return Bytes({0x00, '.'}).at(135, {0x06, 0x12, byte137}).byte(140, 0x01).resized(length);
}

TEST(MacWrite2, FixedBytes) {
    // Each refused row departs from an accepted header in one respect, so a failure points at the
    // check concerned.
    RunCases(CheckMacWrite2, {
        {"byte 137 = 0", MacWrite2Header(0), {52, 0}},
        {"byte 137 = 1", MacWrite2Header(1), {52, 0}},
        {"byte 137 = 2", MacWrite2Header(2), kNoMatch},
        {"149 bytes", MacWrite2Header(0, 149), kNoMatch},
        {"byte 140 = 0", MacWrite2Header(0).byte(140, 0), kNoMatch},
        {"byte 135 = 0x07", MacWrite2Header(0).byte(135, 0x07), kNoMatch},
        {"byte 136 = 0x13", MacWrite2Header(0).byte(136, 0x13), kNoMatch},
        {"byte 0 = 0x01", MacWrite2Header(0).byte(0, 0x01), kNoMatch},
        {"byte 1 = ','", MacWrite2Header(0).byte(1, ','), kNoMatch},
    });
}

// ---------------------------------------------------------------- Write Now

TEST(WriteNow, SignatureAtTheStart) {
    // Nothing is needed behind the signature: eight bytes suffice.
    RunCases(CheckWriteNow, {
        {"the whole of an 8-byte header", Bytes("WriteNow"), {62, 0}},
        {"followed by more", Bytes("WriteNow 3.0 document"), {62, 0}},
        {"7 bytes", Bytes("WriteNo"), kNoMatch},
        {"other letter case", Bytes("Writenow"), kNoMatch},
        {"not at byte 0", Bytes(" WriteNow"), kNoMatch},
    });
}

// ---------------------------------------------------------------- dispatcher

TEST(WordWinMacDispatch, HintsSelectTheRecognisers) {
    EXPECT_EQ(Identify(WinWordHeader(0x9B), 44), (Result{44, 0}));
    // The hint need not equal the code returned: 53 leads to code 54 here.
    EXPECT_EQ(Identify(MacWord4(193).byte(190, 1), 53), (Result{54, 2}));
    EXPECT_EQ(Identify(MacWord3(0, 1), 54), (Result{54, 0}));
    EXPECT_EQ(Identify(MacWriteHeader(2, 2, 2, 0), 51), (Result{51, 0}));
    EXPECT_EQ(Identify(MacWrite2Header(1), 52), (Result{52, 0}));
    // No hint is passed, so the signature has to be found without one.
    EXPECT_EQ(Identify(Bytes("WriteNow").padded(64)), (Result{62, 0}));
}

// ---------------------------------------------------------------- real files

struct DocumentCase {
    const char* file;
    Recogniser check;
    Result header;  // the check over the first 4096 bytes, and the library over such a block
    Result block;   // the library over the whole file as one block
};

TEST(WordWinMacRealFiles, Documents) {
    const DocumentCase cases[] = {
        // Word for Windows 2.0 file header, magic DB A5.
        {"c017_NEWSSLID.DOC", CheckWordForWindows2, {44, 1}, {44, 1}},
        // Word 6.0 compound document: its WordDocument entry lies at 6144,
        // outside the first 4096 bytes but inside a block of the whole file.
        {"c019_Word6_sections.doc", CheckWordForWindows6, kNoMatch, {49, 0}},
    };
    for (const DocumentCase& c : cases) {
        SCOPED_TRACE(c.file);
        // The same file is read twice with different caps, because a directory entry beyond the
        // first read can still be found in the second.
        const std::optional<Bytes> header = ReadCorpus(c.file, kFileHeader);
        const std::optional<Bytes> whole = ReadCorpus(c.file, kLargestBlock);
        // The skip returns from the whole test, so one absent file also leaves the cases after it
        // unchecked.
        if (!header || !whole) GTEST_SKIP() << c.file << " is not in the corpus";
        EXPECT_EQ(RunCheck(c.check, *header), c.header);
        // A refusal by one recogniser does not settle what the library answers, since another may
        // take the same bytes. Identify is therefore compared over the header only where a match
        // is expected.
        if (c.header.code != 0) {
            EXPECT_EQ(Identify(*header), c.header);
        }
        EXPECT_EQ(Identify(*whole), c.block);
    }
}

// Word 95 and Word 97 documents whose WordDocument entry lies past the first
// 4096 bytes, or has a left sibling: the header search does not find them.
TEST(WordWinMacRealFiles, CompoundDocumentsTheHeaderSearchMisses) {
    for (const char* file : {"c021_word95err.doc", "c023_simple.doc", "c025_lorem-ipsum.doc", "c027_word_doc.doc",
                             "c029_fixture-2.doc.cfb"}) {
        SCOPED_TRACE(file);
        const std::optional<Bytes> whole = ReadCorpus(file, kLargestBlock);
        if (!whole) GTEST_SKIP() << file << " is not in the corpus";
        // Only this recogniser is asked. The test makes no statement about what Identify returns
        // for these documents.
        EXPECT_EQ(RunCheck(CheckWordForWindows6, *whole), kNoMatch);
    }
}

TEST(WordWinMacRealFiles, NonCompoundFileThroughPelluxFile) {
    const std::string path = CorpusPath("c017_NEWSSLID.DOC");
    // PelluxFile opens the path itself, so the file's presence is tested first to tell an absent
    // corpus from a failed recognition.
    if (!std::ifstream(path)) GTEST_SKIP() << "c017_NEWSSLID.DOC is not in the corpus";
    // Starting from kUntouched makes the later comparison with 1 prove that the call wrote the
    // version. The code comes back as the return value.
    std::uint32_t version = kUntouched;
    EXPECT_EQ(PelluxFile(path.c_str(), 0, &version, nullptr), 44);
    EXPECT_EQ(version, 1u);
}

}  // namespace
}  // namespace plx::test
