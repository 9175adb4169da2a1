// The native build's answers over samples/ and the corpus, against the
// listing the Windows DLL is checked with (tests/support/answer_listing.h).
// PELLUX_WRITE_ANSWERS=1 writes the listing anew from this build instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "pellux/pellux.h"
#include "support/answer_listing.h"

namespace {

TEST(AnswerListing, NativeBuildAnswersAsTheListingSays) {
    std::vector<std::string> sets;
    const auto actual = plx::test::ListAnswers(
        PELLUX_SOURCE_DIR, [](const char* path, std::uint32_t* v) { return PelluxFile(path, 0, v, nullptr); },
        [](const std::uint8_t* p, std::int32_t n, std::uint32_t* v) { return PelluxBlock(p, n, 0, v); }, &sets);
    const std::string path = plx::test::ExpectedAnswersPath(PELLUX_SOURCE_DIR);
    const char* write = std::getenv("PELLUX_WRITE_ANSWERS");
    if (write != nullptr && std::string(write) == "1") {
        std::ofstream out(path);
        out << "# PelluxFile and PelluxBlock (first 4096 bytes) over samples/ and the shared corpus, without\n"
               "# a sibling library; written by answer_listing_test with PELLUX_WRITE_ANSWERS=1.\n"
               "# file\tcode\tversion\tblock_code\tblock_version\n";
        for (const auto& [key, line] : actual) out << line << "\n";
        GTEST_SKIP() << "wrote " << path;
    }
    ASSERT_FALSE(actual.empty());
    for (const std::string& d : plx::test::CompareAnswers(plx::test::ReadExpectedAnswers(path, sets), actual)) {
        ADD_FAILURE() << d;
    }
}

}  // namespace
