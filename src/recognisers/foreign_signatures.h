/* SPDX-License-Identifier: BSD-2-Clause */
// Signatures of formats that no recogniser identifies: modern executables,
// libraries, compressed streams, archives, databases, fonts and media. A
// header that begins with one of them is answered "not recognised" before
// any recogniser runs, hinted or not.
//
// Why: several recognisers decide on statistics (the plain-text classifier
// counts bytes up to its first disallowed control byte, the plotter and
// table-header tests count commands and fields), and binary bytes satisfy
// them by chance. A gzip stream or a timezone file came back as PC text,
// an ELF library as a plotter file. Each row below is a signature that no
// legacy format the recognisers know begins with, so the table takes
// nothing away from them; the input still goes on to the sibling library,
// which may know the format.
//
// A further row needs a signature of four or more fixed bytes and no
// look-alike among the recognised formats.
#pragma once

#include <cstdint>
#include <string_view>

#include "frame/context.h"

namespace plx {

// A condition a row needs beyond its fixed bytes; reads go through the view.
using SignatureCondition = bool (*)(const HeaderView&);

struct ForeignSignature {
    const char* format;  // the format's name, naming the row in an answer
    std::int32_t offset;
    // The row's fixed bytes at offset: any one of these (empty slots unused).
    std::string_view anyOf[4];
    SignatureCondition alsoNeeds;  // null when the fixed bytes suffice
};

// The first row whose test the header passes, or null. A row whose bytes
// lie beyond the view's length does not match.
const ForeignSignature* MatchForeignSignature(const HeaderView& header);

// Every row, for the name of a row and for tests.
struct ForeignSignatureRows {
    const ForeignSignature* rows;
    std::int32_t count;
};
ForeignSignatureRows AllForeignSignatures();

}  // namespace plx
