// SPDX-License-Identifier: BSD-2-Clause
// Lotus 1-2-3, Excel 2.1 to 4.0, Excel 5.0 workbooks found by their
// directory entry, and Quattro Pro.
#include <gtest/gtest.h>

#include <initializer_list>

#include "recognisers/recognisers.h"
#include "support/cases.h"
#include "support/compound_builder.h"
#include "support/corpus.h"
#include "support/recognise.h"

namespace plx::test {
namespace {

// A beginning-of-file record: type, length and the body's first bytes,
// padded to length bytes.
Bytes Bof(std::initializer_list<std::uint8_t> leading, std::size_t length = 32) {
    // Callers here give 6 or 8 leading bytes and lengths of 9 or more, so resizing never cuts into
    // the header. A case such as "29 bytes" therefore differs from its 30-byte neighbour in size
    // alone.
    return Bytes(leading).resized(length);
}

// ---------------------------------------------------------------- Lotus 1-2-3

Bytes Lotus3(std::uint8_t byte4, std::uint8_t byte20 = 0x01) {
    // The length word 0x001A makes a record of 4 + 26 = 30 bytes, so byte 20 lies inside the body
    // and has to be set separately from the eight leading bytes. byte4 is the low half of the
    // little-endian version word: 0x02 followed by 0x10 reads as 0x1002.
    return Bof({0x00, 0x00, 0x1A, 0x00, byte4, 0x10, 0x04, 0x00}).byte(20, byte20);
}

// The accepted low version bytes run from 04 to 0B, and the cases 03 and 0C sit just outside both
// ends. The record itself ends after 4 + 2 = 6 bytes, yet the recogniser still wants 30 bytes of
// input, which the 30 and 29 byte cases pin down.
TEST(Lotus123, TwoByteRecordOfReleases1AAnd2) {
    RunCases(CheckLotus123, {
        {"version word 0406", Bof({0x00, 0x00, 0x02, 0x00, 0x06, 0x04}), {20, 1}},
        {"version word 0404", Bof({0x00, 0x00, 0x02, 0x00, 0x04, 0x04}), {20, 1}},
        {"version word 040B", Bof({0x00, 0x00, 0x02, 0x00, 0x0B, 0x04}), {20, 1}},
        {"byte 4 = 03", Bof({0x00, 0x00, 0x02, 0x00, 0x03, 0x04}), kNoMatch},
        {"byte 4 = 0C", Bof({0x00, 0x00, 0x02, 0x00, 0x0C, 0x04}), kNoMatch},
        {"30 bytes", Bof({0x00, 0x00, 0x02, 0x00, 0x06, 0x04}, 30), {20, 1}},
        {"29 bytes", Bof({0x00, 0x00, 0x02, 0x00, 0x06, 0x04}, 29), kNoMatch},
        {"byte 0 = 01", Bof({0x01, 0x00, 0x02, 0x00, 0x06, 0x04}), kNoMatch},
        {"length 3", Bof({0x00, 0x00, 0x03, 0x00, 0x06, 0x04}), kNoMatch},
        {"byte 1 = 01", Bof({0x00, 0x01, 0x02, 0x00, 0x06, 0x04}), kNoMatch},
        {"byte 3 = 01", Bof({0x00, 0x00, 0x02, 0x01, 0x06, 0x04}), kNoMatch},
    });
}

// The low version byte alone decides whether the record is Lotus; the high byte decides only
// whether a version is written. For 05 00 the low byte 05 is within 04 to 0B, so the code is 20,
// but the high byte is not 04 and the caller's version slot keeps its old value.
TEST(Lotus123, HighVersionByteOtherThan04LeavesTheSlotAlone) {
    const Bytes header = Bof({0x00, 0x00, 0x02, 0x00, 0x05, 0x00});
    EXPECT_EQ(RunCheck(CheckLotus123, header), (Result{20, kUntouched}));
    // Starting the slot at 7 tells a recogniser that leaves it alone from one that writes a
    // default such as 0.
    EXPECT_EQ(RunCheck(CheckLotus123, header, {.versionBefore = 7}), (Result{20, 7}));
    // The low byte 06 is the one that gives version 1 in the word 0406, so here only the high byte
    // 05 holds back the write.
    EXPECT_EQ(RunCheck(CheckLotus123, Bof({0x00, 0x00, 0x02, 0x00, 0x06, 0x05}), {.versionBefore = 3}),
              (Result{20, 3}));
    // Through the library the caller gets what the slot held: 0 from the
    // start of the call, since nothing before it wrote the slot.
    EXPECT_EQ(Identify(header), (Result{20, 0}));
    // Passing 20 as the hint must not change the outcome: the code is still found and the version
    // is still 0.
    EXPECT_EQ(Identify(header, 20), (Result{20, 0}));
}

// The low version byte must be exactly 00 or 02, giving versions 2 and 3; the values 01 and 05 are
// refused. Byte 20 must also be nonzero. The refusals from byte 6 onwards start from the accepted
// 0x1002 header and change one thing, so a failure points at a single condition. The size limit of
// 30 bytes equals the whole record, 4 + 26.
TEST(Lotus123, TwentySixByteRecordOfReleases3And4) {
    RunCases(CheckLotus123, {
        {"version word 1002: release 4", Lotus3(0x02), {20, 3}},
        {"version word 1000: release 3", Lotus3(0x00), {20, 2}},
        {"byte 4 = 01", Lotus3(0x01), kNoMatch},
        {"byte 4 = 05", Lotus3(0x05), kNoMatch},
        {"byte 20 = 0", Lotus3(0x02, 0x00), kNoMatch},
        {"byte 6 = 05", Lotus3(0x02).byte(6, 0x05), kNoMatch},
        {"byte 7 = 01", Lotus3(0x02).byte(7, 0x01), kNoMatch},
        {"byte 1 = 01", Lotus3(0x02).byte(1, 0x01), kNoMatch},
        {"length 1B", Lotus3(0x02).byte(2, 0x1B), kNoMatch},
        {"byte 3 = 01", Lotus3(0x02).byte(3, 0x01), kNoMatch},
        {"byte 5 = 11", Lotus3(0x02).byte(5, 0x11), kNoMatch},
        {"29 bytes", Lotus3(0x02).resized(29), kNoMatch},
    });
}

// ---------------------------------------------------------------- Excel 2.1 to 4.0

TEST(Excel, BeginningOfFileRecords) {
    // Two forms are tested. The first has byte 1 = 0, length 4 and byte 4 of at least 2, and gives
    // version 0. In the second, byte 1 picks the version: 02 gives 1 and 04 gives 2, while 03 is
    // refused. The second form ignores byte 4, as 00 and 07 both pass, and takes length 4 as well
    // as 6 when byte 1 is 02. Ten bytes of input are enough although the record may be no longer
    // than 8.
    RunCases(CheckExcel, {
        {"09 00 04 00 02 00 10 00: Excel 2.1", Bof({0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10, 0x00}), {21, 0}},
        {"Excel 2.1 with byte 4 = FF", Bof({0x09, 0x00, 0x04, 0x00, 0xFF, 0x00, 0x10, 0x00}), {21, 0}},
        {"09 02 06 00 00 00 10 00: Excel 3.0", Bof({0x09, 0x02, 0x06, 0x00, 0x00, 0x00, 0x10, 0x00}), {21, 1}},
        {"09 02 04 00 07 00 10 00: Excel 3.0", Bof({0x09, 0x02, 0x04, 0x00, 0x07, 0x00, 0x10, 0x00}), {21, 1}},
        {"09 04 06 00 07 00 10 00: Excel 4.0", Bof({0x09, 0x04, 0x06, 0x00, 0x07, 0x00, 0x10, 0x00}), {21, 2}},
        {"09 03 06 00", Bof({0x09, 0x03, 0x06, 0x00, 0x00, 0x00, 0x10, 0x00}), kNoMatch},
        // Byte 4 below 2 fails the first form, and byte 1 = 0 the second.
        {"09 00 04 00 01 00 10 00", Bof({0x09, 0x00, 0x04, 0x00, 0x01, 0x00, 0x10, 0x00}), kNoMatch},
        {"09 00 06 00 02 00 10 00", Bof({0x09, 0x00, 0x06, 0x00, 0x02, 0x00, 0x10, 0x00}), kNoMatch},
        // Each of the Excel 2.1 form's other bytes; byte 1 = 0 keeps the second form out.
        {"09 00 04 01 02 00 10 00", Bof({0x09, 0x00, 0x04, 0x01, 0x02, 0x00, 0x10, 0x00}), kNoMatch},
        {"09 00 04 00 02 01 10 00", Bof({0x09, 0x00, 0x04, 0x00, 0x02, 0x01, 0x10, 0x00}), kNoMatch},
        {"09 00 04 00 02 00 11 00", Bof({0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x11, 0x00}), kNoMatch},
        {"09 00 04 00 02 00 10 01", Bof({0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10, 0x01}), kNoMatch},
        {"08 04 06 00", Bof({0x08, 0x04, 0x06, 0x00, 0x00, 0x00, 0x10, 0x00}), kNoMatch},
        {"length 8", Bof({0x09, 0x04, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00}), kNoMatch},
        {"10 01 at bytes 6-7", Bof({0x09, 0x04, 0x06, 0x00, 0x00, 0x00, 0x10, 0x01}), kNoMatch},
        {"11 00 at bytes 6-7", Bof({0x09, 0x04, 0x06, 0x00, 0x00, 0x00, 0x11, 0x00}), kNoMatch},
        {"byte 3 set", Bof({0x09, 0x04, 0x06, 0x01, 0x00, 0x00, 0x10, 0x00}), kNoMatch},
        {"byte 5 set", Bof({0x09, 0x04, 0x06, 0x00, 0x00, 0x01, 0x10, 0x00}), kNoMatch},
        {"10 bytes", Bof({0x09, 0x04, 0x06, 0x00, 0x00, 0x00, 0x10, 0x00}, 10), {21, 2}},
        {"9 bytes", Bof({0x09, 0x04, 0x06, 0x00, 0x00, 0x00, 0x10, 0x00}, 9), kNoMatch},
    });
}

// ---------------------------------------------------------------- Excel 5.0 directory entry

constexpr char kBook[] = "B\0o\0o\0k\0";

// Writes the parts of a compound-document directory entry that the search looks at, relative to
// the entry's start o. The name is UTF-16, and its length at offset 64 counts bytes including the
// terminator: (4 + 1) * 2 = 10. The 2 at offset 66 marks a stream, and the four FF bytes at offset
// 68 mean no left sibling. It returns the same object it was given, so further calls in a chain
// change the caller's bytes.
Bytes& PutBook(Bytes& b, std::size_t o, std::initializer_list<std::uint8_t> leftSibling = {0xFF, 0xFF, 0xFF, 0xFF}) {
    b.at(o, kBook).byte(o + 64, 10).byte(o + 66, 2).at(o + 68, leftSibling);
    return b;
}

// The size is set last, so the block ends up exactly length bytes long wherever the entry was
// written. The entry's fields fill only its first 72 bytes, so they are all present even in a
// 128-byte block.
Bytes BookAt(std::size_t offset, std::size_t length) {
    Bytes b;
    PutBook(b, offset).resized(length);
    return b;
}

// The search steps through the block in 128-byte entries and examines one only if its end lies
// strictly before the end of the block. An entry at 0 needs 129 bytes, since 0 + 128 < 128 fails.
// In 4096 bytes the entry at 3840 ends at 3968 and is seen, while the one at 3968 ends at 4096 and
// is not. Offset 576 is 4.5 entries, so no step lands on it.
TEST(Excel5, BookEntrySearch) {
    Bytes book1;
    // Offset 520 is 512 + 8, directly after the four two-byte characters, where the name's
    // terminator belongs. The length byte stays 10, so the extra character is the only difference
    // from a matching entry.
    PutBook(book1, 512).at(520, "1\0").resized(4096);
    Bytes withSibling;
    PutBook(withSibling, 512, {0x02, 0x00, 0x00, 0x00}).resized(4096);
    Bytes almostNone;
    // Only the last byte differs from the no-sibling mark, so a comparison that stopped after
    // three bytes would wrongly accept this entry.
    PutBook(almostNone, 512, {0xFF, 0xFF, 0xFF, 0x7F}).resized(4096);
    RunCases(CheckExcel5, {
        {"entry at 512 of 4096 bytes", BookAt(512, 4096), {21, 4}},
        {"entry at 0, 129 bytes", BookAt(0, 129), {21, 4}},
        {"entry at 0, 128 bytes", BookAt(0, 128), kNoMatch},
        {"entry at 128, 256 bytes", BookAt(128, 256), kNoMatch},
        {"entry at 128, 257 bytes", BookAt(128, 257), {21, 4}},
        {"entry at 3840 of 4096 bytes: the last one examined", BookAt(3840, 4096), {21, 4}},
        {"entry at 3968 of 4096 bytes: not examined", BookAt(3968, 4096), kNoMatch},
        {"misaligned entry at 576", BookAt(576, 4096), kNoMatch},
        {"a fifth character: Book1", book1, kNoMatch},
        {"a left sibling", withSibling, kNoMatch},
        {"left sibling FF FF FF 7F", almostNone, kNoMatch},
        {"Workbook, the name of later versions",
         Bytes().at(512, "W\0o\0r\0k\0b\0o\0o\0k\0").at(580, {0xFF, 0xFF, 0xFF, 0xFF}).resized(4096), kNoMatch},
    });
}

// A compound document of a root storage and one Book stream (in the mini
// stream, opening with a BIFF5 beginning-of-file record), given as a memory
// block. The directory sector follows the FAT sector, so the stream's entry
// lies well inside the first 4096 bytes.
TEST(Excel5, CompoundBlockWithItsDirectoryInTheHeader) {
    // Entry 1 is the root's only child, so it has no left sibling, which the search requires.
    const CompoundFile file =
        CompoundBuilder()
            .child(0, 1)
            .stream(1, "Book", Bytes({0x09, 0x08, 0x08, 0x00, 0x00, 0x05, 0x05, 0x00}).resized(512))
            .build();
    // This is the search's own strict limit on an entry's end. It is asserted first because, if
    // the builder's layout moved the directory further back, the checks below would fail for a
    // reason unrelated to the recogniser.
    ASSERT_LT(file.entryOffset(1) + 128, 4096u);
    const Bytes& block = file.bytes;
    EXPECT_EQ(RunCheck(CheckExcel5, block), (Result{21, 4}));
    // A block gets no compound walk: the header search alone decides.
    EXPECT_EQ(Identify(block), (Result{21, 4}));
}

// ---------------------------------------------------------------- Quattro Pro

TEST(QuattroPro, VersionWords) {
    // Whole version words are matched, not ranges: 0x5120, 0x1001 and 0x1002 give versions 0, 1
    // and 2, while the near neighbours 0x1003, 0x1101 and 0x5121 are refused. Ten bytes of input
    // suffice here, against 30 for the Lotus record with the same prefix.
    RunCases(CheckQuattroPro, {
        {"20 51: Quattro Pro 4.0", Bof({0x00, 0x00, 0x02, 0x00, 0x20, 0x51}), {801, 0}},
        {"01 10: for Windows 1.0", Bof({0x00, 0x00, 0x02, 0x00, 0x01, 0x10}), {801, 1}},
        {"02 10: for Windows 2.0", Bof({0x00, 0x00, 0x02, 0x00, 0x02, 0x10}), {801, 2}},
        {"03 10", Bof({0x00, 0x00, 0x02, 0x00, 0x03, 0x10}), kNoMatch},
        {"01 11", Bof({0x00, 0x00, 0x02, 0x00, 0x01, 0x11}), kNoMatch},
        {"21 51: Quattro Pro 5", Bof({0x00, 0x00, 0x02, 0x00, 0x21, 0x51}), kNoMatch},
        {"Lotus version word 0406", Bof({0x00, 0x00, 0x02, 0x00, 0x06, 0x04}), kNoMatch},
        {"10 bytes", Bof({0x00, 0x00, 0x02, 0x00, 0x01, 0x10}, 10), {801, 1}},
        {"9 bytes", Bof({0x00, 0x00, 0x02, 0x00, 0x01, 0x10}, 9), kNoMatch},
        {"length 3", Bof({0x00, 0x00, 0x03, 0x00, 0x01, 0x10}), kNoMatch},
    });
}

// Lotus and Quattro Pro share 00 00 02 00; the version words keep them apart.
TEST(QuattroPro, SharedRecordPrefixWithLotus) {
    // Lotus accepts this prefix by the low version byte, 04 to 0B. The Quattro Pro low bytes 20
    // and 02 fall outside that range, and 0x0406 is not a Quattro Pro word, so the answers do not
    // depend on which recogniser runs first. Widening the Lotus range down to 02 would end that.
    EXPECT_EQ(Identify(Bof({0x00, 0x00, 0x02, 0x00, 0x20, 0x51})), (Result{801, 0}));
    EXPECT_EQ(Identify(Bof({0x00, 0x00, 0x02, 0x00, 0x02, 0x10})), (Result{801, 2}));
    EXPECT_EQ(Identify(Bof({0x00, 0x00, 0x02, 0x00, 0x06, 0x04})), (Result{20, 1}));
}

// The first two calls pass the expected format code as a hint; the last passes none and must still
// reach the Excel recogniser.
TEST(SpreadsheetDispatch, HintsSelectTheRecognisers) {
    EXPECT_EQ(Identify(Lotus3(0x02), 20), (Result{20, 3}));
    EXPECT_EQ(Identify(Bof({0x09, 0x02, 0x06, 0x00, 0x00, 0x00, 0x10, 0x00}), 21), (Result{21, 1}));
    EXPECT_EQ(Identify(Bof({0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10, 0x00})), (Result{21, 0}));
}

// ---------------------------------------------------------------- real files

TEST(SpreadsheetRealFiles, Worksheets) {
    // The first result is what the recogniser finds from the file's opening bytes, the second what
    // the library answers for the whole file. They differ only for c103 and c105. Their Book
    // entries at 17024 and 20608 are aligned, being 133 and 161 times 128, so distance alone hides
    // them from the header search. The final flag is true on the CheckExcel5 rows and false on the
    // others.
    const FileCase cases[] = {
        {"c073_crlfq9.wks", CheckLotus123, {20, 1}, {20, 1}, false},
        {"c075_KSBASE.WK1", CheckLotus123, {20, 1}, {20, 1}, false},
        {"c077_PF.WK1", CheckLotus123, {20, 1}, {20, 1}, false},
        {"c079_CRLFR9.WK1", CheckLotus123, {20, 1}, {20, 1}, false},
        {"c081_write_L2.wk1", CheckLotus123, {20, 1}, {20, 1}, false},
        {"c083_CRLFR9.WK3", CheckLotus123, {20, 2}, {20, 2}, false},
        {"c085_testLotus123-lotusftp.wk4", CheckLotus123, {20, 3}, {20, 3}, false},
        {"c087_write_L45.wk4", CheckLotus123, {20, 3}, {20, 3}, false},
        // Version word 1005 of a later release: not one of the two forms.
        {"c089_CRLFR9.123", CheckLotus123, kNoMatch, kNoMatch, false},
        // A Works spreadsheet starts FF 00, not a Lotus record.
        {"c091_crlfw4_3.wks", CheckLotus123, kNoMatch, kNoMatch, false},
        {"c093_CRLFX5_3.XLS", CheckExcel, {21, 1}, {21, 1}, false},
        {"c095_CRLFX5_4.XLS", CheckExcel, {21, 2}, {21, 2}, false},
        {"c097_testEXCEL_4.xls", CheckExcel, {21, 2}, {21, 2}, false},
        // Excel 5.0 workbooks: the Book entry at 1664 and 1152 lies in the
        // first 4096 bytes; at 17024 and 20608 only in the whole file.
        {"c099_CRLFR9_5.XLS", CheckExcel5, {21, 4}, {21, 4}, true},
        {"c101_write_57.xls", CheckExcel5, {21, 4}, {21, 4}, true},
        {"c103_merge_cells.xls", CheckExcel5, kNoMatch, {21, 4}, true},
        {"c105_testEXCEL_95.xls", CheckExcel5, kNoMatch, {21, 4}, true},
        // Excel 97 and later name their stream Workbook.
        {"c107_CRLFR9.XLS", CheckExcel5, kNoMatch, kNoMatch, true},
        {"c109_MonteCarlo.xls", CheckExcel5, kNoMatch, kNoMatch, true},
        {"c111_fixture.xls.cfb", CheckExcel5, kNoMatch, kNoMatch, true},
        {"c113_crlfq9.wq1", CheckQuattroPro, {801, 0}, {801, 0}, false},
        // Quattro Pro 5 writes the version word 0x5121, which is not in the table.
        {"c115_KS4000.WQ2", CheckQuattroPro, kNoMatch, kNoMatch, false},
        {"c117_KSBASE.WQ2", CheckQuattroPro, kNoMatch, kNoMatch, false},
        {"c119_SOURCE.WQ2", CheckQuattroPro, kNoMatch, kNoMatch, false},
        {"c121_testQuattro.wb1", CheckQuattroPro, {801, 1}, {801, 1}, false},
        {"c123_write_qpw.wb1", CheckQuattroPro, {801, 1}, {801, 1}, false},
        {"c125_crlfq9.wb2", CheckQuattroPro, {801, 2}, {801, 2}, false},
    };
    ExpectCorpusFileCases(cases);
}

}  // namespace
}  // namespace plx::test
