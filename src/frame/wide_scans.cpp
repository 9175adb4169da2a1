#include "frame/wide_scans.h"

namespace plx {

namespace {
bool narrowScansForced = false;
}  // namespace

bool WideScansUsable() {
#if defined(PELLUX_HAVE_WIDE_SCANS)
    // The compiler's run-time library reads the processor's features and
    // whether the system saves the AVX registers once, at load.
    return !narrowScansForced && __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

void ForceNarrowScans(bool narrow) { narrowScansForced = narrow; }

}  // namespace plx
