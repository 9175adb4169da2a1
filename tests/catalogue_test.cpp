// SPDX-License-Identifier: BSD-2-Clause
// The format catalogue as a host reads it, string by string.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "pellux/pellux.h"

namespace {

// Checks the string table behind PelluxLoadString by numeric id, through two helpers: one returns
// the text and checks the reported length against it, the other asks only whether the length is
// positive. The tests treat ids 20 to 575 as groups of four (name, code, version, "0") and ids
// 5000 to 5245 as groups of three whose second string lists codes. The last test joins the two
// ranges through those codes.
std::string Load(std::uint32_t id) {
    char buffer[256];
    const std::int32_t n = PelluxLoadString(id, buffer, sizeof buffer);
    EXPECT_EQ(static_cast<std::size_t>(n), std::string(buffer).size()) << id;
    return buffer;
}

bool Present(std::uint32_t id) {
    char buffer[256];
    return PelluxLoadString(id, buffer, sizeof buffer) > 0;
}

TEST(Catalogue, KnownStrings) {
    const struct {
        std::uint32_t id;
        const char* text;
    } cases[] = {
        {20, "ASCII (PC)"}, {21, "01"}, {22, "0"}, {23, "0"},
        {26, "0M"}, {30, "0A"}, {34, "0X"},
        {92, "WordPerfect for Windows 5.1-5.2"}, {93, "07"}, {94, "1"},
        {348, "Miscrosoft Windows Write 3.x"}, {256, "Q+A 4.0"}, {320, "WordStar For Windows 1.0"},
        {5018, "Compuserve (GIF)"}, {5165, "Q&A Write, Q&A"},
        {133, "103"}, {575, "0"},
        {5000, "ASCII"}, {5217, "006,007,048,707"}, {5245, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Load(c.id), c.text) << c.id;
}

TEST(Catalogue, OnlyTheTwoRangesExist) {
    for (std::uint32_t id : {0u, 1u, 19u, 576u, 1000u, 4999u, 5246u, 65535u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(Present(id)) << id;
        // Load's buffer starts uninitialised, so this also requires the loader to write a
        // terminator for an id that does not exist.
        EXPECT_EQ(Load(id), "") << id;
    }
    int formats = 0, families = 0;
    for (std::uint32_t id = 20; id <= 575; ++id) formats += Present(id);
    for (std::uint32_t id = 5000; id <= 5245; ++id) families += Present(id);
    // 139 * 4 is 556, exactly the number of ids from 20 to 575, so one gap or empty string fails
    // the count; likewise 82 * 3 is 246 for 5000 to 5245.
    EXPECT_EQ(formats, 139 * 4);
    EXPECT_EQ(families, 82 * 3);
}

TEST(Catalogue, LoaderContract) {
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(PelluxLoadString(20, buffer, 5), 4);  // "ASCII (PC)" cut to 4 characters
    EXPECT_STREQ(buffer, "ASCI");
    // The size includes the terminator, so size 1 has room for nothing else.
    EXPECT_EQ(PelluxLoadString(20, buffer, 1), 0);
    EXPECT_STREQ(buffer, "");
    buffer[0] = 'z';
    EXPECT_EQ(PelluxLoadString(20, buffer, 0), 0);
    EXPECT_EQ(buffer[0], 'z');  // size 0: nothing written
    EXPECT_EQ(PelluxLoadString(20, nullptr, 10), 0);
}

TEST(Catalogue, EveryFormatCodeBelongsToAFamilyThatListsIt) {
    std::set<int> familyCodes;
    for (std::uint32_t id = 5001; id <= 5245; id += 3) {
        std::stringstream codes(Load(id));
        std::string code;
        while (std::getline(codes, code, ',')) {
            ASSERT_EQ(code.size(), 3u) << id;
            // Stored as numbers because the widths differ: "006" in a family list and "06" in a
            // format entry both become 6.
            familyCodes.insert(std::atoi(code.c_str()));
        }
    }
    for (std::uint32_t id = 20; id <= 575; id += 4) {
        const std::string codeText = Load(id + 1);
        const std::string versionText = Load(id + 2);
        ASSERT_GE(codeText.size(), 2u) << id;
        EXPECT_FALSE(versionText.empty()) << id;
        EXPECT_EQ(Load(id + 3), "0") << id;
        const int code = std::atoi(codeText.c_str());
        // Rebuilds the text from the number, so a code must have exactly two digits below 10 and
        // no leading zero above: 7 gives "07", 103 gives "103".
        EXPECT_EQ(std::string(code < 10 ? "0" : "").append(std::to_string(code)), codeText);
        // Word for Windows 1.x and 2.0 (code 44) is the one format entry
        // that no family lists.
        EXPECT_EQ(familyCodes.count(code), code == 44 ? 0u : 1u) << id << " code " << codeText;
    }
}

}  // namespace
