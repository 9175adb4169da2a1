// SPDX-License-Identifier: BSD-2-Clause
// Documents of DOS word processors and integrated packages (Samna Word,
// Framework, Q&A, Enable), of the Digital DX and WPS-PLUS office systems,
// and two unnamed formats known only by their leading bytes.
#include "frame/context.h"
#include "recognisers/format_codes.h"
#include "recognisers/recognisers.h"

namespace plx {

std::int32_t CheckSamnaWord() {
    const HeaderView h = Header();
    if (!GateOf<CheckSamnaWord>.admits(h) || !h.byteIs(5, 0x00)) return 0;
    // Two document kinds are known at byte 4: 03 and 10.
    if (!h.byteIs(4, 0x03) && !h.byteIs(4, 0x10)) return 0;
    SetVersion(0);
    return code::kSamnaWord;
}

namespace {

// Behind the signature word FBED at byte 6, a Framework III document has a
// word of at least 201 at byte 12 and one of at least 2 at byte 24.
constexpr std::int32_t kFrameworkMinRelease = 201;
constexpr std::int32_t kFrameworkMinFrames = 2;

}  // namespace

std::int32_t CheckFramework() {
    const HeaderView h = Header();
    if (!GateOf<CheckFramework>.admits(h)) return 0;
    if (h.le16(12) < kFrameworkMinRelease || h.le16(24) < kFrameworkMinFrames) return 0;
    SetVersion(0);
    return code::kFramework;
}

std::int32_t CheckQAndA() {
    const HeaderView h = Header();
    // "TB" then "WP", "WX", "TP" or "TX", a NUL, and an end-of-file mark at 26.
    if (!GateOf<CheckQAndA>.admits(h)) return 0;
    if (!h.byteIs(2, 'W') && !h.byteIs(2, 'T')) return 0;
    if (!h.byteIs(3, 'P') && !h.byteIs(3, 'X')) return 0;
    if (!h.byteIs(4, 0x00) || !h.byteIs(26, 0x1A)) return 0;
    // Release 4 files carry a 4 at byte 35.
    SetVersion(h.byteIs(35, 0x04) ? 1 : 0);
    return code::kQAndA;
}

std::int32_t CheckEnable() {
    const HeaderView h = Header();
    if (!GateOf<CheckEnable>.admits(h)) return 0;
    if ((h.at(0) & 0x81) == 0) return 0;
    const std::int32_t kind = h.at(5);
    if (kind < 0x10 || kind > 0x30) return 0;
    SetVersion(0);
    return code::kEnable;
}

std::int32_t Check00040004Header() {
    const HeaderView h = Header();
    if (!GateOf<Check00040004Header>.admits(h)) return 0;
    SetVersion(0);
    return code::k00040004Header;
}

std::int32_t CheckBoboHeader() {
    const HeaderView h = Header();
    if (!GateOf<CheckBoboHeader>.admits(h)) return 0;
    // "BOBO" and a NUL at byte 4, behind a type byte of 02 or 04; only the
    // 02 kind also carries a 03 at byte 3.
    const bool bobo = h.equals(4, "BOBO\x00");
    if (h.byteIs(0, 0x02) && h.byteIs(3, 0x03) && bobo) {
        SetVersion(0);
        return code::kBoboHeader;
    }
    if (h.byteIs(0, 0x04) && bobo) {
        SetVersion(1);
        return code::kBoboHeader;
    }
    return 0;
}

namespace {

// A Digital DX document has underscores at bytes 2 to 10 with a space at
// 5; the bytes between them (3 and 7) vary.
constexpr std::int32_t DigitalDxUnderscoreOffsets[] = {2, 4, 6, 8, 9, 10};
constexpr std::int32_t kDigitalDxSpaceOffset = 5;

}  // namespace

std::int32_t CheckDigitalDx() {
    const HeaderView h = Header();
    if (h.size() < 20) return 0;
    for (std::int32_t offset : DigitalDxUnderscoreOffsets) {
        if (!h.byteIs(offset, '_')) return 0;
    }
    if (!h.byteIs(kDigitalDxSpaceOffset, ' ')) return 0;
    SetVersion(0);
    return code::kDigitalDx;
}

std::int32_t CheckDigitalWpsPlus() {
    const HeaderView h = Header();
    if (!GateOf<CheckDigitalWpsPlus>.admits(h)) return 0;
    SetVersion(0);
    return code::kDigitalWpsPlus;
}

}  // namespace plx
