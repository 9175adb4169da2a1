// The scanning recognisers of text/peachtext_xywrite.cpp again, for AVX2.
#include "recognisers/scan_variant.h"
#if defined(PELLUX_HAVE_WIDE_SCANS)
#include "recognisers/wide/wide_begin.h"
#include "recognisers/text/peachtext_xywrite.cpp"
#include "recognisers/wide/wide_end.h"
#endif
