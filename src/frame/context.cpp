// SPDX-License-Identifier: BSD-2-Clause
#include "frame/context.h"

namespace plx {

constinit PELLUX_QUICK_TLS thread_local RecognitionContext recognitionContext{};

}  // namespace plx
