// The only place that knows which recogniser a hint selects and the order in
// which recognisers are tried. The order decides results: many formats
// share leading bytes, and the earlier recogniser wins.
#pragma once

#include <cstdint>

#include "frame/context.h"
#include "recognisers/recognisers.h"

namespace plx {

struct HintRow {
    std::int32_t hint;
    Recogniser first;
    Recogniser whenFirstGivesZero;  // null for every hint but 4
};

struct ProbeRow {
    const char* name;
    Recogniser check;
};

#define PLX_PROBE(check) ProbeRow { #check, check }

// Hint code -> recogniser run first with hinted set. Codes without a row
// select nothing.
inline constexpr HintRow HintTable[] = {
    // hint, recogniser, second chance when the first gives 0
    {1, CheckPlainText, nullptr},
    {3, CheckCommunicationsFormat, nullptr},
    {36, CheckDollarParenTags, nullptr},
};

// Every recogniser once; the plain-text classifier last.
inline constexpr ProbeRow ProbeOrder[] = {
    PLX_PROBE(CheckCommunicationsFormat),
    PLX_PROBE(CheckDollarParenTags),
    PLX_PROBE(CheckPlainText),
};

#undef PLX_PROBE

}  // namespace plx
