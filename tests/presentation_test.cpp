// SPDX-License-Identifier: BSD-2-Clause
// Presentation recognisers: PowerPoint file headers, PowerPoint directory
// entries inside a compound document's header, Freelance.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "recognisers/recognisers.h"
#include "support/cases.h"
#include "support/corpus.h"
#include "support/recognise.h"

namespace plx::test {
namespace {

// The two PowerPoint recognisers write 0 before they look at anything.
constexpr Result kRefusedAfterClearing{0, 0};

// ---- PowerPoint file header ----------------------------------------------

TEST(PowerPoint, MagicVersionByteAndThreeZeros) {
    RunCases(CheckPowerPoint, {
        {"version byte 02", Bytes({0xED, 0xDE, 0xAD, 0x0B, 0x02, 0, 0, 0}), {619, 0}},
        {"version byte 03", Bytes({0xED, 0xDE, 0xAD, 0x0B, 0x03, 0, 0, 0}), {619, 1}},
        {"version byte 04", Bytes({0xED, 0xDE, 0xAD, 0x0B, 0x04, 0, 0, 0}).padded(512, 0x77), {619, 2}},
        {"version byte 05", Bytes({0xED, 0xDE, 0xAD, 0x0B, 0x05, 0, 0, 0}), kRefusedAfterClearing},
        {"version byte 01", Bytes({0xED, 0xDE, 0xAD, 0x0B, 0x01, 0, 0, 0}), kRefusedAfterClearing},
        {"byte 7 not zero", Bytes({0xED, 0xDE, 0xAD, 0x0B, 0x04, 0, 0, 1}), kRefusedAfterClearing},
        {"byte 5 not zero", Bytes({0xED, 0xDE, 0xAD, 0x0B, 0x04, 1, 0, 0}), kRefusedAfterClearing},
        {"magic big-endian", Bytes({0x0B, 0xAD, 0xDE, 0xED, 0x04, 0, 0, 0}), kRefusedAfterClearing},
        {"7 bytes", Bytes({0xED, 0xDE, 0xAD, 0x0B, 0x04, 0, 0}), kRefusedAfterClearing},
        {"empty header", Bytes(), kRefusedAfterClearing},
    }, {.versionBefore = 9});
}

// ---- PowerPoint directory entries ----------------------------------------

std::string Utf16(const std::string& ascii) {
    std::string wide;
    for (char c : ascii) {
        wide += c;
        wide += '\0';
    }
    return wide;
}

// A 128-byte directory entry: the name in UTF-16LE with its terminator, its
// length in bytes at 64, a stream type at 66 and the left sibling at 68.
Bytes DirEntry(const std::string& name, std::uint32_t leftSibling = 0xFFFFFFFF) {
    const std::string wide = Utf16(name) + std::string(2, '\0');
    return Bytes()
        .at(0, wide)
        .le16(64, static_cast<std::uint32_t>(wide.size()))
        .byte(66, 2)
        .le32(68, leftSibling)
        .le32(72, 0xFFFFFFFF)
        .le32(76, 0xFFFFFFFF)
        .resized(128);
}

// The start of a compound file with 512-byte sectors whose directory is
// sector 0, at file offset 512: a root entry followed by the given entries.
Bytes CompoundHeader(const std::vector<Bytes>& entries, std::size_t length = 4096) {
    Bytes bytes = Bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1").le16(0x1E, 9).le32(0x30, 0);
    bytes.at(512, DirEntry("Root Entry").byte(66, 5));
    std::size_t offset = 640;
    for (const Bytes& entry : entries) {
        bytes.at(offset, entry);
        offset += 128;
    }
    return bytes.padded(length);
}

TEST(PowerPointDirEntry, EntriesWithoutALeftSibling) {
    RunCases(CheckPowerPointDirEntry, {
        {"PP40 after the root entry", CompoundHeader({DirEntry("PP40")}), {619, 2}},
        {"PowerPoint Document after the root entry", CompoundHeader({DirEntry("PowerPoint Document")}), {627, 0}},
        {"PP40 with a left sibling is passed over", CompoundHeader({DirEntry("PP40", 3)}), kRefusedAfterClearing},
        {"PP40 with a left sibling, then one without",
         CompoundHeader({DirEntry("PP40", 3), DirEntry("Pictures"), DirEntry("PP40")}), {619, 2}},
        {"PowerPoint Document with a left sibling",
         CompoundHeader({DirEntry("PowerPoint Document", 1)}), kRefusedAfterClearing},
        {"the first matching block decides",
         CompoundHeader({DirEntry("PowerPoint Document"), DirEntry("PP40")}), {627, 0}},
        {"a longer name: the terminator is not examined",
         CompoundHeader({DirEntry("PowerPoint Documents")}), {627, 0}},
        {"PP401: the terminator is not examined", CompoundHeader({DirEntry("PP401")}), {619, 2}},
        {"name in a different case", CompoundHeader({DirEntry("Powerpoint Document")}), kRefusedAfterClearing},
        {"entry off the 128-byte grid",
         Bytes().at(64, DirEntry("PP40")).padded(4096), kRefusedAfterClearing},
        {"a compound file without either entry",
         CompoundHeader({DirEntry("WordDocument"), DirEntry("\x01" "CompObj")}), kRefusedAfterClearing},
    }, {.versionBefore = 9});
}

TEST(PowerPointDirEntry, ABlockIsExaminedOnlyWithAByteAfterIt) {
    RunCases(CheckPowerPointDirEntry, {
        {"block at 3840 of 4096", Bytes().at(3840, DirEntry("PowerPoint Document")).resized(4096), {627, 0}},
        {"block at 3968, the last of 4096",
         Bytes().at(3968, DirEntry("PowerPoint Document")).resized(4096), kRefusedAfterClearing},
        {"block at 3968 of 4097", Bytes().at(3968, DirEntry("PP40")).resized(4097), {619, 2}},
        {"128 bytes", DirEntry("PP40"), kRefusedAfterClearing},
        {"129 bytes", Bytes(DirEntry("PP40")).resized(129), {619, 2}},
        {"empty header", Bytes(), kRefusedAfterClearing},
    }, {.versionBefore = 9});
}

// ---- Freelance --------------------------------------------------------------

const Bytes kFreelanceHeader =
    Bytes({0x00, 0x01, 0x40, 0x00, 0x44, 0x45, 0x42, 0x52, 0x40, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00});

TEST(Freelance, SixteenFixedBytes) {
    RunCases(CheckFreelance, {
        {"16 bytes", kFreelanceHeader, {618, 0}},
        {"header and more", Bytes(kFreelanceHeader).padded(300, 0x41), {618, 0}},
        {"15 bytes", Bytes(kFreelanceHeader).resized(15), kNoMatch},
        {"byte 15 differs", Bytes(kFreelanceHeader).byte(15, 0x01), kNoMatch},
        {"DEBR in lower case", Bytes(kFreelanceHeader).at(4, "debr"), kNoMatch},
    });
}

// ---- Real files -----------------------------------------------------------

// Compound files from the shared corpus (FILES.tsv names their origin),
// handed over as blocks: no compound walk is made for a block, so only the
// directory entries in the block itself can tell.
TEST(PresentationRealFiles, CompoundFilesAsBlocks) {
    // PowerPoint 4 (Macintosh): a "PP40" entry without a left sibling at
    // offset 1152.
    if (const std::optional<Bytes> bytes = ReadCorpus("c282_ecdl paris.ppt", kLargestBlock)) {
        EXPECT_EQ(Identify(*bytes), (Result{619, 2}));
    } else {
        GTEST_SKIP() << "c282_ecdl paris.ppt is not in the corpus";
    }
    // PowerPoint 95 and 97-2003: their "PowerPoint Document" entries have a
    // left sibling, so the search passes them over.
    for (const char* name : {"c285_PPT95.ppt", "c287_SampleShow.ppt"}) {
        const std::optional<Bytes> bytes = ReadCorpus(name, kLargestBlock);
        if (!bytes) GTEST_SKIP() << name << " is not in the corpus";
        EXPECT_EQ(RunCheck(CheckPowerPointDirEntry, *bytes), kRefusedAfterClearing) << name;
    }
}

}  // namespace
}  // namespace plx::test
