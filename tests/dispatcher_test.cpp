// SPDX-License-Identifier: BSD-2-Clause
// The dispatcher's two tables against the lists they come from, and the
// hint semantics.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "frame/dispatch_tables.h"
#include "frame/dispatcher.h"
#include "support/recognise.h"

namespace plx::test {
namespace {
// The full probe order, first to last: tests/fixtures/probe_order.txt, one
// recogniser name a line ('#' begins a comment line).
std::vector<std::string> ExpectedProbeOrder() {
    // A file that cannot be opened gives an empty list and no error here; the test that uses the
    // list reports it.
    std::ifstream in(PELLUX_SOURCE_DIR "/tests/fixtures/probe_order.txt");
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) {
        // The carriage return goes first, so a file with CRLF line ends gives the same names and a
        // line holding only a carriage return counts as blank.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] != '#') names.push_back(line);
    }
    return names;
}
// Hint code -> recogniser run first (hint 4 also falls back to
// CheckWordStar3To5).
const std::vector<std::pair<int, std::string>> kHints = {
    {1, "CheckPlainText"},
    {3, "CheckCommunicationsFormat"},
    {4, "CheckWordStar5To7"},
    {5, "CheckMsWordDos"},
    {6, "CheckWordPerfect4"},
    {7, "CheckWordPerfectWpc"},
    {8, "CheckPfsWrite"},
    {9, "CheckWordStar2000"},
    {10, "CheckMultiMate"},
    {13, "CheckIbmWritingAssistant"},
    {14, "CheckTotalWord"},
    {15, "CheckDisplayWrite"},
    {16, "CheckOfficeWriter"},
    {17, "CheckXyWrite"},
    {18, "CheckNavyDif"},
    {19, "CheckRtf"},
    {20, "CheckLotus123"},
    {21, "CheckExcel"},
    {22, "CheckSamnaWord"},
    {23, "CheckQAndA"},
    {24, "CheckLotusManuscript"},
    {25, "CheckRapidFile"},
    {26, "CheckWangPc"},
    {27, "CheckPeachText"},
    {28, "CheckEnable"},
    {29, "CheckFramework"},
    {30, "CheckDigitalDx"},
    {31, "CheckMass11"},
    {32, "CheckDcaFft"},
    {33, "CheckAmiPro"},
    {35, "CheckInterleaf"},
    {36, "CheckDollarParenTags"},
    {37, "CheckWordStarWindows"},
    {42, "CheckFrameMakerMif"},
    {44, "CheckWordForWindows2"},
    {45, "CheckDigitalWpsPlus"},
    {51, "CheckMacWrite"},
    {52, "CheckMacWrite2"},
    {53, "CheckMacWord"},
    {54, "CheckMacWord"},
    {55, "CheckStub55"},
    {56, "Check00040004Header"},
    {57, "CheckBoboHeader"},
    {60, "CheckWordPerfectMac2"},
    {101, "CheckUniplex"},
    {102, "CheckOfficePower"},
    {103, "CheckXeroxXif"},
    {104, "CheckCeoWrite"},
    {105, "CheckMt2Header"},
    {111, "CheckWordPro"},
    {703, "CheckParadox"},
    {708, "CheckFirstChoiceDatabase"},
    {770, "CheckDBase"},
    {771, "CheckAccess"},
};

std::vector<std::string> PresentProbeNames() {
    std::vector<std::string> names;
    for (const ProbeRow& row : ProbeOrder) names.emplace_back(row.name);
    return names;
}

// Turns a function pointer back into a name, so that failures can be read. It returns the first
// row that matches, which is clear only while no recogniser stands twice, as
// ProbeOrder.IsTheFullListInItsOrder checks. The text for a missing one equals no name in kHints,
// so a hinted recogniser outside the probe order fails its comparison.
std::string NameOf(Recogniser check) {
    for (const ProbeRow& row : ProbeOrder) {
        if (row.check == check) return row.name;
    }
    return "(not in the probe order)";
}

TEST(ProbeOrder, IsTheFullListInItsOrder) {
    const std::vector<std::string> expected = ExpectedProbeOrder();
    // Stops here when the list is empty, since comparing every probe name with nothing would hide
    // the real cause.
    ASSERT_FALSE(expected.empty()) << "tests/fixtures/probe_order.txt is missing or empty";
    EXPECT_EQ(PresentProbeNames(), expected);
    std::set<Recogniser> distinct;
    // Comparing functions and not names also catches one recogniser listed under two different
    // names.
    for (const ProbeRow& row : ProbeOrder) distinct.insert(row.check);
    EXPECT_EQ(distinct.size(), std::size(ProbeOrder)) << "a recogniser stands twice";
}

TEST(HintTable, EveryRowRunsTheRecogniserOfItsHint) {
    // Equal sizes, no hint twice and each hint found in kHints together mean that both tables hold
    // exactly the same hints, so a missing row is caught as well as an extra one.
    EXPECT_EQ(std::size(HintTable), kHints.size());
    std::set<int> seen;
    for (const HintRow& row : HintTable) {
        EXPECT_TRUE(seen.insert(row.hint).second) << "hint " << row.hint << " twice";
        auto it = std::find_if(kHints.begin(), kHints.end(), [&](const auto& h) { return h.first == row.hint; });
        // Must be an ASSERT: the next line reads through the iterator, which is not allowed at
        // end().
        ASSERT_NE(it, kHints.end()) << "hint " << row.hint << " should select nothing";
        EXPECT_EQ(NameOf(row.first), it->second) << "hint " << row.hint;
        // Hint 4 is the one row with a second recogniser, run when the first gives 0. The other
        // rows must hold a null pointer there.
        if (row.hint == 4) {
            EXPECT_EQ(NameOf(row.whenFirstGivesZero), "CheckWordStar3To5");
        } else {
            EXPECT_EQ(row.whenFirstGivesZero, nullptr) << "hint " << row.hint;
        }
    }
}

// ESC GS "DID": the Communications Format signature, and text with a stray
// control to the plain-text classifier.
const Bytes kCommunications = Bytes("\x1B\x1D" "DID").padded(10, 'a');

TEST(Hints, TheHintedRecogniserWinsOverAnEarlierOneInTheProbeOrder) {
    // The same bytes give 3 from the probe order and 1 when hint 1 puts the plain-text check
    // first. Afterwards the hinted flag must be back to 0, or it would still relax checks such as
    // CheckDcaFft on the next file.
    EXPECT_EQ(Identify(kCommunications, 0), (Result{3, 0}));
    EXPECT_EQ(Identify(kCommunications, 1), (Result{1, 0}));
    EXPECT_EQ(recognitionContext.hinted, 0);
}

TEST(Hints, CodesWithoutARowRunOnlyTheProbeOrder) {
    // The values are gaps between the rows, one just past the last hint, negatives and the largest
    // int. -771 shows that the sign is not dropped, as 771 does have a row.
    for (int hint : {2, 11, 34, 58, 106, 772, -1, -771, 0x7FFFFFFF}) {
        EXPECT_EQ(Identify(kCommunications, hint), (Result{3, 0})) << "hint " << hint;
        EXPECT_EQ(recognitionContext.hinted, 0);
    }
}

// A hint sets what runs first and does not limit the search: when its recogniser gives 0, the
// answer is the one that no hint would give.
TEST(Hints, AHintedRecogniserThatGivesZeroStillRunsInTheProbeOrder) {
    // Hint 3 runs CheckCommunicationsFormat first; on plain text it gives 0
    // and the probe order answers.
    EXPECT_EQ(Identify(Bytes("plain words\r\n"), 3), (Result{1, 0}));
}

}  // namespace
}  // namespace plx::test
