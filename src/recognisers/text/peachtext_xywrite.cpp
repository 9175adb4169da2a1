// SPDX-License-Identifier: BSD-2-Clause
// PeachText and XyWrite (text with embedded commands), Rapid File and
// Lotus Manuscript documents.
#include "frame/context.h"
#include "recognisers/byte_search.h"
#include "recognisers/format_codes.h"
#include "recognisers/header_summary.h"
#include "recognisers/recognisers.h"

namespace plx {
namespace {

// --- PeachText -------------------------------------------------------------

struct PeachTextKeyword {
    const char* text;
    std::uint32_t length;
};

// Command words that follow the escape character, case-sensitive. None is
// the beginning of another, so at most one fits at a position.
constexpr PeachTextKeyword PeachTextKeywords[] = {
    {"SETUP", 5},
    {"TEXT", 4},
    {"COPY", 4},
    {"CPI", 3},
    {"CTR", 3},
    {"LEFT", 4},
    {"NOTE", 4},
    {"HEAD", 4},
    {"FOOT", 4},
    {"TAB", 3},
    {"RIGHT", 5},
    {"LM", 2},
    {"RM", 2},
};

constexpr std::uint8_t kPeachTextDefaultEscape = 0x5C;  // '\'
constexpr std::int32_t kPeachTextKeywordsNeeded = 5;
// Positions examined stay below L - 5: room for the escape and the longest
// keyword, or for "CMD" and the new escape character.
constexpr std::int32_t kPeachTextTail = 5;
// "<esc>CMD<new esc>" and one byte behind it that is skipped unread.
constexpr std::int32_t kPeachTextCmdSkip = 6;
constexpr std::int32_t kPeachTextKeywordSkip = 2;

// What may stand behind an escape the scan stops at: a capital from C to
// T, which takes in the first letter of every keyword and of "CMD", or the
// escape itself. Any escape moves the scan on by two bytes or more, so one
// with another byte behind it can be passed with that byte.
struct PeachTextFollower {
    std::uint8_t escape;
    bool operator()(std::uint8_t c) const { return (c >= 'C' && c <= 'T') || c == escape; }
};
static_assert([] {
    for (const PeachTextKeyword& keyword : PeachTextKeywords) {
        if (keyword.text[0] < 'C' || keyword.text[0] > 'T') return false;
    }
    return true;
}());

bool IsPeachTextKeyword(const HeaderView h, std::int32_t offset) {
    const std::int32_t first = h.at(offset);
    for (const PeachTextKeyword& keyword : PeachTextKeywords) {
        if (first == keyword.text[0] && h.equals(offset, keyword.text, keyword.length)) return true;
    }
    return false;
}

// --- XyWrite ---------------------------------------------------------------

constexpr std::uint8_t kXyOpener = 0xAE;  // '«' in the code page XyWrite writes
constexpr std::uint8_t kXyCloser = 0xAF;  // '»'
// Scanned positions stay below L - 10, so a command window and the byte
// behind its last byte are always valid.
constexpr std::int32_t kXyTail = 10;
constexpr std::int32_t kXyWindow = 9;  // the opener and eight bytes behind it
constexpr std::int32_t kXyManyBrackets = 7;   // more than this decides alone
constexpr std::int32_t kXyFewBrackets = 4;    // enough together with
constexpr std::int32_t kXyLinesWithFew = 5;   // this many CR LF line ends
constexpr std::int32_t kXyMaxNuls = 10;

// Two letters behind a number inside a command window that mark the
// Signature variant.
constexpr const char* XySignatureCodes[] = {"DI", "CM", "LI", "PI"};

bool IsXySignatureCode(const HeaderView h, std::int32_t offset) {
    for (const char* code : XySignatureCodes) {
        if (h.equals(offset, code, 2)) return true;
    }
    return false;
}

#if defined(PELLUX_SCAN_BLOCKS)
// The openers and NULs of a block, exactly.
struct XyOpenerOrNulBlock {
    search::Block operator()(const std::uint8_t* at) const {
        using namespace search;
        const Block v = Load(at);
        return Or(Equal(v, kXyOpener), Equal(v, 0x00));
    }
};
#endif

// The openers and NULs below to.
auto XyOpenerOrNulStops(const HeaderView h, std::int32_t to) {
#if defined(PELLUX_SCAN_BLOCKS)
    XyOpenerOrNulBlock blockAt;
#else
    std::nullptr_t blockAt = nullptr;
#endif
    auto matchesAt = [](const std::uint8_t* p, std::int32_t k) { return p[k] == kXyOpener || p[k] == 0x00; };
    return search::Stops(h, to, blockAt, matchesAt);
}

}  // namespace

std::int32_t CheckPeachText() {
    std::uint8_t escape = kPeachTextDefaultEscape;
    std::int32_t keywords = 0;
    const HeaderView h = Header();
    if (h.size() <= kPeachTextTail) return 0;
    const std::int32_t end = h.size() - kPeachTextTail;
    auto escapes = search::LeadStops(h, end, escape, PeachTextFollower{escape});
    std::int32_t i = 0;
    while (i < end) {
        i = escapes.Next(i);
        if (i >= end) break;
        // "<esc>CMD" and a byte names a new escape character.
        if (h.equals(i + 1, "CMD")) {
            escape = static_cast<std::uint8_t>(h.at(i + 4));
            escapes = search::LeadStops(h, end, escape, PeachTextFollower{escape});
            i += kPeachTextCmdSkip;
            continue;
        }
        if (IsPeachTextKeyword(h, i + 1)) {
            ++keywords;
            if (keywords == kPeachTextKeywordsNeeded) {
                SetVersion(0);
                return code::kPeachText;
            }
        }
        i += kPeachTextKeywordSkip;
    }
    return 0;
}

std::int32_t CheckRapidFile() {
    const HeaderView h = Header();
    if (GateOf<CheckRapidFile>.admits(h)) {
        SetVersion(0);
        return code::kRapidFile;
    }
    return 0;
}

std::int32_t CheckLotusManuscript() {
    const HeaderView h = Header();
    if (!GateOf<CheckLotusManuscript>.admits(h)) return 0;
    if (h.byteIs(2, '1')) {
        SetVersion(0);
        return code::kLotusManuscript;
    }
    // Release 2 files go on with a line end, optionally behind an "h".
    if (h.byteIs(2, '2') && (h.equals(3, "\r\n") || h.equals(3, "h\n") || h.equals(3, "h\r\n"))) {
        SetVersion(0);
        return code::kLotusManuscript;
    }
    return 0;
}

std::int32_t CheckXyWrite() {
    std::int32_t brackets = 0;
    std::int32_t nuls = 0;
    bool signature = false;
    const auto decide = [&signature]() {
        SetVersion(signature ? 2 : 1);
        return code::kXyWrite;
    };

    const HeaderView h = Header();
    if (h.size() <= kXyTail) return 0;
    // Every answer but 0 is given at an opener; without one, nothing is
    // written either.
    if (Summary().highest < kXyOpener) return 0;
    const std::int32_t end = h.size() - kXyTail;

    // Looks at the opener at i: false when the file is told apart (the
    // answer is in *answer), true when the scan goes on.
    std::int32_t answer = 0;
    const auto opener = [&](std::int32_t i) {
        // Command text is 7-bit: an 8-bit byte right behind an opener
        // means the AE is something else, and so is the file.
        if (h.at(i + 1) >= 0x80 || h.at(i + 2) >= 0x80) return false;
        if (h.equals(i + 1, "MD+")) {
            SetVersion(2);
            answer = code::kXyWrite;
            return false;
        }
        bool afterDigit = false;
        for (std::int32_t j = i; j < i + kXyWindow; ++j) {
            const std::int32_t b = h.at(j);
            if (b == kXyCloser) {
                ++brackets;
                break;
            }
            if (b >= '0' && b <= '9') {
                afterDigit = true;
            } else if (afterDigit) {
                afterDigit = false;
                if (IsXySignatureCode(h, j)) signature = true;
            }
        }
        return true;
    };

    // While fewer than kXyFewBrackets commands have closed, a CR LF only
    // adds a line, and the count decides nothing: the scan stops at openers
    // and NULs alone, and the lines before the opener that closes the
    // kXyFewBrackets-th command are counted once, when they first matter.
    // (A command adds at most one bracket, so kXyManyBrackets cannot be
    // passed before then.)
    auto stops = XyOpenerOrNulStops(h, end);
    std::int32_t i = 0;
    std::int32_t lines = 0;
    for (;; ++i) {
        i = stops.Next(i);
        if (i >= end) return 0;
        if (h.at(i) == 0x00) {
            ++nuls;
            if (nuls > kXyMaxNuls) return 0;
            continue;
        }
        if (!opener(i)) return answer;
        if (brackets >= kXyFewBrackets) {
            lines = search::CountPairs(h, 0, i, 0x0D, 0x0A);
            if (lines >= kXyLinesWithFew) return decide();
            break;
        }
    }
    // From here on every CR LF may decide.
    for (++i; i < end; ++i) {
        i = search::FindAnyOfThree(h, i, end, kXyOpener, 0x0D, 0x00);
        if (i >= end) break;
        const std::int32_t c = h.at(i);
        if (c == kXyOpener) {
            if (!opener(i)) return answer;
            if (brackets > kXyManyBrackets || lines >= kXyLinesWithFew) return decide();
        }
        if (c == 0x0D && h.byteIs(i + 1, 0x0A)) {
            ++lines;
            if (lines >= kXyLinesWithFew) return decide();
        }
        if (c == 0x00) {
            ++nuls;
            if (nuls > kXyMaxNuls) return 0;
        }
    }
    return 0;
}

}  // namespace plx
