// SPDX-License-Identifier: BSD-2-Clause
// Byte comparison primitives and the bounded header view.
#include <gtest/gtest.h>

#include "frame/context.h"

namespace plx {
namespace {

// The two arrays differ only in their last byte, so a length of 3 reaches the difference and a
// length of 2 does not.
const std::uint8_t kAbc[] = {0x61, 0x62, 0x63};
const std::uint8_t kAbd[] = {0x61, 0x62, 0x64};

TEST(CompareBytes, EqualOrNotWhicheverSideIsLarger) {
    // A mismatch gives -1 in both argument orders, so the result tells equal from unequal but
    // cannot be used for sorting.
    EXPECT_EQ(CompareBytes(kAbc, kAbd, 3), -1);
    EXPECT_EQ(CompareBytes(kAbd, kAbc, 3), -1);
    EXPECT_EQ(CompareBytes(kAbc, kAbd, 2), 0);
    EXPECT_EQ(CompareBytes(nullptr, nullptr, 0), 0);  // n = 0 reads nothing
}

TEST(CompareBytes, StopsAtTheFirstDifference) {
    // Only the first byte is readable in a; the second must not be touched.
    const std::uint8_t a[] = {0x01};
    const std::uint8_t b[] = {0x02, 0x03};
    EXPECT_EQ(CompareBytes(a, b, 2), -1);
}

TEST(CompareBytesNoCase, FoldsOnlyTheAsciiCapitals) {
    const std::uint8_t riff[] = {0x52, 0x49, 0x46, 0x46};
    const std::uint8_t small[] = {0x72, 0x69, 0x66, 0x66};
    EXPECT_EQ(CompareBytesNoCase(riff, small, 4), 0);
    EXPECT_EQ(CompareBytesNoCase(small, riff, 4), 0);  // both sides are folded
    // Each pair from here on differs by 0x20, just as a capital and its small letter do, so
    // folding by that bit alone would wrongly match them. 0x40 and 0x5B sit directly either side
    // of A to Z.
    const std::uint8_t at[] = {0x40}, grave[] = {0x60};
    EXPECT_EQ(CompareBytesNoCase(at, grave, 1), -1);
    const std::uint8_t upperUmlaut[] = {0xC4}, lowerUmlaut[] = {0xE4};
    EXPECT_EQ(CompareBytesNoCase(upperUmlaut, lowerUmlaut, 1), -1);
    const std::uint8_t bracket[] = {0x5B}, brace[] = {0x7B};
    EXPECT_EQ(CompareBytesNoCase(bracket, brace, 1), -1);
}

TEST(LowerAscii, MapsExactlyTheCapitals) {
    const struct {
        // 64 and 91 border the capitals 65 to 90; -1, which HeaderView::at gives outside the
        // header, must pass through unchanged.
        std::int32_t in, out;
    } cases[] = {{65, 97}, {90, 122}, {64, 64}, {91, 91}, {97, 97}, {200, 200}, {-1, -1}};
    for (const auto& c : cases) EXPECT_EQ(LowerAscii(c.in), c.out) << c.in;
}

TEST(HeaderView, ReadsOutsideTheHeaderFailTheTest) {
    const std::uint8_t bytes[] = {0xFF, 'W', 'P', 'C', 0x10, 0x00};
    const HeaderView h(bytes, 4);  // only the first four bytes are valid
    EXPECT_EQ(h.at(3), 'C');
    EXPECT_EQ(h.at(4), -1);
    EXPECT_EQ(h.at(-1), -1);
    EXPECT_TRUE(h.equals(0, "\xFFWPC"));
    // The array does hold these four bytes, but the last is at offset 4, beyond the view's length.
    EXPECT_FALSE(h.equals(1, "WPC\x10"));
    // Bytes 2 and 3 are 0x50 and 0x43, low byte first.
    EXPECT_EQ(h.le16(2), 0x4350);
    EXPECT_EQ(h.le16(3), -1);
    EXPECT_EQ(h.le32(0), 0x435057FF);
    EXPECT_EQ(h.le32(1), -1);
    EXPECT_EQ(h.be32(0), 0xFF575043);
    EXPECT_TRUE(h.has(0, 4));
    EXPECT_FALSE(h.has(1, 4));
    // An empty range may start right at the end: 4 + 0 still fits in 4.
    EXPECT_TRUE(h.has(4, 0));
    EXPECT_TRUE(h.equalsNoCase(1, "wpc"));
}

}  // namespace
}  // namespace plx
