// SPDX-License-Identifier: BSD-2-Clause
#include "frame/context.h"

namespace plx {

PELLUX_THREAD_STATE RecognitionContext recognitionContext{};

}  // namespace plx
