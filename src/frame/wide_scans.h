// Which copy of the scanning recognisers a call takes (see
// recognisers/scan_variant.h).
#pragma once

// The copies exist on x86-64 with GCC or clang, but not on Windows, whose
// DLL has the SSE2 copies only.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32) && \
    !defined(PELLUX_NO_WIDE_SCANS)
#define PELLUX_HAVE_WIDE_SCANS 1
#endif

namespace plx {

// True where the processor (and the system, which must save its registers)
// has AVX2, unless a test asked for the SSE2 copies.
bool WideScansUsable();
// For tests and the answer checker: true makes every call take the SSE2
// copies.
void ForceNarrowScans(bool narrow);

}  // namespace plx
