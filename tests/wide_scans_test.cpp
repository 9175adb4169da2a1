// The AVX2 copies of the scanning recognisers against their SSE2 originals:
// the same code and version for every input, alone (hinted and not) and
// through the whole library. The inputs mix byte values the scans stop at
// with fragments of the formats, at lengths around the 32- and 64-byte
// steps of the scans, so that stops fall at every place within a step and
// past the last whole one.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "frame/wide_scans.h"
#include "recognisers/recognisers.h"
#include "support/recognise.h"

namespace plx::test {
namespace {

struct ScanningRecogniser {
    const char* name;
    Recogniser check;
};

constexpr ScanningRecogniser Scanning[] = {
    {"CheckHpgl", CheckHpgl},         {"CheckHtml", CheckHtml},
    {"CheckNavyDif", CheckNavyDif},   {"CheckPeachText", CheckPeachText},
    {"CheckTotalWord", CheckTotalWord}, {"CheckWangWita", CheckWangWita},
    {"CheckWordStar3To5", CheckWordStar3To5}, {"CheckXyWrite", CheckXyWrite},
};

// Bytes the scans stop at or look at around a stop.
constexpr char kInterestingBytes[] = "\x00\x0A\x0D\x14\x1B\x1D\x20.<[\\!HhTtCSMD|;,aA\x8A\xAE\xAF\xE1\xFA\xFB\xFF";
constexpr std::string_view kInteresting{kInterestingBytes, sizeof kInterestingBytes - 1};

// Fragments that make the recognisers count, or nearly.
const std::vector<std::string>& Fragments() {
    static const std::vector<std::string> fragments = {
        std::string("\x1B[", 2), std::string("\x1B\x1B", 2), "\x1B[0$K", "\x1B[$H", "\x1B[\xFF$@", std::string("\xFB\x00\x01\x00\x00\x00\x00\x00\xFA\x00\x01", 11),
        std::string("\xFB\xFB\x00", 3), "\\SETUP", "\\TEXT", "\\LEFT", "\\CMD|", "|TEXT", "|COPY",
        "<html", "<HTML>", "<title>", "<!DOCTYPE html>", "<TABLE", std::string("\x14\x0D\x0A", 3),
        "..PAGE", "..HEAD", "..FOOT", "..LAYOUT", "\n.pa", "\n.he\n", "\n.mt", "\n.rr", ".\x1D",
        std::string("\x1D\x05\x00\x41\x41\x05\x41\x1D", 8), std::string("\x1D\x03\x00\x03\x41\x1D", 6),
        "a\xE1 ", "x\xF4 b\xE5 ", "IN;", "SP1;", "PA10,20;", "PD;", "\xAE" "MDBO\xAF", "\xAE" "LM5\xAF",
        std::string("\x00\x00", 2),
    };
    return fragments;
}

Bytes MakeInput(std::mt19937& random) {
    const auto percent = [&random] { return static_cast<int>(random() % 100); };
    std::size_t length;
    const int lengthKind = percent();
    if (lengthKind < 40) {
        // Around a multiple of 32 bytes.
        length = static_cast<std::size_t>(32 * (random() % 129)) + random() % 7;
        length = length >= 3 ? length - 3 : length;
    } else if (lengthKind < 70) {
        length = 4096;
    } else {
        length = random() % 4097;
    }
    std::string bytes(length, '\0');
    const int fill = percent();
    for (char& c : bytes) {
        if (fill < 25) {
            c = static_cast<char>(random());  // noise
        } else if (fill < 70) {
            c = kInteresting[random() % kInteresting.size()];
        } else if (fill < 90) {
            static constexpr std::string_view prose = "etaoin shrdlu ETAOIN\r\n\n .,";
            c = prose[random() % prose.size()];
        }  // else zeros
    }
    const int fragments = static_cast<int>(random() % 48);
    for (int k = 0; k < fragments && length > 0; ++k) {
        const std::string& f = Fragments()[random() % Fragments().size()];
        const std::size_t at = random() % length;
        bytes.replace(at, std::min(f.size(), length - at), f, 0, std::min(f.size(), length - at));
    }
    Bytes out;
    out.raw(0, bytes.data(), bytes.size());
    return out;
}

class WideScans : public ::testing::Test {
protected:
    void SetUp() override {
        if (!WideScansUsable()) GTEST_SKIP() << "no AVX2 copies here: a build or processor without them";
    }
    void TearDown() override { ForceNarrowScans(false); }

    template <typename Run>
    static auto Narrow(Run run) {
        ForceNarrowScans(true);
        const auto r = run();
        ForceNarrowScans(false);
        return r;
    }
};

TEST_F(WideScans, EveryScanningRecogniserAnswersAsTheSse2Copy) {
    std::mt19937 random(20261223);
    for (int n = 0; n < 4000; ++n) {
        const Bytes input = MakeInput(random);
        for (const ScanningRecogniser& r : Scanning) {
            for (const bool hinted : {false, true}) {
                const CheckOptions options{hinted, hinted ? 7u : kUntouched};
                const Result wide = RunCheck(r.check, input, options);
                const Result narrow = Narrow([&] { return RunCheck(r.check, input, options); });
                ASSERT_EQ(wide, narrow) << r.name << (hinted ? " hinted" : "") << ", input " << n << " of "
                                        << input.size() << " bytes";
            }
        }
    }
}

TEST_F(WideScans, TheLibraryAnswersAsWithTheSse2Copies) {
    std::mt19937 random(1223);
    for (int n = 0; n < 1000; ++n) {
        const Bytes input = MakeInput(random);
        const Result wide = Identify(input);
        const Result narrow = Narrow([&] { return Identify(input); });
        ASSERT_EQ(wide, narrow) << "input " << n << " of " << input.size() << " bytes";
    }
}

TEST_F(WideScans, TheFragmentsAreRecognisedSomewhere) {
    // The differential above is only as strong as its inputs: they must
    // reach the recognisers' answers, not just their scans.
    std::mt19937 random(20261223);
    std::vector<int> answered(std::size(Scanning), 0);
    for (int n = 0; n < 4000; ++n) {
        const Bytes input = MakeInput(random);
        for (std::size_t k = 0; k < std::size(Scanning); ++k) {
            if (RunCheck(Scanning[k].check, input).code > 0) ++answered[k];
        }
    }
    for (std::size_t k = 0; k < std::size(Scanning); ++k) {
        EXPECT_GT(answered[k], 0) << Scanning[k].name << " never answered";
    }
}

}  // namespace
}  // namespace plx::test
