// SPDX-License-Identifier: BSD-2-Clause
// The sets of the compound probe's large buffers and their claims.
#include <condition_variable>
#include <mutex>

#include "compound/compound.h"

namespace plx {
namespace {

LargeProbeBuffers largeSets[kLargeProbeBufferSets];
bool claimed[kLargeProbeBufferSets];
// Held only while a set is taken or given back, never during a probe.
std::mutex claimLock;
std::condition_variable setFreed;

}  // namespace

ClaimedProbeBuffers::ClaimedProbeBuffers() : set_(nullptr) {
    std::unique_lock<std::mutex> lock(claimLock);
    for (;;) {
        for (std::int32_t i = 0; i < kLargeProbeBufferSets; ++i) {
            if (!claimed[i]) {
                claimed[i] = true;
                set_ = &largeSets[i];
                return;
            }
        }
        setFreed.wait(lock);
    }
}

ClaimedProbeBuffers::~ClaimedProbeBuffers() {
    {
        const std::lock_guard<std::mutex> lock(claimLock);
        claimed[set_ - largeSets] = false;
    }
    setFreed.notify_one();
}

}  // namespace plx
