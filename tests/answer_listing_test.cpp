// SPDX-License-Identifier: BSD-2-Clause
// The native build's answers over the shared corpus, against the listing
// the Windows DLL is checked with (tests/support/answer_listing.h).
// PELLUX_WRITE_ANSWERS=1 writes the listing anew from this build instead.
// The library is linked into this program, and no TARVI.DLL stands beside
// it, so the listing holds the library's own answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "pellux/pellux.h"
#include "support/answer_listing.h"

namespace {

TEST(AnswerListingRealFiles, NativeBuildAnswersAsTheListingSays) {
    std::vector<std::string> sets;
    const auto actual = plx::test::ListAnswers(
        {plx::test::CorpusSet(PELLUX_CORPUS_DIR)}, [](const char* path, std::uint32_t* v) { return PelluxFile(path, 0, v, nullptr); },
        [](const std::uint8_t* p, std::int32_t n, std::uint32_t* v) { return PelluxBlock(p, n, 0, v); }, &sets);
    const std::string path = plx::test::ExpectedAnswersPath(PELLUX_SOURCE_DIR);
    const char* write = std::getenv("PELLUX_WRITE_ANSWERS");
    if (write != nullptr && std::string(write) == "1") {
        std::ofstream out(path);
        out << "# PelluxFile and PelluxBlock (first 4096 bytes) over the shared corpus, by the native build\n"
               "# with no sibling library beside it: written from the native build of the same tree by\n"
               "# answer_listing_test with PELLUX_WRITE_ANSWERS=1. samples/ is in tests/samples_expected.tsv.\n"
               "# file\tcode\tversion\tblock_code\tblock_version\n";
        for (const auto& [key, line] : actual) out << line << "\n";
        GTEST_SKIP() << "wrote " << path;
    }
    if (sets.empty()) GTEST_SKIP() << "no shared corpus";
    ASSERT_FALSE(actual.empty());
    for (const std::string& d : plx::test::CompareAnswers(plx::test::ReadExpectedAnswers(path, sets), actual)) {
        ADD_FAILURE() << d;
    }
}

}  // namespace
