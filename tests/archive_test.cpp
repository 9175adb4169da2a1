// SPDX-License-Identifier: BSD-2-Clause
// Archive and miscellaneous recognisers: ZIP, Windows Help, "VIS000"
// files, FormFlow forms.
#include <gtest/gtest.h>

#include "recognisers/recognisers.h"
#include "support/cases.h"
#include "support/corpus.h"
#include "support/recognise.h"

namespace plx::test {
namespace {

// Pins three limits at once: the third byte may run from 00 to 09, the fourth is free (FF passes),
// and the header must hold at least 21 bytes.
TEST(Zip, PkAndASmallRecordKind) {
    // The rows for 09 and 0A sit on either side of the limit. The 80 row guards against comparing
    // signed bytes, where 80 would be negative and pass as less than 0A.
    RunCases(CheckZip, {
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

// All 16 bytes count: the rows below change or cut off only the last one, byte 15, and expect the
// match to fail.
const Bytes kHelpSignature = Bytes({0x9C, 0xA5, 0x21, 0x00, 0xDD, 0x20, 0x02, 0x00,
                                    0x00, 0x00, 0x08, 0x00, 0x19, 0x00, 0x00, 0x00});

// The full signature yields version 0 and the shorter magic yields 1, whatever directory offset
// follows it. Both need 16 bytes.
TEST(WindowsHelp, SignatureOrMagicAndTheVersionWrittenOnEntry) {
    // The version starts at 6, so the 0 expected in the failing rows, the empty header included,
    // has to be written by the recogniser and can't be a leftover.
    RunCases(CheckWindowsHelp, {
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

// The seven significant bytes are all present in the 20-byte row too, so only the length can
// refuse it.
TEST(Vis000Header, SignatureAndEndOfFileByte) {
    RunCases(CheckVis000Header, {
        {"VIS000 and 1A, 21 bytes", Bytes("VIS000\x1A").padded(21, ' '), {201, 0}},
        {"VIS000 and 0D", Bytes("VIS000\x0D").padded(21, ' '), kNoMatch},
        {"20 bytes", Bytes("VIS000\x1A").padded(20, ' '), kNoMatch},
        {"vis000 in lower case", Bytes("vis000\x1A").padded(21, ' '), kNoMatch},
    });
}

// Ten spaces separate the name from the version, which puts "1.00" at bytes 18-21 and leaves
// blanks where the rows below write ENCR.
const Bytes kFormFlow = Bytes("FormFlow          1.00").padded(31, ' ');

TEST(FormFlow, TemplateWithOptionalEncryptionMark) {
    // The mark is optional but fixed in place: one byte to either side fails. It changes neither
    // the result nor the version check.
    RunCases(CheckFormFlow, {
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

// ZIP archives from the shared corpus (FILES.tsv names their origin); the
// office and Java containers are ZIP archives to this library. Each goes
// through the whole library as a block and by path.
const CorpusFile kZipFiles[] = {
    {"c290_simple.zip", {940, 0}},
    {"c292_fixture.jar", {940, 0}},
    {"c305_doc.docx", {940, 0}},
    {"c307_fixture.pptx", {940, 0}},
    {"c309_doc.odt", {940, 0}},
};

TEST(ArchiveRealFiles, ZipContainersThroughBothEntryPoints) { ExpectThroughBothEntryPoints(kZipFiles); }

}  // namespace
}  // namespace plx::test
