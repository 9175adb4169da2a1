#include "frame/dispatcher.h"

#include "frame/dispatch_tables.h"

namespace plx {
namespace {

const HintRow* FindHintRow(std::int32_t hint) {
    for (const HintRow& row : HintTable) {
        if (row.hint == hint) return &row;
    }
    return nullptr;
}

std::int32_t RunHinted(std::int32_t hint) {
    const HintRow* row = FindHintRow(hint);
    if (row == nullptr) return 0;
    recognitionContext.hinted = 1;
    std::int32_t result = row->first();
    if (result == 0 && row->whenFirstGivesZero != nullptr) result = row->whenFirstGivesZero();
    recognitionContext.hinted = 0;
    return result;
}

}  // namespace

std::int32_t RunRecognisers(std::int32_t hint) {
    ResetHeaderSummary();  // a new header, or the old buffer with new bytes
    std::int32_t result = 0;
    if (hint != 0) result = RunHinted(hint);
    if (result != 0) return result;
    for (const ProbeRow& row : ProbeOrder) {
        result = row.check();
        if (result != 0) return result;
    }
    return result;
}

}  // namespace plx
