// The recognisers whose scans walk the whole header are compiled twice on
// x86-64 Linux: as they are (16 bytes a step with SSE2), and again for
// processors with AVX2 (recognisers/wide/, 32 bytes a step), and each call
// goes to the copy the processor can run. The second copy is the same
// source compiled under PELLUX_WIDE_SCANS, with every name of its own in
// plx::wide, so that no function of one copy can stand in for one of the
// other when the linker keeps a single body of an inline function.
#pragma once

#include <cstdint>

#include "frame/wide_scans.h"

// Where a file's names go, and the first statement of a recogniser that has
// a wide copy: in the build as it is, the copy answers where the processor
// has AVX2. recognisers/wide/wide_begin.h defines them anew for the copy.
#define PELLUX_SCAN_VARIANT_BEGIN
#define PELLUX_SCAN_VARIANT_END
#if defined(PELLUX_HAVE_WIDE_SCANS)
#define PELLUX_USE_WIDE_SCANS(recogniser) \
    if (::plx::WideScansUsable()) return ::plx::wide::recogniser()
#else
#define PELLUX_USE_WIDE_SCANS(recogniser) static_cast<void>(0)
#endif

namespace plx {
#if defined(PELLUX_HAVE_WIDE_SCANS)
// The recognisers with a wide copy.
namespace wide {
std::int32_t CheckHpgl();
std::int32_t CheckHtml();
std::int32_t CheckNavyDif();
std::int32_t CheckPeachText();
std::int32_t CheckTotalWord();
std::int32_t CheckWangWita();
std::int32_t CheckWordStar3To5();
std::int32_t CheckXyWrite();
}  // namespace wide
#endif
}  // namespace plx
