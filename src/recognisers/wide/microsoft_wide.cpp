// The scanning recognisers of text/microsoft.cpp again, for AVX2.
#include "recognisers/scan_variant.h"
#if defined(PELLUX_HAVE_WIDE_SCANS)
#include "recognisers/wide/wide_begin.h"
#include "recognisers/text/microsoft.cpp"
#include "recognisers/wide/wide_end.h"
#endif
