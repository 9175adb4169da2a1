// SPDX-License-Identifier: BSD-2-Clause
// Files that are neither documents nor pictures: ZIP archives, Windows Help
// files, "VIS000" files and FormFlow forms.
#include <string_view>

#include "frame/context.h"
#include "recognisers/format_codes.h"
#include "recognisers/recognisers.h"

namespace plx {
namespace {

// ZIP record signatures are "PK" and two small numbers: 03 04 for a local
// file header, 01 02 for the central directory, 05 06 for its end record.
constexpr std::int32_t kMaxZipRecordKind = 0x09;

// A fixed leading block that some help files carry in place of the magic.
constexpr std::uint8_t HelpSignatureTable[] = {
    0x9C, 0xA5, 0x21, 0x00, 0xDD, 0x20, 0x02, 0x00,
    0x00, 0x00, 0x08, 0x00, 0x19, 0x00, 0x00, 0x00,
};

// A FormFlow form starts with its program name and format version in
// fixed columns; an encrypted form carries "ENCR" in the blank columns
// 9-12.
constexpr char kFormFlowTemplate[] = "FormFlow          1.00";
constexpr std::int32_t kFormFlowTemplateLength = sizeof kFormFlowTemplate - 1;
static_assert(std::string_view(kFormFlowTemplate).starts_with(GateOf<CheckFormFlow>.leads[0]),
              "the gate's lead is the template's start");
constexpr std::int32_t kFormFlowEncryptedMark = 9;

}  // namespace

std::int32_t CheckZip() {
    const HeaderView h = Header();
    if (!GateOf<CheckZip>.admits(h) || h.at(2) > kMaxZipRecordKind) return 0;
    SetVersion(0);
    return code::kZip;
}

std::int32_t CheckWindowsHelp() {
    SetVersion(0);
    const HeaderView h = Header();
    if (h.size() < 16) return 0;
    if (h.equals(0, HelpSignatureTable, sizeof HelpSignatureTable)) return code::kWindowsHelp;
    // The help file magic 00035F3F, little-endian.
    if (h.equals(0, "\x3F\x5F\x03\x00")) {
        SetVersion(1);
        return code::kWindowsHelp;
    }
    return 0;
}

std::int32_t CheckVis000Header() {
    const HeaderView h = Header();
    if (!GateOf<CheckVis000Header>.admits(h)) return 0;
    SetVersion(0);
    return code::kVis000Header;
}

std::int32_t CheckFormFlow() {
    const HeaderView h = Header();
    if (!GateOf<CheckFormFlow>.admits(h)) return 0;
    std::int32_t matching = 0;
    for (std::int32_t i = 0; i < kFormFlowTemplateLength; ++i) {
        if (h.at(i) == static_cast<std::uint8_t>(kFormFlowTemplate[i])) ++matching;
    }
    // "ENCR" makes up for the four blanks it replaces.
    if (h.equals(kFormFlowEncryptedMark, "ENCR")) matching += 4;
    return matching == kFormFlowTemplateLength ? code::kFormFlow : 0;
}

}  // namespace plx
