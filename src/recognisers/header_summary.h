/* SPDX-License-Identifier: BSD-2-Clause */
// What a few byte values of the current call's header tell at once, so a
// recogniser that scans for bytes the header does not hold can answer
// without the scan, and the Uniplex ruler marks the summary looks for.
#pragma once

#include <cstdint>

namespace plx {

// A Uniplex ruler line: margin and tab marks over a run of dots, with an
// "L" for the left margin. The marks are these fourteen bytes.
constexpr bool IsRulerMark(std::int32_t c) {
    switch (c) {
        case '#': case '.': case 'A': case 'C': case 'H': case 'I': case 'J':
        case 'L': case 'M': case 'R': case 'T': case 'a': case 'c': case '|':
            return true;
        default:
            return false;
    }
}
constexpr std::int32_t kUniplexMinRulerDots = 21;
constexpr std::int32_t kRulerMarkRun = kUniplexMinRulerDots + 1;  // 21 dots and the "L"

// Every field is a function of the header bytes and headerLen alone.
struct HeaderSummary {
    std::uint8_t highest = 0;   // the largest byte value present (0 for an empty header)
    bool oddControl = false;    // a byte below 0x20 other than tab, LF and CR
    bool lineStartDot = false;  // a "." at byte 0 or right behind an LF
    // Byte 0 or a byte right behind an LF starts kRulerMarkRun bytes that
    // are all ruler marks: the least a Uniplex ruler line holds.
    bool rulerStart = false;
};

// The summary of the current call's header, computed by the first
// recogniser that asks and kept per thread. Whoever points
// recognitionContext at another header (or changes its bytes) calls
// ResetHeaderSummary() (declared in recognisers.h) before the next
// recogniser runs.
const HeaderSummary& Summary();

// The summary of n bytes at p, as Summary() makes it, by the widest blocks
// the processor runs. narrow is for the tests alone: it takes 16-byte
// blocks where the processor runs wider ones, so that both can be held to
// the same answers.
HeaderSummary SummariseBytes(const std::uint8_t* p, std::int32_t n, bool narrow = false);

}  // namespace plx
