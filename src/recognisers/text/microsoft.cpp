// SPDX-License-Identifier: BSD-2-Clause
// Word for DOS and Windows Write, Works word-processor files, Rich Text
// Format and HTML pages.
#include "frame/context.h"
#include "recognisers/byte_search.h"
#include "recognisers/directory_entry_search.h"
#include "recognisers/format_codes.h"
#include "recognisers/recognisers.h"

namespace plx {
namespace {

constexpr std::int32_t kWorksMinLength = 140;

// Works for Windows files are compound documents: look for a 128-byte
// directory entry whose name starts "MM" in UTF-16LE and that has no left
// sibling.
constexpr std::uint8_t kMmName[] = {'M', 0x00, 'M', 0x00};

constexpr std::uint8_t kTagOpen = 0x3C;   // '<'
constexpr std::uint8_t kTagClose = 0x3E;  // '>'

struct HtmlTag {
    const char* name;
    std::uint32_t length;
};

// Tag names that mark a page, tried in this order right behind a '<'.
// Only the name's own bytes are compared, so HEADER opens a tag as well.
constexpr HtmlTag HtmlTagTable[] = {
    {"HTML", 4},
    {"TITLE", 5},
    {"HEAD", 4},
};

// A comment opens with this, and counts as a known tag.
constexpr char kCommentOpener[] = "<!--";

// The bytes that can stand right behind a '<' that opens a known tag: the
// first letter of a name in HtmlTagTable, in either case, and the '!' of
// the comment opener. A table, as the search tests the byte behind every '<' of a
// header (PDF dictionaries hold dozens) and one load answers for all.
struct TagNameStarts {
    bool starts[256] = {};
    constexpr TagNameStarts() {
        for (const HtmlTag& tag : HtmlTagTable) {
            const auto first = static_cast<std::uint8_t>(tag.name[0]);
            starts[first] = true;
            starts[LowerAscii(first)] = true;
        }
        starts[static_cast<std::uint8_t>(kCommentOpener[1])] = true;
    }
};
constexpr TagNameStarts kTagNameStarts;

struct StartsTagName {
    bool operator()(std::uint8_t c) const { return kTagNameStarts.starts[c]; }
};

bool OpensKnownTag(const HeaderView h, std::int32_t i) {
    const std::int32_t first = LowerAscii(h.at(i + 1));
    for (const HtmlTag& tag : HtmlTagTable) {
        if (first == LowerAscii(tag.name[0]) && h.equalsNoCase(i + 1, tag.name, tag.length)) return true;
    }
    return h.equals(i, kCommentOpener);
}

}  // namespace

std::int32_t CheckMsWordDos() {
    const HeaderView h = Header();
    if (!GateOf<CheckMsWordDos>.admits(h)) return 0;
    if (!h.equals(1, "\xBE\x00\x00\x00\xAB")) return 0;
    // A non-zero word at 96 marks Write; Word for DOS leaves it zero.
    if (h.at(96) != 0 || h.at(97) != 0) {
        SetVersion(0);
        return code::kMsWrite;
    }
    if (h.le16(28) == 0 || h.le16(106) == 0) {
        SetVersion(0);
        return code::kMsWordDos;
    }
    if (h.le16(116) == 0 && h.le16(118) == 0) {
        SetVersion(1);
        return code::kMsWordDos;
    }
    SetVersion(2);
    return code::kMsWordDos;
}

std::int32_t CheckMsWorks() {
    SetVersion(0);
    const HeaderView h = Header();
    if (h.size() < kWorksMinLength) return 0;
    if (!h.byteIs(1, 0xFE)) return 0;
    // Byte 0 is the writer's version: 1 for DOS Works 2, 4 for Windows Works 3.
    if (h.byteIs(0, 1)) {
        SetVersion(0);
        return code::kMsWorks;
    }
    if (h.byteIs(0, 4)) {
        SetVersion(1);
        return code::kMsWorks;
    }
    return 0;
}

std::int32_t CheckMsWorksAlt() {
    SetVersion(0);
    const HeaderView h = Header();
    if (h.size() <= directory_entry::kEntrySize) return 0;
    if (!directory_entry::HasEntryWithoutLeftSibling(h, kMmName, sizeof kMmName)) return 0;
    SetVersion(1);
    return code::kMsWorks;
}

std::int32_t CheckRtf() {
    const HeaderView h = Header();
    if (!GateOf<CheckRtf>.admits(h)) return 0;
    if (LowerAscii(h.at(2)) != 'r' || LowerAscii(h.at(3)) != 't' || LowerAscii(h.at(4)) != 'f') return 0;
    // The control word's parameter is the format version; only "\rtf0"
    // gets the catalogued name.
    SetVersion(h.byteIs(5, '0') ? 0 : 1);
    return code::kRtf;
}

std::int32_t CheckHtml() {
    const HeaderView h = Header();
    if (h.size() < 1) return 0;
    // Only a '<' followed by the first letter of a name in HtmlTagTable, in
    // either case, or by the '!' of "<!--" can open a known tag; one in the
    // last byte opens none.
    const std::int32_t last = h.size() - 1;
    auto opens = search::LeadStops(h, last, kTagOpen, StartsTagName{});
    for (std::int32_t i = 0; i < last; ++i) {
        i = opens.Next(i);
        if (i >= last) break;
        if (!OpensKnownTag(h, i)) continue;
        // The first known tag decides: it must be closed somewhere after it.
        if (search::FindByte(h, i + 1, h.size(), kTagClose) < h.size()) {
            SetVersion(3);
            return code::kHtml;
        }
        return 0;
    }
    return 0;
}

}  // namespace plx
