// SPDX-License-Identifier: BSD-2-Clause
// dBase-family and Paradox tables, recognised by the consistency of their
// table headers, Access databases and First Choice databases.
#include <gtest/gtest.h>

#include <string>

#include "recognisers/recognisers.h"
#include "support/cases.h"
#include "support/corpus.h"
#include "support/recognise.h"

namespace plx::test {
namespace {

// ---------------------------------------------------------------- dBase

// A dBase table header: version byte 03, last update 1995-06-15, the header
// size at bytes 8-9 and three field descriptors NAME (C), AGE (N) and BORN
// (D) at 32, 64 and 96. No terminator is placed: each case puts it (or
// something else) where it needs it.
class DBaseTable {
public:
    // Lays down bytes 0 to 127: the 32-byte header proper and three 32-byte descriptors.
    // headerSize is only written into the table and changes nothing else, so a case can claim a
    // size that its bytes do not reach. Setters chained after the constructor overwrite what it
    // wrote.
    explicit DBaseTable(std::uint32_t headerSize) {
        // Numbers are little-endian. The year is stored as years since 1900, so 95 is 1995; byte 4
        // starts the record count and byte 10 the record length.
        bytes_.byte(0, 0x03).at(1, {95, 6, 15}).le32(4, 2).le16(8, headerSize).le16(10, 32);
        field(0, "NAME", 'C').field(1, "AGE", 'N').field(2, "BORN", 'D');
    }
    // Replaces month and day and keeps the year 95. Values out of range are stored as given, since
    // the date cases need them.
    DBaseTable& date(std::uint8_t month, std::uint8_t day) {
        bytes_.byte(2, month).byte(3, day);
        return *this;
    }
    // Descriptor k (at 32 + 32 k): the name's bytes as given (a name shorter
    // than 11 bytes is ended by the zeros that follow), the type at byte 11.
    DBaseTable& field(std::size_t k, const std::string& name, std::uint8_t type) {
        // For k = 1 the descriptor starts at 64 and its type is at 75. For k = 3 it starts at 128,
        // just behind the three that the constructor writes.
        const std::size_t d = 32 + 32 * k;
        // The fill must come first: without it, "A" written over "NAME" would read "AAME", because
        // nothing would end the shorter name. The type goes in after the name, and byte 16 is the
        // field length.
        bytes_.fill(d, 32, 0x00).at(d, name).byte(d + 11, type).byte(d + 16, 8);
        return *this;
    }
    // May land inside a descriptor, and some cases mean it to: offset 32 replaces the first letter
    // of NAME, and offset 127 is the last byte of BORN's descriptor.
    DBaseTable& byteAt(std::size_t offset, std::uint8_t value) {
        bytes_.byte(offset, value);
        return *this;
    }
    DBaseTable& terminatorAt(std::size_t offset) { return byteAt(offset, 0x0D); }
    // The first length bytes of the table.
    Bytes header(std::size_t length) const {
        // Cuts or extends a copy, so the table itself keeps its bytes. Bytes past the last one
        // written read as zero, which the case "byte 128 = 00" counts on.
        Bytes b = bytes_;
        b.resized(length);
        return b;
    }

private:
    Bytes bytes_;
};

TEST(DBase, TerminatorWhereTheHeaderSizePutsIt) {
    // The terminator is expected at a multiple of 32, right behind the last descriptor. With Hs =
    // 130 = 4 x 32 + 2 that is Hs - 2 and gives version 0; with Hs = 129 = 4 x 32 + 1 it is Hs - 1
    // and gives version 1. Hs must also be below the number of bytes at hand: 65 in 65 bytes
    // fails, and there the descriptors cannot help, as three of them need 128 bytes.
    RunCases(CheckDBase, {
        {"Hs = 130 (32n + 2), 0D at 128", DBaseTable(130).terminatorAt(128).header(200), {770, 0}},
        {"Hs = 129 (32n + 1), 0D at 128", DBaseTable(129).terminatorAt(128).header(200), {770, 1}},
        {"Hs = 66, 0D at 64, 100 bytes", DBaseTable(66).terminatorAt(64).header(100), {770, 0}},
        {"Hs = 34: no fields, 0D at 32", DBaseTable(34).terminatorAt(32).header(65), {770, 0}},
        {"Hs = 33, 0D at 32", DBaseTable(33).terminatorAt(32).header(65), {770, 1}},
        {"Hs = 65, 0D at 64, 65 bytes: Hs not below headerLen", DBaseTable(65).terminatorAt(64).header(65),
         kNoMatch},
        {"Hs = 65, 0D at 64, 66 bytes", DBaseTable(65).terminatorAt(64).header(66), {770, 1}},
        {"month 12, day 31", DBaseTable(130).terminatorAt(128).date(12, 31).header(200), {770, 0}},
    });
}

TEST(DBase, HeaderSizeAndDateGates) {
    // These gates hold for the descriptor test too. The tables with Hs = 131 or a bad date have
    // three good descriptors within their 200 bytes and are still refused. 131 leaves remainder 3
    // and 128 leaves 0, where 1 or 2 is needed. The 64-byte case is the accepted Hs = 34 table
    // from the test above, one byte shorter.
    RunCases(CheckDBase, {
        {"Hs = 131 with 0D at 128", DBaseTable(131).terminatorAt(128).header(200), kNoMatch},
        {"Hs = 131 with 0D at 129", DBaseTable(131).terminatorAt(129).header(200), kNoMatch},
        {"Hs = 131 with 0D at 130", DBaseTable(131).terminatorAt(130).header(200), kNoMatch},
        {"Hs = 128", DBaseTable(128).terminatorAt(127).header(200), kNoMatch},
        {"Hs = 2: below 32", DBaseTable(2).terminatorAt(0).header(200), kNoMatch},
        {"month 13", DBaseTable(130).terminatorAt(128).date(13, 1).header(200), kNoMatch},
        {"day 32", DBaseTable(130).terminatorAt(128).date(1, 32).header(200), kNoMatch},
        {"64 bytes", DBaseTable(34).terminatorAt(32).header(64), kNoMatch},
    });
}

// Without the terminator in place, the three descriptors decide; byte Hs - 2
// then picks the version, for either kind of header size.
TEST(DBase, FieldDescriptorsDecideWithoutTheTerminator) {
    // A zero at Hs - 2 gives version 1 and another value version 0, but the byte counts only while
    // Hs is below the header length. Hs = 4097 in 4096 bytes shows it: byte 4095 is present and
    // zero, yet the version is 0. The same goes for Hs = 129 in 129 bytes. The shortest header
    // this path accepts is 128 bytes, 32 + 3 x 32; at 127 the third descriptor is cut.
    RunCases(CheckDBase, {
        {"Hs = 130, byte 128 = 00", DBaseTable(130).header(200), {770, 1}},
        {"Hs = 130, byte 128 = 41", DBaseTable(130).byteAt(128, 0x41).header(200), {770, 0}},
        {"Hs = 130, 0D at 129 instead of 128", DBaseTable(130).terminatorAt(129).byteAt(128, 0x20).header(200),
         {770, 0}},
        {"Hs = 129, byte 127 = 00", DBaseTable(129).header(200), {770, 1}},
        {"Hs = 129, byte 127 = 01", DBaseTable(129).byteAt(127, 0x01).header(200), {770, 0}},
        {"Hs = 129, 0D at 128, 129 bytes: Hs not below headerLen", DBaseTable(129).terminatorAt(128).header(129),
         {770, 0}},
        {"Hs = 4098 in 4096 bytes", DBaseTable(4098).header(4096), {770, 0}},
        {"Hs = 4097 in 4096 bytes", DBaseTable(4097).header(4096), {770, 0}},
        {"Hs = 130 in 128 bytes", DBaseTable(130).header(128), {770, 0}},
        {"Hs = 130 in 127 bytes", DBaseTable(130).header(127), kNoMatch},
    });
}

// Hs = 4098 in 4096 bytes puts both the terminator and byte Hs - 2 out of reach, so the
// descriptors alone decide and a match has version 0.
TEST(DBase, WellFormedFieldDescriptors) {
    // Each descriptor in turn spoils the table, or does not.
    for (std::size_t k = 0; k < 3; ++k) {
        // The case names repeat for each k, so the trace is what tells a failure in one descriptor
        // from the same failure in another.
        SCOPED_TRACE(k);
        // A name runs to its first zero or to 11 bytes. It needs at least one byte, and those
        // before the zero must lie above 20 hex: 1F and the space fail, 80 and FF pass. The two
        // descriptors left alone stay good, so a refusal for each k shows that all three are
        // examined. The name with a zero inside is built with an explicit length of 6, as a plain
        // literal would end at that zero.
        RunCases(CheckDBase, {
            {"name of 11 bytes, no zero", DBaseTable(4098).field(k, "ABCDEFGHIJK", 'C').header(4096), {770, 0}},
            {"one-letter name", DBaseTable(4098).field(k, "A", 'N').header(4096), {770, 0}},
            {"bytes after the zero are not looked at",
             DBaseTable(4098).field(k, std::string("AB\0 \x01 ", 6), 'C').header(4096), {770, 0}},
            {"high bytes in the name", DBaseTable(4098).field(k, "\x80\xFF\xC4", 'C').header(4096), {770, 0}},
            {"type F", DBaseTable(4098).field(k, "X", 'F').header(4096), {770, 0}},
            {"type L", DBaseTable(4098).field(k, "X", 'L').header(4096), {770, 0}},
            {"type M", DBaseTable(4098).field(k, "X", 'M').header(4096), {770, 0}},
            {"type G", DBaseTable(4098).field(k, "X", 'G').header(4096), {770, 0}},
            {"a space in the name", DBaseTable(4098).field(k, "MY NAME", 'C').header(4096), kNoMatch},
            {"a space as the name's 11th byte", DBaseTable(4098).field(k, "ABCDEFGHIJ ", 'C').header(4096), kNoMatch},
            {"a control byte in the name", DBaseTable(4098).field(k, "AB\x1F", 'C').header(4096), kNoMatch},
            {"name starts with a space", DBaseTable(4098).field(k, " AB", 'C').header(4096), kNoMatch},
            {"empty name", DBaseTable(4098).field(k, "", 'C').header(4096), kNoMatch},
            {"type I", DBaseTable(4098).field(k, "X", 'I').header(4096), kNoMatch},
            {"type c in small letters", DBaseTable(4098).field(k, "X", 'c').header(4096), kNoMatch},
            {"type 0", DBaseTable(4098).field(k, "X", 0).header(4096), kNoMatch},
        });
    }
    // A terminator in place decides before the descriptors are looked at.
    EXPECT_EQ(RunCheck(CheckDBase, DBaseTable(130).terminatorAt(128).field(1, "MY NAME", '?').header(200)),
              (Result{770, 0}));
    // The fourth descriptor is never looked at.
    EXPECT_EQ(RunCheck(CheckDBase, DBaseTable(4098).field(3, " ", '?').header(4096)), (Result{770, 0}));
}

// ---------------------------------------------------------------- Paradox

// A Paradox table header: the record size at bytes 0-1, and the size bytes
// of the newer layout (count at 100, sizes at 121, 123, ...) and of the older
// one (count at 33, sizes at 89, 91, ...).
class ParadoxTable {
public:
    // Both field counts stay zero until a setter fills them, so a table with only a record size
    // has no sizes to add in either layout.
    explicit ParadoxTable(std::uint32_t recordSize) { bytes_.le16(0, recordSize); }
    // Writes the count along with the sizes. {10, 20, 0} puts 3 at byte 100 and the sizes at 121,
    // 123 and 125.
    ParadoxTable& newerFields(std::initializer_list<std::uint8_t> sizes) {
        return fields(100, 121, sizes);
    }
    // Older sizes stand at odd offsets and so never touch the newer count at 100. From the 17th on
    // they reach 121 and share bytes with the newer sizes, so long older lists are used here
    // without newer ones.
    ParadoxTable& olderFields(std::initializer_list<std::uint8_t> sizes) { return fields(33, 89, sizes); }
    // Sets the count alone, for cases about whether the sizes would fit in the header; the size
    // bytes are left as they were.
    ParadoxTable& newerFieldCount(std::uint8_t count) {
        bytes_.byte(100, count);
        return *this;
    }
    ParadoxTable& olderFieldCount(std::uint8_t count) {
        bytes_.byte(33, count);
        return *this;
    }
    Bytes header(std::size_t length) const {
        Bytes b = bytes_;
        b.resized(length);
        return b;
    }

private:
    // Both layouts differ only in where the count and the first size stand. The count is a single
    // byte, so a list may have at most 255 sizes.
    ParadoxTable& fields(std::size_t countAt, std::size_t sizesAt, std::initializer_list<std::uint8_t> sizes) {
        bytes_.byte(countAt, static_cast<std::uint8_t>(sizes.size()));
        std::size_t at = sizesAt;
        for (std::uint8_t size : sizes) {
            bytes_.byte(at, size);
            // Sizes take every second byte; the byte between two of them is not written.
            at += 2;
        }
        return *this;
    }
    Bytes bytes_;
};

TEST(Paradox, NewerLayoutWithoutItsLastOneOrTwoSizes) {
    // The sum that must equal R leaves out the last size or the last two. 10 10 10 5 7 gives 35
    // without the last and 30 without two, so R = 30 matches. 6 6 6 6 6 gives 24 and 18 and fails,
    // although all five make 30. In the R = 20 case the first four sizes do add up to 20, so the
    // refusal comes from 4 F < R alone. A match in this layout has version 1.
    RunCases(CheckParadox, {
        {"R 30, sizes 10 10 10 0 7: the first four", ParadoxTable(30).newerFields({10, 10, 10, 0, 7}).header(256),
         {703, 1}},
        {"R 30, sizes 10 10 10 5 7: the first three", ParadoxTable(30).newerFields({10, 10, 10, 5, 7}).header(256),
         {703, 1}},
        {"R 30, sizes 10 10 10 7: the first three", ParadoxTable(30).newerFields({10, 10, 10, 7}).header(256),
         {703, 1}},
        {"R 30, all five sizes add up", ParadoxTable(30).newerFields({6, 6, 6, 6, 6}).header(256), kNoMatch},
        {"R 30, F = 2, first size 30", ParadoxTable(30).newerFields({30, 9}).header(256), {703, 1}},
        {"R 30, F = 2, both sizes add up", ParadoxTable(30).newerFields({20, 10}).header(256), kNoMatch},
        {"R 30, F = 1: no size is added", ParadoxTable(30).newerFields({30}).header(256), kNoMatch},
        // 4 F must stay below R: 20 = 4 x 5.
        {"R 20, F = 5, sizes 5 5 5 5 1", ParadoxTable(20).newerFields({5, 5, 5, 5, 1}).header(256), kNoMatch},
        {"R 21, F = 5, sizes 5 5 5 6 1", ParadoxTable(21).newerFields({5, 5, 5, 6, 1}).header(256), {703, 1}},
    });
}

TEST(Paradox, OlderLayoutSumsAllItsSizes) {
    // Here the sum takes in every size, under the same kind of bound: 4 G must be below R, so
    // three sizes need R of at least 13. 16 x 250 = 4000 is also the largest record size accepted.
    // The newer layout is tried first: with sizes 1 2 3 its sums are 3 and 1, not 30, and the
    // older 15 + 15 then gives version 0.
    RunCases(CheckParadox, {
        {"R 30, F 0, G 3, sizes 10 10 10", ParadoxTable(30).olderFields({10, 10, 10}).header(256), {703, 0}},
        {"R 12, G 3, sizes 4 4 4: 4 G not below R", ParadoxTable(12).olderFields({4, 4, 4}).header(256), kNoMatch},
        {"R 13, G 3, sizes 4 4 5", ParadoxTable(13).olderFields({4, 4, 5}).header(256), {703, 0}},
        {"R 30, G 3, sizes 10 10 9", ParadoxTable(30).olderFields({10, 10, 9}).header(256), kNoMatch},
        {"R 4000, G 16 sizes of 250",
         ParadoxTable(4000)
             .olderFields({250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250})
             .header(256),
         {703, 0}},
        {"newer layout fails, older one holds",
         ParadoxTable(30).newerFields({1, 2, 3}).olderFields({15, 15}).header(256), {703, 0}},
        {"R 30 and nothing adds up", ParadoxTable(30).header(256), kNoMatch},
    });
}

TEST(Paradox, RecordSizeAndLengthGates) {
    // A layout's sizes must fit: 121 + 2 F or 89 + 2 G may equal the header length but not pass
    // it. F = 5 needs 131 bytes, so in 128 the search ends even though the older sizes make 30.
    // For G = 19 the bound 4 G = 76 refuses R = 60 and lets R = 90 through. In the R = 4001 case
    // the sizes do add up, 15 x 250 + 251, which leaves the upper limit as the reason for the
    // refusal.
    RunCases(CheckParadox, {
        {"R 0", ParadoxTable(0).olderFields({0, 0}).header(256), kNoMatch},
        {"R 4001", ParadoxTable(4001).olderFields({250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250,
                                                   250, 250, 251}).header(256),
         kNoMatch},
        {"127 bytes", ParadoxTable(30).olderFields({10, 10, 10}).header(127), kNoMatch},
        {"128 bytes", ParadoxTable(30).olderFields({10, 10, 10}).header(128), {703, 0}},
        // 121 + 2 F > headerLen ends the search before the older layout.
        {"F 5 in 128 bytes", ParadoxTable(30).newerFieldCount(5).olderFields({10, 10, 10}).header(128), kNoMatch},
        {"F 3 in 128 bytes: 121 + 6 fits", ParadoxTable(30).newerFields({10, 20, 0}).header(128), {703, 1}},
        {"F 4 in 129 bytes: 121 + 8 fits", ParadoxTable(30).newerFields({10, 10, 10, 0}).header(129), {703, 1}},
        {"G 20 in 128 bytes: 89 + 40 does not fit", ParadoxTable(30).olderFieldCount(20).header(128), kNoMatch},
        {"G 19 in 128 bytes: the sizes fit and add up, 4 G is not below R",
         ParadoxTable(60).olderFields({10, 10, 10, 10, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).header(128),
         kNoMatch},
        {"G 19 in 128 bytes, sizes add up",
         ParadoxTable(90).olderFields({10, 10, 10, 10, 10, 10, 10, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).header(128),
         {703, 0}},
        {"G 20 in 129 bytes: 89 + 40 fits exactly",
         ParadoxTable(100)
             .olderFields({10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
             .header(129),
         {703, 0}},
    });
}

// ---------------------------------------------------------------- Access

Bytes AccessHeader(std::size_t length, const char* signature = "Rich\t") {
    // The five signature bytes fill 1030 to 1034, so 1035 is the shortest length that holds them
    // all; 1034 cuts off the tab.
    return Bytes().at(1030, std::string(signature)).resized(length);
}

TEST(Access, SignatureAndTheVersionWrittenOnEntry) {
    // Refusals are {0, 0} and not kNoMatch because the recogniser writes version 0 before it
    // decides, even for an empty header.
    RunCases(CheckAccess, {
        {"Rich TAB at 1030", AccessHeader(1035), {771, 0}},
        {"in a longer header", AccessHeader(4096), {771, 0}},
        {"1034 bytes", AccessHeader(1034), {0, 0}},
        {"Rich and a space", AccessHeader(2048, "Rich "), {0, 0}},
        {"rich in small letters", AccessHeader(2048, "rich\t"), {0, 0}},
        {"empty header", Bytes(), {0, 0}},
    });
    // Starting with 5 in the version slot proves that the 0 is written by the check and is not
    // just left over.
    EXPECT_EQ(RunCheck(CheckAccess, AccessHeader(1034), {.versionBefore = 5}), (Result{0, 0}));
}

// ---------------------------------------------------------------- First Choice

TEST(FirstChoiceDatabase, SignatureAndLength) {
    // The count byte is at 8 and the eight letters at 9 to 16, so byte 17 is the first free one.
    // 660 is the shortest length accepted. A document's signature differs from this one at byte
    // 16, O in place of B.
    const Bytes database = Bytes().at(8, "\x0C" "GERBILDB").padded(660);
    RunCases(CheckFirstChoiceDatabase, {
        {"660 bytes", database, {708, 0}},
        {"659 bytes", Bytes(database).resized(659), kNoMatch},
        {"the byte after the signature is free", Bytes(database).at(17, "OC"), {708, 0}},
        {"count byte 0B", Bytes(database).byte(8, 0x0B), kNoMatch},
        {"signature at 9", Bytes().at(9, "\x0C" "GERBILDB").padded(660), kNoMatch},
        {"a First Choice document is no database", Bytes().at(8, "\x0C" "GERBILDOC ").padded(660), kNoMatch},
    });
}

TEST(DatabaseDispatch, HintsAndProbeOrder) {
    // The same tables now go through the whole dispatcher. Without a hint, the right answer also
    // means that no recogniser earlier in the probe order claims these bytes.
    EXPECT_EQ(Identify(DBaseTable(130).terminatorAt(128).header(300), 770), (Result{770, 0}));
    EXPECT_EQ(Identify(DBaseTable(129).terminatorAt(128).header(300)), (Result{770, 1}));
    EXPECT_EQ(Identify(ParadoxTable(30).newerFields({10, 10, 10, 0, 7}).header(256), 703), (Result{703, 1}));
    EXPECT_EQ(Identify(ParadoxTable(30).olderFields({10, 10, 10}).header(256)), (Result{703, 0}));
    EXPECT_EQ(Identify(AccessHeader(2048), 771), (Result{771, 0}));
    EXPECT_EQ(Identify(AccessHeader(2048)), (Result{771, 0}));
    EXPECT_EQ(Identify(Bytes().at(8, "\x0C" "GERBILDB").padded(660)), (Result{708, 0}));
}

// ---------------------------------------------------------------- real files

TEST(DatabaseRealFiles, Tables) {
    // A refusal by CheckAccess leaves version 0 in the slot, so kNoMatch would not fit its rows.
    const Result kAccessNo{0, 0};
    // Each row gives two results, the first for the file's leading 4096 bytes and the second for
    // the whole file. They agree here; the wide table in the next test is one where they differ.
    const FileCase cases[] = {
        // dBase III writers end the header at 32 n + 1, the form that names
        // dBase IV.
        {"c135_dbase_03.dbf", CheckDBase, {770, 1}, {770, 1}},
        {"c137_dbase_83.dbf", CheckDBase, {770, 1}, {770, 1}},
        {"c147_testOCTET_header.dbase3", CheckDBase, {770, 1}, {770, 1}},
        // dBase 7: 48-byte descriptors from byte 68.
        {"c139_dbase_8c.dbf", CheckDBase, kNoMatch, kNoMatch},
        // Visual FoxPro headers carry a 263-byte tail: header size 32 n + 8.
        {"c141_dbase_30.dbf", CheckDBase, kNoMatch, kNoMatch},
        {"c143_dbase_32.dbf", CheckDBase, kNoMatch, kNoMatch},
        {"c149_vfp3.dbf", CheckDBase, kNoMatch, kNoMatch},
        // 34 bytes: below the 65 that the header test needs.
        {"c145_polygon.dbf", CheckDBase, kNoMatch, kNoMatch},
        {"c152_encrypted35.db", CheckParadox, {703, 0}, {703, 0}},
        {"c156_CUSTOMER.DB", CheckParadox, {703, 0}, {703, 0}},
        {"c158_STATES.DB", CheckParadox, {703, 0}, {703, 0}},
        {"c160_paradox-ascii.db", CheckParadox, {703, 1}, {703, 1}},
        {"c162_CUSTOMER.DB", CheckParadox, {703, 1}, {703, 1}},
        {"c154_date5.db", CheckParadox, kNoMatch, kNoMatch},
        // Access 97 and later carry no "Rich" at 1030; the version slot is
        // written all the same.
        {"c165_acc97.mdb", CheckAccess, kAccessNo, kAccessNo},
        {"c167_testAccess_V1997.mdb", CheckAccess, kAccessNo, kAccessNo},
        {"c169_testAccess2_2002-2003.mdb", CheckAccess, kAccessNo, kAccessNo},
        {"c165_acc97.mdb", CheckParadox, kNoMatch, kNoMatch},
        // An SQLite database is none of these.
        {"c320_test-gh-616.db", CheckParadox, kNoMatch, kNoMatch},
        {"c320_test-gh-616.db", CheckDBase, kNoMatch, kNoMatch},
    };
    ExpectCorpusFileCases(cases);
}

// Tables written by tests/fixtures/make_dbase_tables.py.
TEST(DatabaseFiles, TablesWrittenByADbfLibrary) {
    // Three fields: header size 129 with its terminator at 128.
    ExpectFileCase({FixturePath("dbase3_people.dbf"), CheckDBase, {770, 1}, {770, 1}});
    // 128 fields: header size 4129. In 4096 bytes the descriptors decide
    // (and Hs - 2 is out of reach, so version 0); the whole file holds the
    // terminator at 4128.
    ExpectFileCase({FixturePath("dbase3_wide.dbf"), CheckDBase, {770, 0}, {770, 1}});
}

}  // namespace
}  // namespace plx::test
