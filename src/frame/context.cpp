// SPDX-License-Identifier: BSD-2-Clause
#include "frame/context.h"

namespace plx {

RecognitionContext recognitionContext{};

}  // namespace plx
