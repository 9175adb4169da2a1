// Closes the AVX2 copy opened by wide_begin.h.
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#undef PELLUX_WIDE_SCANS
