#include "frame/context.h"

namespace plx {

RecognitionContext recognitionContext{};

}  // namespace plx
