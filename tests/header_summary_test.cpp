// SPDX-License-Identifier: BSD-2-Clause
// The header summary against a byte-by-byte reading of the same facts, by
// 16-byte blocks and by the widest the processor runs: at every length
// across the blocks, with the byte of interest at the first and the last
// position and at the seams between blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/context.h"
#include "recognisers/header_summary.h"
#include "recognisers/recognisers.h"

namespace plx {
namespace {

bool IsIn(std::string_view set, std::uint8_t c) { return set.find(static_cast<char>(c)) != std::string_view::npos; }
bool IsMark(std::uint8_t c) { return IsIn("#.ACHIJLMRTac|", c); }

HeaderSummary Expected(const std::vector<std::uint8_t>& b) {
    HeaderSummary s;
    const std::int32_t n = static_cast<std::int32_t>(b.size());
    for (std::int32_t k = 0; k < n; ++k) {
        const std::uint8_t c = b[k];
        if (c > s.highest) s.highest = c;
        if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) s.oddControl = true;
        const bool lineStart = k == 0 || b[k - 1] == 0x0A;
        if (!lineStart) continue;
        if (c == '.') s.lineStartDot = true;
        bool run = k + kRulerMarkRun <= n;
        for (std::int32_t j = k; run && j < k + kRulerMarkRun; ++j) run = IsMark(b[j]);
        if (run) s.rulerStart = true;
    }
    return s;
}

// Summarises exactly b.size() bytes of fresh memory, so the sanitizer build
// reports any read past them.
HeaderSummary Actual(const std::vector<std::uint8_t>& b) {
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[b.size()]);
    if (!b.empty()) std::memcpy(buffer.get(), b.data(), b.size());
    const RecognitionContext saved = recognitionContext;
    recognitionContext.header = buffer.get();
    recognitionContext.headerLen = static_cast<std::int32_t>(b.size());
    ResetHeaderSummary();
    const HeaderSummary s = Summary();
    recognitionContext = saved;
    ResetHeaderSummary();
    return s;
}

// The same bytes by 16-byte blocks, where the processor runs wider ones
// (and Summary() takes those).
HeaderSummary ActualNarrow(const std::vector<std::uint8_t>& b) {
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[b.size()]);
    if (!b.empty()) std::memcpy(buffer.get(), b.data(), b.size());
    return SummariseBytes(b.empty() ? nullptr : buffer.get(), static_cast<std::int32_t>(b.size()), true);
}

void ExpectSame(const std::vector<std::uint8_t>& b, const std::string& what) {
    const HeaderSummary want = Expected(b);
    for (const bool narrow : {false, true}) {
        const HeaderSummary got = narrow ? ActualNarrow(b) : Actual(b);
        const std::string how = what + (narrow ? ", 16-byte blocks" : ", widest blocks");
        EXPECT_EQ(got.highest, want.highest) << how;
        EXPECT_EQ(got.oddControl, want.oddControl) << how;
        EXPECT_EQ(got.lineStartDot, want.lineStartDot) << how;
        EXPECT_EQ(got.rulerStart, want.rulerStart) << how;
    }
}

const std::string kRuler = std::string("L").append(21, '.');  // the shortest run that counts

TEST(HeaderSummary, EachFactAtEveryPlaceAndLength) {
    const struct {
        const char* name;
        std::string bytes;
    } kPlants[] = {
        {"high byte", "\xAE"},   {"C0", "\xC0"},           {"FF", "\xFF"},
        {"NUL", std::string(1, '\0')}, {"1D", "\x1D"},     {"1F", "\x1F"},
        {"tab", "\t"},           {"CR", "\r"},             {"LF", "\n"},
        // One bit away from a tab or a CR, and their high-bit twins: the
        // controls a tab or CR test that folds bits together could let by.
        {"0B", "\x0B"},          {"0C", "\x0C"},           {"0F", "\x0F"},
        {"05", "\x05"},          {"08", "\x08"},           {"01", "\x01"},
        {"89", "\x89"},          {"8D", "\x8D"},
        // A stray control and an allowed one in the same lane of two blocks
        // in a row, each way round: the lane must remember the stray one.
        {"LF, 1F a block on", std::string("\n").append(15, 'x').append("\x1F")},
        {"01, tab a block on", std::string("\x01").append(15, 'x').append("\t")},
        {"LF, 1F a wide block on", std::string("\n").append(31, 'x').append("\x1F")},
        {"01, tab a wide block on", std::string("\x01").append(31, 'x').append("\t")},
        {"LF dot", "\n."},       {"8A dot", "\x8A."},      {"dot", "."},
        {"ruler", std::string("\n").append(kRuler)}, {"short ruler", std::string("\n").append(kRuler, 1)},
        {"ruler with a space", std::string("\nL").append(10, '.').append(" ").append(11, '.')},
    };
    for (const auto& plant : kPlants) {
        // Up to 100 bytes: past the first 64 and the blocks behind them.
        for (std::size_t len = 0; len <= 100; ++len) {
            for (std::size_t at = 0; at + plant.bytes.size() <= len; ++at) {
                std::vector<std::uint8_t> b(len, 'x');
                std::memcpy(b.data() + at, plant.bytes.data(), plant.bytes.size());
                ExpectSame(b, std::string(plant.name) + " at " + std::to_string(at) + " of " + std::to_string(len));
            }
        }
    }
}

// An FF and a stray control settle the byte facts early; the line starts
// behind them still count, LFs in the settling stretch included, whether
// LFs are rare around them or every other byte.
TEST(HeaderSummary, LineStartsBehindSettledBytes) {
    const struct {
        const char* name;
        std::string bytes;
    } kPlants[] = {{"LF dot", "\n."}, {"ruler", std::string("\n").append(kRuler)},
                    {"short ruler", std::string("\n").append(kRuler, 1)}};
    for (const bool lfRich : {false, true}) {
        std::vector<std::uint8_t> background(300, 'x');
        for (std::size_t k = 1; lfRich && k < background.size(); k += 2) background[k] = '\n';
        for (const auto& plant : kPlants) {
            for (const std::size_t settleAt : {0u, 63u, 100u}) {
                for (std::size_t at = 0; at + plant.bytes.size() <= 300; ++at) {
                    std::vector<std::uint8_t> b = background;
                    b[settleAt] = 0xFF;
                    b[settleAt + 1] = 0x01;
                    std::memcpy(b.data() + at, plant.bytes.data(), plant.bytes.size());
                    ExpectSame(b, std::string(plant.name) + " at " + std::to_string(at) + ", settled at " +
                                      std::to_string(settleAt) + (lfRich ? ", LF every other byte" : ""));
                }
            }
        }
    }
}

// Once a stray control has been seen, the highest byte and the line starts
// behind it still count, until an FF and past it, at lengths that end in
// each size of stretch.
TEST(HeaderSummary, FactsBehindAStrayControl) {
    const struct {
        const char* name;
        std::string bytes;
    } kPlants[] = {{"high byte", "\xAE"},
                   {"high byte, then a higher one", std::string("\xAE").append(70, 'x').append("\xC3")},
                   {"FF", "\xFF"},
                   {"LF dot", "\n."},
                   {"ruler", std::string("\n").append(kRuler)},
                   {"tab", "\t"}};
    for (const auto& plant : kPlants) {
        for (const std::size_t strayAt : {0u, 70u, 130u}) {
            for (const std::size_t len : {200u, 255u, 256u, 300u, 320u, 383u}) {
                for (std::size_t at = 0; at + plant.bytes.size() <= len; ++at) {
                    std::vector<std::uint8_t> b(len, 'x');
                    b[strayAt] = 0x01;
                    std::memcpy(b.data() + at, plant.bytes.data(), plant.bytes.size());
                    ExpectSame(b, std::string(plant.name) + " at " + std::to_string(at) + " of " +
                                      std::to_string(len) + ", stray control at " + std::to_string(strayAt));
                }
            }
        }
    }
}

TEST(HeaderSummary, RulerAtByteZeroAndEmptyHeader) {
    std::vector<std::uint8_t> b(kRuler.begin(), kRuler.end());
    EXPECT_TRUE(Actual(b).rulerStart);
    b.pop_back();
    EXPECT_FALSE(Actual(b).rulerStart);  // 21 bytes: one short
    const HeaderSummary empty = Actual({});
    EXPECT_EQ(empty.highest, 0);
    EXPECT_FALSE(empty.oddControl || empty.lineStartDot || empty.rulerStart);
}

// A space anywhere among the run's bytes spoils it; one right behind it
// does not.
TEST(HeaderSummary, ASpaceInsideARulerRunSpoilsIt) {
    for (std::int32_t at = 0; at <= kRulerMarkRun; ++at) {
        std::string text = "text\n" + kRuler + "LLLLLLLLLL\n";
        text[5 + at] = ' ';
        const std::vector<std::uint8_t> b(text.begin(), text.end());
        EXPECT_EQ(Actual(b).rulerStart, at == kRulerMarkRun) << "space at " << at;
        ExpectSame(b, "space at " + std::to_string(at));
    }
}

TEST(HeaderSummary, PseudoRandomHeadersAgree) {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    // Bytes drawn mostly from the few values the summary looks for.
    const std::uint8_t kAlphabet[] = {'.', '.', '.', 'L', 'T', 'a', '\n', '\r', ' ', 'x', 0x1D, 0x80};
    for (int round = 0; round < 400; ++round) {
        std::vector<std::uint8_t> b(next() % 300);
        for (auto& c : b) c = kAlphabet[next() % sizeof kAlphabet];
        ExpectSame(b, "round " + std::to_string(round));
    }
}

TEST(HeaderSummary, ResetTakesTheNewBytesOfTheSameBuffer) {
    std::uint8_t buffer[32] = {};
    const RecognitionContext saved = recognitionContext;
    recognitionContext.header = buffer;
    recognitionContext.headerLen = 32;
    ResetHeaderSummary();
    EXPECT_EQ(Summary().highest, 0);
    buffer[31] = 0xC0;
    ResetHeaderSummary();
    EXPECT_EQ(Summary().highest, 0xC0);
    recognitionContext = saved;
    ResetHeaderSummary();
}

}  // namespace
}  // namespace plx
