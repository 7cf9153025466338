#include "platform/sound/outputs/ClockedOutput.h"

#include <algorithm>

#include "platform/Monotonic.h"
#include "platform/sound/BufferFrames.h"
#include "platform/sound/CloseWithin.h"
#include "platform/sound/Synth.h"

namespace varlo {

namespace {

// How long a close lets the last tone and its ramp reach the device.
constexpr int64_t kCloseBoundNs = 300'000'000;
// How often the drain looks again at what the device has played.
constexpr int64_t kDrainLookNs = 2'000'000;

}  // namespace

ClockedOutput::ClockedOutput(int64_t startNs)
    : sharedFeed_(std::make_shared<DeviceFeed>(startNs, BufferFrames())), feed_(*sharedFeed_) {}

bool ClockedOutput::Played(int64_t untilNs) {
  return feed_.Flush() && feed_.UntilPlayedNs(untilNs, MonotonicNowNs()) <= 0;
}

void ClockedOutput::Drain(int64_t timeNs) {
  MadeUntil(kAllMade);
  Send(0, timeNs, false);
  const int64_t untilNs = timeNs + NsAt(Synth::kRampSamples + 2 * feed_.frames());
  const int64_t deadline = CloseDeadlineNs(std::max(MonotonicNowNs(), timeNs) + kCloseBoundNs);
  while (!Played(untilNs) && MonotonicNowNs() < deadline) {
    while (!SleepUntil(MonotonicNowNs() + kDrainLookNs)) {
    }
  }
}

}  // namespace varlo
