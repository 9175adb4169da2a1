// Opens the AVX2 copy of a recogniser file (see recognisers/scan_variant.h).
// Everything the two copies share is read first, compiled for the baseline
// processor in both; what follows up to wide_end.h, the recogniser file and
// the searches it includes, is compiled for AVX2 under names in plx::wide.
// No header the recogniser file or byte_search.h includes may be read for
// the first time after this one, but byte_search.h itself: its functions
// would be compiled for AVX2 under shared names (tests/wide_isolation_test.sh
// checks the includes and the library).
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include <emmintrin.h>
#include <immintrin.h>

#include "frame/context.h"
#include "recognisers/recognisers.h"
#include "recognisers/scan_variant.h"

#define PELLUX_WIDE_SCANS 1
#undef PELLUX_SCAN_VARIANT_BEGIN
#undef PELLUX_SCAN_VARIANT_END
#undef PELLUX_USE_WIDE_SCANS
#define PELLUX_SCAN_VARIANT_BEGIN namespace wide {
#define PELLUX_SCAN_VARIANT_END }
#define PELLUX_USE_WIDE_SCANS(recogniser) static_cast<void>(0)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
